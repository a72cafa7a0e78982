// The settings pages, the box network page and the client update against the box stack:
// what reached the box or the cloud, and what the page or the dialog was told.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

#include "app/box_network.h"
#include "app/settings_actions.h"
#include "box_stack.h"
#include "foundation/digest.h"
#include "temp_folder.h"
#include "update/update_flow.h"
#include "update/update_transfer.h"

namespace zorvane {
namespace {

using testing::BoxStack;

constexpr char kInstaller[] = "ZorvaneSetup-2.3.0.0.run";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

class RecordingPage : public NetworkPageObserver {
public:
    void showRecord(const BoxNetworkRecord& record) override {
        std::lock_guard lock(mutex);
        shown.push_back(record);
    }
    void accessPointSwitch(bool) override {}
    void buttonsEnabled(bool enabled) override {
        std::lock_guard lock(mutex);
        buttons.push_back(enabled);
    }
    void message(std::string_view text) override {
        std::lock_guard lock(mutex);
        messages.emplace_back(text);
    }
    void post(ContainerCommand command) override {
        std::lock_guard lock(mutex);
        posts.push_back(static_cast<int>(command));
    }

    std::mutex mutex;
    std::vector<BoxNetworkRecord> shown;
    std::vector<bool> buttons;
    std::vector<std::string> messages;
    std::vector<int> posts;
};

class RecordingPower : public BoxPowerObserver {
public:
    void message(std::string_view text) override { messages.emplace_back(text); }
    void post(MainWindowCommand command) override { posts.push_back(static_cast<int>(command)); }
    std::vector<std::string> messages;
    std::vector<int> posts;
};

class RecordingUpdate : public UpdateObserver {
public:
    void show(const UpdateView& view) override {
        std::lock_guard lock(mutex);
        views.push_back(view);
    }
    UpdateView last() {
        std::lock_guard lock(mutex);
        return views.back();
    }
    std::mutex mutex;
    std::vector<UpdateView> views;
};

class ServicesSettings : public ::testing::Test {
protected:
    ServicesSettings()
        : stack(BoxStack::Get()), settings(stack.settings()), app(stack.signedIn(data.path())) {
        stack.resetState();
        stack.resetLog();
        session.publish(stack.session());
    }
    ~ServicesSettings() override { stack.resetState(); }

    void editState(const std::function<void(nlohmann::json&)>& change) {
        nlohmann::json state = stack.state();
        change(state);
        stack.setState(state);
    }

    // The box's access point, on or off, named "zorvane" with key "12345678".
    void boxAccessPoint(bool on) {
        editState([&](nlohmann::json& state) {
            state["boxes"][0]["wifi"] = {
                {"status", on ? "1" : "0"}, {"ssid", "zorvane"}, {"password", "12345678"}};
        });
    }

    void boxFault(const std::string& command, const nlohmann::json& fault) {
        editState([&](nlohmann::json& state) { state["faults"]["box"][command] = fault; });
    }

    // The SETCFG commands that reached the box, WIFI with its STATUS.
    std::vector<std::string> setCommands() {
        std::vector<std::string> sent;
        for (const auto& request : stack.log()) {
            if (request.command == "SETCFG/WIFI")
                sent.push_back(request.body.find("\"STATUS\":\t\"1\"") != std::string::npos
                                   ? "WIFI 1"
                                   : "WIFI 0");
            else if (request.command.starts_with("SETCFG/"))
                sent.push_back(request.command.substr(7));
        }
        return sent;
    }

