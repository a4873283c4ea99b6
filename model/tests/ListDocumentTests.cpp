/*
 * Follows a list document through its whole cycle: makeDocument places records under roots,
 * encodedDocument writes the result as JSON, decodeDocument reads it and documentRecords turns its
 * items back into records. The stored form is checked first, then round trips, then how cells are
 * typed by their column. The last tests separate input that is tolerated from input that is
 * refused, with decodeFailure checking the error's kind and handing back its message.
 */
#include "model/ListDocument.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

// The kind follows isDirectory, so a test that needs another kind sets it afterwards.
FileRecord record(int64_t id, const std::string& url, const std::string& scanRoot,
                  bool isDirectory = false) {
    FileRecord r;
    r.id = id;
    r.url = FilePath(url);
    r.scanRoot = FilePath(scanRoot);
    r.isDirectory = isDirectory;
    r.kind = isDirectory ? FileKind::folder : FileKind::image;
    return r;
}

KelvaneDocument decode(const std::string& text) {
    return decodeDocument(text, Calendar::utc());
}

// The message of the DecodingError that reading `text` fails with.
std::string decodeFailure(const std::string& text, DecodingError::Kind expectedKind) {
    try {
        decode(text);
    } catch (const DecodingError& e) {
        // A fatal ASSERT macro returns without a value and would not compile in a function that
        // returns a string, so the check is non-fatal and the message is still returned.
        EXPECT_EQ(e.kind(), expectedKind) << e.what();
        return e.what();
    }
    ADD_FAILURE() << "read without error: " << text;
    return {};
}

TEST(ListDocument, ItemsAreStoredRelativeToTheirRoots) {
    // Without given roots, the document takes them from the records' scan roots.
    // "/Users/a/Photos/" and "/Users/a/Photos" normalize to the same path, so four records yield
    // one root. Photos2 shares the root's leading characters but not a whole path component, so
    // that record stays unplaced, as does the one outside its own scan root; both keep their full
    // path and have no root index.
    const std::vector<FileRecord> records = {
        record(1, "/Users/a/Photos", "/Users/a/Photos", true),
        record(2, "/Users/a/Photos/2021/x.jpg", "/Users/a/Photos/"),
        record(3, "/Users/a/Photos2/y.jpg", "/Users/a/Photos"),
        record(4, "/elsewhere/z.jpg", "/Users/a/Photos"),
    };
    const KelvaneDocument doc =
        makeDocument(records, std::nullopt, std::nullopt, std::nullopt, TimePoint(), "t");
    EXPECT_EQ(doc.format, "kel.kelvane");
    EXPECT_EQ(doc.version, 1);
    EXPECT_EQ(doc.roots, std::vector<std::string>{"/Users/a/Photos"});
    struct Expected {
        std::optional<int64_t> root;
        std::string path;
    };
    const Expected expected[] = {{0, ""},
                                 {0, "2021/x.jpg"},
                                 {std::nullopt, "/Users/a/Photos2/y.jpg"},
                                 {std::nullopt, "/elsewhere/z.jpg"}};
    // Fatal, because the loop below indexes four files without checking.
    ASSERT_EQ(doc.files.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(doc.files[i].root, expected[i].root) << i;
        EXPECT_EQ(doc.files[i].path, expected[i].path) << i;
    }
}

TEST(ListDocument, GivenRootsAndTheFileSystemRoot) {
    // The first file lies under both "/a" and "/" and is expected at index 0 as "b/c.txt". The
    // second fits only "/", where the root's own slash is the separator, giving "x/y". The scan
    // roots play no part once roots are given.
    const std::vector<FileRecord> records = {
        record(1, "/a/b/c.txt", "/somewhere"),
        record(2, "/x/y", "/x"),
    };
    // Given roots win, in their order, without repeats.
    KelvaneDocument doc =
        makeDocument(records, std::vector<FilePath>{FilePath("/a/"), FilePath("/a"), FilePath("/")},
                     std::nullopt, std::nullopt, TimePoint(), std::nullopt);
    EXPECT_EQ(doc.roots, (std::vector<std::string>{"/a", "/"}));
    EXPECT_EQ(doc.files[0].root, 0);
    EXPECT_EQ(doc.files[0].path, "b/c.txt");
    EXPECT_EQ(doc.files[1].root, 1);
    EXPECT_EQ(doc.files[1].path, "x/y");
    // An empty list of roots is a list: nothing is placed.
    doc = makeDocument(records, std::vector<FilePath>{}, std::nullopt, std::nullopt, TimePoint(),
                       std::nullopt);
    EXPECT_TRUE(doc.roots.empty());
    EXPECT_EQ(doc.files[0].path, "/a/b/c.txt");
    // Normalizing drops trailing slashes, doubled slashes and "." components, but "/" must keep
    // its only slash.
    EXPECT_EQ(normalizedPath(FilePath("/")), "/");
    EXPECT_EQ(normalizedPath(FilePath("/a//b/./c/")), "/a/b/c");
}

