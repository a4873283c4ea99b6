/*
 * Checks the path helpers and the JSON texts that hold a list's roots and volumes. The
 * expectations fix the exact text written as well as what reading tolerates. A root or volume
 * array with one bad element decodes to an empty result, not to its good elements. Names with
 * bytes outside UTF-8 must come back unchanged.
 */
#include <gtest/gtest.h>

#include "store/format/ListRoots.h"
#include "store/format/StorePath.h"

namespace kel {
namespace {

using namespace storepath;

// Parent and name are taken from the stripped text; from "/a/b/" itself the name would be empty. A
// text without any slash still gets the parent "/".
TEST(StorePath, TrailingSlashesParentAndName) {
    struct Case {
        const char* path;
        const char* stripped;
        const char* parent;
        const char* name;
    };
    const Case cases[] = {
        {"/", "/", "/", "/"},
        {"", "/", "/", "/"},
        {"/a/b/", "/a/b", "/a", "b"},
        {"/a//", "/a", "/", "a"},
        {"/a", "/a", "/", "a"},
        {"a", "a", "/", "a"},
        {"/a/b/c", "/a/b/c", "/a/b", "c"},
    };
    for (const Case& c : cases) {
        std::string stripped = stripTrailingSlashes(c.path);
        EXPECT_EQ(stripped, c.stripped) << c.path;
        EXPECT_EQ(parentPath(stripped), c.parent) << c.path;
        EXPECT_EQ(pathName(stripped), c.name) << c.path;
    }
}

TEST(StorePath, RelativePathsKeepTheItemsSpelling) {
    EXPECT_EQ(childPrefix("/"), "/");
    EXPECT_EQ(childPrefix("/r"), "/r/");
    EXPECT_EQ(componentCount("/"), 0u);
    EXPECT_EQ(componentCount("/r/x"), 2u);
    EXPECT_EQ(dropComponents("/r/x/y", 1), "x/y");
    // Even with a count of 0 the leading slash goes, so the result is always relative.
    EXPECT_EQ(dropComponents("/a", 0), "a");
    EXPECT_EQ(dropComponents("/r", 1), "");
    // The same folder spelt with a precomposed and a decomposed letter.
    EXPECT_EQ(canonicalKey("/caf\xC3\xA9"), canonicalKey("/cafe\xCC\x81"));
}

TEST(StorePath, FileURLsCarryEveryByte) {
    // Holds a space, a byte invalid in UTF-8, a control byte and "%". The last must become %25, or
    // decoding would take "%.t" for a broken escape.
    FilePath odd(std::string("/tmp/a b/\xFF\x01%.txt"));
    std::string url = fileURLText(odd);
    EXPECT_EQ(url, "file:///tmp/a%20b/%FF%01%25.txt");
    ASSERT_TRUE(pathFromFileURL(url).has_value());
    EXPECT_EQ(*pathFromFileURL(url), odd);
    EXPECT_EQ(*pathFromFileURL("file://localhost/x/"), FilePath("/x/"));
    EXPECT_FALSE(pathFromFileURL("/Users/me/a b").has_value());
    // One escape is cut short, the next has digits that are not hexadecimal; either refuses the
    // whole text.
    EXPECT_FALSE(pathFromFileURL("file:///a%2").has_value());
    EXPECT_FALSE(pathFromFileURL("file:///a%zz").has_value());
    EXPECT_FALSE(pathFromFileURL("http://x/y").has_value());
    EXPECT_EQ(rebuiltURL("/a/b", true), FilePath("/a/b/"));
    EXPECT_EQ(rebuiltURL("/a/b/", true), FilePath("/a/b/"));
    EXPECT_EQ(rebuiltURL("/a/b", false), FilePath("/a/b"));
}

TEST(ListRoots, RootsRoundTripAndLenientDecoding) {
    std::vector<FilePath> roots{FilePath("/Volumes/Disk/Photos/"), FilePath("/home/me/x\xFEy")};
    EXPECT_EQ(decodeRoots(encodeRoots(roots)), roots);
    EXPECT_EQ(encodeRoots({}), "[]");
    EXPECT_EQ(decodeRoots("[\"file:///Volumes/Disk/Photos/\"]"),
              std::vector<FilePath>{FilePath("/Volumes/Disk/Photos/")});
    // An element that is no file URL is taken as a plain path, its space unescaped.
    EXPECT_EQ(decodeRoots("[\"/Users/me/a b\"]"), std::vector<FilePath>{FilePath("/Users/me/a b")});
    EXPECT_TRUE(decodeRoots("not json").empty());
    EXPECT_TRUE(decodeRoots("{\"a\":1}").empty());
    EXPECT_TRUE(decodeRoots("[\"file:///a\", 3]").empty());
}

TEST(ListRoots, VolumesDecodeAsAWhole) {
    std::vector<StoredVolume> volumes{{std::string("1234-ABCD"), true}, {std::nullopt, false}};
    std::string text = StoredVolume::encodeArray(volumes);
    // A missing uuid is left out of the object, not written as null.
    EXPECT_EQ(text, "[{\"uuid\":\"1234-ABCD\",\"local\":true},{\"local\":false}]");
    EXPECT_EQ(StoredVolume::decodeArray(text), volumes);
    EXPECT_TRUE(StoredVolume::decodeArray(std::nullopt).empty());
    EXPECT_EQ(StoredVolume::decodeArray(std::string("[{\"local\":true}]")),
              (std::vector<StoredVolume>{{std::nullopt, true}}));
    // "local" is required and "uuid" optional, yet a uuid that is not a string also empties the
    // result.
    EXPECT_TRUE(StoredVolume::decodeArray(std::string("[{\"uuid\":\"x\"}]")).empty());
    EXPECT_TRUE(
        StoredVolume::decodeArray(std::string("[{\"local\":true},{\"uuid\":\"x\"}]")).empty());
    EXPECT_TRUE(StoredVolume::decodeArray(std::string("[{\"local\":true,\"uuid\":5}]")).empty());
    EXPECT_TRUE(StoredVolume::decodeArray(std::string("garbage")).empty());
    EXPECT_EQ(StoredVolume{}.hash(), StoredVolume{}.hash());
}

}  // namespace
}  // namespace kel
