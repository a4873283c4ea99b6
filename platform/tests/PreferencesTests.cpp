/*
 * Tests the Base64 codec and the preference store, in memory and on disk. The disk tests work in a
 * temporary folder and open the file again to see what was really written, not what a store
 * remembers. Two of them fork: the children open their own stores and end by a signal or _exit, so
 * the parent's cleanup, such as removing the temporary folder, does not also run in a child.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Base64.h"
#include "platform/Preferences.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using Dictionary = PreferenceValue::Dictionary;
using Array = PreferenceValue::Array;

// Each byte value once, including NUL and bytes that are not valid UTF-8.
std::string allBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}

// Reads the file unchanged, in binary mode. A file that cannot be opened gives an empty string.
std::string fileText(const FilePath& file) {
    std::ifstream in(file.bytes(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Base64, RoundTripsEveryLengthAndByte) {
    std::string bytes = allBytes();
    for (size_t n = 0; n <= 10; ++n) {
        // Takes the n bytes just before index 250, for n = 3 the values 247 to 249. Lengths 0 to
        // 10 cover each remainder modulo 3, and so each form of padding.
        std::string part = bytes.substr(250 - n, n);
        EXPECT_EQ(base64Decoded(base64Encoded(part)), part) << n;
    }
    EXPECT_EQ(base64Decoded(base64Encoded(bytes)), bytes);
    EXPECT_EQ(base64Encoded("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64Encoded("fo"), "Zm8=");
    // Decoding is strict: missing padding, padding in the wrong place and a character outside the
    // alphabet each give no value.
    EXPECT_FALSE(base64Decoded("Zm8"));
    EXPECT_FALSE(base64Decoded("Zm=8"));
    EXPECT_FALSE(base64Decoded("Z!8="));
}

TEST(Preferences, ValuesSurviveReopeningWithTheirTypes) {
    testing::TemporaryFolder folder;
    FilePath file = Preferences::pathInFolder(folder.file("config"));
    struct Row {
        std::string key;
        PreferenceValue value;
    };
    // Values that are easily mistaken for one another in JSON. The text "42" must not become a
    // number, nor 2.0 an integer. The large integer is one past 2^53 in magnitude, so a detour
    // through a double would change it. Dictionaries with a "$data" key must come back as
    // dictionaries, not as data.
    const std::vector<Row> rows = {
        {"text", PreferenceValue("héllo")},
        {"numericText", PreferenceValue("42")},
        {"integer", PreferenceValue(int64_t(-9007199254740993))},
        {"integerZero", PreferenceValue(0)},
        {"double", PreferenceValue(2.0)},
        {"fraction", PreferenceValue(0.1)},
        {"true", PreferenceValue(true)},
        {"false", PreferenceValue(false)},
        {"data", PreferenceValue::data(allBytes())},
        {"array", PreferenceValue(Array{PreferenceValue(1), PreferenceValue("a"),
                                        PreferenceValue::data("x"), PreferenceValue(Array{})})},
        {"dictionary",
         PreferenceValue(Dictionary{{"a", PreferenceValue(Dictionary{{"b", PreferenceValue(1.5)}})},
                                    {"$data", PreferenceValue("not a tag")}})},
        {"dollarDictionary", PreferenceValue(Dictionary{{"$data", PreferenceValue("zz")}})},
        {"dictOfData", PreferenceValue(Dictionary{{"/a", PreferenceValue::data("\x01")}})},
    };
    {
        auto prefs = Preferences::open(file);
        for (const Row& row : rows) prefs->set(row.key, row.value);
        // Each key gets a real value first, so that setting an empty one afterwards has something
        // to remove.
        for (const char* key : {"emptyText", "emptyData", "emptyArray", "emptyDictionary"})
            prefs->set(key, PreferenceValue(int64_t(1)));
        prefs->set("emptyText", PreferenceValue(""));
        prefs->set("emptyData", PreferenceValue::data(""));
        prefs->set("emptyArray", PreferenceValue(Array{}));
        prefs->set("emptyDictionary", PreferenceValue(Dictionary{}));
        EXPECT_FALSE(prefs->lastWriteFailed());
        EXPECT_FALSE(prefs->contains("emptyText"));
    }
    auto reopened = Preferences::open(file);
    for (const Row& row : rows) {
        auto v = reopened->value(row.key);
        ASSERT_TRUE(v) << row.key;
        EXPECT_EQ(*v, row.value) << row.key;
        // Compared apart from the value, so a changed type shows even if the two values count as
        // equal.
        EXPECT_EQ(v->type(), row.value.type()) << row.key;
    }
    for (const char* key : {"emptyText", "emptyData", "emptyArray", "emptyDictionary"})
        EXPECT_FALSE(reopened->contains(key)) << key;
    // Looks at the raw text: the removed key must be gone from the file, not merely hidden by the
    // store.
    EXPECT_EQ(fileText(file).find("emptyText"), std::string::npos);
}

TEST(Preferences, TypedReadsConvertOnlyWhatTheyMay) {
    auto prefs = Preferences::inMemory(Dictionary{
        {"int", PreferenceValue(7)},
        {"double", PreferenceValue(2.9)},
        {"bool", PreferenceValue(true)},
        {"numericText", PreferenceValue("12")},
        {"decimalText", PreferenceValue("3.5")},
        {"word", PreferenceValue("many")},
        {"data", PreferenceValue::data("5")},
        {"array", PreferenceValue(Array{PreferenceValue(1)})},
    });
    // The expected result of the integer, Boolean and text reads of one key.
    struct Row {
        const char* key;
        int64_t integer;
        bool flag;
        bool isText;
    };
    // Fractions are cut off, so 2.9 gives 2 and "3.5" gives 3. Numeric text converts, but data
    // does not, even when its byte is a digit. What cannot be converted reads like a missing key:
    // 0, false and no text.
    const Row rows[] = {
        {"int", 7, true, false},        {"double", 2, true, false},
        {"bool", 1, true, false},       {"numericText", 12, true, true},
        {"decimalText", 3, true, true}, {"word", 0, false, true},
        {"data", 0, false, false},      {"array", 0, false, false},
        {"missing", 0, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(prefs->integer(row.key), row.integer) << row.key;
        EXPECT_EQ(prefs->boolean(row.key), row.flag) << row.key;
        EXPECT_EQ(prefs->string(row.key).has_value(), row.isText) << row.key;
    }
    // The reads of data, arrays and dictionaries convert nothing; a value of another type gives no
    // result.
    EXPECT_FALSE(prefs->data("word"));
    EXPECT_EQ(prefs->data("data"), "5");
    EXPECT_FALSE(prefs->array("data"));
    EXPECT_FALSE(prefs->dictionary("array"));
    EXPECT_DOUBLE_EQ(prefs->real("decimalText"), 3.5);
}

TEST(Preferences, InMemoryCountsWritesPerKey) {
    auto prefs = Preferences::inMemory();
    prefs->set("a", PreferenceValue(1));
    // Counts as one write for each key it names, even for "b", which was never there to remove.
    // The total counts calls: one set and one apply make 2, while the counts per key add up to 3.
    prefs->apply({{"a", PreferenceValue(2)}, {"b", std::nullopt}});
    EXPECT_EQ(prefs->writeCount("a"), 2);
    EXPECT_EQ(prefs->writeCount("b"), 1);
    EXPECT_EQ(prefs->writeCount("c"), 0);
    EXPECT_EQ(prefs->writeCount(), 2);
    EXPECT_EQ(prefs->integer("a"), 2);
}

TEST(Preferences, KillBeforeRenameLeavesTheOldFileWhole) {
    testing::TemporaryFolder folder;
    FilePath file = folder.file("preferences.json");
    // The store is a temporary that is gone at the end of this statement, before the fork.
    Preferences::open(file)->set("kept", PreferenceValue("old"));
    const std::string before = fileText(file);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto prefs = Preferences::open(file);
        // SIGKILL cannot be caught, so the child dies at the hook without any cleanup, as in a
        // sudden crash.
        prefs->setBeforeRenameHookForTesting([] { ::raise(SIGKILL); });
        // Should not return. If the hook did not run, the child would exit normally and the
        // WIFSIGNALED check would fail.
        prefs->set("kept", PreferenceValue("new"));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(fileText(file), before);
    EXPECT_EQ(Preferences::open(file)->string("kept"), "old");
}

// Both children write to one file at the same time, 40 keys each. A store that saved just its own
// view would wipe out keys the other had written in between.
TEST(Preferences, TwoProcessesWritingDifferentKeysKeepBoth) {
    testing::TemporaryFolder folder;
    FilePath file = folder.file("preferences.json");
    constexpr int kKeys = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Opened after the fork, so the two processes share no store.
            auto prefs = Preferences::open(file);
            for (int i = 0; i < kKeys; ++i)
                prefs->set("p" + std::to_string(p) + "-" + std::to_string(i), PreferenceValue(i));
            ::_exit(prefs->lastWriteFailed() ? 1 : 0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        // Waits for each child by its own id, so it does not matter which ends first. An exit
        // status of 1 reports a failed write.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto prefs = Preferences::open(file);
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kKeys; ++i)
            EXPECT_EQ(prefs->integer("p" + std::to_string(p) + "-" + std::to_string(i)), i);
}

TEST(Preferences, AWriteKeepsKeysAnotherStoreWroteSinceOpening) {
    testing::TemporaryFolder folder;
    FilePath file = folder.file("preferences.json");
    auto first = Preferences::open(file);
    // Both stores open before anything is written, so neither has the other's key in memory.
    auto second = Preferences::open(file);
    first->set("a", PreferenceValue(1));
    second->set("b", PreferenceValue(2));
    // The first store does not know "b"; removing a key that does not exist must not write that
    // outdated view over the file.
    first->remove("missing");
    auto reopened = Preferences::open(file);
    EXPECT_EQ(reopened->integer("a"), 1);
    EXPECT_EQ(reopened->integer("b"), 2);
    EXPECT_FALSE(first->contains("b"));  // read once, at opening
}

// A depth of 3 gives "[[[]]]".
std::string nestedArrays(int depth) {
    return std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
}

TEST(Preferences, AnUnreadableFileIsKeptAside) {
    testing::TemporaryFolder folder;
    FilePath file = folder.file("preferences.json");
    // Nested 30,000 deep, a file once overflowed the stack at every start.
    const std::string tooDeep =
        "{\"ColumnNameOverrides\": " + nestedArrays(30000) + ", \"ShowInspector\": true}";
    // Three ways to be unreadable: text that is not JSON, JSON whose top level is not an object,
    // and a well-formed object nested too deeply.
    for (const std::string& garbage : {std::string("{not json"), std::string("[1, 2]"), tooDeep}) {
        { std::ofstream(file.bytes()) << garbage; }
        // Clears the copy left by the round before, so the check below can be met only by this
        // round's content.
        std::filesystem::remove(file.bytes() + ".unreadable");
        auto prefs = Preferences::open(file);
        EXPECT_TRUE(prefs->snapshot().empty());
        EXPECT_EQ(fileText(file), garbage);  // opening changes nothing
        // The first write, not the opening, puts the old content aside and starts a usable file.
        prefs->set("k", PreferenceValue("v"));
        EXPECT_EQ(fileText(FilePath(file.bytes() + ".unreadable")), garbage);
        EXPECT_EQ(Preferences::open(file)->string("k"), "v");
    }
}

TEST(Preferences, ValuesNestedWithinTheLimitAreRead) {
    testing::TemporaryFolder folder;
    FilePath file = folder.file("preferences.json");
    { std::ofstream(file.bytes()) << "{\"k\": " << nestedArrays(kMaxJsonDepth - 2) << "}"; }
    // The object around the arrays adds a level, so the file is kMaxJsonDepth - 1 deep, just
    // inside the limit.
    EXPECT_TRUE(Preferences::open(file)->contains("k"));

    // A value made in memory deeper than a file may hold gives nothing.
    Json deep = Json::array();
    // Each round wraps the value in one more array, ending well past the limit.
    for (int i = 0; i < kMaxJsonDepth + 10; ++i) deep = Json::array({std::move(deep)});
    EXPECT_FALSE(PreferenceValue::fromJson(deep));
}

TEST(Preferences, DefaultPathFollowsXdgConfigHome) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    std::string keep = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", "/cfg/home", 1);
    EXPECT_EQ(Preferences::defaultPath().bytes(), "/cfg/home/Kelvane/preferences.json");
    ::unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // Without HOME there is no expected path to compare with, so the fallback is not checked.
    if (home) {
        EXPECT_EQ(Preferences::defaultPath().bytes(),
                  std::string(home) + "/.config/Kelvane/preferences.json");
    }
    // Puts the caller's value back; a variable that was not set before stays unset.
    if (saved) ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
}

}  // namespace
}  // namespace kel