TEST(ListDocument, WrittenFormHasSortedKeysAndOnlyTrueFlags) {
    FileRecord dir = record(7, "/r/sub", "/r", true);
    dir.isPackage = true;
    FileRecord file = record(8, "/r/sub/f.txt", "/r");
    file.kind = FileKind::text;
    // The cells are set out of alphabetical order on purpose of the check below, which expects
    // them sorted by column name.
    file.values.set(ColumnID::size, CellValue::integer(12));
    file.values.set(ColumnID::name, CellValue::text("f.txt"));
    // The quarter second is exact in binary and is written as ".250"; a time on a whole second,
    // like the creation time, gets no fraction.
    file.values.set(ColumnID::date, CellValue::date(TimePoint::fromUnixSeconds(1641031200.25)));
    file.values.set(ColumnID::duration, CellValue::real(1.5));
    file.values.set(ColumnID::alphaChannel, CellValue::boolean(false));
    const KelvaneDocument doc = makeDocument({dir, file}, std::nullopt, std::nullopt, std::nullopt,
                                             TimePoint::fromUnixSeconds(1641031200), "Kelvane 4");
    // Flags such as directory and package appear only when true, but a false cell is data and is
    // written, as alphaChannel shows. An item without cells still gets an empty values object,
    // while an absent profile or query leaves no key. The count comes from the number of files.
    EXPECT_EQ(
        encodedDocument(doc, false),
        R"({"count":2,"created":"2022-01-01T10:00:00Z","files":[)"
        R"({"directory":true,"id":7,"kind":"folder","package":true,"path":"sub","root":0,"values":{}},)"
        R"({"id":8,"kind":"text","path":"sub/f.txt","root":0,"values":{"alphaChannel":false,)"
        R"("date":"2022-01-01T10:00:00.250Z","duration":1.5,"name":"f.txt","size":12}}],)"
        R"("format":"kel.kelvane","generator":"Kelvane 4","roots":["/r"],"version":1})");
    const std::string pretty = encodedDocument(doc, true);
    EXPECT_NE(pretty.find("\n  \"count\": 2"), std::string::npos);
    EXPECT_EQ(decode(pretty), doc);
}

TEST(ListDocument, WrittenAndReadBackIsEqual) {
    FileRecord a = record(1, "/data/photos/a.jpg", "/data/photos");
    a.values.set(ColumnID::size, CellValue::integer(1048576));
    // Equality after reading depends on the .123 fraction surviving its trip through date text.
    a.values.set(ColumnID::dateCreated,
                 CellValue::date(TimePoint::fromUnixSeconds(1600000000.123)));
    a.values.set(ColumnID::latitude, CellValue::real(48.8566));
    a.values.set(ColumnID::title, CellValue::text("Été / Sommer"));
    a.values.set(ColumnID::alphaChannel, CellValue::boolean(true));
    a.values.set(ColumnID::md5, CellValue::text("d41d8cd98f00b204e9800998ecf8427e"));
    FileRecord b = record(2, "/data/photos/sub", "/data/photos", true);
    FileRecord c = record(3, "/data/music/x.mp3", "/data/music");
    c.kind = FileKind::audio;
    c.values.set(ColumnID::duration, CellValue::real(215.25));

    // The optional profile and query are filled in here so that the round trip covers them too.
    ScanProfile profile;
    profile.name = "Photos";
    profile.calculateChecksums = true;
    profile.kindFilter = KindFilter::image;
    profile.columns = std::vector<ColumnID>{ColumnID::name, ColumnID::md5};
    const FileQuery query = FileQuery::fromJson(parseJson(
        R"({"filter":{"column":"size","op":"gt","value":10},"sort":["-size"],"limit":5})"));

    // The three records have two distinct scan roots, so the read-back records must recover the
    // right root for each item, not just its path.
    const KelvaneDocument doc = makeDocument({a, b, c}, std::nullopt, profile, query,
                                             TimePoint::fromUnixSeconds(1700000000.5), "Kelvane 4");
    // Layout is only whitespace: compact and indented text must give the same document and the
    // same hash.
    for (bool pretty : {false, true}) {
        const KelvaneDocument back = decode(encodedDocument(doc, pretty));
        EXPECT_EQ(back, doc);
        EXPECT_EQ(back.hash(), doc.hash());
    }
    // Restoring joins each item's root and relative path again, so the URL and scan root match
    // those of the source records.
    const std::vector<FileRecord> records = documentRecords(doc);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].url, FilePath("/data/photos/a.jpg"));
    EXPECT_EQ(records[0].scanRoot, FilePath("/data/photos"));
    EXPECT_EQ(records[0].values, a.values);
    EXPECT_TRUE(records[1].isDirectory);
    EXPECT_EQ(records[2].scanRoot, FilePath("/data/music"));
}

