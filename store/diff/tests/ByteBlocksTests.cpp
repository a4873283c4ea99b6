#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/diff/ByteBlocks.h"

namespace kel {
namespace {

std::string_view viewOf(const std::shared_ptr<const char>& bytes, size_t size) {
    return std::string_view(bytes.get(), size);
}

TEST(ByteBlocks, CopiesOutliveTheBlocksTheyWereWrittenInto) {
    std::vector<std::pair<std::shared_ptr<const char>, std::string>> kept;
    {
        ByteBlocks blocks;
        // Enough to fill several blocks, so that earlier ones are left
        // behind by the store and held only by the copies.
        for (int i = 0; i < 40000; ++i) {
            std::string path =
                "Year " + std::to_string(i % 25) + "/IMG_" + std::to_string(i) + ".jpg";
            if (i % 1000 == 0)
                kept.emplace_back(blocks.copy({path, "|", "key"}), path + "|key");
            else
                blocks.copy({path});
        }
    }
    for (const auto& [bytes, text] : kept) EXPECT_EQ(viewOf(bytes, text.size()), text);
}

TEST(ByteBlocks, UndoingGivesTheLastCopysRoomToTheNextOnly) {
    ByteBlocks blocks;
    std::shared_ptr<const char> first = blocks.copy({"first"});
    const char* secondAt = blocks.copy({"second"}).get();
    blocks.undoLast();
    blocks.undoLast();  // nothing more: "first" stays
    std::shared_ptr<const char> third = blocks.copy({"third"});
    EXPECT_EQ(third.get(), secondAt);
    EXPECT_EQ(viewOf(first, 5), "first");
    EXPECT_EQ(viewOf(third, 5), "third");
}

TEST(ByteBlocks, ALongStringGetsABlockOfItsOwnAndIsNeverGivenBack) {
    ByteBlocks blocks;
    std::shared_ptr<const char> shortOne = blocks.copy({"short"});
    const std::string longText(200 * 1024, 'x');
    std::shared_ptr<const char> longOne = blocks.copy({longText});
    blocks.undoLast();
    std::shared_ptr<const char> next = blocks.copy({"next"});
    // "next" follows "short" in the shared block; the long copy is intact.
    EXPECT_EQ(next.get(), shortOne.get() + 5);
    EXPECT_EQ(viewOf(longOne, longText.size()), longText);
}

TEST(ByteBlocks, AnEmptyCopyIsANonNullPointer) {
    ByteBlocks blocks;
    EXPECT_NE(blocks.copy({}).get(), nullptr);
    EXPECT_NE(ByteBlocks::copyAlone({""}).get(), nullptr);
}

}  // namespace
}  // namespace kel
