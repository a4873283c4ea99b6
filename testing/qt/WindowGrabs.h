// The widget tests' pictures for people to look at: a window settled and
// grabbed at the main window's first size (1240 × 780) and its smallest
// (900 × 560), saved into the program's grab folder, KEL_GRAB_DIR (the
// build's <folder>/grabs, which the program's CMakeLists defines). Main
// thread only, under the widget tests' QApplication (testing/qt/TestMain.cpp).
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QSize>
#include <QString>
#include <QWidget>

#include <chrono>
#include <string>

#include "testing/qt/EventLoop.h"

#ifndef KEL_GRAB_DIR
#error "a program that grabs its widgets defines KEL_GRAB_DIR (its build folder's grabs/)"
#endif

namespace kel::testing {

// The main window's first size and its smallest, in that order.
inline constexpr QSize kGrabSizes[] = {QSize(1240, 780), QSize(900, 560)};

// KEL_GRAB_DIR/NAME-WIDTHxHEIGHT.png.
inline QString grabFile(const std::string& name, QSize size) {
    return QString("%1/%2-%3x%4.png")
        .arg(KEL_GRAB_DIR)
        .arg(QString::fromStdString(name))
        .arg(size.width())
        .arg(size.height());
}

// Resizes `window` to each of kGrabSizes, lets its layouts settle (30 ms of
// the event loop) and saves it as NAME-1240x780.png and NAME-900x560.png;
// then gives it its first size back and settles again. A picture that
// can't be written fails the test.
inline void grabAtBothSizes(QWidget& window, const std::string& name) {
    QDir().mkpath(KEL_GRAB_DIR);
    for (QSize size : kGrabSizes) {
        window.resize(size);
        pumpFor(std::chrono::milliseconds(30));
        const QString file = grabFile(name, size);
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
    }
    window.resize(kGrabSizes[0]);
    pumpFor(std::chrono::milliseconds(10));
}

}  // namespace kel::testing
