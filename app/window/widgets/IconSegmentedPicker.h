// A choice among a few values shown as a row of 32-pixel icon buttons, one
// checked, each with the tool tip "title: help" and its title as its
// accessible name. A segment without a symbol shows its title as text
// instead, as wide as the text needs, with its help (if any) as its tool
// tip. Bound to one value of the caller: a click (or the arrow
// keys, once Tab has reached the picker) reports the segment's value
// through valueChosen(); the caller's value, set with setValue(), moves
// the check without reporting.
//
// Update rules: new segments of a different count rebuild the buttons
// (icons, tool tips, widths, check); of the same count, only the values
// are taken, so later clicks report the new values. A value no segment has
// leaves the check as it is (after a rebuild: nothing checked).
//
// Threading: main thread.
#pragma once

#include <QButtonGroup>
#include <QToolButton>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace kel {

class IconSegmentedPicker : public QWidget {
    Q_OBJECT

  public:
    struct Segment {
        int value = 0;
        std::string symbol;
        std::string title;
        std::string help;
    };

    static constexpr int kSegmentWidth = 32;

    explicit IconSegmentedPicker(QWidget* parent = nullptr);

    void setSegments(std::vector<Segment> segments);
    void setValue(int value);

    // The checked segment's index, -1 for none.
    int selectedIndex() const;
    QToolButton* button(int index) const;
    int count() const { return static_cast<int>(buttons_.size()); }

  signals:
    void valueChosen(int value);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void configure();
    void select(int index);
    void chosen(int index);

    std::vector<Segment> segments_;
    std::vector<QToolButton*> buttons_;
    QButtonGroup* group_;
    std::optional<int> value_;
};

}  // namespace kel
