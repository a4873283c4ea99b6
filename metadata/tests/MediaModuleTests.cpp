// Finding and loading the media module: where it is looked for, and the
// one sentence that names the file when it can't be used.
#include <gtest/gtest.h>

#include <string>

#include "metadata/MediaModule.h"
#include "testing/Files.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

TEST(MediaModule, IsLookedForBesideTheProgramThenInItsPrefix) {
    // Both places follow from the program's own path: its folder first, then `lib/kelvane` next to
    // that folder. The order matters, since it is the order of the search.
    const std::vector<FilePath> candidates =
        mediaModuleCandidates(FilePath("/opt/kelvane/bin/kelvane"));
    ASSERT_GE(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], FilePath("/opt/kelvane/bin/libkelvane-media.so"));
    EXPECT_EQ(candidates[1], FilePath("/opt/kelvane/lib/kelvane/libkelvane-media.so"));
    // Not inside the build tree: nothing else.
    EXPECT_EQ(candidates.size(), 2u);
}

TEST(MediaModule, AMissingModuleIsOneSentenceNamingTheFile) {
    testing::TemporaryFolder dir;
    // The program path is made up and the temporary folder is empty, so neither candidate exists.
    const std::vector<FilePath> candidates =
        mediaModuleCandidates(dir.file("bin").appending("kelvane"));
    try {
        loadMediaModule(candidates);
        FAIL() << "loaded a module that isn't there";
    } catch (const MediaModuleError& e) {
        const std::string message = e.what();
        // Of the two places tried, the message has to name the second, the one in the prefix.
        EXPECT_NE(message.find(candidates[1].text()), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST(MediaModule, AFileThatIsNoModuleIsNamedWithTheReason) {
    testing::TemporaryFolder dir;
    const FilePath bogus = dir.file("libkelvane-media.so");
    // The file has the right name but plain text inside, so it is found and then fails to load.
    testing::writeFile(bogus, "not a shared object");
    try {
        loadMediaModule({bogus});
        FAIL() << "loaded a file that is no module";
    } catch (const MediaModuleError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(bogus.text() + " could not be loaded: "), std::string::npos)
            << message;
    }
}

TEST(MediaModule, TheBuildTreesModuleServesItsPrograms) {
    const MediaModule& module = mediaModule();
    // An empty answer for text that is no PDF shows that the module was loaded and can be called.
    EXPECT_FALSE(module.pdfInfo("not a PDF"));
}

}  // namespace
}  // namespace kel
