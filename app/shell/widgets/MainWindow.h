// The application's main window: object name "main", title "Kelvane",
// first size 1240 × 780 and never smaller than 900 × 560. It hosts the
// content view as its central widget and owns the undo stack the Edit
// menu's Undo and Redo act on.
//
// Closing it (the title bar's button, Close Window) hides every window of
// the application instead: the process, the open list and a running scan go
// on, and reopening shows this same window. Only after allowClose() (the
// application is quitting) does a close really close it.
//
// Threading: main thread.
#pragma once

#include <QMainWindow>
#include <QUndoStack>

#include <functional>

namespace kel {

class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    static constexpr int kFirstWidth = 1240;
    static constexpr int kFirstHeight = 780;
    static constexpr int kMinimumWidth = 900;
    static constexpr int kMinimumHeight = 560;

    explicit MainWindow(QWidget* parent = nullptr);

    // Replaces the window's content; the window takes ownership.
    void setContent(QWidget* content);
    QUndoStack& undoStack() { return undoStack_; }

    // From now on closing closes (quitting).
    void allowClose() { closes_ = true; }

  signals:
    // A close was turned into hiding the application.
    void hidRequested();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QUndoStack undoStack_;
    bool closes_ = false;
};

// Hides every visible top-level window of the application (the desktop has
// no "hide application"; this is its counterpart).
void hideApplicationWindows();

}  // namespace kel
