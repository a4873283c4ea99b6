// One numbered step of the Verify Files window's setup: a rounded card with
// the step's number and title, a large symbol beside the name and detail of
// what was chosen (or a placeholder while nothing is), an action control
// at its bottom right, and a drop target for one file or folder.
//
// The card knows nothing of the model: it shows the content it is given
// (chosen means it has a name) and hands an item dropped on it, when the
// drop rule (app/verify/CardDrop.h) takes it, to its `dropped` function.
// While a drag of URLs hovers over it the card is targeted: a stronger fill
// and a solid accent border. Painted; its fill, borders and text colours
// derive from the palette.
//
// Accessibility: one element named "Step N, TITLE" that contains its
// action; described as "Chosen" while chosen.
//
// Threading: main thread.
#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>

#include "app/verify/CardDrop.h"
#include "app/verify/VerifyModel.h"
#include "model/FilePath.h"

namespace kel {

class VerifyCard : public QFrame {
    Q_OBJECT

  public:
    static constexpr int kInset = 14;
    static constexpr int kRowSpacing = 10;
    static constexpr int kMinimumHeight = 150;
    static constexpr int kBadge = 20;
    static constexpr int kHeaderSpacing = 8;
    static constexpr int kSymbolFrame = 34;
    static constexpr int kSymbolSize = 28;
    static constexpr int kBodySpacing = 12;
    static constexpr int kLineSpacing = 3;
    static constexpr int kCheckSize = 16;
    static constexpr qreal kRadius = 12;

    VerifyCard(int step, QString title, CardAccepts accepts, QWidget* parent = nullptr);

    void setContent(const StepCardContent& content);
    const StepCardContent& content() const { return content_; }
    // The control at the bottom right; the card takes it as its child.
    void setAction(QWidget* action);
    QWidget* action() const { return action_; }
    // Called with the item a drop hands over.
    void setDropped(std::function<void(const FilePath&)> dropped) { dropped_ = std::move(dropped); }

    int step() const { return step_; }
    bool isChosen() const { return content_.name.has_value(); }
    bool isTargeted() const { return targeted_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // The name, detail or placeholder lines laid out in `width`.
    struct Body;
    Body layOutBody(int textWidth) const;
    int textWidth(int width) const;
    void setTargeted(bool targeted);
    void placeAction();

    int step_;
    QString title_;
    CardAccepts accepts_;
    StepCardContent content_;
    QPointer<QWidget> action_;
    std::function<void(const FilePath&)> dropped_;
    bool targeted_ = false;
};

}  // namespace kel
