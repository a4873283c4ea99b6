#include "app/window/StarterTemplate.h"

#include <QPointer>

#include "app/window/ChooseFoldersToScan.h"
#include "model/Text.h"

namespace kel {
namespace {

// Moves the selection to the duplicates of `list` once its scan is no
// longer the active one, and only when the list is still what the sidebar
// shows. Lives as a child of the model, so it goes with it; deletes itself
// after acting once.
class DuplicatesFollowUp : public QObject {
  public:
    DuplicatesFollowUp(AppModel& app, ListID list) : QObject(&app), app_(&app), list_(list) {
        connect(&app, &AppModel::activeScanChanged, this, &DuplicatesFollowUp::check);
    }

    void check() {
        if (!app_) return;
        if (ScanController* scan = app_->activeScan(); scan && scan->listID() == list_) return;
        // A scan of one folder shows as its tracked folder, whose newest
        // scan is this list: that counts as the list still selected.
        const std::optional<SidebarItem>& selection = app_->sidebarSelection();
        if (selection && selection->kind != SidebarItem::Kind::duplicates &&
            app_->selectedListID() == list_)
            app_->setSidebarSelection(SidebarItem::duplicates(list_));
        disconnect(app_, nullptr, this, nullptr);
        deleteLater();
    }

  private:
    QPointer<AppModel> app_;
    ListID list_;
};

StarterTemplate makeTemplate(std::string id, std::string title, std::string subtitle,
                             std::string symbol, int preset, StarterTemplate::Next next,
                             ListViewModel::Layout layout = ListViewModel::Layout::list) {
    return StarterTemplate{std::move(id),
                           std::move(title),
                           std::move(subtitle),
                           std::move(symbol),
                           ScanPreset::builtInID(preset),
                           next,
                           layout};
}

void startStarterScan(const StarterTemplate& starter, std::vector<FilePath> paths, AppModel& app) {
    if (paths.empty()) return;
    const ScanPreset preset =
        app.profiles().preset(starter.profileID).value_or(app.profiles().selectedPreset());
    // A start refused, deferred until the library is ready, or ignored
    // because another scan runs leaves no scan of this call: then the
    // template must not change whichever list happens to be scanning.
    if (app.activeScan()) return;
    app.startScan(std::move(paths), starterTemplateProfile(starter, preset), std::nullopt,
                  preset.columnSet);
    // The list is made on the scan's thread; the template follows it then.
    QPointer<AppModel> weak(&app);
    app.whenScanListMade([weak, starter](ListID list) {
        if (weak) followStarterTemplate(starter, list, *weak);
    });
}

}  // namespace

const std::vector<StarterTemplate>& starterTemplates() {
    using Next = StarterTemplate::Next;
    static const std::vector<StarterTemplate> templates = {
        makeTemplate("photos", "Photo inventory", "Every photo with camera, lens and location",
                     "photo.on.rectangle", 2, Next::layout, ListViewModel::Layout::gallery),
        makeTemplate("videos", "Video library", "Durations, resolutions and codecs", "film.stack",
                     3, Next::list),
        makeTemplate("duplicates", "Find duplicates", "Copies that waste space", "square.on.square",
                     1, Next::duplicates),
        makeTemplate("space", "What's using space", "Folder sizes, largest first", "chart.pie", 6,
                     Next::largestFolders),
    };
    return templates;
}

OpenPanel starterTemplatePanel(const StarterTemplate& starter) {
    OpenPanel panel;
    panel.prompt = "Scan";
    panel.chooseFolders = true;
    panel.chooseFiles = false;
    panel.multiple = true;
    panel.message = "Choose a folder for " + lowercased(starter.title) + ".";
    return panel;
}

ScanProfile starterTemplateProfile(const StarterTemplate& starter, const ScanPreset& preset) {
    ScanProfile profile = preset.scan;
    if (starter.next == StarterTemplate::Next::largestFolders) {
        profile.includeFolders = true;
        profile.calculateFolderSizes = true;
    }
    return profile;
}

void runStarterTemplate(const StarterTemplate& starter, std::vector<FilePath> paths, AppModel& app,
                        Prompts& prompts) {
    if (!paths.empty()) {
        startStarterScan(starter, std::move(paths), app);
        return;
    }
    QPointer<AppModel> weak(&app);
    prompts.chooseItems(starterTemplatePanel(starter), [weak, starter](OpenPanelAnswer answer) {
        if (weak && answer) startStarterScan(starter, std::move(*answer), *weak);
    });
}

void followStarterTemplate(const StarterTemplate& starter, ListID list, AppModel& app) {
    ListViewModel* open = app.openList();
    const bool opened = open && open->listID() == list;
    switch (starter.next) {
        case StarterTemplate::Next::list:
            return;
        case StarterTemplate::Next::layout:
            if (opened && open->layout() != starter.layout) {
                open->setLayout(starter.layout);
                app.preferences().set("LastLayout",
                                      std::string(ListViewModel::layoutRawValue(starter.layout)));
            }
            return;
        case StarterTemplate::Next::largestFolders:
            if (!opened) return;
            if (open->layout() != ListViewModel::Layout::tree) {
                open->setLayout(ListViewModel::Layout::tree);
                app.preferences().set(
                    "LastLayout",
                    std::string(ListViewModel::layoutRawValue(ListViewModel::Layout::tree)));
            }
            open->setSort({QuerySort{ColumnID::size, false}});
            return;
        case StarterTemplate::Next::duplicates:
            (new DuplicatesFollowUp(app, list))->check();
            return;
    }
}

}  // namespace kel
