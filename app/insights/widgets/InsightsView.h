// The Insights layout of the open list: figures of what the list shows now
// (its folder scope, filters and search) as a column of the user's
// sections, worked out in the background by the list's InsightsModel.
//
// When it comes on screen the view takes the list's model from the cache
// (a kept one shows its last figures at once) and asks it for the list's
// view broken down by the shown column sections; afterwards it asks again
// whenever the list's view, data generation or totals change or the shown
// sections do (the model decides whether that means new work).
//
// It shows one of three states, decided at every change in this order:
// - results, once the model has statistics: a scroll area holding, 16 in
//   from every edge and 18 apart, the header row and the sections area;
// - failure, when the model has no statistics but an error: "Insights
//   couldn’t be worked out" with the error text;
// - working: a spinner and "Working out the numbers…", centred.
// The header row: while the model computes, a small spinner and
// "Updating…"; a flexible space; the segmented "By Size"/"By Files" (the
// screen-wide measure: choosing one empties the sections' own measures);
// "Customize…", which opens the settings window on its Insights tab.
//
// The sections area is where the section blocks go; resultsChanged() tells
// them to follow the model, the arrangement, the measures and the column
// titles.
//
// Threading: main thread. The application model and the list must outlive
// the view.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <string_view>

#include "app/insights/InsightsModel.h"
#include "app/insights/InsightsModelCache.h"
#include "app/insights/InsightsPreferences.h"
#include "app/window/widgets/IconSegmentedPicker.h"
#include "app/window/widgets/WindowViews.h"

namespace kel {

class AppModel;
class InsightSectionsLayout;
class ListViewModel;
class ProgressSpinner;

class InsightsView : public QWidget {
    Q_OBJECT

  public:
    using Measure = InsightsMeasure;
    using YearDate = InsightsYearDate;
    enum class State { working, failure, results };

    static constexpr int kInset = 16;
    static constexpr int kBlockGap = 18;
    static constexpr int kHeaderGap = 10;

    // `cache` null: the process's cache.
    InsightsView(AppModel& app, ListViewModel& list, std::function<void()> openSettings,
                 InsightsModelCache* cache = nullptr, QWidget* parent = nullptr);

    // The layout factory of WindowViews::insights; `cache` null: the
    // process's cache.
    static WindowViews::LayoutFactory factory(std::function<void()> openSettings,
                                              InsightsModelCache* cache = nullptr);

    AppModel& app() const { return app_; }
    ListViewModel& list() const { return list_; }
    // Null until the view was first shown.
    InsightsModel* model() const { return model_.get(); }
    InsightsPreferences& preferences() { return preferences_; }

    State state() const;
    Measure measure() const { return preferences_.measure(); }
    YearDate yearDate() const { return preferences_.yearDate(); }
    // The measure the section `key` is ranked and drawn by, and the
    // recording of a section's own choice.
    Measure sectionMeasure(std::string_view key) const { return preferences_.sectionMeasure(key); }
    void setSectionMeasure(Measure measure, std::string_view key) {
        preferences_.setSectionMeasure(measure, key);
    }

    // The column below the header that holds the section blocks.
    QWidget* sectionsArea() const { return sections_; }
    QVBoxLayout* sectionsLayout() const { return sectionsLayout_; }
    // What lays the sections out in the sections area.
    InsightSectionsLayout* sections() const { return sectionBlocks_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* header() const { return header_; }
    QWidget* updatingIndicator() const { return updating_; }
    IconSegmentedPicker* measurePicker() const { return measurePicker_; }
    QPushButton* customizeButton() const { return customize_; }
    QLabel* failureText() const { return failureText_; }

  signals:
    // What the sections draw changed: the model's figures, the arrangement,
    // a measure, the year date or the column titles.
    void resultsChanged();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* makeWorkingPage();
    QWidget* makeFailurePage();
    QWidget* makeResultsPage();
    QWidget* makeHeader(QWidget* parent);
    void watchModel();
    void askModel();
    void refreshState();

    AppModel& app_;
    ListViewModel& list_;
    std::function<void()> openSettings_;
    InsightsModelCache& cache_;
    InsightsPreferences preferences_;
    std::shared_ptr<InsightsModel> model_;

    QStackedLayout* pages_;
    QWidget* working_;
    QWidget* failure_;
    QLabel* failureText_;
    QScrollArea* scroll_;
    QWidget* header_;
    QWidget* updating_;
    IconSegmentedPicker* measurePicker_;
    QPushButton* customize_;
    QWidget* sections_;
    QVBoxLayout* sectionsLayout_;
    InsightSectionsLayout* sectionBlocks_;
};

}  // namespace kel
