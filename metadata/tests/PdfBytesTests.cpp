// Small PDF files are parsed from memory, large ones in place: both ways
// must give the same information for the same bytes.
#include <gtest/gtest.h>

#include <random>

#include "metadata/PdfInfo.h"
#include "testing/MediaFiles.h"

namespace kel {
namespace {

using testing::TemporaryFolder;

std::vector<std::string> samplePdfs() {
    return {testing::makePdf(1), testing::makePdf(3, {{"Title", "Report"}, {"Author", "Ann"}}),
            testing::makePdf(2, {{"Creator", "Writer"}, {"Subject", "Tests"}})};
}

TEST(PdfBytes, MemoryAndInPlaceReadsAgree) {
    TemporaryFolder folder;
    FilePath path = folder.file("doc.pdf");
    std::mt19937 random(7);
    for (const std::string& original : samplePdfs()) {
        auto whole = pdfInfoInMemory(original);
        ASSERT_TRUE(whole);
        testing::writeFile(path, original);
        EXPECT_EQ(pdfInfoInPlace(path), whole);
        EXPECT_EQ(readPdfInfo(path), whole);
        // Cut anywhere, or with bytes changed, the two still agree.
        for (size_t length = 0; length < original.size(); length += 1 + original.size() / 30) {
            std::string cut = original.substr(0, length);
            testing::writeFile(path, cut);
            EXPECT_EQ(pdfInfoInPlace(path), pdfInfoInMemory(cut)) << "cut at " << length;
        }
        for (int round = 0; round < 30; ++round) {
            std::string bytes = original;
            for (int i = 0; i < 3; ++i) bytes[random() % bytes.size()] = char(random());
            testing::writeFile(path, bytes);
            EXPECT_EQ(pdfInfoInPlace(path), pdfInfoInMemory(bytes)) << "round " << round;
            EXPECT_EQ(readPdfInfo(path), pdfInfoInMemory(bytes)) << "round " << round;
        }
    }
}

TEST(PdfBytes, FilesAboveTheLimitAreReadInPlace) {
    TemporaryFolder folder;
    FilePath path = folder.file("large.pdf");
    // A comment line in front of the first object makes the file large
    // without changing what it says.
    std::string original = testing::makePdf(2, {{"Title", "Big"}});
    std::string padding = "%" + std::string(size_t(kWholePdfReadLimit), 'x') + "\n";
    std::string large = original.substr(0, 9) + padding + original.substr(9);
    testing::writeFile(path, large);
    auto inPlace = readPdfInfo(path);
    ASSERT_TRUE(inPlace);
    EXPECT_EQ(inPlace->pageCount, 2);
    EXPECT_EQ(inPlace->title, "Big");
    EXPECT_EQ(inPlace, pdfInfoInMemory(large));
    EXPECT_EQ(inPlace, pdfInfoInPlace(path));
    EXPECT_EQ(pdfPageCount(path),
              inPlace ? std::optional<int64_t>(inPlace->pageCount) : std::nullopt);
}

}  // namespace
}  // namespace kel