TEST(ListDocument, CellsComeBackAsTheirColumnReadsThem) {
    // JSON has no date type and does not mark a number as integer or real, so the column decides
    // how a cell is read. Cells whose type does not suit their column can therefore come back
    // changed, and this document is not compared for equality with its source.
    FileRecord r = record(1, "/r/f", "/r");
    r.values.set(ColumnID::name, CellValue::date(TimePoint::fromUnixSeconds(0)));  // date in text
    r.values.set(ColumnID::duration, CellValue::integer(3));                       // int in decimal
    r.values.set(ColumnID::dateAdded,
                 CellValue::text("2022-01-01T10:00:00Z"));                  // date text in date
    r.values.set(ColumnID::dateLastOpened, CellValue::text("not a date"));  // stays text
    const KelvaneDocument back = decode(encodedDocument(
        makeDocument({r}, std::nullopt, std::nullopt, std::nullopt, TimePoint(), std::nullopt),
        false));
    const CellMap& v = back.files[0].values;
    // The date was written as ISO text, and a text column has no reason to turn it back into a
    // date.
    EXPECT_EQ(*v.find(ColumnID::name), CellValue::text("1970-01-01T00:00:00Z"));
    EXPECT_EQ(*v.find(ColumnID::duration), CellValue::real(3));
    // In a date column, text that parses becomes a date; "not a date" below does not parse and is
    // kept as text rather than refused.
    EXPECT_EQ(*v.find(ColumnID::dateAdded),
              CellValue::date(TimePoint::fromUnixSeconds(1641031200)));
    EXPECT_EQ(*v.find(ColumnID::dateLastOpened), CellValue::text("not a date"));
}

TEST(ListDocument, ReadingTableOfScalarsByColumnType) {
    struct Row {
        const char* column;
        const char* json;
        CellValue cell;
    };
    // Conversion happens only where the value fits the column; otherwise the cell keeps its JSON
    // type. Numbers in a date column are seconds since the Unix epoch, so 86400 is the start of 2
    // January 1970. In a boolean column 2 becomes true and 0 false, but 0.5 stays real. In an
    // integer column 12.5 stays real, and so does 1e19, which exceeds the signed 64-bit maximum of
    // about 9.22e18. JSON booleans stay boolean in date, integer and text columns alike.
    const Row rows[] = {
        {"date", "\"2022-01-01T10:00:00Z\"",
         CellValue::date(TimePoint::fromUnixSeconds(1641031200))},
        {"date", "\"soon\"", CellValue::text("soon")},
        {"date", "86400", CellValue::date(TimePoint::fromUnixSeconds(86400))},
        {"date", "1.5", CellValue::date(TimePoint::fromUnixSeconds(1.5))},
        {"date", "true", CellValue::boolean(true)},
        {"duration", "\"long\"", CellValue::text("long")},
        {"duration", "4", CellValue::real(4)},
        {"latitude", "4.25", CellValue::real(4.25)},
        {"alphaChannel", "\"yes\"", CellValue::text("yes")},
        {"alphaChannel", "2", CellValue::boolean(true)},
        {"alphaChannel", "0", CellValue::boolean(false)},
        {"alphaChannel", "0.5", CellValue::real(0.5)},
        {"size", "\"big\"", CellValue::text("big")},
        {"size", "12", CellValue::integer(12)},
        {"size", "12.5", CellValue::real(12.5)},
        {"size", "1e19", CellValue::real(1e19)},
        {"size", "false", CellValue::boolean(false)},
        {"pixelWidth", "640", CellValue::integer(640)},
        {"name", "\"a\"", CellValue::text("a")},
        {"name", "7", CellValue::integer(7)},
        {"name", "7.5", CellValue::real(7.5)},
        {"name", "false", CellValue::boolean(false)},
    };
    for (const Row& row : rows) {
        // Builds a one-file document around the cell; the json member is inserted as it stands, so
        // text values carry their own quotes.
        const std::string text = std::string(R"({"files":[{"id":1,"path":"/f","values":{")") +
                                 row.column + "\":" + row.json + "}}]}";
        const KelvaneDocument doc = decode(text);
        // The column lookup is dereferenced without a check, so each name in the table must be a
        // known column.
        const CellValue* cell = doc.files[0].values.find(*columnIDFromRawValue(row.column));
        // Stops the test before a null cell is dereferenced, which also skips the remaining rows.
        ASSERT_NE(cell, nullptr) << text;
        EXPECT_EQ(*cell, row.cell) << text;
    }
}

