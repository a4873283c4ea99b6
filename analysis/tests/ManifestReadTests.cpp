// Reading manifests from files and folders: which form is chosen, bags,
// tables, encodings and the errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "analysis/manifest/ChecksumLines.h"
#include "analysis/manifest/ChecksumTable.h"
#include "analysis/tests/ManifestTestSupport.h"

namespace kel {
namespace {

using testing::hexOf;
using testing::pathIn;
using testing::TemporaryFolder;
using testing::writeBytes;

// Most of the tests write a small file, read it as a manifest, and compare the format, the root,
// the paths in order and the count of skipped lines. The reader picks a form from the folder, the
// file name and the content: bag, JSON, table, or plain checksum lines as the fallback for tables
// that lack needed columns. Some tests call the line or table parser directly with text, which
// leaves out the file and the choice of form. Failures are compared as whole error values, so both
// the kind of error and the name in it count. The two digests differ in length, 32 and 64 digits,
// because plain lines and tables depend on the right length.
const std::string md5Digest = hexOf(32, 'c');
const std::string sha256Digest = hexOf(64, 'd');

// Returns the error so that tests can compare it with an expected one. An exception of another
// type is not caught here and fails the test by itself.
Manifest::ReadError readError(const FilePath& path) {
    try {
        Manifest::read(path);
    } catch (const Manifest::ReadError& e) {
        return e;
    }
    // Reached only if reading succeeded. The fatal gtest macros return without a value and can't
    // be used in a function that returns one, so the failure is recorded and a placeholder error
    // follows.
    ADD_FAILURE() << "no error for " << path.text();
    return Manifest::ReadError::unreadable("");
}

// Keeps the order of the entries, so comparing the result also checks their order.
std::vector<std::string> pathsOf(const Manifest& m) {
    std::vector<std::string> paths;
    for (const auto& e : m.entries) paths.push_back(e.path);
    return paths;
}

TEST(ManifestRead, CoreutilsFileHasItsFolderAsRootAndItselfAsOwnFile) {
    TemporaryFolder folder;
    writeBytes(folder.file("sums.md5"), md5Digest + "  a.txt\n" + md5Digest + "  sub/b.txt\n");
    Manifest m = Manifest::read(folder.file("sums.md5"));
    EXPECT_EQ(m.format, Manifest::Format::coreutils);
    EXPECT_EQ(m.name, "sums.md5");
    // The lines hold relative paths, so the folder that holds the checksum file is the root they
    // start from.
    EXPECT_EQ(m.root, pathIn(folder));
    EXPECT_EQ(m.ownFiles, std::set<std::string>{"sums.md5"});
    EXPECT_EQ(pathsOf(m), (std::vector<std::string>{"a.txt", "sub/b.txt"}));
    EXPECT_EQ(m.discovery, Manifest::Discovery{});
}

TEST(ManifestRead, ByteOrderMarkIsRemovedAndLatin1IsKeptAsBytes) {
    TemporaryFolder folder;
    writeBytes(folder.file("plain"), md5Digest + "  a\n");
    writeBytes(folder.file("bom"), "\xEF\xBB\xBF" + md5Digest + "  a\n");
    // Left in place, the three bytes of the mark would stand before the first digest and the line
    // would no longer start with hex digits.
    EXPECT_EQ(Manifest::read(folder.file("bom")).entries,
              Manifest::read(folder.file("plain")).entries);
    // Neither 0xE9 before a line break nor 0xEF before "v" is valid UTF-8. The names must come
    // back byte for byte, or they would no longer match the files on disk.
    writeBytes(folder.file("latin"), md5Digest + "  caf\xE9\n" + md5Digest + "  na\xEFve\n");
    Manifest m = Manifest::read(folder.file("latin"));
    EXPECT_EQ(pathsOf(m), (std::vector<std::string>{"caf\xE9", "na\xEFve"}));
}

TEST(ManifestRead, NothingThereIsUnreadableAndAnEmptyFileHasNoChecksums) {
    TemporaryFolder folder;
    // The error carries the file name alone, not the whole path. A file that is absent and one
    // that is empty give different errors.
    EXPECT_EQ(readError(folder.file("gone.sha256")),
              Manifest::ReadError::unreadable("gone.sha256"));
    writeBytes(folder.file("empty.sha256"), "");
    EXPECT_EQ(readError(folder.file("empty.sha256")),
              Manifest::ReadError::noChecksums("empty.sha256"));
}

TEST(ManifestRead, FifoIsUnreadableAtOnce) {
    TemporaryFolder folder;
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // reader that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
    EXPECT_EQ(readError(folder.file("pipe")), Manifest::ReadError::unreadable("pipe"));
}

class ManifestBag : public ::testing::Test {
  protected:
    // The temporary folder itself becomes the bag. With only bagit.txt and data in place it has no
    // manifest yet; each test adds its own.
    void SetUp() override {
        bag = pathIn(folder);
        ::mkdir(bag.appending("data").c_str(), 0755);
        // This file is what makes the folder a bag: without it, a manifest-md5.txt is read as
        // plain lines.
        writeBytes(bag.appending("bagit.txt"), "BagIt-Version: 0.97\n");
    }
    TemporaryFolder folder;
    FilePath bag;
};

TEST_F(ManifestBag, StrongestManifestIsReadWhicheverFileIsChosen) {
    writeBytes(bag.appending("manifest-md5.txt"), md5Digest + "  data/a.txt\n");
    // Three lines give two entries: %20 is decoded to a space, a tab and a space also separate
    // digest and path, and the path that climbs out of the bag with ".." is skipped.
    writeBytes(bag.appending("manifest-sha256.txt"),
               hexOf(64, 'E') + "  data/a%20b.txt\n" + sha256Digest + "\t data/c.txt\n" +
                   sha256Digest + "  data/../../etc/passwd\n");
    // Choosing the MD5 manifest still leads to the SHA-256 one, as the expected paths show:
    // data/a.txt stands only in the MD5 file.
    for (const FilePath& chosen : {bag, bag.appending("manifest-md5.txt")}) {
        Manifest m = Manifest::read(chosen);
        EXPECT_EQ(m.format, Manifest::Format::bagit);
        EXPECT_EQ(m.name, std::string(bag.lastComponent()));
        EXPECT_EQ(m.root, bag);
        // Paths keep their data/ prefix, because the root is the bag and not its content folder.
        EXPECT_EQ(m.contentFolder, "data");
        EXPECT_TRUE(m.ownFiles.empty());
        EXPECT_EQ(pathsOf(m), (std::vector<std::string>{"data/a b.txt", "data/c.txt"}));
        EXPECT_EQ(m.entries[0].algorithm, ChecksumAlgorithm::sha256);
        EXPECT_EQ(m.entries[0].hash, hexOf(64, 'e'));
        EXPECT_EQ(m.skippedLines, 1);
    }
}

TEST_F(ManifestBag, AlgorithmComesFromTheManifestFileName) {
    // A digest of 32 digits would be MD5 in plain lines. Here it is taken as SHA-512 although the
    // length doesn't fit.
    writeBytes(bag.appending("manifest-sha512.txt"), md5Digest + "  data/a.txt\n");
    Manifest m = Manifest::read(bag);
    ASSERT_EQ(m.entries.size(), 1u);
    EXPECT_EQ(m.entries[0].algorithm, ChecksumAlgorithm::sha512);
}

TEST_F(ManifestBag, Errors) {
    const std::string name(bag.lastComponent());
    // No manifest at all and a manifest with only a comment give the same error, under the name of
    // the bag.
    EXPECT_EQ(readError(bag), Manifest::ReadError::noChecksums(name));
    writeBytes(bag.appending("manifest-sha1.txt"), "# nothing\n");
    EXPECT_EQ(readError(bag), Manifest::ReadError::noChecksums(name));
    ::mkdir(bag.appending("manifest-sha512.txt").c_str(), 0755);  // there, but not a file
    // The SHA-512 name is the strongest, so it is the one tried. As it can't be read, the error
    // names it, and the reader does not fall back to the SHA-1 file.
    EXPECT_EQ(readError(bag), Manifest::ReadError::unreadable("manifest-sha512.txt"));
}

TEST(ManifestRead, ManifestFileWithoutBagitTxtIsPlainLines) {
    TemporaryFolder folder;
    writeBytes(folder.file("manifest-md5.txt"), md5Digest + "  data/a\n");
    Manifest m = Manifest::read(folder.file("manifest-md5.txt"));
    EXPECT_EQ(m.format, Manifest::Format::coreutils);
    EXPECT_EQ(m.contentFolder, "");
}

// The program's own export form.
const std::string exportHeader = "Name,Path,Size,MD5 Checksum,SHA256 Checksum\n";

TEST(ManifestRead, CsvExportWithChecksumColumns) {
    TemporaryFolder folder;
    // The first row has both digests and gives SHA-256, the second falls back to MD5. The third
    // has no usable digest and is counted as skipped; the row of empty fields is not counted.
    writeBytes(folder.file("export.csv"),
               exportHeader + "a.jpg,/Users/u/Photos/a.jpg,1," + md5Digest + "," + sha256Digest +
                   "\n" + "b.jpg,/Users/u/Photos/x/b.jpg,2," + md5Digest +
                   ",\n" +                                                 // empty SHA-256: MD5
                   "c.jpg,/Users/u/Photos/c.jpg,3,," + hexOf(63) + "\n" +  // 63 digits: skipped
                   ",,,,\n");
    Manifest m = Manifest::read(folder.file("export.csv"));
    EXPECT_EQ(m.format, Manifest::Format::csv);
    // The deepest folder common to the two entries, which lets the second keep its x/ part.
    EXPECT_EQ(m.root, FilePath("/Users/u/Photos"));
    EXPECT_EQ(pathsOf(m), (std::vector<std::string>{"a.jpg", "x/b.jpg"}));
    EXPECT_EQ(m.entries[0].algorithm, ChecksumAlgorithm::sha256);
    EXPECT_EQ(m.entries[1].algorithm, ChecksumAlgorithm::md5);
    EXPECT_EQ(m.skippedLines, 1);
    // Unlike a plain checksum file, a table does not list itself among its own files.
    EXPECT_TRUE(m.ownFiles.empty());
}

TEST(ManifestRead, TableWithARelativePathHasNoRoot) {
    TemporaryFolder folder;
    writeBytes(folder.file("t.csv"),
               "path,md5\n/a/b/c," + md5Digest + "\nrel/d," + md5Digest + "\n");
    // One relative path is enough: no common folder exists, so the absolute path stays whole as
    // well.
    Manifest m = Manifest::read(folder.file("t.csv"));
    EXPECT_FALSE(m.root);
    EXPECT_EQ(pathsOf(m), (std::vector<std::string>{"/a/b/c", "rel/d"}));
}

TEST(ManifestRead, TableCommonFolderCases) {
    struct Case {
        std::vector<std::string> paths;
        std::string root;
        std::vector<std::string> stripped;
    };
    // The common folder is found by whole path components. For /ab/x and /a/y the shared text "/a"
    // is not a folder of both, so the root is "/". A single path gives its parent: /a/b/x has the
    // root /a/b.
    const std::vector<Case> cases = {
        {{"/a/x", "/b/y"}, "/", {"a/x", "b/y"}},
        {{"/a/b/x"}, "/a/b", {"x"}},
        {{"/ab/x", "/a/y"}, "/", {"ab/x", "a/y"}},
        {{"/top"}, "/", {"top"}},
    };
    for (const Case& c : cases) {
        // "File Path" and "SHA-256" are accepted as names for the path and digest columns.
        std::string text = "File Path,SHA-256\n";
        for (const std::string& p : c.paths) text += p + "," + sha256Digest + "\n";
        Manifest m = manifest_reading::manifestFromCsv(text, false, "t");
        // Has to stop the test here, since the next line dereferences the root.
        ASSERT_TRUE(m.root);
        EXPECT_EQ(m.root->bytes(), c.root);
        EXPECT_EQ(pathsOf(m), c.stripped);
    }
}

TEST(ManifestRead, RowNamingTheCommonFolderItselfIsSkipped) {
    // The common folder of "/" and "/a/x" is "/". Stripping it leaves nothing of the first path,
    // and an entry needs a path, so that row is skipped.
    Manifest m = manifest_reading::manifestFromCsv(
        "path,md5\n/," + md5Digest + "\n/a/x," + md5Digest + "\n", false, "t");
    EXPECT_EQ(pathsOf(m), (std::vector<std::string>{"a/x"}));
    EXPECT_EQ(m.skippedLines, 1);
    // The leading "./" is removed, which leaves an empty path. With its only row gone the table
    // has no entries, and that is an error.
    EXPECT_THROW(manifest_reading::manifestFromCsv("path,md5\n./," + md5Digest + "\n", false, "t"),
                 Manifest::ReadError);
}

TEST(ManifestRead, CsvQuotingAndDelimiters) {
    // Inside quotes a comma and a line break are text and a doubled quote stands for one. In a
    // field that doesn't start with a quote, as in plain"q, the quote is an ordinary character.
    std::string text = "\"Full Path\",\"SHA256\"\r\n\"a, \"\"quoted\"\"\nname\"," + sha256Digest +
                       "\r\nplain\"q," + sha256Digest + "\r\n";
    Manifest m = manifest_reading::manifestFromCsv(text, false, "t");
    EXPECT_EQ(pathsOf(m), (std::vector<std::string>{"a, \"quoted\"\nname", "plain\"q"}));

    // The header has a tab and no comma, so fields split at tabs and the comma in "a,b" stays part
    // of the path.
    Manifest tsv =
        manifest_reading::manifestFromCsv("path\tmd5\na,b\t" + md5Digest + "\n", false, "t");
    EXPECT_EQ(pathsOf(tsv), (std::vector<std::string>{"a,b"}));
    // A first line with both a tab and a comma splits at commas.
    Manifest both =
        manifest_reading::manifestFromCsv("path,md5\t\na\tb," + md5Digest + "\n", false, "t");
    EXPECT_EQ(pathsOf(both), (std::vector<std::string>{"a\tb"}));
}

TEST(ManifestRead, CsvColumnsRules) {
    // A short row lacks the later columns; a repeated header's later column wins.
    std::string text = "path,md5,md5\nshort\nx," + hexOf(32, 'a') + "," + hexOf(32, 'b') + "\n";
    Manifest m = manifest_reading::manifestFromCsv(text, false, "t");
    ASSERT_EQ(m.entries.size(), 1u);
    EXPECT_EQ(m.entries[0].hash, hexOf(32, 'b'));
    // The skipped row is "short", which ends before the digest columns.
    EXPECT_EQ(m.skippedLines, 1);
    // Paths are not trimmed; hashes are.
    Manifest spaced =
        manifest_reading::manifestFromCsv("Path,MD5\n a ,  " + md5Digest + " \n", false, "t");
    ASSERT_EQ(spaced.entries.size(), 1u);
    EXPECT_EQ(spaced.entries[0].path, " a ");
}

TEST(ManifestRead, CsvWithoutPathOrChecksumColumnFallsBackToLines) {
    TemporaryFolder folder;
    // "name" does not count as a path column, so the text is read as checksum lines. The header
    // then is a line without a digest, which makes the one skipped line, and the comma belongs to
    // the file name.
    writeBytes(folder.file("odd.csv"), "name,md5\n" + md5Digest + "  a,b\n");
    Manifest m = Manifest::read(folder.file("odd.csv"));
    EXPECT_EQ(m.format, Manifest::Format::coreutils);
    EXPECT_EQ(pathsOf(m), (std::vector<std::string>{"a,b"}));
    EXPECT_EQ(m.skippedLines, 1);
    // Here the fallback finds no checksum line either, so the error is about checksums and not
    // about the table.
    writeBytes(folder.file("none.csv"), "name,size\nx,1\n");
    EXPECT_EQ(readError(folder.file("none.csv")), Manifest::ReadError::noChecksums("none.csv"));
}

TEST(ManifestRead, ChecksumTableIsRecognisedWithoutExtension) {
    TemporaryFolder folder;
    // With no extension to go by, the header has to be found in the content, after the blank
    // lines.
    writeBytes(folder.file("report"), "\n\nPath,SHA256 Checksum\nx," + sha256Digest + "\n");
    EXPECT_EQ(Manifest::read(folder.file("report")).format, Manifest::Format::csv);
}

// Only the first non-empty line decides, whatever line breaks come before.
TEST(ManifestRead, TheFirstNonEmptyLineTellsATable) {
    struct Case {
        std::string text;
        bool table;
    };
    // In the third case a checksum line comes first and settles it, although its name has a comma
    // and a table header follows. The fourth has the right words but neither comma nor tab to make
    // columns.
    const Case cases[] = {
        {"Path,SHA256 Checksum\n", true},
        {"\r\n\n\rPath\tMD5\nx\n", true},
        {"\n\n" + sha256Digest + "  a,b.txt\nPath,SHA256\n", false},
        {"Path SHA256\nx,md5\n", false},
        {"", false},
        {"\n\r\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manifest_reading::looksLikeChecksumTable(c.text, false), c.table) << c.text;
}

TEST(ManifestRead, JsonRows) {
    TemporaryFolder folder;
    writeBytes(folder.file("a.json"), "[{\"Path\": \"x\", \"MD5 Checksum\": \"" + md5Digest +
                                          "\", \"Size\": 5},"
                                          "{\"Path\": \"y\", \"SHA256 Checksum\": \"" +
                                          sha256Digest +
                                          "\"},"
                                          "{\"Path\": \"z\"}, {\"Path\": 7, \"MD5 Checksum\": \"" +
                                          md5Digest + "\"}]");
    Manifest m = Manifest::read(folder.file("a.json"));
    EXPECT_EQ(m.format, Manifest::Format::json);
    // The number 7 is taken as the path "7". The object for "z" has no digest and is the one
    // skipped.
    EXPECT_EQ(pathsOf(m), (std::vector<std::string>{"x", "y", "7"}));
    EXPECT_EQ(m.entries[1].algorithm, ChecksumAlgorithm::sha256);
    EXPECT_EQ(m.skippedLines, 1);

    // The rows may also sit in a "files" array inside an object. With no extension, the opening
    // brace has to tell the form, even after spaces.
    writeBytes(folder.file("files"),
               "  {\"files\": [{\"path\": \"/r/a\", \"sha1\": \"" + hexOf(40) + "\"}]}");
    Manifest files = Manifest::read(folder.file("files"));
    EXPECT_EQ(files.format, Manifest::Format::json);
    EXPECT_EQ(files.root, FilePath("/r"));
    EXPECT_EQ(pathsOf(files), (std::vector<std::string>{"a"}));
}

TEST(ManifestRead, JsonErrorsHaveNoFallback) {
    TemporaryFolder folder;
    // Valid JSON without rows has no checksums, while JSON that is cut off can't be read at all.
    writeBytes(folder.file("empty.json"), "{}");
    EXPECT_EQ(readError(folder.file("empty.json")), Manifest::ReadError::noChecksums("empty.json"));
    writeBytes(folder.file("cut.json"), "[{\"path\": \"a\"");
    EXPECT_EQ(readError(folder.file("cut.json")), Manifest::ReadError::unreadable("cut.json"));
    // A JSON-looking file is never read as lines.
    writeBytes(folder.file("lines.json"), md5Digest + "  a\n");
    EXPECT_EQ(readError(folder.file("lines.json")), Manifest::ReadError::unreadable("lines.json"));
    // The first item is not an object, and the valid row after it does not save the file: no entry
    // is taken from this array.
    writeBytes(folder.file("mixed"), "[1, {\"path\": \"a\", \"md5\": \"" + md5Digest + "\"}]");
    EXPECT_EQ(readError(folder.file("mixed")), Manifest::ReadError::noChecksums("mixed"));
}

TEST(ManifestRead, Latin1TableKeepsPathBytes) {
    TemporaryFolder folder;
    writeBytes(folder.file("t.csv"), "path,md5\ncaf\xE9," + md5Digest + "\n");
    EXPECT_EQ(pathsOf(Manifest::read(folder.file("t.csv"))), (std::vector<std::string>{"caf\xE9"}));
    // JSON text has to be UTF-8, and this byte is not. The path still comes back with its single
    // byte 0xE9.
    writeBytes(folder.file("t.json"), "[{\"path\": \"caf\xE9\", \"md5\": \"" + md5Digest + "\"}]");
    EXPECT_EQ(pathsOf(Manifest::read(folder.file("t.json"))),
              (std::vector<std::string>{"caf\xE9"}));
    // One Latin-1 name beside UTF-8 ones: the byte 0x85 inside \xC3\x85 (Å)
    // does not end a row.
    writeBytes(folder.file("mixed.csv"),
               "path,md5\ncaf\xE9," + md5Digest + "\n\xC3\x85ngstr\xC3\xB6m," + md5Digest + "\n");
    EXPECT_EQ(pathsOf(Manifest::read(folder.file("mixed.csv"))),
              (std::vector<std::string>{"caf\xE9", "\xC3\x85ngstr\xC3\xB6m"}));
}

TEST(ManifestRead, PathsWithNulBytesAreSkipped) {
    TemporaryFolder folder;
    // The doubled backslash puts the JSON escape for NUL into the file, so the NUL appears only
    // once the string is decoded.
    writeBytes(folder.file("nul.json"), "[{\"path\": \"a\\u0000b\", \"md5\": \"" + md5Digest +
                                            "\"}, {\"path\": \"c\", \"md5\": \"" + md5Digest +
                                            "\"}]");
    Manifest m = Manifest::read(folder.file("nul.json"));
    EXPECT_EQ(pathsOf(m), (std::vector<std::string>{"c"}));
    EXPECT_EQ(m.skippedLines, 1);
    // The same rule for plain lines, with a real NUL byte. It is added as a string of its own
    // because a C string literal would end at it.
    Manifest lines = manifest_reading::manifestFromLines(
        md5Digest + "  a" + std::string(1, '\0') + "b\n" + md5Digest + "  c\n", false, "m");
    EXPECT_EQ(pathsOf(lines), (std::vector<std::string>{"c"}));
}

// A checksum file is read in pieces of a mebibyte, cut after a line break:
// a file of many pieces, with lines of every kind on either side of the
// cuts and a line longer than a piece, reads as its whole text parses.
TEST(ManifestRead, LongChecksumFileReadsAsItsWholeText) {
    TemporaryFolder folder;
    std::string text;
    // Runs until the text has 5 MiB, so the file is read in several pieces. The growing number in
    // the names makes a lost, doubled or reordered line show up in the comparison.
    for (int i = 0; text.size() < (size_t(5) << 20); ++i) {
        const std::string name = "d" + std::to_string(i % 97) + "/file " + std::to_string(i);
        switch (i % 7) {
            case 0:
                text += sha256Digest + "  " + name + "\r\n";
                break;
            case 1:
                text += "SHA256 (" + name + ") = " + sha256Digest + "\n";
                break;
            case 2:
                // Both conditions hold only when i is 2 plus a multiple of 35000, so junk lines
                // come early and again far into the file. The other turns give an empty line.
                text += i % 5000 == 2 ? "junk line " + std::to_string(i) + "\n" : "\n";
                break;
            case 3:
                text += "# comment\n  " + md5Digest + " *" + name + "\n";
                break;
            default:
                text += sha256Digest + "  " + name + "\n";
                break;
        }
        // The name has 3 * 2^19 = 1572864 bytes, one and a half pieces, so no cut after a line
        // break can be found within a single piece.
        if (i == 40000) text += sha256Digest + "  " + std::string(size_t(3) << 19, 'x') + "\n";
    }
    // All the text before is ASCII, so the one byte that is not UTF-8 shows up only in the last
    // piece, which also has to be parsed without a closing line break.
    text += md5Digest + "  caf\xe9 at the end";  // Latin-1, and no final line break
    writeBytes(folder.file("long.sums"), text);

    // The parser gets text and a name but no folder, so the root and the own file, which reading
    // from disk sets, are added by hand.
    Manifest wanted = manifest_reading::manifestFromLines(text, false, "long.sums");
    wanted.root = folder.path();
    wanted.ownFiles.insert("long.sums");
    const Manifest read = Manifest::read(folder.file("long.sums"));
    // These two checks make sure the generated file really gave many entries and some skipped
    // lines, so that the comparison means something.
    EXPECT_GT(read.entries.size(), 40000u);
    EXPECT_GT(read.skippedLines, 0);
    EXPECT_EQ(read, wanted);
}

TEST(ManifestRead, FormatRawValues) {
    // Turns each format into its raw value and back. An unknown value gives no format rather than
    // a default.
    for (auto f : {Manifest::Format::coreutils, Manifest::Format::bsd, Manifest::Format::bagit,
                   Manifest::Format::csv, Manifest::Format::json, Manifest::Format::list})
        EXPECT_EQ(manifestFormatFromRawValue(rawValue(f)), f);
    EXPECT_FALSE(manifestFormatFromRawValue("tsv"));
}

}  // namespace
}  // namespace kel
