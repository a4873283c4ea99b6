/*
 * Checks how a file's type is found from its name and first bytes, and how that type becomes a
 * kind and a readable text. One group of tests uses the system's shared MIME database and is
 * skipped where there is none; the PrivateDatabase tests compile a small package with
 * update-mime-database into a temporary folder and load only that. The MimeComments tests need no
 * database, as they parse locale strings and a type's XML directly. The last tests hand a loaded
 * database to extractItem through the context, which holds a plain pointer, so the shared pointer
 * must stay alive during the call.
 */
#include "metadata/MimeDatabase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "metadata/FileClassifier.h"
#include "metadata/MetadataExtractor.h"
#include "metadata/MimeComments.h"
#include "testing/Files.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using mime::Database;
using testing::TemporaryFolder;
using testing::writeFile;

constexpr std::string_view kSystemCache = "/usr/share/mime/mime.cache";

// Only the presence of the cache is tested, not its content or age. Tests that need it skip
// instead of failing on a machine without it.
bool haveSystemDatabase() {
    struct stat st;
    return ::stat(std::string(kSystemCache).c_str(), &st) == 0;
}

// The system's database alone: no user's additions.
std::shared_ptr<const Database> systemDatabase() {
    // The empty language list selects the comments without a language, so the English texts
    // expected below do not depend on the locale of the machine.
    return Database::load({{"/usr/share"}, {}});
}

// The literal is split after \x7f because E is a hex digit and would be read as part of the
// escape. The length of 20 is needed since the data contains zero bytes.
const std::string kElf(
    "\x7f"
    "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x00\x3e\x00",
    20);
