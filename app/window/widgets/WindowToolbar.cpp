/*
 * Builds the toolbar's row once and then keeps it in step with the model. User actions go out to
 * AppModel or to the open list or comparison; changes come back as signals. When the open list,
 * the comparison or the sidebar selection changes, watchList moves its connections to the current
 * objects and calls refresh, which shows the items of the current screen and ends in refreshSearch
 * and refreshTitle. Smaller changes call just one of these two, or set a picker's value. Export
 * menus and the history title are replaced while the toolbar lives; the other items are only shown
 * or hidden.
 */
#include "app/window/widgets/WindowToolbar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "app/window/ChooseFoldersToScan.h"
#include "app/window/DetailChoice.h"
#include "app/window/ListTitle.h"
#include "app/window/SearchBinding.h"
#include "app/window/widgets/TextColor.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

namespace {

// The segment value is the layout's enum number, which the picker hands back in valueChosen and
// the constructor casts to a Layout again.
std::vector<IconSegmentedPicker::Segment> layoutSegments() {
    // Indexed by the enum's number, so the order must follow ListViewModel::Layout: the layout
    // numbered 1 gets "list.bullet.indent". A layout added to the enum needs its symbol here too.
    static constexpr const char* kSymbols[] = {"list.bullet", "list.bullet.indent",
                                               "rectangle.grid.1x2", "square.grid.2x2",
                                               "chart.bar.xaxis"};
    std::vector<IconSegmentedPicker::Segment> segments;
    for (ListViewModel::Layout layout : ListViewModel::allLayouts)
        segments.push_back({static_cast<int>(layout), kSymbols[size_t(layout)], layoutTitle(layout),
                            layoutHelpText(layout)});
    return segments;
}

}  // namespace

