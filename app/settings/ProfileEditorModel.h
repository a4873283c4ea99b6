// The profile editor's working copy of one scan preset and its write-back:
// every change is handed to the profile store at once, the name trimmed of
// spaces and tabs (line breaks kept), and nothing at all is written while
// the name trims to nothing; the copy keeps the name as typed. The choices
// its pop-ups offer and the texts of the Profiles tab.
//
// Threading: a QObject of the main thread, like the stores it uses.
#pragma once

#include <QObject>

#include <optional>
#include <string>
#include <vector>

#include "model/FileKind.h"
#include "usecases/ScanPreset.h"

namespace kel {

class ColumnLayoutStore;
class ProfileStore;

// The seven options the editor toggles, in its order.
enum class ProfileOption {
    includeSubfolders,
    includeFolders,
    scanPackages,
    includeHidden,
    calculateFolderSizes,
    calculateChecksums,
    quickScan,
};

struct ProfileOptionInfo {
    ProfileOption option;
    std::string title;
    std::string subtitle;  // empty: none
};

const std::vector<ProfileOptionInfo>& profileOptions();
bool& profileOption(ScanProfile& profile, ProfileOption option);

// The preset to store for a working copy: its name trimmed of spaces and
// tabs, or nothing when that leaves no name.
std::optional<ScanPreset> presetToStore(const ScanPreset& working);

// The profile delete confirmation's title and message.
std::string profileDeleteTitle(const std::optional<ScanPreset>& preset);
std::string profileDeleteMessage(const ScanPreset& preset);

class ProfileEditorModel : public QObject {
    Q_OBJECT

  public:
    // The twelve icons a preset may take, by symbol.
    static const std::vector<std::string>& iconChoices();
    // "Any kind", "Images", … "Folders".
    static std::string kindTitle(KindFilter kind);

    ProfileEditorModel(ProfileStore& profiles, ColumnLayoutStore& columns, ScanPreset preset,
                       QObject* parent = nullptr);

    const ScanPreset& preset() const { return preset_; }

    void setName(std::string name);
    void setSymbol(std::string symbol);
    void setKindFilter(KindFilter kind);
    void setOption(ProfileOption option, bool on);
    void setColumnSet(std::optional<std::string> name);

    // "Columns": the names after "Keep current columns".
    std::vector<std::string> columnSetNames() const;

    // Whether this preset serves the next scan (the button shows otherwise),
    // and the row's text then.
    bool isNextScan() const;
    std::string nextScanText() const;
    void useForNextScan();

  signals:
    // The working copy or the next-scan state changed.
    void changed();

  private:
    void commit();

    ProfileStore& profiles_;
    ColumnLayoutStore& columns_;
    ScanPreset preset_;
};

inline constexpr const char* kUsedForNextScan = "Used for the next scan";
inline constexpr const char* kColumnsFooter =
    "New lists scanned with this profile show these columns.";

}  // namespace kel
