// The export sheet's eight format cards, two rows of four: each card a
// painted button with the format's icon, its title and a two-line
// description, the chosen one tinted and outlined in the highlight colour.
//
// Clicking a card or pressing Space on it chooses its format; the arrow
// keys move between the cards. A card's accessible name is its title and
// it reports itself checked while it is the chosen one.
//
// Threading: main thread.
#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <string_view>

#include "app/export/ExportSettings.h"

namespace kel {

struct FormatCardText {
    std::string_view title;
    std::string_view description;
};

// The title and description of a kind's card.
FormatCardText formatCardText(ExportKind kind);
// The card's icon: the theme's, else a bundled one.
QIcon formatCardIcon(ExportKind kind);

class FormatCard : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr int kPadding = 10;
    static constexpr int kIconFrame = 28;
    static constexpr int kMinimumHeight = 62;
    static constexpr qreal kRadius = 8;

    explicit FormatCard(ExportKind kind, QWidget* parent = nullptr);
    ExportKind kind() const { return kind_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

  private:
    QFont titleFont() const;
    QFont captionFont() const;
    ExportKind kind_;
};

class FormatCards : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kColumns = 4;
    static constexpr int kSpacing = 10;

    explicit FormatCards(QWidget* parent = nullptr);

    ExportKind selection() const { return selection_; }
    // Shows `kind` as chosen; emits nothing.
    void setSelection(ExportKind kind);
    FormatCard* card(ExportKind kind) const { return cards_[size_t(kind)]; }

  signals:
    // The user chose a card.
    void chosen(ExportKind kind);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::array<FormatCard*, 8> cards_{};
    ExportKind selection_ = ExportKind::xlsx;
};

}  // namespace kel
