/*
 * Builds a tool button whose click opens the export sheet and whose drop-down starts an export, a
 * list copy or a file copy. Each trigger passes the list the button was made for to the
 * application model's export controller, and does nothing once that list is gone. Signals from the
 * controller and the list all lead to updateEnabled, which works out the enabled state anew from
 * current values, so no order of signals matters.
 */
#include "app/export/widgets/ExportMenu.h"

#include <array>
#include <utility>

#include "app/export/ExportController.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

namespace {

// The one-step formats in menu order, with their menu names.
constexpr std::array<std::pair<ExportFormat, const char*>, 7> kOneStepFormats{{
    {ExportFormat::xlsx, "Excel Workbook"},
    {ExportFormat::csv, "CSV"},
    {ExportFormat::tsv, "Tab-Separated Text"},
    {ExportFormat::json, "JSON"},
    {ExportFormat::markdown, "Markdown"},
    {ExportFormat::html, "Web Page (HTML)"},
    {ExportFormat::pdf, "PDF"},
}};

}  // namespace

ExportMenu::ExportMenu(AppModel& app, ListViewModel& list, QWidget* parent)
    : QToolButton(parent), app_(app), list_(&list), menu_(new QMenu(this)) {
    setText(QStringLiteral("Export"));
    setIcon(symbolIcon("square.and.arrow.up"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setToolTip(QString::fromUtf8(kToolTip));
    setAccessibleName(QStringLiteral("Export"));
    // The button opens the export sheet; its arrow, the one-step menu.
    setPopupMode(QToolButton::MenuButtonPopup);
    setMenu(menu_);
    connect(this, &QToolButton::clicked, this, [this] {
        if (list_) app_.exports().showExportSheet(*list_);
    });
    for (const auto& [format, name] : kOneStepFormats) {
        QAction* item = menu_->addAction(QString::fromUtf8(name) + QChar(0x2026));
        // The init capture copies the format into the lambda: before C++20 a structured binding
        // cannot be captured by its name, and the item outlives the loop.
        connect(item, &QAction::triggered, this, [this, format = format] {
            if (list_) app_.exports().quickExport(format, *list_);
        });
    }
    menu_->addSeparator();
    QAction* copy = menu_->addAction(QStringLiteral("Copy List"));
    connect(copy, &QAction::triggered, this, [this] {
        if (list_) app_.exports().copyListToPasteboard(*list_, app_.columns().currentLayout());
    });
    copyFiles_ = menu_->addAction(QStringLiteral("Export Files to Folder\u2026"));
    connect(copyFiles_, &QAction::triggered, this, [this] {
        if (list_) app_.exports().showCopyFilesSheet(*list_);
    });
    connect(&app_.exports(), &ExportController::jobChanged, this, &ExportMenu::updateEnabled);
    connect(&list, &ListViewModel::totalsChanged, this, &ExportMenu::updateEnabled);
    connect(&list, &ListViewModel::checkedChanged, this, &ExportMenu::updateEnabled);
    connect(&list, &ListViewModel::selectionChanged, this, &ExportMenu::updateEnabled);
    // Must come after copyFiles_ is set, because updateEnabled dereferences it without a check. It
    // also gives the right state before any signal arrives.
    updateEnabled();
}

bool ExportMenu::isEnabledFor(bool jobRuns, const std::optional<ViewTotals>& totals) {
    // The optional is tested before it is read, so unknown totals give false just as a count of 0
    // does.
    return !jobRuns && totals && totals->count > 0;
}

void ExportMenu::updateEnabled() {
    // The guarded pointer is tested first, so a destroyed list disables the button and its totals
    // are not read.
    setEnabled(list_ && isEnabledFor(app_.exports().isBusy(), list_->totals()));
    // Copying needs files to copy, checked or selected.
    copyFiles_->setEnabled(list_ &&
                           CopyFilesSettings::filesToCopy(app_.exports().copySettings().files,
                                                          int64_t(list_->checked().size()),
                                                          int64_t(list_->selection().size()))
                               .has_value());
}

}  // namespace kel
