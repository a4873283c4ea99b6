#include "app/history/widgets/UnreadableFoldersSheet.h"

#include <QHBoxLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/history/widgets/HistoryStyle.h"

namespace kel {

namespace {

constexpr int kPathsMinHeight = 180;
// The stored bytes of a row's path.
constexpr int kPathRole = Qt::UserRole + 1;

// A path row as wide as the list, never wider: a long path is shortened in
// the middle rather than scrolled to.
class PathRow : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {1, QStyledItemDelegate::sizeHint(option, index).height()};
    }
};

}  // namespace

UnreadableFoldersSheet::UnreadableFoldersSheet(AppModel& app, Desktop& desktop, ListID list,
                                               QWidget* parent)
    : QDialog(parent), desktop_(desktop), source_(new UnreadableFolderPaths(app, list, this)) {
    setWindowModality(Qt::WindowModal);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    title_ = historyLabel(QString(), this);
    makeHeadline(title_);
    layout->addWidget(title_);
    QLabel* explanation = historyLabel(kExplanation, this);
    explanation->setWordWrap(true);
    makeSecondaryText(explanation);
    layout->addWidget(explanation);

    paths_ = new QListWidget(this);
    paths_->setAccessibleName("Unreadable folders");
    paths_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    paths_->setTextElideMode(Qt::ElideMiddle);
    paths_->setWordWrap(false);
    paths_->setUniformItemSizes(true);
    paths_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paths_->setItemDelegate(new PathRow(paths_));
    paths_->setMinimumHeight(kPathsMinHeight);
    layout->addWidget(paths_, 1);

    auto* buttons = new QHBoxLayout;
    copy_ = new QPushButton("Copy Paths", this);
    copy_->setAutoDefault(false);
    reveal_ = new QPushButton("Show in File Manager", this);
    reveal_->setAutoDefault(false);
    done_ = new QPushButton("Done", this);
    done_->setDefault(true);
    buttons->addWidget(copy_);
    buttons->addWidget(reveal_);
    buttons->addStretch();
    buttons->addWidget(done_);
    layout->addLayout(buttons);

    connect(copy_, &QPushButton::clicked, this, &UnreadableFoldersSheet::copyPaths);
    connect(reveal_, &QPushButton::clicked, this, &UnreadableFoldersSheet::revealSelected);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    connect(paths_, &QListWidget::itemSelectionChanged, this,
            [this] { reveal_->setEnabled(!paths_->selectedItems().isEmpty()); });
    connect(source_, &UnreadableFolderPaths::pathsChanged, this, &UnreadableFoldersSheet::reload);
    reload();
}

void UnreadableFoldersSheet::reload() {
    const std::set<std::string> kept = selectedPaths();
    const std::vector<std::string>& paths = source_->paths();
    const QString title = historyText(unreadableFoldersTitle(paths.size()));
    title_->setText(title);
    setWindowTitle(title);
    {
        const QSignalBlocker quiet(paths_);
        paths_->clear();
        for (const std::string& path : paths) {
            const QString shown = historyText(FilePath(path).text());
            auto* item = new QListWidgetItem(shown, paths_);
            item->setToolTip(shown);
            item->setData(kPathRole, QByteArray::fromStdString(path));
            item->setSelected(kept.count(path) > 0);
        }
    }
    reveal_->setEnabled(!paths_->selectedItems().isEmpty());
}

std::set<std::string> UnreadableFoldersSheet::selectedPaths() const {
    std::set<std::string> selected;
    for (QListWidgetItem* item : paths_->selectedItems())
        selected.insert(item->data(kPathRole).toByteArray().toStdString());
    return selected;
}

void UnreadableFoldersSheet::copyPaths() {
    desktop_.copyText(copiedPathsText(source_->paths(), selectedPaths()));
}

void UnreadableFoldersSheet::revealSelected() {
    const std::set<std::string> selected = selectedPaths();
    std::vector<FilePath> folders;
    for (const std::string& path : source_->paths())
        if (selected.count(path)) folders.push_back(FilePath(path));
    if (!folders.empty()) desktop_.revealAll(folders);
}

}  // namespace kel
