/*
 * Builds the General tab and keeps its controls in step with the preferences, which hold the only
 * lasting state: there is no apply step. A pick is written under its key first, and whatever
 * depends on it, the footer or the lists of the window, is refreshed afterwards from the stored
 * value. Showing the tab reads everything again and starts a new measurement of the library.
 */
#include "app/settings/widgets/GeneralSettingsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/model/Posting.h"
#include "app/settings/SettingsTabs.h"
#include "app/settings/StorageRows.h"
#include "app/settings/widgets/SettingsLook.h"

namespace kel {

namespace {

// Each entry carries the value to store as its item data, so the handlers do not depend on the
// position of an entry.
QComboBox* choicePopUp(const std::vector<SettingsChoice>& choices, QWidget* parent) {
    auto* popUp = new QComboBox(parent);
    for (const SettingsChoice& choice : choices)
        popUp->addItem(QString::fromStdString(choice.title), QVariant::fromValue(choice.value));
    return popUp;
}

// Shows the entry of `value`, or none for a value among no entries.
void showChoice(QComboBox& popUp, const std::vector<SettingsChoice>& choices, int64_t value) {
    popUp.setCurrentIndex(choiceIndex(choices, value));
}

}  // namespace

GeneralSettingsView::GeneralSettingsView(AppModel& app, std::function<void()> showStoredTab,
                                         QWidget* parent)
    : QWidget(parent), app_(app), showStoredTab_(std::move(showStoredTab)) {
    setObjectName("generalSettings");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(14);

    auto* list = new QGroupBox("List", this);
    auto* listForm = new QFormLayout(list);
    sizeUnit_ = choicePopUp(sizeUnitChoices(), list);
    sizeUnit_->setAccessibleName("Show sizes in");
    listForm->addRow("Show sizes in", sizeUnit_);
    keepFilters_ = new QCheckBox("Keep filters after relaunch", list);
    listForm->addRow(keepFilters_);
    layout->addWidget(list);

    auto* library = new QGroupBox("Library", this);
    auto* libraryForm = new QFormLayout(library);
    recentScans_ = choicePopUp(recentScanChoices(), library);
    recentScans_->setAccessibleName("Recent scans to keep");
    libraryForm->addRow("Recent scans to keep", recentScans_);
    folderRetention_ = choicePopUp(folderRetentionChoices(), library);
    folderRetention_->setAccessibleName("Scans to keep per folder");
    libraryForm->addRow("Scans to keep per folder", folderRetention_);
    auto* uses = new QWidget(library);
    auto* usesRow = new QHBoxLayout(uses);
    usesRow->setContentsMargins(0, 0, 0, 0);
    usesRow->setSpacing(10);
    libraryBytes_ = new QLabel(QStringLiteral("\u2026"), uses);
    useMonospacedDigits(libraryBytes_);
    manage_ = new QPushButton(QStringLiteral("Manage\u2026"), uses);
    manage_->setToolTip(kManageTip);
    usesRow->addWidget(libraryBytes_);
    usesRow->addWidget(manage_);
    usesRow->addStretch(1);
    auto* usesLabel = new QLabel("Library uses", library);
    usesLabel->setToolTip(kLibraryUsesTip);
    uses->setToolTip(kLibraryUsesTip);
    libraryForm->addRow(usesLabel, uses);
    footer_ = secondaryLabel({}, library, true);
    useCalloutFont(footer_);
    libraryForm->addRow(footer_);
    layout->addWidget(library);
    layout->addStretch(1);

    // Fills the controls before any signal is connected, so that showing the stored values does
    // not write them back.
    readStored();
    Preferences& preferences = app_.preferences();
    // Makes the handler that stores a picked entry under `key`. The handler outlives this
    // constructor and keeps the key as a pointer, so the key's text must last as long as the view.
    auto store = [&preferences](const char* key, const QComboBox* popUp) {
        return [&preferences, key, popUp](int index) {
            // Index -1 stands for no entry and has no value to store.
            if (index < 0) return;
            preferences.set(
                key, PreferenceValue(static_cast<int64_t>(popUp->itemData(index).toLongLong())));
        };
    };
    // activated() fires only when the user picks an entry, not on setCurrentIndex(), so
    // readStored() can set the menus without causing writes.
    connect(sizeUnit_, &QComboBox::activated, this, [this, store](int index) {
        store(GeneralSettings::kSizeUnitKey, sizeUnit_)(index);
        // The window's lists and tables show sizes in the new unit at once.
        emit app_.displaySettingsChanged();
    });
    connect(recentScans_, &QComboBox::activated, this, [this, store](int index) {
        // Must come before updateFooter(), which reads the number back from the preferences.
        store(GeneralSettings::kRecentScansKey, recentScans_)(index);
        updateFooter();
    });
    connect(folderRetention_, &QComboBox::activated, this, [this, store](int index) {
        store(GeneralSettings::kFolderRetentionKey, folderRetention_)(index);
        updateFooter();
    });
    // Unlike activated(), toggled() also fires when code changes the box, which is why
    // readStored() blocks it.
    connect(keepFilters_, &QCheckBox::toggled, this, [&preferences](bool on) {
        preferences.set(GeneralSettings::kKeepFiltersKey, PreferenceValue(on));
    });
    connect(manage_, &QPushButton::clicked, this, [this] {
        // Stored first, because the callback shows whichever tab this key names at that moment.
        app_.preferences().set("SettingsTab", PreferenceValue(std::string("storage")));
        // The callback may be empty, and calling an empty std::function throws.
        if (showStoredTab_) showStoredTab_();
    });
}

void GeneralSettingsView::readStored() {
    const GeneralSettings s = GeneralSettings::read(app_.preferences());
    showChoice(*sizeUnit_, sizeUnitChoices(), s.sizeUnit);
    showChoice(*recentScans_, recentScanChoices(), s.recentScans);
    showChoice(*folderRetention_, folderRetentionChoices(), s.folderRetention);
    // Blocks only the signals of the check box, until the end of the function. Without it,
    // setChecked() would write the value just read.
    const QSignalBlocker quiet(keepFilters_);
    keepFilters_->setChecked(s.keepFilters);
    updateFooter();
}

// Takes the numbers from the preferences and not from the menus. A stored 7 scans per folder has
// no entry, so its menu is blank, yet the footer still says 7.
void GeneralSettingsView::updateFooter() {
    const GeneralSettings s = GeneralSettings::read(app_.preferences());
    footer_->setText(QString::fromStdString(libraryFooterText(s.recentScans, s.folderRetention)));
}

// Reads the stored values again on each show, so a change made elsewhere while the tab was hidden
// appears now.
void GeneralSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    readStored();
    measure();
    // The keyboard starts at the first choice.
    sizeUnit_->setFocus(Qt::OtherFocusReason);
}

void GeneralSettingsView::measure() {
    // The ellipsis replaces the previous size, which may no longer hold, until the new one
    // arrives.
    libraryBytes_->setText(QStringLiteral("\u2026"));
    // Fetched here and copied into the job, so the work in the background touches neither the view
    // nor the model object.
    const FilePath library = app_.libraryPath();
    runInBackground(
        app_.jobs(), this, [library] { return AppModel::libraryBytes(library); },
        [this](BackgroundResult<int64_t> result) {
            // A measurement that brings no value is shown as zero bytes.
            libraryBytes_->setText(
                QString::fromStdString(storageByteText(result.value.value_or(0))));
        });
}

}  // namespace kel
