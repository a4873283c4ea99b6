/*
 * Lets the user pick the checksums and the folder, set the options and start a check. The
 * constructor builds two cards, a row of options and the legend, and connects each control to a
 * call on the model. The model's signals all lead to refresh(), which derives texts, enabled
 * states and visibility from the model alone, so the page has no selection of its own to keep in
 * step. The checksum menu is the exception: it is filled each time it opens.
 */
#include "app/verify/widgets/VerifySetupPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/verify/VerifyModel.h"
#include "app/verify/VerifyTexts.h"
#include "app/verify/widgets/StatusLegend.h"
#include "app/verify/widgets/VerifyCard.h"
#include "app/verify/widgets/VerifyIcons.h"
#include "app/verify/widgets/VerifyStyle.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

namespace {

// Shown as a disabled menu entry when no list has checksums.
constexpr const char* kNoListsYet =
    "No lists with checksums yet. Scan with Full audit, or a profile that calculates them.";
constexpr const char* kNewFilesHelp = "Files in the folder that have no checksum yet show as New.";

// A row or widget no wider than `width`, centred in the column.
QWidget* capped(QLayout* row, int width) {
    // Created without a parent: setLayout() makes the row's widgets children of the box, and the
    // box gets its own parent when the caller adds it to the column.
    auto* box = new QWidget;
    box->setLayout(row);
    box->setMaximumWidth(width);
    // Expanding, so that the centring alignment still lets it grow to its
    // maximum.
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return box;
}

}  // namespace

