#include "app/window/widgets/DialogPrompts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStorageInfo>
#include <QStyle>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <memory>

#include "app/list/widgets/DialogColumnPrompts.h"
#include "app/window/ChosenPaths.h"
#include "app/window/widgets/NameSheet.h"

namespace kel {

namespace {

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

// The folder the last panel was accepted in, for the next one that names
// none; the home folder until then.
QString& lastPanelFolder() {
    static QString folder;
    return folder;
}

// What every file panel shares, as the desktop's own panels have it: it
// opens in `directory`, else where the last one was accepted, else the home
// folder; it is large enough that its columns aren't cut; its side lists
// the home folder, the file system and the mounted drives.
void preparePanel(QFileDialog* dialog, const std::optional<FilePath>& directory) {
    if (directory)
        dialog->setDirectory(QFile::decodeName(QByteArray::fromStdString(directory->bytes())));
    else
        dialog->setDirectory(lastPanelFolder().isEmpty() ? QDir::homePath() : lastPanelFolder());
    QList<QUrl> places{QUrl::fromLocalFile(QDir::homePath()), QUrl::fromLocalFile("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (volume.isValid() && volume.isReady() &&
            (root.startsWith("/media/") || root.startsWith("/mnt/") ||
             root.startsWith("/run/media/")))
            places.push_back(QUrl::fromLocalFile(root));
    }
    dialog->setSidebarUrls(places);
    dialog->resize(dialog->sizeHint().expandedTo(QSize(860, 520)));
    // The names take the room left; dates and kinds are shown whole.
    if (auto* details = dialog->findChild<QTreeView*>("treeView")) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        const int widths[] = {0, 90, 130, 170};
        for (int column = 1; column < 4 && column < header->count(); ++column)
            header->resizeSection(column, widths[column]);
    }
    if (auto* split = dialog->findChild<QSplitter*>("splitter")) split->setSizes({170, 690});
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [dialog] { lastPanelFolder() = dialog->directory().absolutePath(); });
}

// A panel's message, under the file dialog's own rows.
void addPanelMessage(QFileDialog* dialog, const std::string& text) {
    auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
    if (!grid) return;
    auto* message = new QLabel(qText(text), dialog);
    message->setObjectName("panelMessage");
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

QWidget* DialogPrompts::sheetWindow() const {
    QWidget* window = anchor_ ? anchor_->window() : nullptr;
    if (!window) return nullptr;
    // A window that already shows a sheet gets no second one.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != window) return nullptr;
    return window;
}

void DialogPrompts::show(QDialog* dialog, QWidget* window) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    open_ = dialog;
    // open() would make even a parentless dialog window-modal.
    if (window)
        dialog->open();
    else
        dialog->show();
}

void DialogPrompts::ask(const ColumnAlert& alert, std::function<void(ColumnAlertAnswer)> done) {
    QWidget* window = sheetWindow();
    show(makeAlertDialog(window, alert, std::move(done)), window);
}

void DialogPrompts::beep() {
    QApplication::beep();
}

void DialogPrompts::confirm(const Confirmation& question, std::function<void(bool)> done) {
    Alert alert;
    alert.message = question.message;
    alert.informativeText = question.informativeText;
    alert.buttons = {question.confirmButton, "Cancel"};
    ask(alert, [done = std::move(done)](AlertAnswer answer) {
        done(answer.button == AlertAnswer::kFirstButton);
    });
    // The title bar names the action ("Delete List"), which fits where the
    // question with a long name in it was cut; the question stays the
    // dialog's first line.
    if (open_ && !question.confirmButton.empty())
        open_->setWindowTitle(qText(question.confirmButton));
    if (question.destructive && open_) {
        // The destructive button is never the one Return presses: a focused
        // push button in a dialog takes Return unless it is not auto-default,
        // so it gives that up and Cancel takes the focus as well.
        if (auto* first = open_->findChild<QPushButton*>("button1")) {
            first->setDefault(false);
            first->setAutoDefault(false);
        }
        if (auto* cancel = open_->findChild<QPushButton*>("button2")) {
            cancel->setDefault(true);
            cancel->setFocus();
        }
    }
}

