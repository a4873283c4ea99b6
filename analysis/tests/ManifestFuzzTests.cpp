// Random mutations of manifest texts (fixed seed, bounded count) fed to
// every reader: each must give a manifest or a ReadError, never crash, and
// never give an entry with a ".." component or an empty path.
#include <gtest/gtest.h>

#include <random>

#include "analysis/manifest/ChecksumLines.h"
#include "analysis/manifest/ChecksumTable.h"
#include "analysis/manifest/ManifestSource.h"
#include "analysis/tests/ManifestTestSupport.h"

namespace kel {
namespace {

using namespace manifest_reading;
using testing::hexOf;

// The seeds cover coreutils lines, BSD lines, comma and tab tables, both JSON shapes and bag
// lines, so that mutations start close to text some reader accepts. The last seed holds an encoded
// parent component, which must not come out as an entry.
const std::vector<std::string> kSeeds = {
    hexOf(32) + "  a b.txt\n\\" + hexOf(64) + "  a\\nb\\\\c\n# c\n",
    "SHA256 (x (1).txt) = " + hexOf(64) + "\n\\MD5 (a\\\\b) = " + hexOf(32) + "\r\n",
    "Name,Path,MD5 Checksum,SHA256 Checksum\n\"a,b\",/u/p/a," + hexOf(32) + ",\n",
    "path\tsha1\n\"q\"\"x\"\t" + hexOf(40) + "\n",
    "[{\"Path\": \"a\", \"MD5\": \"" + hexOf(32) + "\"}, {\"path\": 1}]",
    "{\"files\": [{\"File Path\": \"/a/b\", \"SHA-512 Checksum\": \"" + hexOf(128) + "\"}]}",
    hexOf(32) + "  data/a%20b\n" + hexOf(32) + "\t\tdata/%2e%2e/x\n",
};

// Bytes that matter to the readers, and so are worth inserting.
const std::string kInteresting = "\"\\,\t\n\r %()=/.#*[]{}:aF0\x85\xC2\xE2\x80\xA8\xEF\xBB\xBF";

// Makes one to eight edits, each on the result of the one before. The generator is passed by
// reference so that its state moves on from call to call.
std::string mutate(std::string text, std::mt19937_64& random) {
    const int edits = 1 + int(random() % 8);
    for (int e = 0; e < edits; ++e) {
        // The position may equal the size, so an insertion can also append. An empty text gives 0,
        // as a remainder has no meaning there.
        const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        switch (random() % 5) {
            case 0:  // insert an interesting byte
                text.insert(text.begin() + long(at), kInteresting[random() % kInteresting.size()]);
                break;
            case 1:  // insert a random byte
                text.insert(text.begin() + long(at), char(random() % 256));
                break;
            case 2:  // delete a run
                // The run is one to six bytes long, and erase clips it at the end of the text.
                if (!text.empty() && at < text.size()) text.erase(at, 1 + random() % 6);
                break;
            case 3:  // duplicate a run
                // substr makes its own copy first, so the text is not read while it grows.
                if (at < text.size()) text.insert(at, text.substr(at, 1 + random() % 40));
                break;
            default:  // cut the text short
                // The position is at most the size, so this never lengthens the text; 0 empties
                // it.
                text.resize(at);
                break;
        }
    }
    return text;
}

// A failed ASSERT returns from this function only, so callers have to look for a fatal failure
// themselves.
void expectSound(const Manifest& m) {
    for (const Manifest::Entry& e : m.entries) {
        ASSERT_TRUE(isUsableEntryPath(e.path)) << ::testing::PrintToString(e.path);
        // The hash must have the full length of its algorithm, such as 32 digits for MD5.
        ASSERT_EQ(int64_t(e.hash.size()), hexLength(e.algorithm));
    }
}

void readEveryWay(const std::string& bytes) {
    SourceText source = decodeSource(bytes);
    for (bool bag : {false, true}) {
        // Each reader has its own try, so a ReadError from one does not keep the others from
        // running. An exception of another type gets out and fails the test.
        try {
            expectSound(manifestFromLines(source.bytes, bag, "m"));
        } catch (const Manifest::ReadError&) {
        }
    }
    try {
        expectSound(manifestFromCsv(source.bytes, source.latin1, "m"));
    } catch (const Manifest::ReadError&) {
    }
    try {
        expectSound(manifestFromJson(source.bytes, source.latin1, "m"));
    } catch (const Manifest::ReadError&) {
    }
    (void)looksLikeChecksumTable(source.bytes, source.latin1);
}

TEST(ManifestFuzz, MutatedTextsNeverCrashTheReaders) {
    // A fixed seed gives the same inputs on each run, so a failure can be repeated.
    std::mt19937_64 random(20261216);
    for (int round = 0; round < 20000; ++round) {
        // The seeds take turns, which gives each of the seven about 2857 of the 20000 rounds.
        std::string text = mutate(kSeeds[size_t(round) % kSeeds.size()], random);
        readEveryWay(text);
        // Stops at the first bad input and prints it, since the failure inside the helper shows
        // the entry but not the whole text.
        if (::testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "input: " << ::testing::PrintToString(text);
            return;
        }
    }
}

// Inputs the mutations once made interesting, kept as cases.
TEST(ManifestFuzz, KeptCases) {
    // The NUL case is built with a counted string, because a literal would end at that byte.
    const std::vector<std::string> cases = {
        "",
        "\\",
        "\"",
        "\"\"\"",
        ",\n,",
        "[",
        "{\"files\": {}}",
        "[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]",
        hexOf(32) + " \\",
        "\\" + hexOf(32) + "  \\",
        "MD5 () = " + hexOf(32),
        "\\MD5 (\\) = " + hexOf(32),
        hexOf(32) + "  ./",
        hexOf(32) + "  ./..",
        hexOf(32) + "  %",
        "path,md5\n\"" + std::string(1, '\0') + "\"," + hexOf(32),
        "\xEF\xBB\xBF",
        "Name,Path,MD5 Checksum\n\"a,b\",/," + hexOf(32) + "\n",
        "Path,MD5 Checksum\n./," + hexOf(32) + "\n/a/b," + hexOf(32) + "\n",
        "\xC2",
        "\xE2\x80",
    };
    // A failed check does not end this loop, so the later cases are still read, and the trace
    // names the text at fault.
    for (const std::string& text : cases) {
        SCOPED_TRACE(::testing::PrintToString(text));
        readEveryWay(text);
    }
}

}  // namespace
}  // namespace kel