VerifySetupPage::VerifySetupPage(VerifyModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("verifySetup");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(22);
    column->addStretch(1);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    auto* seal = new QLabel;
    seal->setObjectName("headerSymbol");
    seal->setPixmap(tintedIcon(verifyIcon("checkmark.seal.fill"), 34, devicePixelRatioF(),
                               palette().color(QPalette::Highlight)));
    seal->setAlignment(Qt::AlignCenter);
    seal->setAccessibleName(QString());
    header->addWidget(seal);
    auto* title = new QLabel(QStringLiteral("Verify Files"));
    title->setFont(verifyFont(font(), VerifyTextStyle::title2Semibold));
    title->setAlignment(Qt::AlignCenter);
    header->addWidget(title);
    auto* description = new QLabel(QStringLiteral(
        "Reads every file again and compares it with the checksum saved earlier, to find files "
        "that changed, went bad or went missing."));
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    description->setMaximumWidth(kMaxDescriptionWidth);
    description->setForegroundRole(QPalette::PlaceholderText);
    description->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Centred between stretches, so the wrapped lines get the height they
    // need at the width they are given.
    auto* descriptionRow = new QHBoxLayout;
    descriptionRow->addStretch(1);
    // The weights 1, 100 and 1 give the text about 98 % of the width until it reaches its maximum;
    // from there the two stretches share the rest equally and keep it centred.
    descriptionRow->addWidget(description, 100);
    descriptionRow->addStretch(1);
    header->addLayout(descriptionRow);
    column->addLayout(header);

    checksums_ = new VerifyCard(1, QStringLiteral("Checksums"), CardAccepts::file);
    checksumsButton_ = new QPushButton(QStringLiteral("Choose\u2026"));
    checksumsButton_->setObjectName("checksumsButton");
    checksumMenu_ = new QMenu(checksumsButton_);
    checksumMenu_->setObjectName("checksumMenu");
    checksumsButton_->setMenu(checksumMenu_);
    // Filling the menu just before it shows means it lists what the model has at that moment, with
    // no need to follow changes to the lists.
    connect(checksumMenu_, &QMenu::aboutToShow, this, &VerifySetupPage::rebuildChecksumMenu);
    checksums_->setAction(checksumsButton_);
    // A dropped file goes through useSource(), just like a list picked in the menu, so the card
    // itself changes only when the model reports the new source.
    checksums_->setDropped(
        [this](const FilePath& file) { model_.useSource(VerifySource::ofFile(file)); });
    folder_ = new VerifyCard(2, QStringLiteral("Folder"), CardAccepts::folder);
    folderButton_ = new QPushButton(QStringLiteral("Choose\u2026"));
    folderButton_->setObjectName("folderButton");
    connect(folderButton_, &QPushButton::clicked, this, [this] { model_.chooseFolder(); });
    folder_->setAction(folderButton_);
    folder_->setDropped([this](const FilePath& folder) { model_.useFolder(folder); });
    auto* cards = new QHBoxLayout;
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(12);
    cards->addWidget(checksums_, 1);
    auto* arrow = new QLabel;
    arrow->setPixmap(
        tintedIcon(verifyIcon("arrow.right"), 18, devicePixelRatioF(), tertiaryColor(palette())));
    cards->addWidget(arrow, 0, Qt::AlignVCenter);
    cards->addWidget(folder_, 1);
    column->addWidget(capped(cards, kMaxRowWidth), 0, Qt::AlignHCenter);

    auto* options = new QHBoxLayout;
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(12);
    newFiles_ = new QCheckBox(QStringLiteral("Look for new files"));
    newFiles_->setObjectName("newFilesToggle");
    // toggled fires for changes made in code as well as for clicks, which is why refresh() blocks
    // it while it sets the box.
    connect(newFiles_, &QCheckBox::toggled, this, [this](bool on) { model_.setFindNewFiles(on); });
    options->addWidget(newFiles_);
    options->addStretch(1);
    save_ = new QPushButton(QStringLiteral("Save Checksum File\u2026"));
    save_->setObjectName("saveChecksumsButton");
    save_->setToolTip(
        QStringLiteral("Save these checksums as a .sha256 or .md5 file, to verify with later"));
    connect(save_, &QPushButton::clicked, this, [this] { model_.saveChecksumFile(); });
    options->addWidget(save_);
    // Shares its place in the row with the save button; refresh() shows one or the other,
    // depending on isSaving().
    cancelSave_ = new QPushButton(QStringLiteral("Cancel"));
    cancelSave_->setObjectName("cancelSaveButton");
    cancelSave_->setToolTip(QStringLiteral("Stop writing the checksum file"));
    connect(cancelSave_, &QPushButton::clicked, this, [this] { model_.cancelSave(); });
    options->addWidget(cancelSave_);
    verify_ = new QPushButton(QStringLiteral("Verify"));
    verify_->setObjectName("verifyButton");
    verify_->setIcon(verifyIcon("checkmark.seal"));
    verify_->setDefault(true);
    verify_->setMinimumHeight(verify_->sizeHint().height() + 6);
    verify_->setStyleSheet(
        QStringLiteral("QPushButton { padding-left: 16px; padding-right: 16px; }"));
    connect(verify_, &QPushButton::clicked, this, [this] { model_.verify(false); });
    options->addWidget(verify_);
    column->addWidget(capped(options, kMaxRowWidth), 0, Qt::AlignHCenter);
    column->addStretch(1);

    legend_ = new StatusLegend;
    legend_->setMaximumWidth(kMaxRowWidth);
    // Expanding sideways lets the centred legend grow to its maximum width, while its own vertical
    // policy is kept.
    legend_->setSizePolicy(QSizePolicy::Expanding, legend_->sizePolicy().verticalPolicy());
    column->addWidget(legend_, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    // The braced list needs entries of one type, so a signal can join it only if its parameters
    // match the others'. One with a different signature needs its own connect() call.
    for (auto signal :
         {&VerifyModel::sourceChanged, &VerifyModel::manifestChanged, &VerifyModel::rootChanged,
          &VerifyModel::findNewFilesChanged, &VerifyModel::isLoadingChanged,
          &VerifyModel::isStartingChanged, &VerifyModel::isSavingChanged})
        connect(&model_, signal, this, &VerifySetupPage::refresh);
    // Brings the new widgets to the model's present state; the signals cover later changes only.
    refresh();
}

// Safe to call in any order of signals is not assumed knowledge here: each call reads the whole
// state again, so several signals for one change merely repeat the same work.
void VerifySetupPage::refresh() {
    checksums_->setContent(model_.checksumsCard());
    folder_->setContent(model_.folderCard());
    const std::shared_ptr<const Manifest>& manifest = model_.manifest();
    checksumsButton_->setText(manifest ? QStringLiteral("Change\u2026")
                                       : QStringLiteral("Choose\u2026"));
    folderButton_->setText(model_.root() ? QStringLiteral("Change\u2026")
                                         : QStringLiteral("Choose\u2026"));
    // Holds the reason why new files can't be looked for. Without a manifest there is no reason
    // yet, so the box stays enabled.
    const std::optional<std::string> noNewFiles =
        manifest ? manifest->discovery.noNewFilesBecause : std::nullopt;
    {
        // Without the blocker, setChecked() would emit toggled and call setFindNewFiles() on the
        // model in the middle of a refresh. The inner scope ends the blocking right after the box
        // is set.
        const QSignalBlocker blocker(newFiles_);
        newFiles_->setChecked(model_.findNewFiles());
    }
    newFiles_->setEnabled(!noNewFiles);
    // A disabled box explains itself: the tooltip gives the reason if there is one, else the
    // general help.
    newFiles_->setToolTip(qText(noNewFiles.value_or(kNewFilesHelp)));
    // Saving needs the checksums alone, whereas Verify further down needs the folder too.
    save_->setEnabled(manifest != nullptr);
    save_->setVisible(!model_.isSaving());
    cancelSave_->setVisible(model_.isSaving());
    verify_->setEnabled(manifest && model_.root());
    // Names the first missing step. With neither chosen it asks for the checksums; once they are
    // there it asks for the folder.
    verify_->setToolTip(!manifest        ? QStringLiteral("Choose the checksums first")
                        : !model_.root() ? QStringLiteral("Choose the folder to check")
                                         : QStringLiteral("Check every file"));
}

// Starts a check under the same conditions as a click on Verify. It relies on the enabled state
// refresh() last set, so the rule stays in one place, and does nothing while the page is hidden.
void VerifySetupPage::verifyIfReady() {
    if (verify_->isEnabled() && isVisible()) model_.verify(false);
}

void VerifySetupPage::rebuildChecksumMenu() {
    // Also deletes the menu's old actions and with them their connections, so entries don't pile
    // up from one opening to the next.
    checksumMenu_->clear();
    const std::vector<KelvaneInfo> lists = model_.listsWithChecksums();
    if (lists.empty()) {
        checksumMenu_->addAction(QString::fromUtf8(kNoListsYet))->setEnabled(false);
    } else {
        // Disabled because it serves as a heading for the entries below it.
        checksumMenu_->addAction(QStringLiteral("Lists with checksums"))->setEnabled(false);
        for (const KelvaneInfo& list : lists) {
            // The action runs after this method has returned and `lists` is gone, so the lambda
            // takes a copy of the ID and not a reference to the list.
            const ListID id = list.id;
            QAction* item = checksumMenu_->addAction(qText(model_.listMenuTitle(list)));
            connect(item, &QAction::triggered, this,
                    [this, id] { model_.useSource(VerifySource::ofList(id)); });
        }
    }
    // Added after either branch, so a checksum file can be chosen even when there are no lists.
    checksumMenu_->addSeparator();
    connect(checksumMenu_->addAction(QStringLiteral("Choose a Checksum File\u2026")),
            &QAction::triggered, this, [this] { model_.chooseChecksumFile(); });
}

}  // namespace kel
