// The migration of the previous version's settings runs while the event
// loop goes on: a long one shows the note, a quick one shows nothing, and
// what the migration throws comes back to the start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "app/shell/widgets/MigrationNote.h"

namespace kel {
namespace {

using namespace std::chrono_literals;

// The visible window that shows the note, if any.
QWidget* shownMigrationNote() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->text() == QString::fromUtf8(kMigrationNoteText)) return window;
    }
    return nullptr;
}

// Watches, on the main thread, for the note; grabs it the first time.
struct NoteWatch {
    std::atomic<bool> seen = false;
    QTimer timer;

    NoteWatch() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* note = shownMigrationNote();
            if (!note || seen) return;
            QDir().mkpath(KEL_GRAB_DIR);
            EXPECT_TRUE(note->grab().save(QString(KEL_GRAB_DIR) + "/migration-note.png"));
            seen = true;
        });
        timer.start(10);
    }
};

// The migration waits for the main thread to have shown the note: run on
// the main thread, it would wait in vain while no window could show.
TEST(MigrationNote, ALongMigrationShowsTheNoteWhileItRuns) {
    NoteWatch watch;
    std::thread::id migratedOn;
    bool sawNote = false;
    migrateShowingNote(
        [&] {
            migratedOn = std::this_thread::get_id();
            const auto until = std::chrono::steady_clock::now() + 10s;
            while (!watch.seen && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(5ms);
            sawNote = watch.seen;
        },
        0ms);
    EXPECT_TRUE(sawNote);
    EXPECT_NE(migratedOn, std::this_thread::get_id());
    EXPECT_EQ(shownMigrationNote(), nullptr);
}

TEST(MigrationNote, AQuickMigrationShowsNothingAndWhatItThrowsComesBack) {
    NoteWatch watch;
    bool migrated = false;
    migrateShowingNote([&] { migrated = true; }, 10s);
    EXPECT_TRUE(migrated);
    EXPECT_THROW(migrateShowingNote([] { throw std::runtime_error("no room"); }, 10s),
                 std::runtime_error);
    EXPECT_FALSE(watch.seen);
    EXPECT_EQ(shownMigrationNote(), nullptr);
}

}  // namespace
}  // namespace kel
