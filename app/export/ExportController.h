// The export and copy sheets' controller: the running export or copy job
// (the application model reads it before compacting the library) and a weak
// reference back to the application model, which the model sets after
// making the controller.
//
// Threading: a QObject of the main thread.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <optional>
#include <string>

namespace kel {

class ExportController : public QObject {
    Q_OBJECT

  public:
    struct Job {
        std::string title;
        int64_t done = 0;
        int64_t total = 0;
        bool operator==(const Job&) const = default;
    };

    explicit ExportController(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<Job>& job() const { return job_; }
    void setJob(std::optional<Job> job) {
        if (job == job_) return;
        job_ = std::move(job);
        emit jobChanged();
    }

    // The application model, held weakly.
    QObject* app() const { return app_.data(); }
    void setApp(QObject* app) { app_ = app; }

  signals:
    void jobChanged();

  private:
    std::optional<Job> job_;
    QPointer<QObject> app_;
};

}  // namespace kel
