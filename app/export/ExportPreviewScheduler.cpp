#include "app/export/ExportPreviewScheduler.h"

#include <memory>

#include "app/model/Posting.h"

namespace kel {

ExportPreviewScheduler::ExportPreviewScheduler(QThreadPool* pool, MakeJob makeJob, QObject* parent)
    : QObject(parent), pool_(pool), makeJob_(std::move(makeJob)) {
    timer_.setSingleShot(true);
    timer_.setInterval(kDelayMs);
    connect(&timer_, &QTimer::timeout, this, &ExportPreviewScheduler::build);
}

void ExportPreviewScheduler::setKey(const ExportPreviewKey& key) {
    if (key_ && *key_ == key) return;
    key_ = key;
    timer_.start();
}

void ExportPreviewScheduler::build() {
    if (!key_ || !makeJob_) return;
    Job job = makeJob_();
    if (!job) return;
    ++builds_;
    auto madeFor = std::make_shared<const ExportPreviewKey>(*key_);
    runInBackground(
        pool_ ? *pool_ : *QThreadPool::globalInstance(), this, std::move(job),
        [this](BackgroundResult<ExportPreviewContent> result) {
            if (result.value)
                content_ = std::move(*result.value);
            else
                content_ = ExportPreviewContent::message("No preview");
            emit contentChanged();
        },
        [this, madeFor] { return key_ && *key_ == *madeFor; });
}

}  // namespace kel

// The meta-object code is compiled here rather than with the library's
// other classes', so that only programs that use the scheduler link it
// (and the QImage it passes along).
#include "moc_ExportPreviewScheduler.cpp"
