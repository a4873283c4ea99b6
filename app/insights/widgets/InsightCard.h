// A suggestion card of the Insights screen: a symbol in the accent colour
// at the leading edge, the insight's title (semibold) and detail (callout,
// secondary colour), and one button that runs the caller's callback.
//
// Layout (device-independent pixels): 12 inside on every side; the symbol
// (title-3 size) centred in a column 24 wide, 10 from the texts; title,
// detail and button 4 apart, 2 more above the button. Title and detail wrap
// onto as many lines as they need and are never cut, so a long detail
// makes the card taller (the card has a height for its width). The card
// takes the width it is given; its background is the faint rounded fill of
// the Insights blocks.
//
// For accessibility the card is a container of its texts and button; the
// symbol is not exposed.
//
// Threading: main thread.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <string>

#include "analysis/insights/Insight.h"

namespace kel {

class InsightCard : public QWidget {
    Q_OBJECT

  public:
    InsightCard(Insight card, std::string symbol, std::string action, std::function<void()> perform,
                QWidget* parent = nullptr);

    void setCard(Insight card, std::string symbol, std::string action,
                 std::function<void()> perform);
    const Insight& card() const { return card_; }

    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }
    QPushButton* button() const { return button_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void applyFonts();
    QRect symbolRect() const;

    Insight card_;
    std::string symbol_;
    std::function<void()> perform_;
    QVBoxLayout* texts_;
    QLabel* title_;
    QLabel* detail_;
    QPushButton* button_;
};

}  // namespace kel
