// Notes when an item view's first paint with rows, after a moment the
// benchmark arms, has ended: install on the view's viewport, arm it (start
// the timer), then wait until `ms` holds the time from arming.
#pragma once

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <optional>

namespace kel::bench {

class FirstRowsPaint : public QObject {
  public:
    std::optional<QElapsedTimer> armed;
    std::optional<double> ms;
    QAbstractItemView* view = nullptr;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || !armed || ms || !view ||
            view->model()->rowCount() == 0)
            return false;
        // The paint runs once this returns; the timer fires right after it.
        QTimer::singleShot(0, this, [this] {
            if (!ms) ms = double(armed->nsecsElapsed()) / 1e6;
        });
        return false;
    }
};

}  // namespace kel::bench
