// The tour's buttons, painted the same on every style: prominent (filled
// with the accent, white label), standard (a neutral fill) and plain (the
// label alone, as "Skip Tour" and "Back"); at the large or extra-large
// control size, with extra inset around the label where a page asks for
// it. A focus ring shows when the keyboard brought the focus. Return is
// not theirs: the tour sends it to the page's default button itself.
//
// Threading: main thread.
#pragma once

#include <QPushButton>

#include "app/onboarding/widgets/IntroStyle.h"

namespace kel {

class IntroButton : public QPushButton {
    Q_OBJECT

  public:
    enum class Look { prominent, standard, plain };
    enum class Size { regular, large, extraLarge };

    IntroButton(const QString& text, Look look, Size size, QWidget* parent = nullptr);

    Look look() const { return look_; }
    void setLabelFont(const QFont& font);
    void setExtraInset(int horizontal, int vertical);
    // A plain button's colour.
    void setInk(IntroInk ink);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    Look look_;
    Size size_;
    IntroInk ink_ = IntroInk::secondary;
    int extraH_ = 0;
    int extraV_ = 0;
    bool keyboardFocus_ = false;
};

}  // namespace kel