// The order of the addWidget calls is the order on screen. `views` is kept by reference and read
// on later refreshes, so it must outlive the toolbar, and a factory filled in later takes effect
// at the next refresh.
WindowToolbar::WindowToolbar(AppModel& app, Prompts& prompts, const WindowViews& views,
                             QWidget* parent)
    : QWidget(parent), app_(app), views_(views) {
    setObjectName("toolbar");
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(8, 6, 8, 6);
    row_->setSpacing(8);

    scan_ = new ScanButton(app_, prompts, views_.openSettings, this);
    row_->addWidget(scan_);

    titleBox_ = new QWidget(this);
    auto* titleColumn = new QVBoxLayout(titleBox_);
    titleColumn->setContentsMargins(6, 0, 6, 0);
    titleColumn->setSpacing(0);
    title_ = new QLabel(titleBox_);
    title_->setObjectName("title");
    // Plain text, so that a name holding something like "<b>" is shown as it is and not read as
    // rich text.
    title_->setTextFormat(Qt::PlainText);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    subtitle_ = new QLabel(titleBox_);
    subtitle_->setObjectName("subtitle");
    subtitle_->setTextFormat(Qt::PlainText);
    QFont small = subtitle_->font();
    // A 10 point font becomes 8.5 points.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    subtitle_->setFont(small);
    showMutedText(subtitle_);
    titleColumn->addWidget(title_);
    titleColumn->addWidget(subtitle_);
    row_->addWidget(titleBox_);
    // This stretch and the one after the two pickers share the free space, which keeps the visible
    // picker away from both the title and the buttons.
    row_->addStretch(1);

    picker_ = new IconSegmentedPicker(this);
    picker_->setObjectName("layoutPicker");
    picker_->setAccessibleName("Layout");
    picker_->setSegments(layoutSegments());
    row_->addWidget(picker_);
    changesPicker_ = new IconSegmentedPicker(this);
    changesPicker_->setObjectName("changesLayout");
    changesPicker_->setAccessibleName("Layout");
    changesPicker_->setSegments(
        {{int(ComparisonModel::Layout::list), "list.bullet", "List", "every change in one table"},
         {int(ComparisonModel::Layout::tree), "list.bullet.indent", "Tree",
          "changes inside their folders, with counts per folder"}});
    row_->addWidget(changesPicker_);
    row_->addStretch(1);
    // The comparison is looked up at click time, so the handler need not change when another
    // comparison opens, and does nothing when there is none.
    connect(changesPicker_, &IconSegmentedPicker::valueChosen, this, [this](int value) {
        if (ComparisonModel* comparison = app_.comparison())
            comparison->setLayout(ComparisonModel::Layout(value));
    });
    // A choice only sets the layout; it is also remembered at once under
    // "LastLayout", so a list opened next (or after quitting) opens in it.
    connect(picker_, &IconSegmentedPicker::valueChosen, this, [this](int value) {
        ListViewModel* list = app_.openList();
        if (!list) return;
        const auto layout = static_cast<ListViewModel::Layout>(value);
        list->setLayout(layout);
        app_.preferences().set("LastLayout", std::string(ListViewModel::layoutRawValue(layout)));
    });

    duplicates_ = new QToolButton(this);
    duplicates_->setObjectName("findDuplicates");
    duplicates_->setText("Find Duplicates");
    duplicates_->setIcon(symbolIcon("square.on.square"));
    duplicates_->setToolTip("Find duplicate files in this list");
    duplicates_->setAccessibleName("Find Duplicates");
    duplicates_->setAutoRaise(true);
    row_->addWidget(duplicates_);
    connect(duplicates_, &QToolButton::clicked, this, [this] {
        if (ListViewModel* list = app_.openList())
            app_.setSidebarSelection(SidebarItem::duplicates(list->listID()));
    });

    done_ = new QToolButton(this);
    done_->setObjectName("duplicatesDone");
    done_->setText("Done");
    done_->setAccessibleName("Done");
    done_->setToolTip("Back to the list (Esc). Clicking a row in the sidebar also goes back.");
    // Set after setText, because setText replaces a button's shortcut, clearing it when the text
    // has no mnemonic. changesDone_ also uses Escape; the two don't clash because they belong to
    // different screens and a hidden button's shortcut doesn't fire.
    done_->setShortcut(QKeySequence(Qt::Key_Escape));
    done_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    row_->addWidget(done_);
    connect(done_, &QToolButton::clicked, this, [this] {
        if (ListViewModel* list = app_.openList())
            app_.setSidebarSelection(duplicatesDoneSelection(app_, *list));
    });

    changesDone_ = new QToolButton(this);
    changesDone_->setObjectName("changesDone");
    changesDone_->setText("Done");
    changesDone_->setAccessibleName("Done");
    changesDone_->setToolTip(
        "Back to the scan (Esc). Clicking a row in the sidebar also goes back.");
    changesDone_->setShortcut(QKeySequence(Qt::Key_Escape));
    changesDone_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    row_->addWidget(changesDone_);
    connect(changesDone_, &QToolButton::clicked, this, [this] {
        if (!app_.comparison()) return;
        // Cleared first, so the retention step runs on a model that no longer holds the
        // comparison.
        app_.setComparison(nullptr);
        app_.applyPendingRetention();
    });

    search_ = new QLineEdit(this);
    search_->setObjectName("search");
    search_->setClearButtonEnabled(true);
    search_->addAction(symbolIcon("magnifyingglass"), QLineEdit::LeadingPosition);
    search_->setMinimumWidth(140);
    search_->setMaximumWidth(240);
    row_->addWidget(search_, 1);
    // An edit goes through at once; the field then shows what its owner
    // holds, so with nothing to search it stays empty.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited comes from the user's edits and not from setText, so refreshSearch can write
        // to the field without starting this handler again.
        editSearchField(app_, text.toStdString());
        refreshSearch();
    });
    search_->installEventFilter(this);
    // The desktop's Find key puts the caret in the search field from
    // anywhere in the window.
    auto* find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WindowShortcut);
    // An action's shortcut works only once the action belongs to a widget; being the child of one
    // isn't enough.
    addAction(find);
    connect(find, &QAction::triggered, this, [this] {
        if (!search_->isEnabled()) return;
        search_->setFocus(Qt::ShortcutFocusReason);
        // With the old text selected, typing starts a new search.
        search_->selectAll();
    });

    inspector_ = new QToolButton(this);
    inspector_->setObjectName("inspectorToggle");
    inspector_->setText("Inspector");
    inspector_->setAccessibleName("Inspector");
    inspector_->setIcon(symbolIcon("sidebar.right"));
    inspector_->setCheckable(true);
    inspector_->setAutoRaise(true);
    row_->addWidget(inspector_);
    connect(inspector_, &QToolButton::toggled, this, [this](bool shown) {
        inspector_->setToolTip(shown ? "Hide the inspector" : "Show the inspector");
        emit inspectorToggled(shown);
    });
    // A new button is unchecked and toggled hasn't fired yet, so the first tooltip is set by hand.
    inspector_->setToolTip("Show the inspector");

    // The signals are looped over as member pointers of one type, so one added here must have the
    // same signature as the others.
    for (auto signal : {&AppModel::openListChanged, &AppModel::comparisonChanged,
                        &AppModel::sidebarSelectionChanged})
        connect(&app_, signal, this, &WindowToolbar::watchList);
    // These two can alter the title texts but not which screen shows, so the title alone is
    // redone.
    for (auto signal : {&AppModel::listsChanged, &AppModel::foldersChanged})
        connect(&app_, signal, this, &WindowToolbar::refreshTitle);
    // Comes last because it fills in the widgets made above.
    watchList();
}

