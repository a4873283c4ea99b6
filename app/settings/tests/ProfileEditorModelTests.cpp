/*
 * Runs ProfileEditorModel on in-memory preferences and compares two copies of a profile: the
 * working preset the editor holds and the one ProfileStore has stored. An edit lands in the
 * working preset first and reaches the store only in the form presetToStore() allows. The first
 * tests cover where the two copies may differ: trimmed names, blank names and the folder kind. The
 * later ones cover the column set menu, the choice for the next scan, the delete texts and the
 * fixed tables of icons, kinds and options.
 */
#include <gtest/gtest.h>

#include "app/list/ColumnLayoutStore.h"
#include "app/model/PresetColumnSets.h"
#include "app/settings/ProfileEditorModel.h"
#include "usecases/ProfileStore.h"

namespace kel {
namespace {

// The members are built in the order they are declared, so `preferences` must stay first: both
// stores are constructed from it and share it.
struct EditorFixture {
    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    ProfileStore profiles{preferences};
    ColumnLayoutStore columns{preferences, presetExtraColumnSets()};

    // Returns a copy, so a result does not follow later edits. The id must belong to a stored
    // preset, because the lookup is dereferenced unchecked.
    ScanPreset stored(const Uuid& id) const { return *profiles.preset(id); }
    // Relies on the built-in order: Default at position 0, Photos at position 1. Once a test
    // deletes Default, this gives a different preset.
    const ScanPreset& photos() const { return profiles.presets()[1]; }
};

TEST(ProfileEditorModel, TrimsSpacesAndTabsButKeepsTheTypedName) {
    struct Case {
        std::string typed;
        std::optional<std::string> stored;
    };
    // The no-break space U+00A0 and the wide space U+3000 are trimmed like ordinary ones, but line
    // breaks stay, so "\nLine\n" comes back unchanged. When nothing is left after trimming, there
    // is no preset to store at all.
    const std::vector<Case> cases = {
        {"  Holiday\t", "Holiday"}, {"\u00A0Wide\u3000", "Wide"}, {" \t ", std::nullopt},
        {"", std::nullopt},         {"\nLine\n", "\nLine\n"},
    };
    for (const Case& c : cases) {
        ScanPreset working = ScanPreset::builtIns()[0];
        working.name = c.typed;
        const std::optional<ScanPreset> out = presetToStore(working);
        EXPECT_EQ(out ? std::optional(out->name) : std::nullopt, c.stored) << c.typed;
    }
    EditorFixture f;
    ProfileEditorModel editor(f.profiles, f.columns, f.photos());
    editor.setName("  Trip  ");
    EXPECT_EQ(editor.preset().name, "  Trip  ");
    EXPECT_EQ(f.stored(editor.preset().id).name, "Trip");
}

TEST(ProfileEditorModel, NothingIsWrittenWhileTheNameIsBlank) {
    EditorFixture f;
    const Uuid id = f.photos().id;
    ProfileEditorModel editor(f.profiles, f.columns, f.photos());
    // A blank name holds back the whole preset, not just its name. The includeHidden edit waits in
    // the working preset and is stored together with "P", the first name that is not blank.
    editor.setName("");
    editor.setOption(ProfileOption::includeHidden, true);
    EXPECT_EQ(f.stored(id).name, "Photos");
    EXPECT_FALSE(f.stored(id).scan.includeHidden);
    editor.setName("P");
    EXPECT_EQ(f.stored(id).name, "P");
    EXPECT_TRUE(f.stored(id).scan.includeHidden);
}

TEST(ProfileEditorModel, FoldersKindForcesFoldersInTheList) {
    EditorFixture f;
    ScanPreset preset = f.photos();
    // Starts from false, so the true found in the store can only come from the folder kind. The
    // working preset keeps its false: the forcing happens in the stored copy alone.
    preset.scan.includeFolders = false;
    ProfileEditorModel editor(f.profiles, f.columns, preset);
    editor.setKindFilter(KindFilter::folder);
    EXPECT_FALSE(editor.preset().scan.includeFolders);
    EXPECT_TRUE(f.stored(preset.id).scan.includeFolders);
    EXPECT_EQ(f.stored(preset.id).scan.kindFilter, KindFilter::folder);
}

TEST(ProfileEditorModel, ColumnSetsListDocumentsOnce) {
    EditorFixture f;
    // "Documents" is also one of the fixed names, so saving a set under it adds no second entry.
    // The other saved names follow the fixed ones, sorted, although "zeta" was saved before
    // "Alpha".
    f.columns.saveColumnSet("zeta");
    f.columns.saveColumnSet("Documents");
    f.columns.saveColumnSet("Alpha");
    ProfileEditorModel editor(f.profiles, f.columns, f.photos());
    EXPECT_EQ(editor.columnSetNames(),
              (std::vector<std::string>{"Basic", "Photographer", "Auditor", "Music", "Video",
                                        "Documents", "Alpha", "zeta"}));
    editor.setColumnSet("Alpha");
    EXPECT_EQ(f.stored(editor.preset().id).columnSet, "Alpha");
    // No value means that the profile names no column set, which the menu shows as "Keep current
    // columns".
    editor.setColumnSet(std::nullopt);
    EXPECT_EQ(f.stored(editor.preset().id).columnSet, std::nullopt);
}

TEST(ProfileEditorModel, NextScanRow) {
    EditorFixture f;
    // A copy, because the id is still needed to delete the preset further down.
    const ScanPreset defaults = f.profiles.presets()[0];
    ProfileEditorModel first(f.profiles, f.columns, defaults);
    ProfileEditorModel photos(f.profiles, f.columns, f.photos());
    // The selection lives in the store and not in the editors, so both models answer from the same
    // value and a choice made through one changes the answer of the other.
    f.profiles.setSelectedID(defaults.id);
    EXPECT_TRUE(first.isNextScan());
    EXPECT_EQ(first.nextScanText(), "Uses this profile");
    EXPECT_FALSE(photos.isNextScan());

    photos.useForNextScan();
    EXPECT_EQ(f.profiles.selectedID(), f.photos().id);
    EXPECT_TRUE(photos.isNextScan());
    EXPECT_EQ(photos.nextScanText(), "Uses this profile, then Default again");

    // Without the built-in Default the first preset takes its place.
    f.profiles.deletePreset(defaults.id);
    // Photos is now the first preset and so its own successor, and the text drops its second half.
    EXPECT_EQ(photos.nextScanText(), "Uses this profile");
}

TEST(ProfileEditorModel, DeleteConfirmationTexts) {
    EditorFixture f;
    EXPECT_EQ(profileDeleteTitle(f.photos()), "Delete the profile \u201CPhotos\u201D?");
    EXPECT_EQ(profileDeleteTitle(std::nullopt), "Delete the profile \u201C\u201D?");
    EXPECT_EQ(profileDeleteMessage(f.photos()),
              "You can bring it back with Restore Built-in Profiles.");
    // A copy is no built-in and cannot be restored, hence the other message. Its name gets a
    // number once "Photos copy" is taken.
    const std::optional<ScanPreset> copy = f.profiles.duplicate(f.photos().id);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, "Photos copy");
    EXPECT_EQ(profileDeleteMessage(*copy), "Lists already scanned with it are kept.");
    EXPECT_EQ(f.profiles.duplicate(f.photos().id)->name, "Photos copy 2");
}

TEST(ProfileEditorModel, ChoicesAndTitles) {
    EXPECT_EQ(ProfileEditorModel::iconChoices().size(), 12u);
    EXPECT_EQ(ProfileEditorModel::iconChoices().back(), "clock.arrow.circlepath");
    EXPECT_EQ(ProfileEditorModel::kindTitle(KindFilter::any), "Any kind");
    EXPECT_EQ(ProfileEditorModel::kindTitle(KindFilter::folder), "Folders");
    const char* filterTitles[] = {"Any kind", "Images",       "Videos", "Audio",
                                  "Text",     "Applications", "PDF",    "Folders"};
    // Goes by raw value, so the titles above must stand in enum order, one for each kind, or the
    // index would leave the array.
    for (int64_t raw = 0; raw < int64_t(kKindFilterCount); ++raw)
        EXPECT_EQ(ProfileEditorModel::kindTitle(*kindFilterFromRawValue(raw)), filterTitles[raw]);
    // Stops the test here if the count is off, since the lines below index up to 6.
    ASSERT_EQ(profileOptions().size(), 7u);
    EXPECT_EQ(profileOptions()[1].subtitle,
              "Folders appear as rows next to their files, with their size when \"Calculate "
              "folder sizes\" is on.");
    // A quick scan opens no file, so its kinds are those of the names.
    EXPECT_EQ(profileOptions()[6].subtitle, "Kinds come from file names alone: no file is opened.");
}

// A Linux user reads "packages" as software packages: the option names the
// folders it is about, the ones another system shows as one file.
TEST(ProfileEditorModel, TheBundleOptionSaysWhatItLooksInside) {
    const ProfileOptionInfo& bundles = profileOptions()[2];
    EXPECT_EQ(bundles.option, ProfileOption::scanPackages);
    EXPECT_EQ(bundles.title, "Look inside bundle folders");
    EXPECT_NE(bundles.subtitle.find(".app"), std::string::npos);
    for (const ProfileOptionInfo& info : profileOptions()) {
        // The search leaves out the first letter so that it finds both "Package" and "package".
        EXPECT_EQ(info.title.find("ackage"), std::string::npos) << info.title;
        EXPECT_EQ(info.subtitle.find("ackage"), std::string::npos) << info.subtitle;
    }
}

}  // namespace
}  // namespace kel