TEST(ListDocument, LenientReadingOfFilesAndMembers) {
    // A missing version counts as 1, and a missing creation time becomes the default TimePoint.
    const KelvaneDocument minimal = decode(R"({"format":"kel.kelvane"})");
    EXPECT_EQ(minimal.version, 1);
    EXPECT_EQ(minimal.created, TimePoint());
    EXPECT_TRUE(minimal.roots.empty() && minimal.files.empty());
    EXPECT_FALSE(minimal.generator || minimal.profile || minimal.query);

    // Unreadable date text falls back to the default time, and unknown members are ignored, as is
    // a count of 99 for five files. A kind may be a name, an alias such as "pictures" or a number
    // in quotes such as "3"; an unknown or missing one becomes other. Of the last file's four
    // cells two remain, since the unknown column and the null are dropped.
    const KelvaneDocument doc = decode(R"({"version":0,"created":"yesterday","count":99,"other":[1],
        "files":[{"id":1,"path":"/a"},{"id":2,"path":"/b","kind":"pictures","directory":false},
                 {"id":3,"path":"/c","kind":"3"},{"id":4,"path":"/d","kind":"nonsense","package":true},
                 {"id":5,"path":"/e","values":{"size":1048576,"date":"2022-01-01T10:00:00Z","bogus":1,"title":null}}]})");
    EXPECT_EQ(doc.version, 0);
    EXPECT_EQ(doc.created, TimePoint());
    ASSERT_EQ(doc.files.size(), 5u);
    EXPECT_EQ(doc.files[0].kind, FileKind::other);
    EXPECT_EQ(doc.files[1].kind, FileKind::image);
    EXPECT_EQ(doc.files[2].kind, FileKind::audio);
    EXPECT_EQ(doc.files[3].kind, FileKind::other);
    EXPECT_TRUE(doc.files[3].isPackage);
    EXPECT_EQ(doc.files[4].values.size(), 2u);
    EXPECT_EQ(*doc.files[4].values.find(ColumnID::size), CellValue::integer(1048576));
    EXPECT_EQ(*doc.files[4].values.find(ColumnID::date),
              CellValue::date(TimePoint::fromUnixSeconds(1641031200)));
    // Only versions above the supported one are refused, so zero and negative numbers pass through
    // unchanged.
    EXPECT_EQ(decode(R"({"version":-3})").version, -3);
}

