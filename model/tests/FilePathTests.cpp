/*
 * Checks path handling and the low-level text helpers. Paths are compared as raw bytes, and only
 * the text form replaces what is not valid UTF-8.
 */
#include <gtest/gtest.h>

#include "model/FilePath.h"
#include "model/Text.h"

namespace kel {
namespace {

TEST(FilePath, ComponentsAndParents) {
    // A trailing slash is ignored, the root is its own parent, and a bare name has "." as its
    // parent. A leading dot starts no extension.
    struct Case {
        const char* path;
        const char* last;
        const char* parent;
        const char* extension;
    } cases[] = {
        {"/a/b.txt", "b.txt", "/a", "txt"},
        {"/a/b/", "b", "/a", ""},
        {"/", "", "/", ""},
        {"/a", "a", "/", ""},
        {"a/.profile", ".profile", "a", ""},
        {"x.tar.gz", "x.tar.gz", ".", "gz"},
    };
    for (const Case& c : cases) {
        FilePath p(c.path);
        EXPECT_EQ(p.lastComponent(), c.last) << c.path;
        EXPECT_EQ(p.parent().bytes(), c.parent) << c.path;
        EXPECT_EQ(p.extension(), c.extension) << c.path;
    }
    EXPECT_EQ(FilePath("/a").appending("b").bytes(), "/a/b");
    EXPECT_EQ(FilePath("/").appending("b").bytes(), "/b");
}

TEST(FilePath, StandardizedAndContainment) {
    EXPECT_EQ(FilePath("/a//b/./c/").standardized().bytes(), "/a/b/c");
    // A ".." above the root is dropped, while in a relative path the surplus one stays, as in the
    // next line.
    EXPECT_EQ(FilePath("/a/../../b").standardized().bytes(), "/b");
    EXPECT_EQ(FilePath("a/../../b").standardized().bytes(), "../b");
    EXPECT_TRUE(FilePath("/a/b").isWithin(FilePath("/a")));
    EXPECT_TRUE(FilePath("/a").isWithin(FilePath("/a")));
    // Containment goes by whole components, so a shared string prefix is not enough.
    EXPECT_FALSE(FilePath("/ab").isWithin(FilePath("/a")));
    EXPECT_TRUE(FilePath("/x").isWithin(FilePath("/")));
    EXPECT_EQ(FilePath("/a/b/c").relativeTo(FilePath("/a")), "b/c");
    EXPECT_EQ(FilePath("/b/c").relativeTo(FilePath("/")), "b/c");
}

TEST(FilePath, BytesStayBytesAndTextIsLossy) {
    // C3 opens a two-byte sequence that 28 cannot continue, so C3 alone is replaced and 28 stays
    // as "(".
    FilePath odd(std::string("/tmp/\xC3\x28name"));
    EXPECT_EQ(odd.bytes(), std::string("/tmp/\xC3\x28name"));
    EXPECT_EQ(odd.text(), "/tmp/\xEF\xBF\xBD(name");
    // NFC and NFD spellings are different files on Linux.
    EXPECT_NE(FilePath("/caf\xC3\xA9"), FilePath("/cafe\xCC\x81"));
}

TEST(Text, LocaleFreeNumbersAndUtf8) {
    EXPECT_EQ(parseDouble("1.5"), 1.5);
    EXPECT_EQ(parseDouble("1,5"), std::nullopt);
    EXPECT_EQ(parseInt64("+12"), 12);
    EXPECT_EQ(parseInt64("12x"), std::nullopt);
    EXPECT_EQ(parseInt64("99999999999999999999"), std::nullopt);
    EXPECT_EQ(formatDouble(0.1), "0.1");
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));  // an encoded surrogate
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));      // an overlong form
    EXPECT_TRUE(isValidUtf8("\xF0\x9F\x98\x80"));
    // The cut-off sequence gives one replacement character per byte.
    EXPECT_EQ(lossyUtf8("a\xF0\x9F"), "a\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_TRUE(canonicallyEqual("\xC3\x85", "A\xCC\x8A"));
    EXPECT_EQ(trimmed("  x \t"), "x");
}

}  // namespace
}  // namespace kel