ScanFileDialog::ScanFileDialog(QWidget* parent, const OpenPanel& panel) : QFileDialog(parent) {
    setObjectName("openPanel");
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(panel.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (panel.chooseFolders && !panel.chooseFiles) setOption(QFileDialog::ShowDirsOnly, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    setLabelText(QFileDialog::Accept, qText(panel.prompt));
    setWindowTitle(qText(panel.message));
    preparePanel(this, panel.directory);
    // Folders and files in one selection.
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
        view->setSelectionMode(panel.multiple ? QAbstractItemView::ExtendedSelection
                                              : QAbstractItemView::SingleSelection);
    addPanelMessage(this, panel.message);
    if (auto* edit = findChild<QLineEdit*>("fileNameEdit")) edit->installEventFilter(this);
}

bool ScanFileDialog::eventFilter(QObject* watched, QEvent* event) {
    // QFileDialog looks a typed path up by its text, so a name that isn't
    // UTF-8 (shown and typed with U+FFFD) never counts as existing and the
    // Scan button stays off. Return still answers when the typed path names
    // an existing entry once mapped back to its bytes (or two, which the
    // answer then reports).
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* button = findChild<QDialogButtonBox*>("buttonBox");
        QPushButton* scan = button ? button->button(QDialogButtonBox::Open) : nullptr;
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && edit && scan && !scan->isEnabled()) {
            const QString typed = edit->text().trimmed();
            if (!typed.isEmpty()) {
                const QString path =
                    QDir::isAbsolutePath(typed) ? typed : directory().absoluteFilePath(typed);
                const ChosenPaths exact = exactPathsForChosen({path});
                struct stat info;
                if (exact.ambiguous ||
                    (exact.paths.size() == 1 && ::lstat(exact.paths[0].c_str(), &info) == 0)) {
                    accept();
                    return true;
                }
            }
        }
    }
    return QFileDialog::eventFilter(watched, event);
}

void ScanFileDialog::accept() {
    // The base class would enter a selected folder; here a folder is an
    // answer like a file.
    QStringList files = selectedFiles();
    if (files.isEmpty()) {
        // A typed path QFileDialog didn't resolve: take it as written.
        if (auto* edit = findChild<QLineEdit*>("fileNameEdit")) {
            const QString typed = edit->text().trimmed();
            if (!typed.isEmpty())
                files << (QDir::isAbsolutePath(typed) ? typed
                                                      : directory().absoluteFilePath(typed));
        }
    }
    if (files.isEmpty()) return;
    chosen_ = files;
    QDialog::accept();
}

void DialogPrompts::askName(const NameRequest& request,
                            std::function<void(std::optional<std::string>)> done) {
    QWidget* window = sheetWindow();
    show(new NameSheet(window, request, std::move(done)), window);
}

void DialogPrompts::chooseItems(const OpenPanel& panel, std::function<void(OpenPanelAnswer)> done) {
    QWidget* window = sheetWindow();
    auto* dialog = new ScanFileDialog(window, panel);
    QPointer<QWidget> anchor = anchor_;
    auto answer = std::make_shared<std::function<void(OpenPanelAnswer)>>(std::move(done));
    QObject::connect(
        dialog, &QDialog::finished, dialog, [this, anchor, dialog, answer](int result) {
            if (!*answer) return;
            auto finish = std::move(*answer);
            *answer = nullptr;
            if (result != QDialog::Accepted) {
                finish(std::nullopt);
                return;
            }
            std::vector<QString> chosen(dialog->chosen().begin(), dialog->chosen().end());
            ChosenPaths paths = exactPathsForChosen(chosen);
            if (paths.ambiguous) {
                // Said once, and nothing is scanned on a guess.
                if (anchor) {
                    Alert alert;
                    alert.message = ChosenPaths::kAmbiguousMessage;
                    alert.informativeText = paths.ambiguousDetail();
                    alert.buttons = {"OK"};
                    ask(alert, [](AlertAnswer) {});
                }
                finish(std::nullopt);
                return;
            }
            finish(std::move(paths.paths));
        });
    show(dialog, window);
}

void DialogPrompts::chooseSaveLocation(const SavePanel& panel,
                                       std::function<void(SavePanelAnswer)> done) {
    QWidget* window = sheetWindow();
    auto* dialog = new QFileDialog(window, QString::fromStdString(panel.title));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(panel.prompt));
    if (!panel.extension.empty()) {
        const QString extension = QString::fromStdString(panel.extension);
        dialog->setNameFilter(extension.toUpper() + QStringLiteral(" (*.") + extension +
                              QStringLiteral(")"));
        dialog->setDefaultSuffix(extension);
    }
    preparePanel(dialog, panel.directory);
    if (!panel.message.empty()) addPanelMessage(dialog, panel.message);
    dialog->selectFile(QString::fromStdString(panel.suggestedName));
    auto answer = std::make_shared<std::function<void(SavePanelAnswer)>>(std::move(done));
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) {
        if (!*answer) return;
        auto finish = std::move(*answer);
        *answer = nullptr;
        const QStringList chosen = dialog->selectedFiles();
        if (result != QDialog::Accepted || chosen.isEmpty()) {
            finish(std::nullopt);
            return;
        }
        // The dialog's text back to the name's bytes as the file system
        // takes them.
        const QByteArray bytes = QFile::encodeName(chosen.front());
        finish(FilePath(std::string(bytes.constData(), size_t(bytes.size()))));
    });
    show(dialog, window);
}

}  // namespace kel