TEST(ListDocument, ReadingErrors) {
    using K = DecodingError::Kind;
    struct Row {
        const char* json;
        K kind;
        const char* message;  // nullptr: the reader's own text, not checked
    };
    // Leniency ends at the JSON type. A date that is unreadable text is tolerated, but a number in
    // its place is a mismatch, and kind 3 without quotes fails although "3" is accepted. Each file
    // needs an id and a path. A cell must be a scalar, so an array under "size" counts as
    // corrupted data.
    const Row rows[] = {
        {R"({"format":"x"})", K::dataCorrupted,
         "Not a kelvane document (format is 'x', expected 'kel.kelvane')."},
        {R"({"format":"kel.kelvane","version":2})", K::dataCorrupted,
         "Document version 2 is newer than this tool understands (1)."},
        {R"({"version":12345})", K::dataCorrupted,
         "Document version 12345 is newer than this tool understands (1)."},
        {R"({"format":7})", K::typeMismatch, nullptr},
        {R"({"version":"1"})", K::typeMismatch, nullptr},
        {R"({"created":5})", K::typeMismatch, nullptr},
        {R"({"roots":"/a"})", K::typeMismatch, nullptr},
        {R"({"files":[{"path":"/a"}]})", K::keyNotFound, nullptr},
        {R"({"files":[{"id":1}]})", K::keyNotFound, nullptr},
        {R"({"files":[{"id":"1","path":"/a"}]})", K::typeMismatch, nullptr},
        {R"({"files":[{"id":1,"path":"/a","kind":3}]})", K::typeMismatch, nullptr},
        {R"({"files":[{"id":1,"path":"/a","directory":"yes"}]})", K::typeMismatch, nullptr},
        {R"({"files":[{"id":1,"path":"/a","values":[]}]})", K::typeMismatch, nullptr},
        {R"({"files":[{"id":1,"path":"/a","values":{"size":[1]}}]})", K::dataCorrupted, nullptr},
        {R"({"profile":{"name":"x"}})", K::keyNotFound, nullptr},
        {R"({"query":{"filter":{"column":"nope","op":"eq","value":1}}})", K::dataCorrupted,
         "Unknown column 'nope'."},
        {R"([1,2])", K::typeMismatch, nullptr},
        {R"({"files":)", K::dataCorrupted, "The given data was not valid JSON."},
    };
    for (const Row& row : rows) {
        const std::string message = decodeFailure(row.json, row.kind);
        // The guard matters because comparing a std::string with a null char pointer is undefined.
        if (row.message) EXPECT_EQ(message, row.message) << row.json;
    }
}

TEST(ListDocument, ItemsThatLeaveTheirRootsAreRefused) {
    using K = DecodingError::Kind;
    struct Row {
        const char* json;
        const char* message;
    };
    // Paths containing ".." are refused whether relative or absolute, and roots obey the same rule
    // and must be absolute. An item without a usable root index needs an absolute path, and that
    // path must lie under some root if the document lists any. Index 4 does not exist here, so
    // "/rx/a" is judged by its path, and "/rx" is not inside "/r" because whole components are
    // compared.
    const Row rows[] = {
        {R"({"roots":["/r"],"files":[{"id":1,"root":0,"path":"../etc/passwd"}]})",
         "The item '../etc/passwd' leaves its root (its path contains '..')."},
        {R"({"roots":["/r"],"files":[{"id":1,"root":0,"path":"a/../../b"}]})",
         "The item 'a/../../b' leaves its root (its path contains '..')."},
        {R"({"roots":["/r"],"files":[{"id":1,"path":"/r/../etc"}]})",
         "The item '/r/../etc' leaves its root (its path contains '..')."},
        {R"({"roots":["/r"],"files":[{"id":1,"path":"/etc/passwd"}]})",
         "The item '/etc/passwd' lies outside every root of the document."},
        {R"({"roots":["/r"],"files":[{"id":1,"root":4,"path":"/rx/a"}]})",
         "The item '/rx/a' lies outside every root of the document."},
        {R"({"files":[{"id":1,"path":"relative/a"}]})",
         "The item 'relative/a' has no root and is not an absolute path."},
        {R"({"roots":["r"]})", "The document's root 'r' is not an absolute path."},
        {R"({"roots":["/r/.."]})", "The document's root '/r/..' contains '..'."},
    };
    for (const Row& row : rows) EXPECT_EQ(decodeFailure(row.json, K::dataCorrupted), row.message);

    // Inside a root, or with no roots to confine to, full paths are kept.
    const KelvaneDocument inside =
        decode(R"({"roots":["/r"],"files":[{"id":1,"root":9,"path":"/r/a/b"},
        {"id":2,"root":0,"path":"..x/y"}]})");
    // Index 9 names no root, but "/r/a/b" lies under "/r" and is accepted. Its scan root then
    // becomes its parent folder "/r/a", not "/r". The name "..x" merely starts with two dots and
    // is not a parent component, so it is kept.
    const std::vector<FileRecord> records = documentRecords(inside);
    EXPECT_EQ(records[0].url, FilePath("/r/a/b"));
    EXPECT_EQ(records[0].scanRoot, FilePath("/r/a"));
    EXPECT_EQ(records[1].url, FilePath("/r/..x/y"));
    // With no roots listed there is no containment check, and the scan root is again the item's
    // parent folder.
    const KelvaneDocument rootless = decode(R"({"files":[{"id":1,"path":"/elsewhere/z.jpg"}]})");
    EXPECT_EQ(documentRecords(rootless)[0].scanRoot, FilePath("/elsewhere"));
}

}  // namespace
}  // namespace kel
