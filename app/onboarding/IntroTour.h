// The intro tour's navigation: which page shows, which way the last change
// went, and what each control and key does. The view draws it and animates
// its changes; this holds the rules.
//
// go(to:) ignores a page outside 0…7 and the page already shown (not even
// the direction changes); otherwise it sets the direction first, then the
// page. advance() goes on, and on the finish page closes. Return is the
// page's default button: advance() on the hero and feature pages, "Choose
// a Folder…" on the finish page, so one press acts once.
//
// Threading: main thread.
#pragma once

#include <QObject>

#include <functional>

namespace kel {

class IntroTour : public QObject {
    Q_OBJECT

  public:
    // `close` closes the tour's window (the shell's).
    explicit IntroTour(std::function<void()> close, QObject* parent = nullptr);

    int page() const { return page_; }
    bool forward() const { return forward_; }
    int pageCount() const;
    int lastPage() const { return pageCount() - 1; }

    void go(int target);
    void advance();
    void close();
    // "Choose a Folder…": closes the tour, then asks the main window for a
    // folder to scan.
    void chooseFolder();
    // Return: the page's default button.
    void pressDefault();
    // The root view's four keys (Right, Left, Return, Escape; Enter counts
    // as Return): whether `key` (a Qt::Key) is one of them, then done.
    bool handleKey(int key);

    // What the controls show on the current page.
    bool showsNext() const { return page_ > 0 && page_ < lastPage(); }
    bool showsSkip() const { return page_ < lastPage(); }
    bool backEnabled() const { return page_ > 0; }

  signals:
    // After every change of the page; `forward` is the new direction.
    void pageChanged(int page, bool forward);

  private:
    std::function<void()> close_;
    int page_ = 0;
    bool forward_ = true;
};

}  // namespace kel
