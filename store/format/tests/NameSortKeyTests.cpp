#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "store/format/NameSortKey.h"
#include "store/format/tests/TestHex.h"

namespace kel {
namespace {

using Kind = NameSortKey::Kind;
using Bytes = NameSortKey::Bytes;
using kel::testing::hex;

// The sections of a v2 key: four terminated by 00, the last not. The
// primary section is read token by token, since its number tokens and
// 4-byte groups may hold 00 bytes.
std::vector<Bytes> sections(const Bytes& key) {
    const uint8_t marker = NameSortKey::v2Key("0")[0];
    std::vector<Bytes> out(1);
    size_t i = 0;
    auto take = [&](size_t n) {
        for (size_t k = 0; k < n && i < key.size(); ++k) out.back().push_back(key[i++]);
    };
    while (i < key.size() && key[i] != 0x00) {
        if (key[i] == marker) {
            size_t count = key[i + 1];
            take(2);
            if (count < 255)
                take(count);
            else
                while (i < key.size() && key[i] >= 1 && key[i] <= 10) take(1);
        } else if (key[i] & 1) {
            take(4);
        } else {
            take(1);
        }
    }
    ++i;
    out.emplace_back();
    for (; i < key.size(); ++i) {
        if (out.size() < 5 && key[i] == 0x00) {
            out.emplace_back();
            continue;
        }
        out.back().push_back(key[i]);
    }
    out.resize(5);
    return out;
}

Bytes primary(std::string_view name) {
    return sections(NameSortKey::v2Key(name))[0];
}

TEST(NameSortKey, EmptyNameIsFourZeroBytes) {
    EXPECT_EQ(hex(NameSortKey::v2Key("")), "00000000");
    EXPECT_EQ(hex(NameSortKey::v2KeyWithoutAsciiShortcut("")), "00000000");
}

TEST(NameSortKey, NumberTokensAndZeroRuns) {
    Bytes k = NameSortKey::v2Key("file10");
    std::vector<Bytes> s = sections(k);
    ASSERT_EQ(s.size(), 5u);
    uint8_t marker = s[0][4];
    // f, i, l, e, then marker, two digits, 1+1, 0+1.
    EXPECT_EQ(Bytes(s[0].begin() + 4, s[0].end()), Bytes({marker, 2, 2, 1}));
    Bytes file2 = primary("file2");
    EXPECT_EQ(Bytes(file2.begin() + 4, file2.end()), Bytes({marker, 1, 3}));
    EXPECT_EQ(primary("7"), Bytes({marker, 1, 8}));
    EXPECT_EQ(primary("007"), primary("7"));
    EXPECT_EQ(primary("000"), Bytes({marker, 1, 1}));
    EXPECT_EQ(s[1], Bytes({1}));  // zero runs of "file10": none leading
    EXPECT_EQ(sections(NameSortKey::v2Key("007"))[1], Bytes({3}));
    EXPECT_EQ(sections(NameSortKey::v2Key("0"))[1], Bytes({2}));
    EXPECT_EQ(sections(NameSortKey::v2Key("00"))[1], Bytes({3}));
    EXPECT_EQ(sections(NameSortKey::v2Key("a01b000c"))[1], Bytes({2, 4}));
    EXPECT_EQ(s[3], Bytes({'f', 'i', 'l', 'e', '1', '0'}));
    EXPECT_EQ(s[4], Bytes({1, 1, 1, 1, 1, 1}));
}

TEST(NameSortKey, LongDigitRunsCapTheCountButKeepEveryDigit) {
    std::string name = "x" + std::string(300, '7');
    Bytes p = primary(name);
    ASSERT_EQ(p.size(), 1 + 2 + 300u);
    EXPECT_EQ(p[2], 255);
    EXPECT_TRUE(std::all_of(p.begin() + 3, p.end(), [](uint8_t b) { return b == 8; }));
    std::string zeros = "x" + std::string(300, '0');
    EXPECT_EQ(sections(NameSortKey::v2Key(zeros))[1], Bytes({255}));
}

TEST(NameSortKey, FoldingOfTheGeneralPath) {
    // Full-width letters and digits fold to ASCII.
    EXPECT_EQ(primary("\xEF\xBC\xA1\xEF\xBD\x82\xEF\xBC\x91"), primary("ab1"));  // Ａｂ１
    // Diacritics and case fold away in the primary section.
    EXPECT_EQ(primary("R\xC3\xA9sum\xC3\xA9"), primary("resume"));
    // Expanded letters.
    EXPECT_EQ(primary("\xC3\x86sop"), primary("aesop"));  // Æsop
    EXPECT_EQ(primary("\xC5\x81\xC3\xB3"
                      "d\xC5\xBA"),
              primary("lodz"));  // Łódź
    // A name of control characters only has an empty primary section.
    EXPECT_EQ(primary("\x01\x02\x1F"), Bytes());
    EXPECT_EQ(primary("\xE2\x80\x8B"), Bytes());  // zero-width space (format)
    // Other digits count as digits.
    EXPECT_EQ(primary("\xD9\xA3"), primary("3"));  // ARABIC-INDIC DIGIT THREE
}

TEST(NameSortKey, KatakanaSharesTheCodePointBytesOfHiragana) {
    Bytes kata = primary("\xE3\x82\xAB\xE3\x82\xBF");  // カタ
    Bytes hira = primary("\xE3\x81\x8B\xE3\x81\x9F");  // かた
    ASSERT_EQ(kata.size(), 8u);
    ASSERT_EQ(hira.size(), 8u);
    for (size_t i : {1, 2, 3, 5, 6, 7}) EXPECT_EQ(kata[i], hira[i]) << i;
}

TEST(NameSortKey, TheAsciiShortcutAgreesWithTheGeneralPath) {
    std::mt19937 random(11);
    for (int i = 0; i < 3000; ++i) {
        std::string name;
        for (size_t n = random() % 12; n > 0; --n)
            name.push_back(static_cast<char>(random() % 128));
        ASSERT_EQ(NameSortKey::v2Key(name), NameSortKey::v2KeyWithoutAsciiShortcut(name))
            << hex(Bytes(name.begin(), name.end()));
    }
}

// Each pair orders first < second, for both kinds.
TEST(NameSortKey, OrdersNamesAsAFileBrowserDoes) {
    const std::pair<const char*, const char*> table[] = {
        {"file2", "file10"},
        {"file9", "file10"},
        {"7", "007"},
        {"0", "00"},
        {"resume", "r\xC3\xA9sum\xC3\xA9"},
        {"a", "A"},
        {"readme", "README"},
        {"a", "b"},
        {"B", "c"},
        {"apple", "Banana"},
        {"file", "file2"},
        {"file2.txt", "file10.txt"},
        {"pic9", "PIC10"},
        {"z", "\xCE\xB1"},              // Latin before Greek
        {"zebra", "\xD0\x90\xD0\xB1"},  // Latin before Cyrillic
        {"9", "a"},
        {"10", "a"},
        {" a", "a"},
    };
    for (Kind kind : {Kind::v2, Kind::icu}) {
        for (const auto& [a, b] : table) {
            SCOPED_TRACE(std::string(NameSortKey::rawValue(kind)) + ": " + a + " < " + b);
            EXPECT_LT(NameSortKey::key(a, kind), NameSortKey::key(b, kind));
        }
    }
    // The expansion example is the v2 key's own: ICU orders these the other way.
    EXPECT_LT(NameSortKey::v2Key("\xC3\x86sop"), NameSortKey::v2Key("aesop"));
}

TEST(NameSortKey, ExamplesOfTheSections) {
    // resume / résumé: equal primary, the marks decide.
    std::vector<Bytes> plain = sections(NameSortKey::v2Key("resume"));
    std::vector<Bytes> accented = sections(NameSortKey::v2Key("r\xC3\xA9sum\xC3\xA9"));
    EXPECT_EQ(plain[0], accented[0]);
    EXPECT_EQ(Bytes(accented[2].begin(), accented[2].begin() + 5), Bytes({1, 1, 2, 0x03, 0x01}));
    EXPECT_EQ(plain[2], Bytes({1, 1, 1, 1, 1, 1}));
    // a / A: only the case section differs.
    std::vector<Bytes> lower = sections(NameSortKey::v2Key("a"));
    std::vector<Bytes> upper = sections(NameSortKey::v2Key("A"));
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(lower[i], upper[i]) << i;
    EXPECT_EQ(lower[4], Bytes({1}));
    EXPECT_EQ(upper[4], Bytes({2}));
    // Æsop / aesop: equal primary; the marks section is one shorter.
    EXPECT_EQ(sections(NameSortKey::v2Key("\xC3\x86sop"))[2], Bytes({1, 1, 1, 1}));
    EXPECT_EQ(sections(NameSortKey::v2Key("aesop"))[2], Bytes({1, 1, 1, 1, 1}));
}

TEST(NameSortKey, SortingByKeyIsAStrictOrderOverMixedNames) {
    std::vector<std::string> names = {"b",     "A",        "a", "file10",   "file2",
                                      "File2", "007",      "7", "_x",       "\xC3\xA9t\xC3\xA9",
                                      "ete",   "\xCE\xB1", "",  "\xFF\xFE", "a b"};
    for (Kind kind : {Kind::v2, Kind::icu}) {
        std::vector<std::pair<Bytes, std::string>> keyed;
        for (const std::string& n : names) keyed.emplace_back(NameSortKey::key(n, kind), n);
        std::sort(keyed.begin(), keyed.end());
        auto position = [&](const std::string& n) {
            return std::find_if(keyed.begin(), keyed.end(),
                                [&](auto& p) { return p.second == n; }) -
                   keyed.begin();
        };
        EXPECT_LT(position(""), position("a"));
        EXPECT_LT(position("a"), position("A"));
        EXPECT_LT(position("A"), position("b"));
        EXPECT_LT(position("7"), position("007"));
        EXPECT_LT(position("007"), position("file2"));
        EXPECT_LT(position("file2"), position("File2"));
        EXPECT_LT(position("File2"), position("file10"));
        EXPECT_LT(position("ete"), position("\xC3\xA9t\xC3\xA9"));
    }
}

TEST(NameSortKey, IcuKeysEndWithTheZeroRunsAndTheNameBytes) {
    ASSERT_EQ(NameSortKey::effectiveKind(Kind::icu), Kind::icu);
    EXPECT_EQ(NameSortKey::effectiveKind(Kind::v2), Kind::v2);
    std::optional<Bytes> key = NameSortKey::icuKey("a07");
    ASSERT_TRUE(key);
    // ICU's key ends with its 00 terminator, then the zero runs (2), 00, name.
    std::string tail = hex(Bytes(key->end() - 6, key->end()));
    EXPECT_EQ(tail, "000200613037");
    // Names that differ only in bytes that are not UTF-8 keep distinct keys.
    EXPECT_NE(NameSortKey::key("\xFF", Kind::icu), NameSortKey::key("\xFE", Kind::icu));
    EXPECT_EQ(NameSortKey::key("x", Kind::icu), *NameSortKey::icuKey("x"));
}

TEST(NameSortKey, VersionsAndLocale) {
    EXPECT_EQ(NameSortKey::version(Kind::v2), "v2.1");
    EXPECT_EQ(NameSortKey::version(Kind::icu).rfind("icu.1/", 0), 0u);
    EXPECT_FALSE(NameSortKey::localeIdentifier().empty());
    EXPECT_NE(NameSortKey::localeIdentifier(), "en_US_POSIX");
}

}  // namespace
}  // namespace kel