// Where this changes the state, toggled fires and inspectorToggled is emitted just as for a click.
// With the state unchanged nothing is emitted, which stops a window that answers the signal by
// calling back here from looping.
void WindowToolbar::setInspectorShown(bool shown) {
    inspector_->setChecked(shown);
    inspector_->setToolTip(shown ? "Hide the inspector" : "Show the inspector");
}

// Also runs when the list is still the same, for example after a new sidebar selection. Without
// dropping the old connections first, each run would add another set and every change would be
// handled several times.
void WindowToolbar::watchList() {
    for (const QMetaObject::Connection& c : listConnections_) disconnect(c);
    listConnections_.clear();
    // Set only after the old connections are gone, so the lambdas below, which read watched_ when
    // they run, see the list that sent the signal. The same holds for watchedComparison_.
    watched_ = app_.openList();
    watchedComparison_ = app_.comparison();
    if (watched_) {
        for (auto signal : {&ListViewModel::infoChanged, &ListViewModel::isScanningChanged})
            listConnections_.push_back(
                connect(watched_, signal, this, &WindowToolbar::refreshTitle));
        listConnections_.push_back(connect(watched_, &ListViewModel::layoutChanged, this,
                                           [this] { picker_->setValue(int(watched_->layout())); }));
        listConnections_.push_back(connect(watched_, &ListViewModel::searchTextChanged, this,
                                           &WindowToolbar::refreshSearch));
    }
    if (watchedComparison_) {
        listConnections_.push_back(connect(watchedComparison_, &ComparisonModel::searchChanged,
                                           this, &WindowToolbar::refreshSearch));
        listConnections_.push_back(
            connect(watchedComparison_, &ComparisonModel::layoutChanged, this,
                    [this] { changesPicker_->setValue(int(watchedComparison_->layout())); }));
    }
    refresh();
}

void WindowToolbar::refresh() {
    const bool listShown = detailScreen(app_) == DetailScreen::list;
    picker_->setVisible(listShown);
    duplicates_->setVisible(listShown);
    done_->setVisible(detailScreen(app_) == DetailScreen::duplicates);
    delete exportMenu_;
    exportMenu_ = nullptr;
    if (listShown && views_.exportMenu) {
        // Made anew on each refresh, because the factory ties the menu to the list it is given.
        exportMenu_ = views_.exportMenu(app_, *app_.openList(), this);
        // The place is looked up because the row's length varies. Stretches count as items: with
        // no menu or history title in the row, duplicates_ is at 6 and the menu goes in at 7; a
        // history title moves both up by one.
        row_->insertWidget(row_->indexOf(duplicates_) + 1, exportMenu_);
    }
    if (listShown) picker_->setValue(int(app_.openList()->layout()));

    ComparisonModel* comparison = app_.comparison();
    const bool changesShown = comparison && detailScreen(app_) == DetailScreen::changes;
    changesPicker_->setVisible(changesShown);
    changesDone_->setVisible(changesShown);
    if (changesShown) changesPicker_->setValue(int(comparison->layout()));
    if (changesExport_) {
        // Later: its own menu may still be reporting.
        row_->removeWidget(changesExport_);
        // Until the event loop deletes it, the old menu is still a child of the toolbar and would
        // stay visible outside the layout.
        changesExport_->hide();
        changesExport_->deleteLater();
        changesExport_ = nullptr;
    }
    if (changesShown && views_.changesExportMenu) {
        changesExport_ = views_.changesExportMenu(app_, *comparison, this);
        // Inserting at the index of changesDone_ puts the menu just before that button.
        row_->insertWidget(row_->indexOf(changesDone_), changesExport_);
    }
    refreshSearch();
    refreshTitle();
}

