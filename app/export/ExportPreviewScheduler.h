// When the export sheet's preview is built, and which build it shows.
//
// The preview depends on its key: the export settings, the list's version
// and the current column layout. Each change of the key restarts a
// 0.12-second timer, so a burst of changes (typing a title, clicking
// through the format cards) builds once. When the timer fires, the sheet's
// maker is asked on the main thread for a job holding copies of the state
// at that moment; the job runs on the pool and its content is shown only
// while the key it was made for is still the current one, so a slow older
// build never replaces a newer preview. The content stays `loading` until
// the first build arrives and keeps the previous content while a new one
// is being built.
//
// Threading: a QObject of the main thread; jobs run on the pool.
#pragma once

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

#include "app/export/ExportPreview.h"
#include "app/export/ExportSettings.h"
#include "app/list/ColumnLayout.h"

namespace kel {

struct ExportPreviewKey {
    ExportSettings settings;
    int64_t version = 0;
    ColumnLayout layout;
    bool operator==(const ExportPreviewKey&) const = default;
};

class ExportPreviewScheduler : public QObject {
    Q_OBJECT

  public:
    using Job = std::function<ExportPreviewContent()>;
    using MakeJob = std::function<Job()>;

    static constexpr int kDelayMs = 120;

    // `pool` null: the global pool.
    ExportPreviewScheduler(QThreadPool* pool, MakeJob makeJob, QObject* parent = nullptr);

    // A key that differs from the current one (or the first) restarts the wait.
    void setKey(const ExportPreviewKey& key);
    const std::optional<ExportPreviewKey>& key() const { return key_; }
    const ExportPreviewContent& content() const { return content_; }
    // Builds started so far.
    int buildsStarted() const { return builds_; }

  signals:
    void contentChanged();

  private:
    void build();

    QThreadPool* pool_;
    MakeJob makeJob_;
    QTimer timer_;
    std::optional<ExportPreviewKey> key_;
    ExportPreviewContent content_;
    int builds_ = 0;
};

}  // namespace kel
