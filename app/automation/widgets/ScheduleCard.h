// One card of the schedule editor: a rounded panel filled with a faint
// shade of the window text, its title (symbol and headline text) on top and
// the card's rows below, in `body()`.
//
// Threading: main thread.
#pragma once

#include <QFrame>
#include <QVBoxLayout>

#include <string_view>

namespace kel {

class ScheduleCard : public QFrame {
  public:
    ScheduleCard(const QString& title, std::string_view symbol, QWidget* parent = nullptr);
    QVBoxLayout* body() { return body_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVBoxLayout* body_;
};

// A rounded panel filled with the accent at 12 %: the editor's off notice.
class ScheduleNotice : public QFrame {
  public:
    explicit ScheduleNotice(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kel
