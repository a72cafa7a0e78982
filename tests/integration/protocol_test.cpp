// The box protocol against the real peers: commands through Apache to the emulator,
// WebDAV against mod_dav, media items from the emulator.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <functional>
#include <sstream>

#include "awkward_names.h"
#include "box_stack.h"
#include "foundation/digest.h"
#include "foundation/text.h"
#include "protocol/box_commands.h"
#include "protocol/http_fetch.h"
#include "protocol/login_requests.h"
#include "protocol/webdav.h"
#include "temp_folder.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;
using testing::BoxStack;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Protocol : public ::testing::Test {
protected:
    Protocol() : stack(BoxStack::Get()) {
        stack.resetState();
        stack.resetLog();
        box = CommandTarget{"http://" + stack.boxAddress(0) + ":9100/message/", "1"};
    }
    ~Protocol() override { stack.resetState(); }

    void setFault(const std::string& command, const nlohmann::json& fault) {
        nlohmann::json state = stack.state();
        state["faults"]["box"][command] = fault;
        stack.setState(state);
    }

    std::string lastBody() {
        const auto log = stack.log();
        return log.empty() ? std::string() : log.back().body;
    }

    BoxStack& stack;
    CommandTarget box;
    testing::TempFolder folder;
};

TEST_F(Protocol, TwoMemberCommandGoesOutByteForByte) {
    EXPECT_EQ(RebootBox(box), 0);
    EXPECT_EQ(lastBody(),
              "parameter={\n\t\"METHOD\":\t\"SETCFG\",\n\t\"TYPE\":\t\"REBOOT\"\n}&token=1");
    EXPECT_EQ(stack.state()["boxes"][0]["reboots"], 1);
}

TEST_F(Protocol, PermanentFoldersTravelAsAnArrayOfObjects) {
    EXPECT_EQ(AddPermanentFolders(box, {"/zorva/storage/照片", "/zorva/storage/a&b"}), 0);
    EXPECT_EQ(lastBody(),
              "parameter={\n\t\"METHOD\":\t\"RECOVERY\",\n\t\"TYPE\":\t\"ADDPERMANENTFOLDER\",\n"
              "\t\"FOLDERLIST\":\t[{\n\t\t\t\"FOLDER\":\t\"/zorva/storage/照片\"\n\t\t}, {\n"
              "\t\t\t\"FOLDER\":\t\"/zorva/storage/a&b\"\n\t\t}]\n}&token=1");
    const auto folders = stack.state()["boxes"][0]["permanentFolders"];
    EXPECT_NE(std::find(folders.begin(), folders.end(), "/zorva/storage/a&b"), folders.end());
}

