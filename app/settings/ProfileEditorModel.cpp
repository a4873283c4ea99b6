/*
 * Holds the preset being edited and turns each edit into a store write. A setter compares the new
 * value with the working copy, returns if they are equal, and otherwise assigns it and calls
 * commit(), which passes the copy through presetToStore() and sends the result to the profile
 * store. The two store signals are forwarded as changed(), so a view needs to listen to one signal
 * only. The free functions and static tables supply the choices and texts shown around the editor
 * and hold no state of the model.
 */
#include "app/settings/ProfileEditorModel.h"

#include "app/list/ColumnLayoutStore.h"
#include "app/model/PresetColumnSets.h"
#include "model/FileKindNames.h"
#include "model/Text.h"
#include "usecases/ProfileStore.h"

namespace kel {

const std::vector<ProfileOptionInfo>& profileOptions() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const std::vector<ProfileOptionInfo> options = {
        {ProfileOption::includeSubfolders, "Include subfolders", ""},
        {ProfileOption::includeFolders, "Show folders in the list",
         "Folders appear as rows next to their files, with their size when \"Calculate folder "
         "sizes\" is on."},
        {ProfileOption::scanPackages, "Look inside bundle folders",
         "Folders such as MyApp.app or Photos.photoslibrary, which another system shows as one "
         "file, are listed with what they hold instead of as one row."},
        {ProfileOption::includeHidden, "Include hidden files", ""},
        {ProfileOption::calculateFolderSizes, "Calculate folder sizes", ""},
        {ProfileOption::calculateChecksums, "Calculate checksums", ""},
        {ProfileOption::quickScan, "Quick scan (file details only)",
         "Kinds come from file names alone: no file is opened."},
    };
    return options;
}

// Returns a reference into the caller's profile, so the same function serves to read an option and
// to set it. The reference is good only as long as that profile lives.
bool& profileOption(ScanProfile& profile, ProfileOption option) {
    // There is no default case, which lets a compiler warn when a new option is added without a
    // case here.
    switch (option) {
        case ProfileOption::includeSubfolders:
            return profile.includeSubfolders;
        case ProfileOption::includeFolders:
            return profile.includeFolders;
        case ProfileOption::scanPackages:
            return profile.scanPackages;
        case ProfileOption::includeHidden:
            return profile.includeHidden;
        case ProfileOption::calculateFolderSizes:
            return profile.calculateFolderSizes;
        case ProfileOption::calculateChecksums:
            return profile.calculateChecksums;
        case ProfileOption::quickScan:
            return profile.quickScan;
    }
    // Reached only by a value outside the enumerators; a reference must be returned on every path.
    return profile.quickScan;
}

std::optional<ScanPreset> presetToStore(const ScanPreset& working) {
    const std::string_view name = trimmedWhiteSpace(working.name);
    if (name.empty()) return std::nullopt;
    // The trimmed name goes into a second copy, so the working preset keeps what the user is
    // typing. A name of " Photos " is stored as "Photos" while the field still shows the spaces.
    ScanPreset stored = working;
    stored.name = std::string(name);
    return stored;
}

std::string profileDeleteTitle(const std::optional<ScanPreset>& preset) {
    return "Delete the profile \u201C" + (preset ? preset->name : std::string()) + "\u201D?";
}

std::string profileDeleteMessage(const ScanPreset& preset) {
    return preset.isBuiltIn ? "You can bring it back with Restore Built-in Profiles."
                            : "Lists already scanned with it are kept.";
}

const std::vector<std::string>& ProfileEditorModel::iconChoices() {
    static const std::vector<std::string> choices = {
        "folder",      "photo",     "film",           "music.note",
        "doc.text",    "hare",      "checkmark.seal", "externaldrive",
        "server.rack", "briefcase", "star",           "clock.arrow.circlepath"};
    return choices;
}

// A raw value that matches no FileKind yields no kind and reads as "Any kind", the same as the
// filter `any`.
std::string ProfileEditorModel::kindTitle(KindFilter kind) {
    // Each filter but `any` has the number of its FileKind.
    const std::optional<FileKind> one =
        kind == KindFilter::any ? std::nullopt : fileKindFromRawValue(rawValue(kind));
    return one ? std::string(fileKindPluralName(*one)) : "Any kind";
}

// Both stores are held by reference and must outlive the model. A presetsChanged from the store
// only announces a change: it does not reload preset_, so the working copy stays as edited here.
ProfileEditorModel::ProfileEditorModel(ProfileStore& profiles, ColumnLayoutStore& columns,
                                       ScanPreset preset, QObject* parent)
    : QObject(parent), profiles_(profiles), columns_(columns), preset_(std::move(preset)) {
    connect(&profiles_, &ProfileStore::selectedIDChanged, this, &ProfileEditorModel::changed);
    connect(&profiles_, &ProfileStore::presetsChanged, this, &ProfileEditorModel::changed);
}

// Compares the name as typed, not as trimmed: adding a trailing space counts as a change and
// commits, though the stored name comes out the same.
void ProfileEditorModel::setName(std::string name) {
    if (name == preset_.name) return;
    preset_.name = std::move(name);
    commit();
}

void ProfileEditorModel::setSymbol(std::string symbol) {
    if (symbol == preset_.symbol) return;
    preset_.symbol = std::move(symbol);
    commit();
}

void ProfileEditorModel::setKindFilter(KindFilter kind) {
    if (kind == preset_.scan.kindFilter) return;
    preset_.scan.kindFilter = kind;
    commit();
}

void ProfileEditorModel::setOption(ProfileOption option, bool on) {
    // The flag is a reference into preset_.scan, so assigning to it edits the working copy that
    // commit() then stores.
    bool& flag = profileOption(preset_.scan, option);
    if (flag == on) return;
    flag = on;
    commit();
}

void ProfileEditorModel::setColumnSet(std::optional<std::string> name) {
    // No name and an empty name are different values here, since an absent optional equals only
    // another absent one.
    if (name == preset_.columnSet) return;
    preset_.columnSet = std::move(name);
    commit();
}

std::vector<std::string> ProfileEditorModel::columnSetNames() const {
    return presetColumnSetNames(columns_);
}

bool ProfileEditorModel::isNextScan() const {
    // Compared by identifier, so renaming or otherwise editing the preset does not affect the
    // answer.
    return profiles_.selectedID() == preset_.id;
}

std::string ProfileEditorModel::nextScanText() const {
    return profiles_.defaultPreset().id == preset_.id ? "Uses this profile"
                                                      : "Uses this profile, then Default again";
}

void ProfileEditorModel::useForNextScan() {
    profiles_.setSelectedID(preset_.id);
    // Emitted here as well as through the forwarded selectedIDChanged, so the view refreshes
    // whether or not the store signals. Listeners must therefore cope with hearing it twice.
    emit changed();
}

void ProfileEditorModel::commit() {
    // The whole preset is written, not just the edited field. An option toggled while the name is
    // blank waits in preset_ and reaches the store with the first commit after a name is typed.
    if (std::optional<ScanPreset> stored = presetToStore(preset_)) profiles_.update(*stored);
    emit changed();
}

}  // namespace kel
