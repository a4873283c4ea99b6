/*
 * Builds a stack of three pages (working, failure, results) and keeps the one on top in step with
 * a background model. The constructor makes all the widgets and connects the list, section, column
 * and preference signals; the model itself is taken from the cache at the first show. From then on
 * input changes go through askModel() to the model, and its signals come back through
 * refreshState(), which picks the page. What draws the sections is told separately, by
 * resultsChanged(). The pages have to exist before the connections and the first refreshState(),
 * because both reach into their widgets.
 */
#include "app/insights/widgets/InsightsView.h"

#include <QHBoxLayout>
#include <QShowEvent>

#include "app/history/widgets/InsightStyle.h"
#include "app/history/widgets/ProgressSpinner.h"
#include "app/insights/InsightsTexts.h"
#include "app/insights/widgets/InsightSectionsLayout.h"
#include "app/list/ListViewModel.h"
#include "app/model/AppModel.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

namespace {

constexpr int kFailureSymbolSize = 44;

// QLabel guesses the format by default, so a text with tags in it would be drawn as rich text.
// Plain text shows it as written, which matters for the model's error text.
QLabel* insightsLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Changes a copy of the label's palette and sets it back, since palette() is read-only. The colour
// is worked out from the palette the label has at the time of the call.
void makeInsightsSecondary(QLabel* label) {
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, insightSecondaryColor(colors));
    label->setPalette(colors);
}

}  // namespace

// The widget pointers have no initial values in the class, so the order of the body matters: pages
// first, then connections, then the sections layout, then refreshState(). A null `cache` falls
// back to the shared one, so cache_ can be a plain reference.
InsightsView::InsightsView(AppModel& app, ListViewModel& list, std::function<void()> openSettings,
                           InsightsModelCache* cache, QWidget* parent)
    : QWidget(parent),
      app_(app),
      list_(list),
      openSettings_(std::move(openSettings)),
      cache_(cache ? *cache : InsightsModelCache::shared()),
      preferences_(app.preferences()) {
    setObjectName("insightsView");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    pages_ = new QStackedLayout(this);
    working_ = makeWorkingPage();
    failure_ = makeFailurePage();
    pages_->addWidget(working_);
    pages_->addWidget(failure_);
    // Sets scroll_, updating_, measurePicker_ and the sections area as it goes; the measure slot
    // and refreshState() below use them.
    pages_->addWidget(makeResultsPage());

    // The key the model is asked for follows the list's view, its data and
    // totals, and the shown breakdown columns.
    for (auto signal : {&ListViewModel::viewSpecChanged, &ListViewModel::dataGenerationChanged,
                        &ListViewModel::totalsChanged})
        connect(&list_, signal, this, &InsightsView::askModel);
    // A changed arrangement may need other column breakdowns, so the model is asked first. The
    // signal follows in either case, because a new order has to be redrawn even if the model has
    // nothing to work out.
    connect(&app_.insightSections(), &InsightSectionStore::sectionsChanged, this, [this] {
        askModel();
        emit resultsChanged();
    });
    // Column titles follow the table's header.
    connect(&app_.columns(), &ColumnLayoutStore::currentLayoutChanged, this,
            &InsightsView::resultsChanged);
    // The picker is set from the stored measure, so it also follows a change that didn't start
    // with a click on it.
    connect(&preferences_, &InsightsPreferences::measureChanged, this, [this] {
        measurePicker_->setValue(int(measure()));
        emit resultsChanged();
    });
    connect(&preferences_, &InsightsPreferences::sectionMeasuresChanged, this,
            &InsightsView::resultsChanged);
    connect(&preferences_, &InsightsPreferences::yearDateChanged, this,
            &InsightsView::resultsChanged);
    // Handed the whole view, so it comes after the sections area and its layout have been made.
    sectionBlocks_ = new InsightSectionsLayout(*this);
    // There is no model yet, so this selects the working page and hides the updating indicator.
    refreshState();
}

