#include "app/shell/widgets/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>

namespace kel {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("main");
    setWindowTitle("Kelvane");
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kFirstWidth, kFirstHeight);
    setContent(new QWidget);
}

void MainWindow::setContent(QWidget* content) {
    if (QWidget* old = takeCentralWidget()) old->deleteLater();
    setCentralWidget(content);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closes_) {
        event->accept();
        return;
    }
    event->ignore();
    hideApplicationWindows();
    emit hidRequested();
}

void hideApplicationWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isWindow()) window->hide();
    }
}

}  // namespace kel
