/*
 * Keeps one page for each kind of content in a stack and switches between them as the model's
 * content changes. Signals of the open list lead to a model update, the model answers with
 * contentChanged, and showContent fills the matching page and raises it. The pages are built once
 * and refilled, so widgets and connections last as long as the view. The model is made before the
 * inspectors and has to outlive them, which the destructor arranges.
 */
#include "app/inspector/widgets/InspectorView.h"

#include <QEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "app/inspector/widgets/FileInspector.h"
#include "app/inspector/widgets/FolderInspector.h"
#include "app/inspector/widgets/InspectorIcons.h"
#include "app/inspector/widgets/InspectorStyle.h"
#include "app/inspector/widgets/MultipleInspector.h"
#include "app/list/ListViewModel.h"
#include "app/model/AppModel.h"

namespace kel {

namespace {

// Scrolls its content up and down only, so it is never narrower than the
// content's own minimum beside the scroll bar: a larger font's buttons stay
// whole instead of running past the pane's edge. A change of the content's
// minimum (another file shown) reaches the layouts around it.
class InspectorScrollArea : public QScrollArea {
  public:
    using QScrollArea::QScrollArea;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The content asks for a new layout when its size needs change. Without updateGeometry the
        // surrounding layouts would go on using the old minimum width.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

    // The bar's width is counted even while it is hidden, so its appearance doesn't cut into the
    // content. A content minimum of 240 px with a 14 px bar and no frame gives 254.
    QSize minimumSizeHint() const override {
        QSize size = QScrollArea::minimumSizeHint();
        if (const QWidget* content = widget())
            size.setWidth(std::max(size.width(), content->minimumSizeHint().width() +
                                                     verticalScrollBar()->sizeHint().width() +
                                                     2 * frameWidth()));
        return size;
    }
};

}  // namespace

InspectorView::InspectorView(AppModel& app, ListViewModel* list, Prompts& prompts, Desktop& desktop,
                             InspectorModel::Work work, QWidget* parent)
    : QStackedWidget(parent),
      app_(app),
      model_(std::make_unique<InspectorModel>(ListViewModel::backgroundPool(), std::move(work))) {
    setObjectName("inspectorView");
    setAccessibleName("Inspector");
    // Made without a parent; the scroll area that takes it in on the next line becomes its owner.
    file_ = new FileInspector(app_, prompts, desktop);
    fileScroll_ = scrolling(file_);
    folder_ = new FolderInspector(app_, *model_, prompts, desktop);
    folderScroll_ = scrolling(folder_);
    multiple_ = new MultipleInspector(this);
    empty_ = makeEmptyPage();
    loading_ = makeLoadingPage();
    for (QWidget* page : {static_cast<QWidget*>(fileScroll_), static_cast<QWidget*>(folderScroll_),
                          static_cast<QWidget*>(multiple_), empty_, loading_})
        addWidget(page);
    setCurrentWidget(empty_);

    // Both connections are made before the first setList, so a change the model reports during
    // that call is already heard.
    connect(model_.get(), &InspectorModel::contentChanged, this, &InspectorView::showContent);
    connect(&app_, &AppModel::openListChanged, this, [this] { setList(app_.openList()); });
    setList(list);
}

InspectorView::~InspectorView() {
    // The inspectors read the model while they go.
    while (count() > 0) {
        // The members go after this body but before the base class deletes its children, so pages
        // left to Qt would outlive the model. Removing a page only takes it out of the stack,
        // hence the explicit delete; the next page then moves to index 0.
        QWidget* page = widget(0);
        removeWidget(page);
        delete page;
    }
}

QScrollArea* InspectorView::scrolling(QWidget* content) {
    auto* scroll = new InspectorScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width. With the horizontal bar off, anything wider would
    // be out of reach, which is why the scroll area's minimum width matters.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(content);
    return scroll;
}

QString InspectorView::emptyDescriptionText(bool listOpen) {
    return listOpen ? "Select a file or folder to see its details."
                    : "Scan a folder to see its files here.";
}

QWidget* InspectorView::makeEmptyPage() {
    auto* page = new QWidget(this);
    page->setObjectName("emptyState");
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);
    column->addStretch(1);
    auto* icon = new QLabel(page);
    icon->setObjectName("emptyIcon");
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(tintedIcon(inspectorIcon("doc.text.magnifyingglass"), 40, devicePixelRatioF(),
                               palette().color(QPalette::PlaceholderText)));
    column->addWidget(icon);
    QLabel* title = inspectorLabel("No Selection", InspectorFont::headline, false, page);
    title->setObjectName("emptyTitle");
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    // Starts blank; setList writes the line, since it depends on whether a list is open.
    emptyDescription_ = inspectorLabel({}, InspectorFont::callout, true, page);
    emptyDescription_->setObjectName("emptyDescription");
    emptyDescription_->setAlignment(Qt::AlignCenter);
    emptyDescription_->setWordWrap(true);
    column->addWidget(emptyDescription_);
    column->addStretch(1);
    return page;
}

