// The note a start shows while the previous version's settings are carried
// over: "Moving your settings from the previous version…" in a small window
// of its own, so that a long migration (a file of hundreds of thousands of
// column sets) is not a program that seems never to start. The migration
// runs in the background (runInBackground, on a pool of the note's own)
// while the event loop goes on, and the caller opens the library only once
// it returns. The note shows only when the migration has taken `delay`, so
// the usual quick one shows nothing; it can't be closed meanwhile. The
// migration writes its own mark at its end, so a start killed meanwhile
// migrates again from the start.
//
// Threading: the main thread, with a QApplication; `migrate` runs on a pool
// thread and must touch nothing of the main thread's.
#pragma once

#include <chrono>
#include <functional>

namespace kel {

inline constexpr const char* kMigrationNoteText =
    "Moving your settings from the previous version\u2026";

// Runs `migrate` as above and returns once it is done, throwing what it
// threw.
void migrateShowingNote(std::function<void()> migrate, std::chrono::milliseconds delay);

}  // namespace kel
