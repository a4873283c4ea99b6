/*
 * Turns the model's hold state into a text and into being shown or hidden. The state is read from
 * the model on each refresh() and no copy is kept here, so the signal needs to carry nothing.
 */
#include "app/window/widgets/LibraryHoldBanner.h"

#include <QHBoxLayout>

#include "app/model/AppModel.h"

namespace kel {

LibraryHoldBanner::LibraryHoldBanner(AppModel& app, QWidget* parent)
    : QFrame(parent), app_(app), label_(new QLabel(this)) {
    setObjectName("libraryHold");
    // A child widget doesn't paint its background role by itself; without this the strip would
    // show its parent's colour.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    label_->setForegroundRole(QPalette::ToolTipText);
    row->addWidget(label_, 1);
    connect(&app_, &AppModel::libraryHoldChanged, this, &LibraryHoldBanner::refresh);
    // The signal tells only of later changes; a hold that already exists is picked up here.
    refresh();
}

void LibraryHoldBanner::refresh() {
    switch (app_.libraryHold()) {
        case AppModel::LibraryHold::none:
            label_->clear();
            hide();
            return;
        case AppModel::LibraryHold::busy:
            label_->setText(QString::fromUtf8(AppModel::kLibraryBusy) + ' ' +
                            QString::fromUtf8(AppModel::kLibraryBusyDetail));
            break;
        case AppModel::LibraryHold::noSpace:
            label_->setText(QString::fromUtf8(AppModel::kLibraryFull) + ' ' +
                            QString::fromUtf8(AppModel::kLibraryFullDetail));
            break;
    }
    show();
}

}  // namespace kel
