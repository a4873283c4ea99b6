/*
 * Checks how extensions, item names and MIME types are turned into file kinds, filter decisions
 * and readable descriptions. The larger tests are tables: a row holds the inputs with the expected
 * answer and one loop runs them, so a new case is a new row. No files are created; items are given
 * as bare names or extensions, with flags that say whether they are a folder or a link.
 */
#include "metadata/FileClassifier.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <thread>

#include "metadata/MimeTypes.h"

namespace kel {
namespace {

TEST(FileClassifier, KindsOfFiles) {
    struct Row {
        std::string_view extension;
        FileKind kind;
    };
    // Letter case makes no difference in the jpg and app rows, and an empty or unknown extension
    // ends as `other` instead of failing.
    const Row rows[] = {
        {"jpg", FileKind::image},
        {"JPG", FileKind::image},
        {"heic", FileKind::image},
        {"svg", FileKind::image},  // image and text: image wins
        {"mp4", FileKind::video},
        {"mov", FileKind::video},
        {"mkv", FileKind::video},
        {"ts", FileKind::video},
        {"mp3", FileKind::audio},
        {"flac", FileKind::audio},
        {"txt", FileKind::text},
        {"md", FileKind::text},
        {"json", FileKind::text},
        {"html", FileKind::text},
        {"pdf", FileKind::pdf},
        {"AppImage", FileKind::application},
        {"app", FileKind::application},
        {"App", FileKind::application},
        {"APP", FileKind::application},
        {"zip", FileKind::other},
        {"docx", FileKind::other},
        {"", FileKind::other},
        {"no-such-extension-xyz", FileKind::other},
    };
    for (const Row& r : rows)
        EXPECT_EQ(FileClassifier::kind(r.extension, false), r.kind) << r.extension;
}

// A folder named like a picture or a bundle stays a folder; among the extensions tried here, "app"
// alone changes the kind, in each of its spellings.
TEST(FileClassifier, KindsOfFolders) {
    EXPECT_EQ(FileClassifier::kind("", true), FileKind::folder);
    EXPECT_EQ(FileClassifier::kind("jpg", true), FileKind::folder);
    EXPECT_EQ(FileClassifier::kind("bundle", true), FileKind::folder);
    for (std::string_view app : {"app", "App", "APP"})
        EXPECT_EQ(FileClassifier::kind(app, true), FileKind::application);
}

TEST(FileClassifier, TraitsAreMemoizedByExactExtension) {
    const ExtensionTraits none;
    // A default ExtensionTraits equals the answer for an empty and for an unknown extension, so
    // comparing with it tells that nothing is known.
    EXPECT_EQ(FileClassifier::traits(""), none);
    EXPECT_EQ(FileClassifier::traits("no-such-extension-xyz"), none);
    const ExtensionTraits jpg = FileClassifier::traits("jpg");
    EXPECT_TRUE(jpg.isImage);
    EXPECT_FALSE(jpg.isText || jpg.isMovie || jpg.isPackage);
    EXPECT_EQ(FileClassifier::traits("JPG"), jpg);
    EXPECT_EQ(FileClassifier::traits("JPG").hash(), jpg.hash());
    const ExtensionTraits svg = FileClassifier::traits("svg");
    // Several flags can be set at once. Choosing between them is left to FileClassifier::kind,
    // which gives image for svg.
    EXPECT_TRUE(svg.isImage && svg.isText);
    const ExtensionTraits app = FileClassifier::traits("app");
    EXPECT_TRUE(app.isApplication && app.isPackage);
    EXPECT_TRUE(FileClassifier::traits("rtfd").isPackage);
    EXPECT_FALSE(FileClassifier::traits("sh").isApplication);  // scripts are text, not applications
}

TEST(FileClassifier, KindFilterTable) {
    using K = KindFilter;
    struct Row {
        std::string_view extension;
        bool isDirectory;
        bool includeFolders;
        K filter;
        bool passes;
    };
    // The filter is not a plain comparison with FileClassifier::kind: a folder with the extension
    // jpg is of kind folder, yet it passes the image filter once folders are included.
    const Row rows[] = {
        // Files without extension pass only `any`.
        {"", false, false, K::any, true},
        {"", false, true, K::image, false},
        {"", false, true, K::folder, false},
        // Folders are refused when not included, whatever the filter...
        {"", true, false, K::any, false},
        {"", true, false, K::folder, false},
        // ...except application bundles, in any case of the extension.
        {"app", true, false, K::any, true},
        {"APP", true, false, K::application, true},
        {"App", true, false, K::folder, false},
        // Included plain folders pass `any` and `folder`.
        {"", true, true, K::any, true},
        {"", true, true, K::folder, true},
        {"", true, true, K::image, false},
        // A folder named like an image passes the image filter, never video.
        {"jpg", true, true, K::image, true},
        {"mp4", true, true, K::video, false},
        // Packages are not plain folders.
        {"rtfd", true, true, K::folder, false},
        {"bundle", true, true, K::folder, false},
        // Video: movies and Matroska files.
        {"mp4", false, false, K::video, true},
        {"mkv", false, false, K::video, true},
        {"MKV", false, false, K::video, true},
        {"mp3", false, false, K::video, false},
        {"mp3", false, false, K::audio, true},
        {"txt", false, false, K::text, true},
        {"pdf", false, false, K::pdf, true},
        {"pdf", false, false, K::text, false},
        {"AppImage", false, false, K::application, true},
        {"jpg", false, false, K::image, true},
        {"jpg", false, false, K::folder, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(FileClassifier::matchesKindFilter(r.extension, r.isDirectory, r.includeFolders,
                                                    r.filter),
                  r.passes)
            << "'" << r.extension << "' dir=" << r.isDirectory << " folders=" << r.includeFolders
            << " filter=" << rawValue(r.filter);
}

TEST(FileClassifier, KindTextInBothStyles) {
    // The description comes from the MIME database in the user's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The locale set above is process-wide and stays for later tests in this process. The flag
    // picks the style: false leaves "JPEG image" as it is, true capitalizes each word and lowers
    // the rest, giving "Jpeg Image".
    EXPECT_EQ(FileClassifier::kindText(std::string("image/jpeg"), false), "JPEG image");
    EXPECT_EQ(FileClassifier::kindText(std::string("image/jpeg"), true), "Jpeg Image");
    EXPECT_EQ(FileClassifier::kindText(std::string("inode/directory"), false), "Folder");
    EXPECT_EQ(FileClassifier::kindText(std::string("inode/directory"), true), "Folder");
    EXPECT_EQ(FileClassifier::kindText(std::string("video/mp4"), true), "Mpeg-4 Video");
    // A missing, an unknown and an empty type give no value rather than an empty text.
    EXPECT_EQ(FileClassifier::kindText(std::nullopt, false), std::nullopt);
    EXPECT_EQ(FileClassifier::kindText(std::string("no/such-type"), false), std::nullopt);
    EXPECT_EQ(FileClassifier::kindText(std::string(""), true), std::nullopt);
}

TEST(FileClassifier, CapitalizationStyles) {
    EXPECT_EQ(capitalizedWords("JPEG image"), "Jpeg Image");
    // The é takes two bytes in UTF-8, so changing case byte by byte would not give É. The double
    // space must survive, so the words cannot simply be split and joined with single spaces.
    EXPECT_EQ(capitalizedWords("élan VITAL  x"), "Élan Vital  X");
    EXPECT_EQ(sentenceCapitalized("folder"), "Folder");
    EXPECT_EQ(sentenceCapitalized("JPEG image"), "JPEG image");
    EXPECT_EQ(sentenceCapitalized("ébauche"), "Ébauche");
    EXPECT_EQ(sentenceCapitalized(""), "");
}

TEST(FileClassifier, TypeOfItem) {
    EXPECT_EQ(mime::typeOfItem("photo.JPG", false, false), "image/jpeg");
    EXPECT_EQ(mime::typeOfItem("photos", true, false), "inode/directory");
    EXPECT_EQ(mime::typeOfItem("photo.jpg", false, true), "inode/symlink");
    EXPECT_EQ(mime::typeOfItem("README", false, false), "application/octet-stream");
    // A leading dot does not start an extension, so this name is treated like README.
    EXPECT_EQ(mime::typeOfItem(".profile", false, false), "application/octet-stream");
}

TEST(FileClassifier, SafeFromManyThreads) {
    std::vector<std::thread> threads;
    std::vector<FileKind> kinds(8);
    // Each thread writes its own element of `kinds`, which is not resized, so no lock is needed;
    // `i` is captured by value because the loop changes it. Even threads ask for "PNG" and odd
    // ones for "png", so several look up the same extension at once.
    for (size_t i = 0; i < kinds.size(); ++i)
        threads.emplace_back([&, i] {
            for (int n = 0; n < 50; ++n) {
                kinds[i] = FileClassifier::kind(i % 2 ? "png" : "PNG", false);
                FileClassifier::kindText(std::string("image/png"), i % 2 == 0);
            }
        });
    // Joining makes the threads' writes visible to the check below. It is also required before the
    // vector goes, as destroying a joinable std::thread ends the program.
    for (auto& t : threads) t.join();
    for (FileKind k : kinds) EXPECT_EQ(k, FileKind::image);
}

}  // namespace
}  // namespace kel
