// A summary tile of the Insights screen: a symbol and a caption, one large
// figure, and a third row with an optional detail line and an optional
// link. Every text arrives finished; the link runs the caller's callback.
//
// Layout (device-independent pixels): 12 inside on every side; the caption
// row (symbol and title, callout, secondary colour), 4, the figure (title-2
// semibold, one line: it shrinks down to 70 % of its size to fit, and only
// then is cut at the end), 4, the third row: the detail (caption,
// secondary, cut in the middle) at the leading end, the link (caption) at
// the trailing end; with neither the row is left out. The tile takes the
// width it is given and is at least 78 high; its background is the faint
// rounded fill of the Insights blocks.
//
// For accessibility the tile is one element named by its caption, figure
// and detail; the link is a button inside it.
//
// Threading: main thread.
#pragma once

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace kel {

class StatTile : public QWidget {
    Q_OBJECT

  public:
    struct Action {
        std::string title;
        std::function<void()> run;
    };
    struct Content {
        std::string title;
        std::string value;
        std::string symbol;  // a symbol name for symbolIcon
        std::optional<std::string> detail;
        std::optional<Action> action;
    };

    static constexpr int kMinimumHeight = 78;
    static constexpr double kSmallestValueScale = 0.7;

    explicit StatTile(Content content, QWidget* parent = nullptr);

    const Content& content() const { return content_; }
    void setContent(Content content);

    // The link, or null without an action.
    QPushButton* actionButton() const { return content_.action ? action_ : nullptr; }
    // The scale the figure is drawn at for the present width (0.7 to 1),
    // and whether it is cut as well.
    double valueScale() const;
    bool valueElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    struct Rows;
    Rows rows() const;
    void layOutAction();
    void updateAccessibility();

    Content content_;
    QPushButton* action_;
};

}  // namespace kel
