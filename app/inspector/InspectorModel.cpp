#include "app/inspector/InspectorModel.h"

#include "app/inspector/InspectorLoads.h"
#include "app/list/ListViewModel.h"
#include "app/model/FolderAccess.h"
#include "app/model/Posting.h"
#include "app/table/ScopedAccess.h"
#include "store/FileStore.h"

namespace kel {

InspectorModel::Work InspectorModel::Work::standard() {
    return Work{&loadInspectorContent, &measureFolderOnDisk};
}

InspectorModel::InspectorModel(QThreadPool& pool, Work work, QObject* parent)
    : QObject(parent), pool_(pool), work_(std::move(work)) {}

InspectorModel::~InspectorModel() {
    if (measureStop_) measureStop_->cancel();
}

void InspectorModel::update(ListViewModel* list) {
    if (!list) {
        setKey(std::nullopt);
        ++loadSerial_;
        stopMeasurement();
        setContent(InspectorEmpty{});
        return;
    }
    InspectorKey key;
    key.list = list->listID();
    key.rows = std::make_shared<const InspectorKey::RowSet>(list->selection());
    key.folders = list->selectedFolders();
    key.generation = list->dataGeneration();
    key.version = list->version();
    if (key_ && *key_ == key) return;

    const bool selectionChanged = !key_ || key_->list != key.list || key_->folders != key.folders ||
                                  (key_->rows != key.rows && *key_->rows != *key.rows);
    setKey(key);
    const uint64_t serial = ++loadSerial_;
    if (key.rows->empty() && key.folders.empty()) {
        setContent(InspectorEmpty{});
        return;
    }
    if (selectionChanged && std::holds_alternative<InspectorEmpty>(content_))
        setContent(InspectorLoading{});

    const std::optional<KelvaneInfo>& info = list->info();
    const bool scanCalculatedSize = info && info->profile && info->profile->calculateFolderSizes;
    std::shared_ptr<FileStore> store = list->store();
    runInBackground(
        pool_, this,
        [load = work_.load, store, key, scanCalculatedSize] {
            return load(*store, key, scanCalculatedSize);
        },
        [this](BackgroundResult<InspectorContent> result) {
            setContent(result.value ? std::move(*result.value)
                                    : InspectorContent(InspectorEmpty{}));
        },
        [this, serial, key] { return serial == loadSerial_ && key_ && *key_ == key; });
}

void InspectorModel::calculateSize(FolderAccess& folderAccess) {
    const auto* shown = std::get_if<FolderDetails>(&content_);
    if (!shown || calculatingSize_) return;
    setCalculatingSize(true);
    const FilePath path = shown->folder.path;
    auto access = std::make_shared<ScopedAccess>(
        std::vector<FilePath>{path}, std::vector<std::optional<FilePath>>{path}, folderAccess);
    measureStop_.emplace();
    const uint64_t serial = ++measureSerial_;
    runInBackground(
        pool_, this,
        [measure = work_.measure, path, stop = measureStop_->token()] {
            return measure(path, stop);
        },
        [this, access, path, serial](BackgroundResult<std::optional<DiskSize>> result) {
            access->stop();
            // A stopped measurement stores nothing; stopping already reset
            // the flag.
            if (serial != measureSerial_) return;
            measureStop_.reset();
            setCalculatingSize(false);
            const auto* current = std::get_if<FolderDetails>(&content_);
            if (!current || current->folder.path != path) return;
            FolderDetails details = *current;
            details.onDisk = result.value ? *result.value : std::optional<DiskSize>();
            setContent(std::move(details));
        });
}

void InspectorModel::stopMeasurement() {
    if (!measureStop_) return;
    measureStop_->cancel();
    measureStop_.reset();
    ++measureSerial_;
    setCalculatingSize(false);
}

void InspectorModel::setContent(InspectorContent content) {
    if (content == content_) return;
    content_ = std::move(content);
    emit contentChanged();
}

void InspectorModel::setCalculatingSize(bool calculating) {
    if (calculating == calculatingSize_) return;
    calculatingSize_ = calculating;
    emit calculatingSizeChanged();
}

void InspectorModel::setKey(std::optional<InspectorKey> key) {
    if (key == key_) return;
    key_ = std::move(key);
    emit keyChanged();
}

}  // namespace kel