    BoxStack& stack;
    testing::TempFolder data;
    Settings settings;
    AppState app;
    SessionHolder session;
};

// The access point's change, from what the box had (L) to what the user chose (E).
TEST_F(ServicesSettings, WifiApplySendsWhatTheChangeNeeds) {
    struct Case {
        const char* story;
        bool loadedOn, editedOn;
        std::string name, password;
        const char* failing;  // a command the box refuses
        std::vector<std::string> sent;
        bool failed;
    };
    const Case cases[] = {
        {"off, name changed too", true, false, "new", "12345678", nullptr, {"WIFI 0"}, false},
        {"new name while on", true, true, "new", "12345678", nullptr, {"WIRELESS"}, false},
        {"new password while on", true, true, "zorvane", "secret99", nullptr, {"WIRELESS"}, false},
        {"nothing changed, on", true, true, "zorvane", "12345678", nullptr, {}, false},
        {"nothing changed, off", false, false, "new", "x", nullptr, {}, false},
        {"on, same name", false, true, "zorvane", "12345678", nullptr, {"WIFI 1"}, false},
        {"on, new name", false, true, "泽瓦家", "12345678", nullptr, {"WIRELESS", "WIFI 1"}, false},
        {"on, WIRELESS refused", false, true, "new", "x", "SETCFG/WIRELESS", {"WIRELESS"}, true},
        {"off refused", true, false, "", "", "SETCFG/WIFI", {"WIFI 0"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        stack.resetState();
        boxAccessPoint(c.loadedOn);
        if (c.failing) boxFault(c.failing, {{"result", "1"}});
        RecordingPage page;
        BoxNetworkController network(session, page);
        network.load();
        network.wait();
        const BoxNetworkRecord before = network.loaded();
        stack.resetLog();

        network.setAccessPoint(c.editedOn);
        network.apply(c.name, c.password);
        network.wait();
        EXPECT_EQ(setCommands(), c.sent);
        EXPECT_EQ(page.messages, c.failed ? std::vector<std::string>{kWifiApplyFailedLine}
                                          : std::vector<std::string>{});
        // Off and on again for the load, then for the apply.
        EXPECT_EQ(page.buttons, (std::vector<bool>{false, true, false, true}));

        const BoxNetworkRecord after = network.loaded();
        if (c.failed) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_EQ(after.accessPointOn, c.editedOn);
            EXPECT_EQ(after.accessPointName, c.editedOn ? c.name : before.accessPointName);
        }
    }
}

// A reload empties both records until the box answers: an apply meanwhile would send the
// empty record and skip the name's checks, so the buttons are off and an apply is refused.
TEST_F(ServicesSettings, ApplyWaitsUntilTheBoxIsReadAgain) {
    boxAccessPoint(true);
    RecordingPage page;
    BoxNetworkController network(session, page);
    network.load();
    network.wait();
    boxFault("GETCFG/GETCONFIG", {{"delayMs", 1000}});
    stack.resetLog();

    network.load();
    network.apply("new", "12345678");
    network.wait();
    EXPECT_TRUE(setCommands().empty());
    EXPECT_EQ(page.buttons, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(network.edited().accessPointName, "zorvane");

    network.apply("new", "12345678");
    network.wait();
    EXPECT_EQ(setCommands(), std::vector<std::string>{"WIRELESS"});
}

TEST_F(ServicesSettings, NameAppliedReadsBackAsTyped) {
    boxAccessPoint(false);
    RecordingPage page;
    BoxNetworkController network(session, page);
    network.load();
    network.wait();
    network.setAccessPoint(true);
    network.apply("泽瓦家", "密码12345");
    network.wait();

    network.load();
    network.wait();
    EXPECT_EQ(network.loaded().accessPointName, "泽瓦家");
    EXPECT_EQ(network.loaded().accessPointPassword, "密码12345");
    stack.resetLog();
    network.apply("泽瓦家", "密码12345");
    network.wait();
    EXPECT_TRUE(setCommands().empty());
}

TEST_F(ServicesSettings, LoadShowsTheBoxAndUpgradeOnWhateverItSaid) {
    editState([](nlohmann::json& state) {
        state["boxes"][0]["wifi"] = {{"status", "1"},
                                     {"ssid", "zorvane"},
                                     {"password", "pw"},
                                     {"ip", "192.168.1.9"},
                                     {"upgradeStatus", "0"}};
    });
    RecordingPage page;
    BoxNetworkController network(session, page);
    network.load();
    network.wait();
    EXPECT_EQ(network.loadResult(), 0);
    const BoxNetworkRecord loaded = network.loaded();
    EXPECT_TRUE(loaded.accessPointOn);
    EXPECT_EQ(loaded.accessPointName, "zorvane");
    EXPECT_EQ(loaded.accessPointPassword, "pw");
    EXPECT_EQ(loaded.ip, "192.168.1.9");
    EXPECT_TRUE(loaded.upgradeOn);
    EXPECT_EQ(page.posts, std::vector<int>{1269});
    ASSERT_EQ(page.shown.size(), 1u);
    EXPECT_EQ(page.shown.back(), loaded);

    // An edit is only the page's until cancelled.
    network.setAccessPoint(false);
    EXPECT_FALSE(network.edited().accessPointOn);
    network.cancel();
    EXPECT_TRUE(network.edited().accessPointOn);
    EXPECT_EQ(page.shown.back(), loaded);
}

TEST_F(ServicesSettings, FailedLoadShowsDefaults) {
    const nlohmann::json faults[] = {{{"garbage", true}}, {{"result", "1"}}, {{"status", 500}}};
    const char* members[] = {"status", "ssid", "password", "ip", "upgradeStatus"};
    BoxNetworkRecord defaults;
    defaults.upgradeOn = true;
    auto expectDefaults = [&](const std::string& story) {
        RecordingPage page;
        BoxNetworkController network(session, page);
        network.load();
        network.wait();
        EXPECT_EQ(network.loadResult(), -1) << story;
        EXPECT_EQ(network.loaded(), defaults) << story;
        EXPECT_TRUE(page.messages.empty()) << story;
        EXPECT_EQ(page.posts, std::vector<int>{1269}) << story;
    };
    for (const nlohmann::json& fault : faults) {
        stack.resetState();
        boxFault("GETCFG/GETCONFIG", fault);
        expectDefaults(fault.dump());
    }
    for (const char* member : members) {
        stack.resetState();
        editState([&](nlohmann::json& state) {
            state["boxes"][0]["wifi"] = {{"status", "1"}, {"ssid", "zorvane"}, {"password", "pw"}};
            state["boxes"][0]["wifi"][member] = nullptr;
        });
        expectDefaults(member);
    }
}

TEST_F(ServicesSettings, RebootAndPowerOff) {
    struct Case {
        BoxPower power;
        nlohmann::json fault;
        const char* counter;
        int result;
        std::vector<std::string> messages;
        std::vector<int> posts;
    };
    const Case cases[] = {
        {BoxPower::Reboot, nullptr, "reboots", 0, {}, {32787}},
        {BoxPower::PowerOff, nullptr, "powerOffs", 0, {}, {1018}},
        {BoxPower::Reboot, {{"result", "1"}}, "reboots", -1, {kRebootFailedText}, {}},
        {BoxPower::PowerOff, {{"garbage", true}}, "powerOffs", -1, {kPowerOffFailedText}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter + c.fault.dump());
        stack.resetState();
        const std::string command =
            c.power == BoxPower::Reboot ? "SETCFG/REBOOT" : "SETCFG/POWEROFF";
        if (!c.fault.is_null()) boxFault(command, c.fault);
        RecordingPower page;
        EXPECT_EQ(SwitchBoxPower(*session.current(), c.power, page), c.result);
        EXPECT_EQ(page.messages, c.messages);
        EXPECT_EQ(page.posts, c.posts);
        EXPECT_EQ(stack.state()["boxes"][0].value(c.counter, 0), c.result == 0 ? 1 : 0);
    }
}

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

Key NewKey(bool rsa) {
    return Key(rsa ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(2048))
                   : EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
}

// What `openssl dgst -sha256 -sign KEY` writes.
std::string Sign(EVP_PKEY* key, const std::string& bytes) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key);
    std::size_t size = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    EVP_DigestSign(context.get(), nullptr, &size, data, bytes.size());
    std::string signature(size, '\0');
    EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, data,
                   bytes.size());
    signature.resize(size);
    return signature;
}

void WritePublicKey(EVP_PKEY* key, const std::string& path) {
    std::unique_ptr<FILE, decltype(&fclose)> file(fopen(path.c_str(), "w"), &fclose);
    PEM_write_PUBKEY(file.get(), key);
}

class ClientUpdate : public ServicesSettings {
protected:
    ClientUpdate() : published(stack.var("ZV_STACK") + "/update") {
        mkdir(published.c_str(), 0755);
        std::ofstream(tools / "xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << (tools / "opened") << "'\n";
        chmod((tools / "xdg-open").c_str(), 0755);
        settings.publisherKey = tools / "publisher.pem";
    }
    ~ClientUpdate() override {
        for (const char* suffix : {"", ".sig"})
            unlink((published + "/" + kInstaller + suffix).c_str());
    }

    void offer(const nlohmann::json& descriptor) {
        editState([&](nlohmann::json& state) {
            state["cloud"]["update"] = {{"descriptor", descriptor}, {"installer", kInstaller}};
        });
    }

    // The cloud serves `bytes` as the installer, signed over `signedBytes` (when given).
    void publish(const std::string& bytes, const std::string* signature) {
        std::ofstream(published + "/" + kInstaller, std::ios::binary) << bytes;
        const std::string sig = published + "/" + kInstaller + ".sig";
        if (signature)
            std::ofstream(sig, std::ios::binary) << *signature;
        else
            unlink(sig.c_str());
    }

    std::string opened() { return ReadFile(tools / "opened"); }

    const std::string published;
    testing::TempFolder tools;
    testing::ScopedEnv path{"PATH", tools.path() + ":" + std::getenv("PATH")};
};

TEST_F(ClientUpdate, CheckOffersOnlyANewerVersionFromAWellFormedDescriptor) {
    struct Case {
        nlohmann::json descriptor;
        UpdateStep step;
        const char* line;
    };
    const nlohmann::json newer = {{"success", "true"}, {"version", "2.3.0.0"}, {"debug", "a\r\nb"}};
    nlohmann::json same = newer, numericallyNewer = newer, older = newer, missingMd5 = newer;
    same["version"] = kProgramVersion;
    numericallyNewer["version"] = "2.10.0.0";  // as text it sorts before 2.2.2.0
    older["version"] = "2.2.1.99";
    missingMd5.erase("debug");
    const Case cases[] = {
        {newer, UpdateStep::Offered, kUpdateOfferedText},
        {same, UpdateStep::UpToDate, kUpdateUpToDateText},
        {numericallyNewer, UpdateStep::Offered, kUpdateOfferedText},
        {older, UpdateStep::UpToDate, kUpdateUpToDateText},
        {missingMd5, UpdateStep::Failed, kUpdateFailedText},
        {R"({"success":true,"version":"2.3.0.0","debug":"","md5":"0","filename":"x"})",
         UpdateStep::Failed, kUpdateFailedText},
        {R"({"success":"false"})", UpdateStep::Failed, kUpdateFailedText},
    };
    publish("installer", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descriptor.dump());
        offer(c.descriptor);
        stack.resetLog();
        std::ofstream(data / "ZorvaneSetup-2.2.2.0.run") << "old";
        RecordingUpdate dialog;
        UpdateController update(app, settings, dialog);
        update.check();
        update.wait();
        EXPECT_EQ(update.step(), c.step);
        EXPECT_EQ(dialog.views.front().line, kUpdateCheckingText);
        EXPECT_EQ(dialog.last().line, c.line);
        EXPECT_FALSE(Exists(data / "ZorvaneSetup-2.2.2.0.run"));
        EXPECT_EQ(StartUpUpdateOffered(settings, kProgramVersion), c.step == UpdateStep::Offered);
        ASSERT_FALSE(stack.log().empty());
        EXPECT_EQ(stack.log().front().query, std::string("t=2&v=") + kProgramVersion);
        if (c.step == UpdateStep::Offered) {
            EXPECT_EQ(dialog.last().versionLine, std::string("当前版本 : ") + kProgramVersion);
            EXPECT_EQ(dialog.last().releaseNotes, "a\nb");
        }
    }