// Just the first 16 bytes of a picture: enough for the magic rules, not a file that could be
// decoded.
const std::string kPng("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);

// What `gio info -a standard::content-type` answers for small made files,
// on the shared MIME database of the machines we build on. Ambiguous name
// patterns are settled by the bytes; a single pattern decides alone.
TEST(MimeDatabase, TypesFilesAsTheFileManagersDo) {
    if (!haveSystemDatabase()) GTEST_SKIP() << "no shared MIME database";
    const auto db = systemDatabase();
    // The bytes are an owned string, not a view, because some rows build them from temporaries
    // that end with the initialiser.
    struct Row {
        std::string_view name;
        std::string bytes;
        std::string_view type;
    };
    // Two rows show how far the text check looks: "a" followed by an escape byte is unknown data,
    // but a zero byte after 200 letters still leaves plain text, so a control byte counts only
    // near the start.
    const Row rows[] = {
        // *.pm is a Perl module and a PageMaker document: Perl text settles it.
        {"Queue.pm", "package Queue;\nuse strict;\n1;\n", "application/x-perl"},
        // *.so.[0-9]* (weight 60) and *.[1-9] (manual pages, 50).
        {"libfoo.so.1", kElf, "application/x-sharedlib"},
        {"libfoo.so.1", "hello\n", "application/x-troff-man"},
        // *.mod claims tracker music (50) and object code (40); neither is
        // text, so the higher weight stays.
        {"iso_c_binding.mod", "hello\n", "audio/x-mod"},
        {"pubring.gpg",
         "\x99\x01\x0d\x04"
         "abcdefgh",
         "application/pgp-keys"},
        {"message.gpg", "-----BEGIN PGP MESSAGE-----\n", "application/pgp-encrypted"},
        {"strings.ts", "hello\n", "text/vnd.trolltech.linguist"},
        // Single patterns: the name alone decides, whatever the bytes.
        {"tutor.it", "hello tutor\n", "audio/x-it"},
        {"index.d.mts", "export declare const x: number;\n", "video/mp2t"},
        {"picture.png", "not a picture\n", "image/png"},
        // Names of no type: the magic decides, else text or unknown.
        {"noname", kPng, "image/png"},
        {"noname", kElf, "application/x-executable"},
        {"noname", "plain words\n", "text/plain"},
        {"noname", std::string("a\x1b", 2), "application/octet-stream"},
        {"noname", std::string(200, 'a') + std::string(1, '\0'), "text/plain"},
        {"noname", "[Desktop Entry]\nName=x\n", "text/plain"},
        // Literal names and other globs.
        {"README", "read me\n", "text/x-readme"},
        {"Makefile.am", "all:\n", "text/x-makefile"},
        // Case: *.txt matches in any case; *.C only in upper case.
        {"NOTES.TXT", "x\n", "text/plain"},
        {"main.C", "int main() {}\n", "text/x-c++src"},
        {"main.c", "int main() {}\n", "text/x-csrc"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(db->typeOfNameAndContent(r.name, r.bytes), r.type) << r.name;
}

TEST(MimeDatabase, NameTypesInWeightOrder) {
    if (!haveSystemDatabase()) GTEST_SKIP() << "no shared MIME database";
    const auto db = systemDatabase();
    using Types = std::vector<std::string_view>;
    // Both patterns match, and the heavier one comes first: 60 for the library, 50 for the manual
    // page.
    EXPECT_EQ(db->typesOfName("libanl.so.1"),
              (Types{"application/x-sharedlib", "application/x-troff-man"}));
    EXPECT_EQ(db->typesOfName("photo.JPG"), Types{"image/jpeg"});
    // The name also ends in .gz, but only the type of the longer .tar.gz pattern is reported.
    EXPECT_EQ(db->typesOfName("archive.tar.gz"), Types{"application/x-compressed-tar"});
    // typesOfName answers an unmatched name with an empty list, while typeOfName below turns the
    // same case into the unknown type.
    EXPECT_EQ(db->typesOfName("noname"), Types{});
    EXPECT_EQ(db->typeOfName("noname"), mime::kUnknownType);
    EXPECT_EQ(db->typesOfName("x.pm").size(), 2u);
}

// A lineage starts with the type itself and ends with application/octet-stream. The order in
// between is not fixed here, so text/plain is searched for rather than expected at an index.
TEST(MimeDatabase, LineageAndComments) {
    if (!haveSystemDatabase()) GTEST_SKIP() << "no shared MIME database";
    const auto db = systemDatabase();
    const std::vector<std::string> perl = db->lineage("application/x-perl");
    ASSERT_FALSE(perl.empty());
    EXPECT_EQ(perl.front(), "application/x-perl");
    EXPECT_NE(std::find(perl.begin(), perl.end(), "text/plain"), perl.end());
    EXPECT_EQ(perl.back(), "application/octet-stream");
    // A type the database does not know has an empty lineage; it is not even its own ancestor.
    EXPECT_EQ(db->lineage("no/such-type"), std::vector<std::string>{});
    // text/xml is an alias, and comment lookups resolve it too, as the equal comments below show.
    EXPECT_EQ(db->canonical("text/xml"), "application/xml");
    EXPECT_TRUE(db->isA("application/x-perl", "text/plain"));
    EXPECT_TRUE(db->isA("text/x-csrc", "text/*"));
    EXPECT_FALSE(db->isA("image/png", "text/plain"));
    EXPECT_EQ(db->comment("image/jpeg"), "JPEG image");
    EXPECT_EQ(db->comment("text/xml"), db->comment("application/xml"));
    EXPECT_EQ(db->comment("no/such-type"), std::nullopt);
    // The name begins with application/, so the text kind comes from text/plain in the lineage and
    // not from the prefix.
    EXPECT_EQ(FileClassifier::kindOfType("application/x-perl", *db), FileKind::text);
    EXPECT_EQ(FileClassifier::kindOfType("application/x-pagemaker", *db), FileKind::other);
    // With true the words are capitalised; the extraction test at the end gets "Perl script" for
    // the same type.
    EXPECT_EQ(FileClassifier::kindText(std::string("application/x-perl"), true, *db),
              "Perl Script");
}

TEST(MimeComments, LanguagesOfLocales) {
    using Tags = std::vector<std::string>;
    // The encoding is dropped and the modifier kept, and the results run from the most to the
    // least specific.
    EXPECT_EQ(mime::languagesOf("de_DE.UTF-8@euro"),
              (Tags{"de_DE@euro", "de_DE", "de@euro", "de"}));
    EXPECT_EQ(mime::languagesOf("pt_BR:pt"), (Tags{"pt_BR", "pt"}));
    EXPECT_EQ(mime::languagesOf("sr@latin"), (Tags{"sr@latin", "sr"}));
    EXPECT_EQ(mime::languagesOf("C.UTF-8"), Tags{});
    // C ends the list: "de" after it is not used, and a locale that is C alone gives no languages.
    EXPECT_EQ(mime::languagesOf("fr:C:de"), Tags{"fr"});
}

TEST(MimeComments, CommentInTheBestLanguage) {
    // Holds the awkward cases together: a comment element inside an XML comment, named and numeric
    // entities, an attribute in single quotes and an empty element.
    const std::string document =
        "<?xml version=\"1.0\"?>\n<mime-type type=\"a/b\">\n"
        "  <!--<comment>not this</comment>-->\n"
        "  <comment>Tom &amp; Jerry&#x2019;s file</comment>\n"
        "  <comment xml:lang=\"de\">Datei</comment>\n"
        "  <comment xml:lang=\"de_AT\">Dateil</comment>\n"
        "  <comment xml:lang='fr'>Fichier &lt;x&gt;</comment>\n"
        "  <comment/>\n"
        "</mime-type>\n";
    EXPECT_EQ(mime::commentOfTypeFile(document, {}), "Tom & Jerry\u2019s file");
    EXPECT_EQ(mime::commentOfTypeFile(document, {"de_AT", "de"}), "Dateil");
    // de_CH has no entry, so the next language in the list is tried and "de" gives "Datei". With
    // only "it" wanted, no entry matches and the comment without a language is used.
    EXPECT_EQ(mime::commentOfTypeFile(document, {"de_CH", "de"}), "Datei");
    EXPECT_EQ(mime::commentOfTypeFile(document, {"fr"}), "Fichier <x>");
    EXPECT_EQ(mime::commentOfTypeFile(document, {"it"}), "Tom & Jerry\u2019s file");
    // With no comment element there is nothing to fall back on, and the result is nullopt rather
    // than empty text.
    EXPECT_EQ(mime::commentOfTypeFile("<mime-type/>", {}), std::nullopt);
}

// A database of our own, compiled by update-mime-database into a data
// folder the test owns.
class PrivateDatabase : public ::testing::Test {
  protected:
    // A skip raised in SetUp also keeps the test body from running, so the tests can assume that a
    // compiled cache exists.
    void SetUp() override {
        if (std::system("command -v update-mime-database >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "update-mime-database is not installed";
        ::mkdir((dir / "mime").c_str(), 0755);
        ::mkdir((dir / "mime/packages").c_str(), 0755);
        compile(kPackage);
    }

    // The package file is overwritten, so types from the previous call are gone after the tool has
    // rebuilt the cache. A failed ASSERT_EQ returns from this function only; the calling test
    // carries on.
    void compile(const std::string& package) {
        writeFile(dir / "mime/packages/kel-test.xml", package);
        const std::string command = "update-mime-database '" + (dir / "mime") + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // Only the fixture's folder is searched, so the system's types cannot affect a result.
    // Languages are chosen at load time, and another language needs another load.
    std::shared_ptr<const Database> load(std::vector<std::string> languages = {}) {
        return Database::load({{dir.path().bytes()}, std::move(languages)});
    }

    // The body is inserted unescaped and has to be well-formed XML already.
    static std::string type(std::string_view name, std::string_view body) {
        return "<mime-type type=\"" + std::string(name) + "\">" + std::string(body) +
               "</mime-type>\n";
    }

    // Leaves the mime-info element open, so whoever uses it must append the closing tag. It has to
    // stay above kPackage, whose initialiser reads it.
    static inline const std::string kHeader =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    // The types are built to collide: alpha and beta claim *.kel with equal weight, and heavy and
    // light claim *.kw with 80 and 30. The sure type has no pattern, only a rule of priority 90.
    // Beta's rule may match at offsets 0 to 8, the others only at 0. Changing a pattern, weight or
    // priority changes the expected rows in GlobsWeightsAndMagic.
    static inline const std::string kPackage =
        kHeader +
        type("application/x-kel-alpha",
             "<comment>Kel alpha file</comment><comment xml:lang=\"de\">Kel-Alpha-Datei</comment>"
             "<alias type=\"application/x-kel-old\"/>"
             "<glob pattern=\"*.kel\"/><magic priority=\"50\"><match type=\"string\" "
             "value=\"ALPHA\" offset=\"0\"/></magic>") +
        type("application/x-kel-beta",
             "<comment>Kel beta file</comment><sub-class-of type=\"text/plain\"/>"
             "<glob pattern=\"*.kel\"/><magic priority=\"50\"><match type=\"string\" "
             "value=\"BETA\" offset=\"0:8\"/></magic>") +
        type("application/x-kel-sure",
             "<comment>Kel sure file</comment><magic priority=\"90\"><match type=\"string\" "
             "value=\"SURE!\" offset=\"0\"/></magic>") +
        type("application/x-kel-two", "<comment>Kel two file</comment><glob pattern=\"*.kel2\"/>") +
        type("image/x-kel-picture",
             "<comment>Kel picture</comment><glob pattern=\"*.KP\" case-sensitive=\"true\"/>"
             "<glob pattern=\"Kelfile\"/>") +
        type("application/x-kel-heavy",
             "<comment>Kel heavy file</comment><glob pattern=\"*.kw\" weight=\"80\"/>") +
        type("application/x-kel-light",
             "<comment>Kel light file</comment><glob pattern=\"*.kw\" weight=\"30\"/>"
             "<magic priority=\"50\"><match type=\"string\" value=\"LIGHT\" offset=\"0\"/>"
             "</magic>") +
        "</mime-info>\n";

    TemporaryFolder dir{"kel-mime"};
};

TEST_F(PrivateDatabase, GlobsWeightsAndMagic) {
    const auto db = load();
    EXPECT_TRUE(db->problems().empty());
    struct Row {
        std::string_view name;
        std::string_view bytes;
        std::string_view type;
    };
    // In "xxBETA" the word starts at offset 2, inside beta's range, so beta is chosen. "a.kel2"
    // matches a single pattern, so even the rule of priority 90 is not consulted. "a.kp" misses
    // the case-sensitive *.KP, no rule matches "x", and the text check makes it text/plain.
    const Row rows[] = {
        // Two patterns of equal weight: the magic decides, else the first.
        {"a.kel", "ALPHA", "application/x-kel-alpha"},
        {"a.kel", "xxBETA", "application/x-kel-beta"},
        {"a.kel", "words", "application/x-kel-beta"},  // text: the text type
        {"a.kel", std::string_view("\x01\x02", 2), "application/x-kel-alpha"},
        // A sure rule beats the names; a single pattern is never questioned.
        {"a.kel", "SURE!", "application/x-kel-sure"},
        {"a.kel2", "SURE!", "application/x-kel-two"},
        // The heavier pattern first; a rule of the lighter type picks it.
        {"a.kw", "nothing", "application/x-kel-heavy"},
        {"a.kw", "LIGHT", "application/x-kel-light"},
        // Case-sensitive pattern and literal name, case-insensitive glob.
        {"a.KP", "", "image/x-kel-picture"},
        {"a.kp", "x", "text/plain"},
        {"Kelfile", "x", "image/x-kel-picture"},
        {"KELFILE", "x", "image/x-kel-picture"},
        {"A.KEL2", "x", "application/x-kel-two"},
        // No name type: magic alone.
        {"other", "ALPHA", "application/x-kel-alpha"},
        {"other", "SURE!", "application/x-kel-sure"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(db->typeOfNameAndContent(r.name, r.bytes), r.type) << r.name << " " << r.bytes;
    EXPECT_EQ(db->canonical("application/x-kel-old"), "application/x-kel-alpha");
    EXPECT_EQ(db->comment("application/x-kel-old"), "Kel alpha file");
    EXPECT_EQ(load({"de"})->comment("application/x-kel-alpha"), "Kel-Alpha-Datei");
    // The picture type has no parent and is an image by its prefix, while beta is text because its
    // package entry makes it a subclass of text/plain.
    EXPECT_EQ(FileClassifier::kindOfType("image/x-kel-picture", *db), FileKind::image);
    EXPECT_EQ(FileClassifier::kindOfType("application/x-kel-beta", *db), FileKind::text);
}

// A scan's database answers as it did when taken, whatever happens to the
// files afterwards; a database taken after the rewrite sees the new types.
TEST_F(PrivateDatabase, SnapshotOutlivesARewrite) {
    const auto before = load();
    ASSERT_EQ(before->typeOfName("a.kel2"), "application/x-kel-two");
    // The new package moves *.kel2 to another type and drops all the earlier ones, so old and new
    // answers cannot be confused.
    compile(kHeader +
            type("application/x-kel-three",
                 "<comment>Kel three file</comment>"
                 "<glob pattern=\"*.kel2\"/>") +
            "</mime-info>\n");
    const auto after = load();
    EXPECT_EQ(after->typeOfName("a.kel2"), "application/x-kel-three");
    EXPECT_EQ(after->comment("application/x-kel-two"), std::nullopt);

    EXPECT_EQ(before->typeOfName("a.kel2"), "application/x-kel-two");
    // Asked for the first time after the rewrite, so the comment must already have been taken in
    // by load(); the new database no longer has it.
    EXPECT_EQ(before->comment("application/x-kel-two"), "Kel two file");
    EXPECT_EQ(before->typeOfNameAndContent("a.kel", "ALPHA"), "application/x-kel-alpha");

    // The database files gone altogether: still the same answers.
    testing::removeTree(dir / "mime");
    EXPECT_EQ(before->typeOfName("a.kel2"), "application/x-kel-two");
    // Loading from a folder without a database still gives a usable object, one that knows no
    // types.
    EXPECT_EQ(load()->typeOfName("a.kel2"), mime::kUnknownType);
}

// current() reads again only when a cache was replaced.
TEST_F(PrivateDatabase, CurrentReadsAgainAfterARewrite) {
    // Copied into strings because setenv may invalidate the pointer that getenv returned. An empty
    // copy stands for an unset variable, and restore below removes the variable in that case.
    const std::string home = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    const std::string dirs = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
    // An empty folder takes the place of the system's data folders, so current() finds only the
    // fixture's cache.
    TemporaryFolder none{"kel-mime-none"};
    ::setenv("XDG_DATA_HOME", dir.path().bytes().c_str(), 1);
    ::setenv("XDG_DATA_DIRS", none.path().bytes().c_str(), 1);
    const auto first = Database::current();
    // Shared pointers compare by address, so this asks for the very same object and not just an
    // equal one.
    EXPECT_EQ(Database::current(), first);
    compile(kHeader + type("application/x-kel-three", "<glob pattern=\"*.kel2\"/>") +
            "</mime-info>\n");
    // No reload is requested in between: current() has to notice the replaced cache by itself. The
    // first database stays valid and keeps its old answer.
    const auto second = Database::current();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->typeOfName("a.kel2"), "application/x-kel-three");
    EXPECT_EQ(first->typeOfName("a.kel2"), "application/x-kel-two");
    auto restore = [](const char* name, const std::string& value) {
        if (value.empty())
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    };
    // The environment belongs to the whole process, so it is put back for later tests. The checks
    // above are EXPECT and not ASSERT, which would return before this point on a failure.
    restore("XDG_DATA_HOME", home);
    restore("XDG_DATA_DIRS", dirs);
}

// A cache cut short anywhere, or overwritten with noise, is refused or
// answers as the whole file does; it is never read past its end.
TEST_F(PrivateDatabase, DamagedCachesAreRefused) {
    std::ifstream in(dir / "mime/mime.cache", std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string bytes = whole.str();
    ASSERT_GT(bytes.size(), 40u);
    // Turns the lookups into one string so that two caches can be compared. Matches hold type
    // numbers, which have a meaning only with the TypeNames filled when that cache was decoded, so
    // the two are passed as a pair.
    auto answers = [](const mime::CacheFile& cache, const mime::TypeNames& names) {
        std::vector<mime::WeightedType> out;
        cache.suffix("a.kel", true, out, 10);
        cache.globs("a.kel", true, out, 10);
        std::string text;
        for (const mime::WeightedType& t : out) text += std::string(names.name(t.type)) + " ";
        if (auto hit = cache.magic("SURE!")) text += std::string(names.name(hit->type));
        return text;
    };
    mime::TypeNames wholeNames;
    auto intact = mime::CacheFile::decode(bytes, wholeNames);
    ASSERT_TRUE(std::holds_alternative<mime::CacheFile>(intact));
    const std::string expected = answers(std::get<mime::CacheFile>(intact), wholeNames);
    size_t refused = 0;
    // Tries every proper prefix, from no bytes to one byte short. A prefix may be accepted if what
    // was cut off is not needed, but then its answers must equal those of the whole file.
    for (size_t length = 0; length < bytes.size(); ++length) {
        mime::TypeNames names;
        auto decoded = mime::CacheFile::decode(bytes.substr(0, length), names);
        if (auto* cache = std::get_if<mime::CacheFile>(&decoded))
            EXPECT_EQ(answers(*cache, names), expected) << length;
        else
            ++refused;
    }
    // Keeps the loop from passing on equal answers alone: more than half of the prefixes must be
    // refused outright.
    EXPECT_GT(refused, bytes.size() / 2);
    for (size_t step = 3; step < 12; ++step) {
        std::string noisy = bytes;
        // With step 3 the bytes at 4, 7, 10 and so on become 0xfc. The first four bytes are left
        // alone so that the damage lies beyond the start of the header.
        for (size_t i = 4; i < noisy.size(); i += step) noisy[i] = char(0xff - step);
        mime::TypeNames names;
        auto decoded = mime::CacheFile::decode(noisy, names);
        // The answers are ignored since noise may change them; what matters is that the lookups
        // return.
        if (auto* cache = std::get_if<mime::CacheFile>(&decoded)) answers(*cache, names);
    }

    // A damaged cache on disk does not make load() fail. It is reported as one problem and its
    // patterns are missing, so "a.kel2" is typed by its content as plain text.
    writeFile(dir / "mime/mime.cache", bytes.substr(0, 60));
    const auto db = load();
    EXPECT_EQ(db->problems().size(), 1u);
    EXPECT_EQ(db->typeOfNameAndContent("a.kel2", "words"), "text/plain");
}

// The extraction types with the scan's database when it is given one.
TEST_F(PrivateDatabase, ExtractionUsesTheScansDatabase) {
    const auto db = load();
    writeFile(dir / "sample.kel", "ALPHA and more");
    writeFile(dir / "sample.KP", "");
    ExtractionContext context;
    // The context does not own the database; db keeps it alive until the extraction is done.
    context.mimeTypes = db.get();
    ScanProfile profile;
    profile.name = "Test";
    const ExtractionOptions options = extractionOptions(profile, MetadataMode::modern);
    const ExtractedItem alpha =
        extractItem(dir.file("sample.kel"), false, dir.path(), options, context);
    const CellValue* kind = alpha.values.find(ColumnID::kind);
    // Stops the test before the pointer is dereferenced if the column is missing.
    ASSERT_NE(kind, nullptr);
    // Only the private package defines this text, which shows that the database from the context
    // was used.
    EXPECT_EQ(*kind, CellValue::text("Kel alpha file"));
    EXPECT_EQ(alpha.kind, FileKind::other);
}

// Name and content in a default scan, the name alone in a quick one.
TEST(MimeTyping, DefaultScanReadsTheHeadQuickScanDoesNot) {
    if (!haveSystemDatabase()) GTEST_SKIP() << "no shared MIME database";
    TemporaryFolder dir;
    writeFile(dir / "libfoo.so.1", "hello\n");
    writeFile(dir / "noname", kPng);
    writeFile(dir / "Queue.pm", "package Queue;\n1;\n");
    writeFile(dir / "empty.png", "");
    writeFile(dir / "empty", "");
    writeFile(dir / "empty.pm", "");
    const auto db = systemDatabase();
    ExtractionContext context;
    context.mimeTypes = db.get();
    struct Row {
        std::string_view name;
        bool quick;
        std::string_view kindText;
        FileKind kind;
    };
    // For libfoo.so.1 the content "hello" is text and selects the manual page, while a quick scan
    // sees only the name and takes the heavier pattern, the shared library. An empty file without
    // a typed name is plain text when its content is considered and unknown in a quick scan.
    const Row rows[] = {
        {"libfoo.so.1", false, "Manual page", FileKind::text},
        {"libfoo.so.1", true, "Shared library", FileKind::other},
        {"noname", false, "PNG image", FileKind::image},
        {"noname", true, "Unknown", FileKind::other},
        {"Queue.pm", false, "Perl script", FileKind::text},
        {"Queue.pm", true, "Perl script", FileKind::text},
        // Empty: what the name says, else text.
        {"empty.png", false, "PNG image", FileKind::image},
        {"empty.png", true, "PNG image", FileKind::image},
        {"empty", false, "Plain text document", FileKind::text},
        {"empty", true, "Unknown", FileKind::other},
        {"empty.pm", false, "Perl script", FileKind::text},
    };
    // Quick scan is part of the profile, so the options are built anew for each row, while the
    // database and context are shared.
    for (const Row& r : rows) {
        ScanProfile profile;
        profile.name = "Test";
        profile.quickScan = r.quick;
        const ExtractionOptions options = extractionOptions(profile, MetadataMode::modern);
        const ExtractedItem item =
            extractItem(dir.file(r.name), false, dir.path(), options, context);
        const CellValue* kind = item.values.find(ColumnID::kind);
        ASSERT_NE(kind, nullptr) << r.name;
        EXPECT_EQ(*kind, CellValue::text(std::string(r.kindText)))
            << r.name << (r.quick ? " quick" : "");
        EXPECT_EQ(item.kind, r.kind) << r.name << (r.quick ? " quick" : "");
    }
}

}  // namespace
}  // namespace kel
