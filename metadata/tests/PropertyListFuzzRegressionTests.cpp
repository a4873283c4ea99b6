// Inputs found by fuzzing the property-list reader: each is refused cleanly.
#include <gtest/gtest.h>

#include <string>

#include "metadata/PropertyList.h"

namespace kel {
namespace {

TEST(PropertyListFuzzRegressions, ReferencesPastTheObjectTableAreRefused) {
    // A dictionary whose key refers to object 6 of a table of 3.
    const unsigned char bytes[] = {0x62, 0x70, 0x6c, 0x69, 0x73, 0x74, 0x30, 0x30, 0xd1, 0x61,
                                   0x51, 0x01, 0x02, 0x06, 0x01, 0x08, 0x0b, 0x0d, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0f};
    const std::string input(reinterpret_cast<const char*>(bytes), sizeof bytes);
    EXPECT_FALSE(decodePropertyList(input));
}

TEST(PropertyListFuzzRegressions, ArchiveReferencesAreToldFromIntegers) {
    // {"a": UID 3, "b": [UID 300]}, as Python's plistlib writes it.
    const unsigned char bytes[] = {0x62, 0x70, 0x6c, 0x69, 0x73, 0x74, 0x30, 0x30, 0xd2, 0x01, 0x02,
                                   0x03, 0x04, 0x51, 0x61, 0x51, 0x62, 0x80, 0x03, 0xa1, 0x05, 0x81,
                                   0x01, 0x2c, 0x08, 0x0d, 0x0f, 0x11, 0x13, 0x15, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18};
    auto list = decodePropertyList(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->member("a") && list->member("a")->uid());
    EXPECT_EQ(list->member("a")->uid()->index, 3u);
    ASSERT_TRUE(list->member("b") && list->member("b")->array());
    EXPECT_EQ(list->member("b")->array()->at(0), PropertyList{PropertyListUID{300}});
    EXPECT_EQ(list->member("b")->array()->at(0).description(), "<reference 300>");
}

// A binary list of `levels` arrays, each holding two references to the
// next, over one integer: a few hundred bytes that unfold into 2^levels
// values.
std::string sharedArrays(int levels) {
    std::string body = "bplist00";
    std::vector<uint64_t> offsets;
    for (int i = 0; i < levels; ++i) {
        offsets.push_back(body.size());
        body += char(0xA2);
        body += char(i + 1);
        body += char(i + 1);
    }
    offsets.push_back(body.size());
    body += char(0x10);
    body += char(1);
    const uint64_t table = body.size();
    for (uint64_t o : offsets) {
        body += char(o >> 8);
        body += char(o & 0xFF);
    }
    std::string trailer(32, '\0');
    trailer[6] = 2;  // offset size
    trailer[7] = 1;  // reference size
    trailer[15] = char(offsets.size());
    trailer[31] = char(table & 0xFF);
    trailer[30] = char(table >> 8);
    return body + trailer;
}

TEST(PropertyListFuzzRegressions, SharedObjectsCantUnfoldWithoutBound) {
    auto small = decodePropertyList(sharedArrays(3));
    ASSERT_TRUE(small);
    ASSERT_TRUE(small->array());
    EXPECT_EQ(small->array()->size(), 2u);
    EXPECT_EQ(small->description(), "(((1, 1), (1, 1)), ((1, 1), (1, 1)))");
    // 2^40 values: refused instead of filling memory.
    EXPECT_FALSE(decodePropertyList(sharedArrays(40)));
}

}  // namespace
}  // namespace kel