QWidget* InspectorView::makeLoadingPage() {
    auto* page = new QWidget(this);
    page->setObjectName("loading");
    auto* column = new QVBoxLayout(page);
    auto* busy = new QProgressBar(page);
    // An empty range makes QProgressBar show a moving busy indicator instead of a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(64, 10);
    busy->setAccessibleName("Loading");
    column->addStretch(1);
    column->addWidget(busy, 0, Qt::AlignCenter);
    column->addStretch(1);
    return page;
}

// Moves the view from one list to another; null means that no list is open. The old list's
// connections are dropped first, so its signals no longer trigger updates for the new one.
void InspectorView::setList(ListViewModel* list) {
    for (const QMetaObject::Connection& connection : listConnections_) disconnect(connection);
    listConnections_.clear();
    list_ = list;
    if (list) {
        for (auto signal :
             {&ListViewModel::selectionChanged, &ListViewModel::selectedFoldersChanged,
              &ListViewModel::dataGenerationChanged, &ListViewModel::versionChanged})
            listConnections_.append(connect(list, signal, this, [this] { model_->update(list_); }));
    }
    emptyDescription_->setText(emptyDescriptionText(list != nullptr));
    model_->update(list);
    // Refreshes the page whether or not the update reported a change, so the inspectors also
    // receive the new list pointer.
    showContent();
}

// Derived from the widget on show, so there is no second state to keep in step with the stack.
InspectorView::Page InspectorView::page() const {
    QWidget* current = currentWidget();
    if (current == fileScroll_) return Page::file;
    if (current == folderScroll_) return Page::folder;
    if (current == multiple_) return Page::multiple;
    if (current == loading_) return Page::loading;
    return Page::empty;
}

void InspectorView::showContent() {
    const InspectorContent& content = model_->content();
    // Runs for the loading state too, so the file page lets go of its file, and of the preview's
    // access to it, as soon as anything else is shown.
    if (!std::holds_alternative<FileDetails>(content)) file_->clear();
    if (const auto* file = std::get_if<FileDetails>(&content)) {
        // The page is filled before it is raised, so it never appears with the previous item's
        // details.
        file_->setDetails(*file, list_);
        setCurrentWidget(fileScroll_);
    } else if (const auto* folder = std::get_if<FolderDetails>(&content)) {
        folder_->setDetails(*folder, list_);
        setCurrentWidget(folderScroll_);
    } else if (const auto* multiple = std::get_if<MultipleDetails>(&content)) {
        multiple_->setDetails(*multiple);
        setCurrentWidget(multiple_);
    } else if (std::holds_alternative<InspectorLoading>(content)) {
        setCurrentWidget(loading_);
    } else {
        setCurrentWidget(empty_);
    }
}

}  // namespace kel
