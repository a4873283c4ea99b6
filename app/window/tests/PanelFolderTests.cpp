// The folder each kind of file panel opens in, kept in the preferences.
#include <gtest/gtest.h>

#include "app/window/PanelFolders.h"
#include "platform/Preferences.h"

namespace kel {
namespace {

// The last argument says what the path is: false for a file, whose parent folder is remembered,
// and true for a folder, which is remembered itself.
TEST(PanelFolders, EachKindRemembersItsOwnFolder) {
    auto preferences = Preferences::inMemory();
    const PanelFolderKind kinds[] = {PanelFolderKind::checksumFiles, PanelFolderKind::reports,
                                     PanelFolderKind::exports, PanelFolderKind::reportFolders};
    for (PanelFolderKind kind : kinds) EXPECT_FALSE(rememberedPanelFolder(*preferences, kind));

    rememberPanelFolder(*preferences, PanelFolderKind::checksumFiles,
                        FilePath("/home/u/Sums/Photos.sha256"), false);
    rememberPanelFolder(*preferences, PanelFolderKind::reports, FilePath("/home/u/Reports/v.csv"),
                        false);
    // The path is tidied before its parent is taken: /home/u/Exports//a/../List.xlsx becomes
    // /home/u/Exports/List.xlsx, which leaves /home/u/Exports.
    rememberPanelFolder(*preferences, PanelFolderKind::exports,
                        FilePath("/home/u/Exports//a/../List.xlsx"), false);
    rememberPanelFolder(*preferences, PanelFolderKind::reportFolders, FilePath("/home/u/Schedules"),
                        true);
    const struct {
        PanelFolderKind kind;
        const char* key;
        const char* folder;
    } cases[] = {
        {PanelFolderKind::checksumFiles, "LastChecksumFileFolder", "/home/u/Sums"},
        {PanelFolderKind::reports, "LastReportFolder", "/home/u/Reports"},
        {PanelFolderKind::exports, "LastExportFolder", "/home/u/Exports"},
        {PanelFolderKind::reportFolders, "LastReportDestinationFolder", "/home/u/Schedules"},
    };
    for (const auto& c : cases) {
        // The keys are spelled out because they are what is stored: with a renamed key, a folder
        // remembered earlier would no longer be found.
        EXPECT_EQ(panelFolderKey(c.kind), c.key);
        EXPECT_EQ(rememberedPanelFolder(*preferences, c.kind), FilePath(c.folder)) << c.key;
        EXPECT_EQ(preferences->string(c.key), c.folder);
    }
    // The same folder again writes nothing; a relative or empty path is not kept.
    const int64_t writes = preferences->writeCount();
    // Another file, but the same parent folder, so the stored value would not change.
    rememberPanelFolder(*preferences, PanelFolderKind::reports, FilePath("/home/u/Reports/w.csv"),
                        false);
    rememberPanelFolder(*preferences, PanelFolderKind::reports, FilePath("w.csv"), false);
    EXPECT_EQ(preferences->writeCount(), writes);
    EXPECT_EQ(rememberedPanelFolder(*preferences, PanelFolderKind::reports),
              FilePath("/home/u/Reports"));
    // A value that isn't an absolute path is no folder.
    preferences->set("LastExportFolder", PreferenceValue("relative"));
    EXPECT_FALSE(rememberedPanelFolder(*preferences, PanelFolderKind::exports));
}

// The remembered folder is proposed unless it is the checked folder or lies below it; then, or
// with none remembered, the checked folder's parent is. "Photos 2" merely begins with the same
// text as "Photos" and is not inside it, so paths must be compared by component. A trailing slash
// makes no difference, and "/", having no parent, is proposed itself.
TEST(PanelFolders, AChecksumFileIsNeverProposedInsideTheFolderItChecks) {
    const struct {
        const char* remembered;  // "" for none
        const char* root;
        const char* proposed;
    } cases[] = {
        {"", "/home/u/Photos", "/home/u"},
        {"/home/u/Sums", "/home/u/Photos", "/home/u/Sums"},
        {"/home/u/Photos", "/home/u/Photos", "/home/u"},
        {"/home/u/Photos/2024", "/home/u/Photos/", "/home/u"},
        {"/home/u/Photos 2", "/home/u/Photos", "/home/u/Photos 2"},
        {"", "/", "/"},
    };
    for (const auto& c : cases) {
        // New preferences for each case, so a folder remembered in one can't answer for the next.
        auto preferences = Preferences::inMemory();
        if (*c.remembered)
            preferences->set("LastChecksumFileFolder", PreferenceValue(c.remembered));
        EXPECT_EQ(checksumFileSaveFolder(*preferences, FilePath(c.root)), FilePath(c.proposed))
            << c.remembered << " " << c.root;
    }
}

}  // namespace
}  // namespace kel