// The returned function keeps its own copy of `openSettings` and can make several views. It holds
// `cache` as a bare pointer, so a cache passed here must outlive the function and its views.
WindowViews::LayoutFactory InsightsView::factory(std::function<void()> openSettings,
                                                 InsightsModelCache* cache) {
    return [openSettings, cache](const LayoutInputs& in, QWidget* parent) -> QWidget* {
        // The constructor takes references, so a missing application model or list has to be
        // turned away before it is dereferenced.
        if (!in.app || !in.list) return nullptr;
        return new InsightsView(*in.app, *in.list, openSettings, cache, parent);
    };
}

QWidget* InsightsView::makeWorkingPage() {
    auto* page = new QWidget(this);
    page->setObjectName("insightsWorking");
    auto* column = new QVBoxLayout(page);
    // Equal stretches above and below the spinner and its text keep the pair in the middle of the
    // page's height.
    column->addStretch(1);
    auto* spinner = new ProgressSpinner(ProgressSpinner::kRegular, page);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* label = insightsLabel(InsightsTexts::kWorking, page);
    label->setObjectName("workingText");
    makeInsightsSecondary(label);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QWidget* InsightsView::makeFailurePage() {
    auto* page = new QWidget(this);
    page->setObjectName("insightsFailure");
    auto* column = new QVBoxLayout(page);
    column->setSpacing(8);
    column->addStretch(1);
    auto* symbol = new QLabel(page);
    // The pixmap is rendered once, for the pixel ratio and palette the view has while it is being
    // built.
    symbol->setPixmap(tintedIcon(symbolIcon(InsightsTexts::kFailureSymbol), kFailureSymbolSize,
                                 devicePixelRatioF(), insightSecondaryColor(palette())));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = insightsLabel(InsightsTexts::kFailureTitle, page);
    title->setObjectName("failureTitle");
    QFont big = insightFont(font(), InsightFont::title2);
    big.setWeight(QFont::Bold);
    title->setFont(big);
    column->addWidget(title, 0, Qt::AlignHCenter);
    // Left empty here; refreshState() fills it just before it brings this page up.
    failureText_ = insightsLabel({}, page);
    failureText_->setObjectName("failureText");
    failureText_->setWordWrap(true);
    failureText_->setAlignment(Qt::AlignHCenter);
    failureText_->setMaximumWidth(460);
    makeInsightsSecondary(failureText_);
    // Between stretches rather than aligned, so a wrapped text gets the
    // height of all its lines.
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    // The weights 1, 4 and 1 give the text roughly two thirds of the row until its maximum width
    // takes over: about 400 of 600, but 460 of 900, with the stretches sharing the rest.
    centred->addWidget(failureText_, 4);
    centred->addStretch(1);
    column->addLayout(centred);
    column->addStretch(1);
    return page;
}

QWidget* InsightsView::makeResultsPage() {
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("insightsResults");
    // The content takes the viewport's width instead of its own size hint, which is what lets the
    // page do without a horizontal scroll bar.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that came and went would change the viewport's width, and with it the layout of the
    // sections, whenever their height crossed the visible height.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget(scroll_);
    content->setObjectName("insightsContent");
    content->setAutoFillBackground(true);
    content->setBackgroundRole(QPalette::Base);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(kBlockGap);
    header_ = makeHeader(content);
    column->addWidget(header_);
    sections_ = new QWidget(content);
    sections_->setObjectName("insightsSections");
    sectionsLayout_ = new QVBoxLayout(sections_);
    sectionsLayout_->setContentsMargins(0, 0, 0, 0);
    sectionsLayout_->setSpacing(kBlockGap);
    column->addWidget(sections_);
    // Takes up spare height, so that a few short sections stay at the top instead of being spread
    // out.
    column->addStretch(1);
    // The layout is in place before this call, as QScrollArea expects. The scroll area owns the
    // content from here on.
    scroll_->setWidget(content);
    return scroll_;
}

QWidget* InsightsView::makeHeader(QWidget* parent) {
    auto* header = new QWidget(parent);
    header->setObjectName("insightsHeader");
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kHeaderGap);

    updating_ = new QWidget(header);
    updating_->setObjectName("updating");
    auto* updatingRow = new QHBoxLayout(updating_);
    updatingRow->setContentsMargins(0, 0, 0, 0);
    updatingRow->setSpacing(kHeaderGap);
    updatingRow->addWidget(new ProgressSpinner(ProgressSpinner::kSmall, updating_));
    auto* updatingText = insightsLabel(InsightsTexts::kUpdating, updating_);
    updatingText->setFont(insightFont(font(), InsightFont::callout));
    makeInsightsSecondary(updatingText);
    updatingRow->addWidget(updatingText);
    row->addWidget(updating_);
    // The stretch keeps the picker and the button at the right edge whether or not the updating
    // indicator is visible.
    row->addStretch(1);

    measurePicker_ = new IconSegmentedPicker(header);
    measurePicker_->setObjectName("measurePicker");
    measurePicker_->setAccessibleName(InsightsTexts::kMeasureLabel);
    measurePicker_->setToolTip(InsightsTexts::kMeasureHelp);
    // The segment values are the InsightsMeasure values as ints, so the same cast works both ways:
    // out in setValue(), back in the valueChosen handler.
    measurePicker_->setSegments({{int(InsightsMeasure::bytes), "", InsightsTexts::kBySize, ""},
                                 {int(InsightsMeasure::count), "", InsightsTexts::kByFiles, ""}});
    // Set before the connection is made, so showing the stored measure can't be written back as a
    // choice.
    measurePicker_->setValue(int(measure()));
    // The choice goes to the preferences and nothing is redrawn here; the sections follow through
    // the measureChanged connection made in the constructor.
    connect(measurePicker_, &IconSegmentedPicker::valueChosen, this,
            [this](int value) { preferences_.setMeasure(InsightsMeasure(value)); });
    row->addWidget(measurePicker_);

    customize_ = new QPushButton(InsightsTexts::kCustomize, header);
    customize_->setObjectName("customize");
    customize_->setToolTip(InsightsTexts::kCustomizeHelp);
    connect(customize_, &QPushButton::clicked, this,
            [this] { openInsightsSettings(app_.preferences(), openSettings_); });
    row->addWidget(customize_);
    return header;
}