void WindowToolbar::refreshSearch() {
    search_->setPlaceholderText(QString::fromStdString(searchPrompt(app_)));
    // The field has no label of its own, so screen readers get the prompt as its name.
    search_->setAccessibleName(search_->placeholderText());
    const QString text = QString::fromStdString(searchFieldText(app_));
    // Written only when different, since setText moves the caret to the end: a letter typed in the
    // middle of a word would otherwise throw the caret out of place after each key.
    if (search_->text() != text) search_->setText(text);
}

void WindowToolbar::refreshTitle() {
    // Released later: the title's own menu may be what changed the open
    // list, and is still reporting its item.
    if (snapshotTitle_) {
        row_->removeWidget(snapshotTitle_);
        snapshotTitle_->hide();
        // Leaves the toolbar at once although deletion waits, so a new title can take its place
        // without two of them among the children.
        snapshotTitle_->setParent(nullptr);
        snapshotTitle_->deleteLater();
        snapshotTitle_ = nullptr;
    }
    ListViewModel* list = app_.openList();
    // detailScreen gives one screen at a time, so at most one of the three flags is true and the
    // texts are filled once or stay empty.
    const bool listShown = list && detailScreen(app_) == DetailScreen::list;
    const bool duplicatesShown = list && detailScreen(app_) == DetailScreen::duplicates;
    ComparisonModel* comparison = app_.comparison();
    const bool changesShown = comparison && detailScreen(app_) == DetailScreen::changes;
    ListTitleTexts texts;
    if (listShown) texts = listTitleTexts(app_, *list);
    if (duplicatesShown) texts = duplicatesTitleTexts(*list);
    if (changesShown) {
        texts.title = comparison->title();
        texts.subtitle = comparison->subtitle();
    }
    title_->setText(QString::fromStdString(texts.title));
    subtitle_->setText(QString::fromStdString(texts.subtitle));
    // Hidden when empty, so that it takes no height under the title.
    subtitle_->setVisible(!texts.subtitle.empty());
    // The history title needs the list screen, a factory and the model's consent; if one is
    // missing, the plain labels serve.
    const bool history = listShown && views_.snapshotTitle && historyTitleShown(app_, *list);
    if (history) {
        snapshotTitle_ = views_.snapshotTitle(texts.title, texts.subtitle, *list,
                                              listSnapshots(app_, *list), this);
        row_->insertWidget(row_->indexOf(titleBox_) + 1, snapshotTitle_);
    }
    // The labels were filled above in any case; here they give way to the history title. On the
    // list screen with history shown, all three parts are false and the box hides.
    titleBox_->setVisible((listShown && !history) || duplicatesShown || changesShown);
    windowTitle_ = listShown || duplicatesShown || changesShown
                       ? QString::fromStdString(texts.title)
                       : QString();
    // Emitted after windowTitle_ is set, so a slot that calls title() reads the new value. It is
    // sent on every run, even when the text is the same.
    emit titleChanged();
}

QString WindowToolbar::title() const {
    return windowTitle_;
}

// Qt offers a key as ShortcutOverride before it tries shortcuts. Accepting that event claims
// Escape for the field, and the key then arrives as a KeyPress, which does the clearing. With
// "abc" in the field on the duplicates screen, the first Escape empties it; the second finds it
// empty, passes through here and triggers "Done".
bool WindowToolbar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && !search_->text().isEmpty() &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            search_->clear();
            // clear() doesn't emit textEdited, so the owner of the search text has to be told
            // here; otherwise refreshSearch would put the old text back.
            editSearchField(app_, {});
            refreshSearch();
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kel