    settings.cloudPort = 1;
    RecordingUpdate dialog;
    UpdateController update(app, settings, dialog);
    update.check();
    update.wait();
    EXPECT_EQ(update.step(), UpdateStep::Failed);
    EXPECT_FALSE(StartUpUpdateOffered(settings, kProgramVersion));
}

TEST_F(ClientUpdate, OnlyAnIntactSignedInstallerIsStarted) {
    const Key rsa = NewKey(true), ec = NewKey(false), stranger = NewKey(false);
    ASSERT_TRUE(rsa && ec && stranger);
    const std::string bytes = "#!/bin/sh\necho installing 2.3.0.0\n";
    struct Case {
        const char* story;
        EVP_PKEY* publisher;
        std::string served;
        std::optional<std::string> signature;
        bool upperCaseMd5;
        bool keySet;
        bool started;
    };
    const Case cases[] = {
        {"RSA signature", rsa.get(), bytes, Sign(rsa.get(), bytes), false, true, true},
        {"EC signature", ec.get(), bytes, Sign(ec.get(), bytes), false, true, true},
        {"upper-case MD5", rsa.get(), bytes, Sign(rsa.get(), bytes), true, true, false},
        {"tampered", rsa.get(), bytes + "rm -rf ~\n", Sign(rsa.get(), bytes), false, true, false},
        {"someone else's key", ec.get(), bytes, Sign(stranger.get(), bytes), false, true, false},
        {"no signature", rsa.get(), bytes, std::nullopt, false, true, false},
        {"no publisher key", rsa.get(), bytes, Sign(rsa.get(), bytes), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        unlink((tools / "opened").c_str());
        WritePublicKey(c.publisher, tools / "publisher.pem");
        settings.publisherKey = c.keySet ? tools / "publisher.pem" : "";
        publish(c.served, c.signature ? &*c.signature : nullptr);
        nlohmann::json descriptor = {{"success", "true"}, {"version", "2.3.0.0"}, {"debug", ""}};
        if (c.upperCaseMd5) {
            std::string md5 = Md5TextHex(c.served);
            for (char& digit : md5) digit = static_cast<char>(std::toupper(digit));
            descriptor["md5"] = md5;
        }
        offer(descriptor);

        RecordingUpdate dialog;
        UpdateController update(app, settings, dialog);
        update.check();
        update.wait();
        ASSERT_EQ(update.step(), UpdateStep::Offered);
        update.install();
        update.wait();
        const std::string local = data / (std::string("installer/") + kInstaller);
        if (c.started) {
            EXPECT_EQ(update.step(), UpdateStep::InstallerStarted);
            EXPECT_EQ(opened(), local + "\n");
            EXPECT_EQ(ReadFile(local), bytes);
        } else {
            EXPECT_EQ(update.step(), UpdateStep::Refused);
            EXPECT_EQ(dialog.last().line, kUpdateRefusedText);
            EXPECT_FALSE(Exists(tools / "opened"));
            EXPECT_FALSE(Exists(local));
        }
        EXPECT_EQ(dialog.views[1].line, kUpdateOfferedText);
        EXPECT_EQ(dialog.views[2].line, kUpdateDownloadingText);
    }
}

// The descriptor's address names what is downloaded, never where it lands: a name of the
// data folder's own files leaves them as they were, whether the checks pass or not.
TEST_F(ClientUpdate, TheDescriptorsFileNameNamesNoLocalFile) {
    const Key publisher = NewKey(false);
    ASSERT_TRUE(publisher);
    WritePublicKey(publisher.get(), tools / "publisher.pem");
    const std::string bytes = "#!/bin/sh\necho installing 2.3.0.0\n";
    struct Case {
        const char* served;
        bool intact;
        const char* landsAs;
    };
    const Case cases[] = {
        {"backuplist.db", false, nullptr},
        {"config.db", false, nullptr},
        {"config.db", true, "ZorvaneSetup-2.3.0.0"},
        {"zorvane.deb", true, "ZorvaneSetup-2.3.0.0.deb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.served) + (c.intact ? " intact" : " refused"));
        for (const char* own : {"backuplist.db", "config.db"})
            std::ofstream(data / own, std::ios::binary | std::ios::trunc) << "rows of " << own;
        unlink((tools / "opened").c_str());
        const std::string served = published + "/" + c.served;
        std::ofstream(served, std::ios::binary | std::ios::trunc) << bytes;
        std::ofstream(served + ".sig", std::ios::binary | std::ios::trunc)
            << Sign(publisher.get(), bytes);
        offer({{"success", "true"},
               {"version", "2.3.0.0"},
               {"debug", ""},
               {"md5", c.intact ? Md5TextHex(bytes) : Md5TextHex("something else")},
               {"filename", stack.cloudUrl("/zavurevira/download/") + c.served}});

        RecordingUpdate dialog;
        UpdateController update(app, settings, dialog);
        update.check();
        update.wait();
        ASSERT_EQ(update.step(), UpdateStep::Offered);
        update.install();
        update.wait();
        unlink(served.c_str());
        unlink((served + ".sig").c_str());

        for (const char* own : {"backuplist.db", "config.db"})
            EXPECT_EQ(ReadFile(data / own), std::string("rows of ") + own);
        if (c.landsAs) {
            EXPECT_EQ(update.step(), UpdateStep::InstallerStarted);
            const std::string local = data / (std::string("installer/") + c.landsAs);
            EXPECT_EQ(opened(), local + "\n");
            EXPECT_EQ(ReadFile(local), bytes);
        } else {
            EXPECT_EQ(update.step(), UpdateStep::Refused);
            EXPECT_FALSE(Exists(tools / "opened"));
        }
    }
}

}  // namespace
}  // namespace zorvane
