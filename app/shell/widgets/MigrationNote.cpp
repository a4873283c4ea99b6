#include "app/shell/widgets/MigrationNote.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>

#include "app/model/Posting.h"

namespace kel {
namespace {

// A window with the note and a busy bar, and no way to close it.
class MigrationNoteWindow : public QWidget {
  public:
    MigrationNoteWindow() {
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setObjectName("migrationNote");
        // The program's name, as the main window reads with nothing open.
        setWindowTitle(QGuiApplication::applicationDisplayName());
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setSpacing(12);
        auto* text = new QLabel(QString::fromUtf8(kMigrationNoteText), this);
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setAccessibleName(text->text());
        layout->addWidget(text);
        layout->addWidget(bar);
        setMinimumWidth(380);
    }

  protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

void migrateShowingNote(std::function<void()> migrate, std::chrono::milliseconds delay) {
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QEventLoop loop;
    MigrationNoteWindow note;
    QTimer showLater;
    showLater.setSingleShot(true);
    QObject::connect(&showLater, &QTimer::timeout, &note, [&note] { note.show(); });
    std::exception_ptr failure;
    bool done = false;
    runInBackground(
        pool, &loop,
        [migrate = std::move(migrate)] {
            migrate();
            return true;
        },
        [&](BackgroundResult<bool> result) {
            failure = result.error;
            done = true;
            loop.quit();
        });
    showLater.start(int(delay.count()));
    if (!done) loop.exec();
    pool.waitForDone();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace kel
