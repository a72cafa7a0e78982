/*
 * Checks two results of the emulator: how far a file stored in pieces has come, and the record
 * text of its folder and file listings. The piece cases are a table run through ScanPieces with a
 * piece size of 10. The listing tests build text, cut it into records with Records(), and compare
 * each record with what went in.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/text.h"
#include "large_files.h"
#include "list_files.h"

namespace zorvane::emulator {
namespace {

TEST(EmulatorPieces, NextPieceIsTheFirstMissingOrWrongOne) {
    struct Case {
        const char* name;
        std::map<long long, long long> pieces;
        long long total;
        PieceScan expected;
    };
    // Expected values are the next piece number, the bytes held before it, and whether the file is
    // complete. A wrong piece stops the count: with 10, 7, 5 the scan answers piece 2 and 10
    // bytes. With total -1 the short third piece can't be accepted as the last one, so the answer
    // stays at piece 3 and 20 bytes.
    const Case cases[] = {
        {"nothing yet", {}, 25, {1, 0, false}},
        {"first piece", {{1, 10}}, 25, {2, 10, false}},
        {"all pieces", {{1, 10}, {2, 10}, {3, 5}}, 25, {4, 25, true}},
        {"gap", {{1, 10}, {3, 5}}, 25, {2, 10, false}},
        {"short middle piece", {{1, 10}, {2, 7}, {3, 5}}, 25, {2, 10, false}},
        {"last piece too long", {{1, 10}, {2, 10}, {3, 6}}, 25, {3, 20, false}},
        {"exact multiple", {{1, 10}, {2, 10}}, 20, {3, 20, true}},
        {"never registered", {{1, 10}, {2, 10}, {3, 5}}, -1, {3, 20, false}},
    };
    for (const auto& c : cases) {
        const auto scan = ScanPieces(c.pieces, c.total, 10);
        EXPECT_EQ(scan.next, c.expected.next) << c.name;
        EXPECT_EQ(scan.bytesHave, c.expected.bytesHave) << c.name;
        EXPECT_EQ(scan.complete, c.expected.complete) << c.name;
    }
}

// The records as the client's folder views read them.
std::vector<std::string> Records(const std::string& text) {
    std::vector<std::string> records;
    for (auto open = text.find('{'); open != std::string::npos; open = text.find('{', open)) {
        // A record ends at the first closing brace, so an unescaped brace in a name would cut it
        // short.
        const auto close = text.find('}', open);
        if (close == std::string::npos) break;
        records.push_back(text.substr(open, close - open + 1));
        open = close + 1;
    }
    return records;
}

TEST(EmulatorListFiles, FolderRecordsGiveBackTheFolders) {
    // Braces, a blank and a percent sign would break the record cutting or the decoding if the
    // folder text left them unescaped.
    const std::vector<std::string> folders = {"照片/", "a}b {c}/", "100% done/"};
    std::vector<std::string> paths;
    for (const auto& folder : folders) paths.push_back("/zorva/storage/" + folder);
    const auto records = Records(FolderListText(paths));
    ASSERT_EQ(records.size(), folders.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto decoded = PercentDecodeUtf8(records[i]);
        // 15 is the length of "/zorva/storage/", so start lands on the folder's own name.
        const auto start = decoded.find("/zorva/storage/") + 15;
        const auto end = decoded.find("\",\"STATUS\"", start);
        EXPECT_EQ(decoded.substr(start, end - start), folders[i]);
    }
}

TEST(EmulatorListFiles, FileRecordsHoldKindNameAndStatus) {
    // Compared without decoding: names in file records stand as plain UTF-8, unlike those in
    // folder records.
    const auto records = Records(FileListText({{"FD", "照片", 1}, {"FL", "a.txt", 0}}));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], "{\"TYPE\":\"FD\",\"NAME\":\"照片\",\"STATUS\":1}");
    EXPECT_EQ(records[1], "{\"TYPE\":\"FL\",\"NAME\":\"a.txt\",\"STATUS\":0}");
}

}  // namespace
}  // namespace zorvane::emulator
