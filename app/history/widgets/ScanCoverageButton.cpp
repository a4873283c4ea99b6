/*
 * Offers a button that explains what a scan covered in a popup made anew for each opening. The
 * button keeps the coverage inputs and the settings callback and passes them to the popover, whose
 * constructor lays out its text once; the scan-again menu alone is refilled later. The popover
 * deletes itself when it closes, so the button watches it through a guarded pointer, and a press
 * outside has to be told apart from one on the button, which would toggle it open again.
 */
#include "app/history/widgets/ScanCoverageButton.h"

#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/history/CoverageTexts.h"
#include "app/history/ScanAgainWithMenu.h"
#include "app/history/widgets/HistoryStyle.h"
#include "app/window/ChooseFoldersToScan.h"
#include "app/window/widgets/MenuBuilder.h"
#include "app/window/widgets/MenuButtonStyle.h"
#include "app/window/widgets/WindowIcons.h"
#include "usecases/ScanCoverage.h"

namespace kel {

namespace {

constexpr int kPopoverWidth = 360;

QLabel* wrappingLabel(const std::string& text, QWidget* parent) {
    QLabel* label = historyLabel(historyText(text), parent);
    label->setWordWrap(true);
    return label;
}

// A button that opens "Scan Again With" for the folder, its menu made when
// it opens.
QToolButton* makeScanAgainWithButton(AppModel& app, const TrackedFolder& folder, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName("scanAgainWith");
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    giveMenuArrowRoom(button);
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    // The folder is copied because this lambda outlives the call; the model is held by reference
    // and must outlive the button.
    auto fill = [&app, folder, button, menu] {
        const MenuEntry entry = scanAgainWithMenu(app, folder);
        button->setText(historyText(entry.title));
        button->setToolTip(historyText(entry.toolTip));
        button->setEnabled(entry.enabled);
        refillMenu(menu, entry.children);
    };
    // Run once now, because the button needs its text, tooltip and enabled state before its menu
    // is first opened.
    fill();
    QObject::connect(menu, &QMenu::aboutToShow, button, fill);
    return button;
}

}  // namespace

ScanCoveragePopover::ScanCoveragePopover(AppModel& app, const CoverageInputs& inputs,
                                         std::function<void()> openSettings, QWidget* anchor)
    : QFrame(anchor, Qt::Popup), anchor_(anchor) {
    setObjectName("scanCoveragePopover");
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(kPopoverWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    QLabel* title = historyLabel(CoverageTexts::kTitle, this);
    makeHeadline(title);
    column->addWidget(title);
    const std::optional<std::string> custom = ScanCoverage::customProfileName(inputs.profile);
    if (custom) column->addWidget(wrappingLabel("It used the " + *custom + " profile.", this));
    column->addWidget(
        wrappingLabel(CoverageTexts::countLine(inputs.listed, inputs.examined), this));

    auto* lines = new QVBoxLayout;
    lines->setSpacing(6);
    const std::vector<ScanCoverage::Item> items = ScanCoverage::items(inputs.profile);
    if (items.empty()) addLine("checkmark.circle", CoverageTexts::kNothingLeftOut, lines);
    for (const ScanCoverage::Item& item : items) addLine(item.symbol, item.text, lines);
    column->addLayout(lines);
    // The note's wording depends on the same condition as the Scan Again With button below, so the
    // two have to be changed together.
    if (!items.empty()) {
        QLabel* note = wrappingLabel(CoverageTexts::note(inputs.folder.has_value()), this);
        note->setObjectName("coverageNote");
        makeSecondaryText(note);
        column->addWidget(note);
    }

    auto* buttons = new QHBoxLayout;
    if (inputs.folder) {
        scanAgainWith_ = makeScanAgainWithButton(app, *inputs.folder, this);
        buttons->addWidget(scanAgainWith_);
    }
    buttons->addStretch(1);
    scanSettings_ = new QPushButton(CoverageTexts::kScanSettings, this);
    scanSettings_->setObjectName("scanSettings");
    buttons->addWidget(scanSettings_);
    column->addLayout(buttons);
    Preferences* preferences = &app.preferences();
    connect(scanSettings_, &QPushButton::clicked, this, [this, preferences, openSettings] {
        // With WA_DeleteOnClose, close() only schedules the deletion, so the captures are still
        // valid on the next line. Closing first takes the popup, which grabs mouse and keyboard,
        // away before the settings open.
        close();
        openProfileSettings(*preferences, openSettings);
    });
}

void ScanCoveragePopover::addLine(const std::string& symbol, const std::string& text,
                                  QLayout* lines) {
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(symbolLabel(symbol, true, this));
    QLabel* label = wrappingLabel(text, this);
    line->addWidget(label, 1);
    // The cast is unchecked: `lines` must be a QVBoxLayout, as the one the constructor passes is.
    // QLayout itself has no addLayout().
    static_cast<QVBoxLayout*>(lines)->addLayout(line);
}

void ScanCoveragePopover::mousePressEvent(QMouseEvent* event) {
    // A click outside closes the popover; on its own button, that click
    // must not open it again.
    if (!rect().contains(event->position().toPoint()) && anchor_ &&
        anchor_->rect().contains(anchor_->mapFromGlobal(event->globalPosition().toPoint())))
        setAttribute(Qt::WA_NoMouseReplay);
    // The base class closes a popup on a press outside it, and the replay of that press is decided
    // as it closes, so the attribute has to be set before this call.
    QFrame::mousePressEvent(event);
}

void ScanCoveragePopover::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    scanSettings_->setFocus(Qt::PopupFocusReason);
}

ScanCoverageButton::ScanCoverageButton(AppModel& app, CoverageInputs inputs,
                                       std::function<void()> openSettings, QWidget* parent)
    : QToolButton(parent),
      app_(app),
      inputs_(std::move(inputs)),
      openSettings_(std::move(openSettings)) {
    setObjectName("scanCoverage");
    setAutoRaise(true);
    setIcon(symbolIcon("info.circle"));
    const std::optional<std::string> custom = ScanCoverage::customProfileName(inputs_.profile);
    if (custom) {
        setText(historyText("Scanned with " + *custom));
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // The visible text doesn't say what a click opens, so the spoken name adds the popover's
        // title to the profile's name.
        setAccessibleName(historyText("Scanned with " + *custom + ". " + CoverageTexts::kTitle));
    } else {
        setToolButtonStyle(Qt::ToolButtonIconOnly);
        setAccessibleName(CoverageTexts::kTitle);
    }
    setToolTip(CoverageTexts::kTitle);
    connect(this, &QToolButton::clicked, this, [this] { setShown(!isShown()); });
}

// Asking for the state it is already in changes nothing. The test is isShown() and not the pointer
// alone, because a closed popover exists until its deferred deletion runs; a new one may then take
// its place in popover_ while the old one goes away by itself.
void ScanCoverageButton::setShown(bool shown) {
    if (!shown) {
        if (popover_) popover_->close();
        return;
    }
    if (isShown()) return;
    popover_ = new ScanCoveragePopover(app_, inputs_, openSettings_, this);
    // Sized before it is placed, since its height decides where its top goes. For a button at y
    // 700, a popover 300 high starts at 400; for one at y 200 it would start at -100, so it goes
    // to the button's bottom edge instead.
    popover_->adjustSize();
    // Above the button, which sits in the window's bottom row; below it
    // where there is no room above.
    QPoint at = mapToGlobal(QPoint(0, 0));
    at.ry() -= popover_->height();
    if (at.y() < 0) at = mapToGlobal(QPoint(0, height()));
    popover_->move(at);
    popover_->show();
}

}  // namespace kel
