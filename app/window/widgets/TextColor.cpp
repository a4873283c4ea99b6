#include "app/window/widgets/TextColor.h"

#include <QApplication>
#include <QEvent>
#include <QObject>

namespace kel {

namespace {

// The palette `widget` would have without the colours set here: its
// parent's, or the application's for a window.
QPalette inheritedPalette(const QWidget* widget) {
    const QWidget* parent = widget->isWindow() ? nullptr : widget->parentWidget();
    return parent ? parent->palette() : QApplication::palette(widget);
}

void applyMutedText(QWidget* widget) {
    const QColor muted = mutedTextColor(inheritedPalette(widget));
    QPalette palette = widget->palette();
    if (palette.color(QPalette::WindowText) == muted &&
        palette.color(QPalette::ButtonText) == muted)
        return;
    palette.setColor(QPalette::WindowText, muted);
    palette.setColor(QPalette::ButtonText, muted);
    widget->setPalette(palette);
}

// Takes the muted colour again when the inherited palette changes; the
// second change event that setting it causes finds nothing to do.
class MutedTextFollower : public QObject {
  public:
    explicit MutedTextFollower(QWidget* widget) : QObject(widget) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
            applyMutedText(static_cast<QWidget*>(watched));
        return false;
    }
};

}  // namespace

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QColor mutedTextColor(const QPalette& palette) {
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    const auto mix = [](float a, float b) { return a * (2.0f / 3.0f) + b * (1.0f / 3.0f); };
    return QColor::fromRgbF(mix(text.redF(), window.redF()), mix(text.greenF(), window.greenF()),
                            mix(text.blueF(), window.blueF()));
}

void showMutedText(QWidget* widget) {
    applyMutedText(widget);
    widget->installEventFilter(new MutedTextFollower(widget));
}

}  // namespace kel