TEST_F(Protocol, LoginRequestsGoOutByteForByte) {
    const std::string user = stack.var("ZV_USER");
    const std::string digest = Md5TextHex(stack.var("ZV_PASSWORD"));
    const std::string cipher = stack.var("ZV_PASSWORD_CIPHER");
    CloudSession relay;
    int code = -1;
    ASSERT_EQ(
        CloudLogin(stack.cloudUrl("/zavurevira/cas.json"), user, digest, "10.77.0.1", relay, code),
        0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(lastBody(), "parameter={\n\t\"username\":\t\"" + user + "\",\n\t\"passwd\":\t\"" +
                              digest + "\",\n\t\"ip\":\t\"10.77.0.1\"\n}");
    EXPECT_EQ(relay.url, "http://" + stack.boxAddress(0) + ":9100");

    ASSERT_EQ(BoxLogin({relay.url + "/login/", relay.token, cipher, user, true}, code), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(lastBody(),
              "parameter={\n\t\"METHOD\":\t\"SETCFG\",\n\t\"TYPE\":\t\"LOGIN\",\n"
              "\t\"token\":\t\"" +
                  relay.token + "\",\n\t\"passwd\":\t\"" + cipher + "\",\n\t\"username\":\t\"" +
                  user + "\",\n\t\"netstatus\":\t\"1\"\n}");

    EXPECT_EQ(BoxLogin({relay.url + "/login/", "1", cipher, user, false}, code), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(BoxLogin({relay.url + "/login/", "1", "00", user, false}, code), 0);
    EXPECT_NE(code, 0);
}

TEST_F(Protocol, AnswerConventions) {
    setFault("SETCFG/REBOOT", {{"garbage", true}});
    EXPECT_EQ(RebootBox(box), -1);
    setFault("SETCFG/REBOOT", {{"status", 500}});
    EXPECT_EQ(RebootBox(box), -1);
    // Apache answers 502 for a box that closed the connection: no JSON, so -1.
    setFault("RECOVERY/ADDPERMANENTFOLDER", {{"close", true}});
    EXPECT_EQ(AddPermanentFolders(box, {"/zorva/storage/x"}), -1);
    const CommandTarget nowhere{"http://127.0.0.1:1/message/", "1"};
    EXPECT_EQ(AddPermanentFolders(nowhere, {"/zorva/storage/x"}), 7);  // libcurl: refused
    EXPECT_EQ(RebootBox(nowhere), -1);

    LastChild child{"keep", "keep"};
    setFault("SERVICE/GETLAST_CHILD", {{"result", "3"}});
    EXPECT_EQ(GetLastChild(box, "1234", "/zorva/storage/x", child), 3);
    EXPECT_EQ(child.childFileName, "keep");

    BoxConfig config;
    EXPECT_EQ(GetConfig(box, config), 0);
    EXPECT_TRUE(config.wifiOn);
    setFault("GETCFG/GETCONFIG", {{"garbage", true}});
    EXPECT_EQ(GetConfig(box, config), -1);
    EXPECT_FALSE(config.wifiOn);  // cleared before the request
}

TEST_F(Protocol, HangingBoxTimesOut) {
    setFault("RECOVERY/ADDPERMANENTFOLDER", {{"hang", true}, {"hangSeconds", 10}});
    box.timeoutSeconds = 1;
    EXPECT_EQ(AddPermanentFolders(box, {"/zorva/storage/x"}), 28);  // libcurl: time-out
}

// The large-file commands wait for the long limit (a box joins gigabytes before it
// answers UP_END); the others give up after the normal one. A stop ends a command at once.
TEST_F(Protocol, LargeFileCommandsWaitTheLongLimitAndAStopEndsAnyCommand) {
    box.timeoutSeconds = 1;
    box.longTimeoutSeconds = 60;
    struct Case {
        const char* command;
        std::function<int()> send;
        int expected;
    };
    LastChild child;
    BoxIdentity identity;
    const Case cases[] = {
        {"SERVICE/CREATSUPERFILE", [&] { return CreateSuperFile(box, "/zorva/storage/x", "1", 9); },
         0},
        {"SERVICE/GETLAST_CHILD", [&] { return GetLastChild(box, "1", "/zorva/storage/x", child); },
         0},
        {"SERVICE/UP_END", [&] { return UpEnd(box, "/zorva/storage/x"); }, 0},
        // One that changes nothing: its late answer must not touch a later test.
        {"SETCFG/GETHOSTNAME", [&] { return GetHostName(box, identity); }, -1},
    };
    for (const Case& c : cases) {
        setFault(c.command, {{"delayMs", 2500}, {"answer", {{"RESULT", "0"}}}});
        EXPECT_EQ(c.send(), c.expected) << c.command;
    }

    std::stop_source stopping;
    stopping.request_stop();
    box.stop = stopping.get_token();
    setFault("RECOVERY/ADDPERMANENTFOLDER", {{"hang", true}, {"hangSeconds", 60}});
    EXPECT_EQ(AddPermanentFolders(box, {"/zorva/storage/x"}), 42);  // libcurl: stopped
}

TEST_F(Protocol, HostNameWithAndWithoutNewVersion) {
    BoxIdentity identity;
    ASSERT_EQ(GetHostName(box, identity), 0);
    EXPECT_EQ(identity.serialNumber, stack.boxSerial(0));
    EXPECT_FALSE(identity.newVersion);

    nlohmann::json state = stack.state();
    state["boxes"][0]["newVersion"] = "1.1.0.0";
    stack.setState(state);
    ASSERT_EQ(GetHostName(box, identity), 0);
    EXPECT_EQ(identity.newVersion, "1.1.0.0");
}

TEST_F(Protocol, WrongTokenIsRefused) {
    box.token = "not-a-token";
    EXPECT_EQ(RebootBox(box), -1);
}

TEST_F(Protocol, WorkOrderReadsOnlyUpToTheFirstBrace) {
    const std::string url = stack.cloudUrl("/zavurevira/box/addflow.json");
    const std::string digest = Md5TextHex(stack.var("ZV_PASSWORD"));
    nlohmann::json state = stack.state();
    state["faults"]["cloud"]["addflow.json"] = {{"trailer", "}{garbage"}};
    stack.setState(state);
    int status = -1;
    std::string error;
    EXPECT_EQ(SubmitRestoreOrder(url, stack.var("ZV_USER"), digest, status, error), 0);
    EXPECT_EQ(status, 0);

    state["faults"]["cloud"].erase("addflow.json");
    stack.setState(state);
    EXPECT_EQ(SubmitRestoreOrder(url, stack.var("ZV_USER"), Md5TextHex("wrong"), status, error), 0);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(error.empty());

    // Refused without a reason: the answer lacks what it needs.
    state["faults"]["cloud"]["addflow.json"] = {{"result", "false"}};
    stack.setState(state);
    EXPECT_EQ(SubmitRestoreOrder(url, stack.var("ZV_USER"), digest, status, error), -1);
}

class Dav : public Protocol {
protected:
    Dav()
        : session(stack.boxAddress(0), kDefaultBoxPort,
                  DavCredentials{stack.var("ZV_USER"), stack.var("ZV_PASSWORD_CIPHER")}) {}

    std::string localFile(const std::string& name, const std::string& content) {
        const std::string path = folder / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    int davRequests() {
        std::ifstream log(stack.var("ZV_DAV_LOG"));
        int lines = 0;
        for (std::string line; std::getline(log, line);) ++lines;
        return lines;
    }

    BoxDavSession session;
};

TEST_F(Dav, SingleSlashMakesNothing) {
    const int before = davRequests();
    EXPECT_EQ(FolderMake(session, "/"), 0);
    EXPECT_EQ(davRequests(), before);
}

TEST_F(Dav, NamesArriveWithTheirOwnCharacters) {
    const std::string name = "a b#1%宝.txt";
    const std::string remoteFolder =
        "/webdav/names/" + EscapeNonAscii(EscapePathSpecials("子 #")) + "/";
    const std::string remote = remoteFolder + EscapeNonAscii(EscapePathSpecials(name));
    UploadJob job{remote, localFile("source", "content"), remoteFolder};
    ASSERT_EQ(FilePut(session, job, nullptr), 0);
    EXPECT_EQ(ReadFile(stack.storage(0) + "/names/子 #/" + name), "content");

    // Into folders that exist: every MKCOL answers 405 and the PUT still goes.
    job.localPath = localFile("source2", "second");
    EXPECT_EQ(FilePut(session, job, nullptr), 0);
    EXPECT_EQ(ReadFile(stack.storage(0) + "/names/子 #/" + name), "second");

    std::vector<std::string> hrefs;
    ASSERT_EQ(ListFolder(session, "/webdav/names/子 #/", hrefs), 0);
    ASSERT_EQ(hrefs.size(), 2u);
    EXPECT_EQ(PercentDecodeUtf8(hrefs[1]), "/webdav/names/子 #/" + name);

    const std::string back = folder / "back";
    EXPECT_EQ(FileGet(session, remote, back), 0);
    EXPECT_EQ(ReadFile(back), "second");
}

// Each name goes up, is listed and comes back under itself, as a file and as a folder.
TEST_F(Dav, AwkwardNamesTravelUnderThemselves) {
    const auto escaped = [](const std::string& path) {
        return EscapeNonAscii(EscapePathSpecials(path));
    };
    for (const std::string& name : testing::AwkwardNames()) {
        SCOPED_TRACE(name);
        const std::string remoteFolder = "/webdav/awkward/" + name + "/";
        const UploadJob job{escaped(remoteFolder + name), localFile("source", "bytes of " + name),
                            escaped(remoteFolder)};
        ASSERT_EQ(FilePut(session, job, nullptr), 0);
        EXPECT_EQ(ReadFile(stack.storage(0) + "/awkward/" + name + "/" + name), "bytes of " + name);

        std::vector<std::string> hrefs;
        ASSERT_EQ(ListFolder(session, remoteFolder, hrefs), 0);
        ASSERT_EQ(hrefs.size(), 2u);
        EXPECT_EQ(PercentDecodeUtf8(hrefs[1]), remoteFolder + name);

        const std::string back = folder / "back";
        EXPECT_EQ(FileGet(session, job.remoteFilePath, back), 0);
        EXPECT_EQ(ReadFile(back), "bytes of " + name);
    }
    std::set<std::string> onBox;
    for (const auto& entry : fs::directory_iterator(stack.storage(0) + "/awkward"))
        onBox.insert(entry.path().filename().string());
    const auto names = testing::AwkwardNames();
    EXPECT_EQ(onBox, std::set<std::string>(names.begin(), names.end()));
}

// Below kLargeWriteBodyBytes neon sends the body, from it libcurl: the same bytes arrive.
TEST_F(Dav, ByteRangeSendsExactlyThoseBytes) {
    std::string whole(3 << 20, '\0');
    for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<char>('a' + i % 23);
    const std::string source = localFile("whole", whole);
    const struct {
        long long offset, length;
    } ranges[] = {{3, 4}, {(1 << 20) + 3, (1 << 20) + 5}, {5, -1}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(std::to_string(range.offset) + " " + std::to_string(range.length));
        UploadJob job{"/webdav/range/piece", source, "/webdav/range/"};
        job.offset = range.offset;
        job.length = range.length;
        ASSERT_EQ(FilePutQuiet(session, job), 0);
        EXPECT_EQ(ReadFile(stack.storage(0) + "/range/piece"),
                  whole.substr(range.offset, range.length < 0 ? std::string::npos : range.length));
    }
}

TEST_F(Dav, FolderOnlyJobs) {
    ASSERT_EQ(FilePutQuiet(session, {"/webdav/plain", localFile("f", "x"), "/webdav/"}), 0);
    // Below a file: MKCOL answers 409, which a folder job does not report.
    EXPECT_EQ(FilePut(session, {"", "", "/webdav/plain/sub/", true}, nullptr), 0);
    stack.davFault("403");
    EXPECT_EQ(FilePut(session, {"", "", "/webdav/denied/", true}, nullptr), 403);
}

// What `dav mkdir` reports: the box's answer to the last folder, where a folder that is
// there already counts as made.
TEST_F(Dav, FolderCreateTellsWhatTheBoxSaidOfTheLastFolder) {
    ASSERT_EQ(FilePutQuiet(session, {"/webdav/afile", localFile("f", "x"), "/webdav/"}), 0);
    struct Case {
        const char* fault;
        const char* folder;
        int result;
        bool there;
    };
    const Case cases[] = {
        {"", "/webdav/made/deeper/", 0, true},
        {"", "/webdav/made/deeper/", 0, true},   // every MKCOL answers 405
        {"", "/webdav/afile/sub/", 404, false},  // below a file
        {"507", "/webdav/full/", 507, false},
        {"403", "/webdav/denied/", 403, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + c.fault);
        stack.davFault(c.fault);
        EXPECT_EQ(FolderCreate(session, c.folder), c.result);
        stack.davFault("");
        EXPECT_EQ(fs::is_directory(stack.storage(0) + std::string(c.folder).substr(7)), c.there);
    }
}

// Whichever library sends the body, the box's answer and the failure reach the caller
// in the same words.
TEST_F(Dav, StatusesAndTransportFailures) {
    for (const std::size_t size : {std::size_t{4096}, std::size_t{2 << 20}}) {
        SCOPED_TRACE(size);
        const UploadJob job{"/webdav/big", localFile("big", std::string(size, 'b')), "/webdav/"};
        stack.davFault("413");
        EXPECT_EQ(FilePutQuiet(session, job), 413);
        stack.davFault("507");
        EXPECT_EQ(FilePutQuiet(session, job), 507);
        stack.davFault("");

        BoxDavSession nowhere("127.0.0.1", 1, {"u", "p"});
        EXPECT_EQ(FilePutQuiet(nowhere, job), 5);

        // neon gives up after the one retry the credentials allow: its authentication code.
        BoxDavSession wrong(stack.boxAddress(0), kDefaultBoxPort, {stack.var("ZV_USER"), "00"});
        EXPECT_EQ(FilePutQuiet(wrong, job), 3);
    }
}

TEST_F(Dav, UnreadableFileSendsNothing) {
    const int before = davRequests();
    EXPECT_EQ(FilePutQuiet(session, {"/webdav/none", folder / "missing", "/"}), -1);
    EXPECT_EQ(davRequests(), before);
}

TEST_F(Dav, FailedDownloadLeavesNoFile) {
    const std::string target = folder / "target";
    EXPECT_EQ(FileGet(session, "/webdav/no/such/file", target), -1);
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

class Media : public Protocol {
protected:
    MediaItemRequest request(const std::string& id, int port = kDefaultBoxPort) {
        return {id, "jpg", "name", stack.boxAddress(0), port, folder / (id + ".jpg"), "alice"};
    }
    void setMedia(const nlohmann::json& media) {
        nlohmann::json state = stack.state();
        state["boxes"][0]["media"] = media;
        stack.setState(state);
    }
};

TEST_F(Media, ItemIsFetchedWithTheHashOfItsKey) {
    const std::string mediaFolder = stack.var("ZV_STACK") + "/media";
    fs::create_directories(mediaFolder);
    std::ofstream(mediaFolder + "/1.jpg") << "jpeg bytes";
    setMedia({{"1.jpg", {{"file", "media/1.jpg"}}}});

    ASSERT_EQ(FetchMediaItem(request("1")), 1);
    EXPECT_EQ(ReadFile(folder / "1.jpg"), "jpeg bytes");
    char hash[9];
    std::snprintf(hash, sizeof hash, "%08x", ElfHash("alice/MediaItems/1.jpg"));
    const auto log = stack.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().query, std::string("id=") + hash);

    // Already there: no request at all.
    stack.resetLog();
    EXPECT_EQ(FetchMediaItem(request("1")), 1);
    EXPECT_TRUE(stack.log().empty());
}

TEST_F(Media, NotReadyPageIsDeletedAndNotReadyStatusSkipsTheDownload) {
    setMedia({{"2.jpg", {{"notReady", true}, {"notReadyStatus", 200}}}});
    EXPECT_EQ(FetchMediaItem(request("2")), 0);
    EXPECT_TRUE(fs::is_empty(folder.path()));

    // Apache can't relay a four-digit status: ask the emulator's box side directly.
    setMedia({{"2.jpg", {{"notReady", true}}}});
    stack.resetLog();
    const int emulatorPort = std::atoi(stack.var("ZV_EMULATOR_BOX_PORT").c_str());
    EXPECT_EQ(ProbeUrl(MediaItemUrl(request("2", emulatorPort))), 0);
    EXPECT_EQ(FetchMediaItem(request("2", emulatorPort)), 0);
    EXPECT_EQ(stack.log().size(), 2u);  // the two probes, no download
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

}  // namespace
}  // namespace zorvane