// Runs at each show, not just the first. The model is watched before it is asked, so a signal sent
// during update() isn't missed. The closing refreshState() is for a kept model that already has
// figures and may have nothing new to signal.
void InsightsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Taking the model once also connects it once; a second watchModel() would double every
    // refresh and every resultsChanged().
    if (!model_) {
        model_ = cache_.model(list_);
        watchModel();
    }
    askModel();
    refreshState();
}

// The connections have the view as their receiver, so they end with it even if the shared model
// lives on elsewhere.
void InsightsView::watchModel() {
    InsightsModel* model = model_.get();
    for (auto signal : {&InsightsModel::statsChanged, &InsightsModel::cardsChanged,
                        &InsightsModel::columnBreakdownsChanged})
        connect(model, signal, this, [this] {
            // The page is switched before the sections are told, so a listener that reads the
            // view's state finds the new one.
            refreshState();
            emit resultsChanged();
        });
    // Neither signal changes a figure, so the page and the updating indicator are brought up to
    // date without a redraw of the sections.
    for (auto signal : {&InsightsModel::isComputingChanged, &InsightsModel::errorTextChanged})
        connect(model, signal, this, &InsightsView::refreshState);
}

// Does nothing until the first show. Changes before then aren't lost, because showEvent() asks
// with the list and columns as they are at that moment.
void InsightsView::askModel() {
    if (model_) model_->update(list_, app_.insightSections().visibleColumns());
}

InsightsView::State InsightsView::state() const {
    // Statistics are tested first, so an error that arrives while earlier figures are still held
    // leaves them on screen.
    if (model_ && model_->stats()) return State::results;
    if (model_ && model_->errorText()) return State::failure;
    return State::working;
}

void InsightsView::refreshState() {
    switch (state()) {
        case State::results:
            pages_->setCurrentWidget(scroll_);
            break;
        case State::failure:
            // state() answers failure just when there is a model with an error text, so both
            // dereferences hold here.
            failureText_->setText(QString::fromStdString(*model_->errorText()));
            pages_->setCurrentWidget(failure_);
            break;
        case State::working:
            pages_->setCurrentWidget(working_);
            break;
    }
    // Set in all three states, though it is seen just on the results page, where it marks figures
    // that are being worked out again.
    updating_->setVisible(model_ && model_->isComputing());
}

}  // namespace kel
