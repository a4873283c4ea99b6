// Fakes for the scans of the application model: folder access that refuses
// chosen paths, an activity that records its life, an open list that
// follows the selection, a clock the test moves, and a scripted source of
// scan events with an optional gate that holds the scan and an optional
// failure at the end.
#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/ScanServices.h"
#include "scanner/EventBuffer.h"
#include "scanner/ScanStream.h"
#include "testing/StoreTestSupport.h"

namespace kel::testing {

struct FakeAccess : ScanFolderAccess {
    std::set<std::string> refused;
    std::vector<std::string> calls;  // "start P", "stop P"
    bool start(const FilePath& path) override {
        calls.push_back("start " + path.bytes());
        return !refused.count(path.bytes());
    }
    void stop(const FilePath& path) override { calls.push_back("stop " + path.bytes()); }
};

struct FakeActivity : ActivityInhibitor {
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
    struct Held : Activity {
        std::shared_ptr<std::vector<std::string>> calls;
        ~Held() override { calls->push_back("end"); }
    };
    std::unique_ptr<Activity> begin(const std::string& reason) override {
        calls->push_back("begin " + reason);
        auto held = std::make_unique<Held>();
        held->calls = calls;
        return held;
    }
};

struct FakeClock {
    std::shared_ptr<ScanServices::Clock::time_point> current =
        std::make_shared<ScanServices::Clock::time_point>(std::chrono::hours(1000));
    std::function<ScanServices::Clock::time_point()> function() const {
        auto c = current;
        return [c] { return *c; };
    }
    void advance(double seconds) {
        *current += std::chrono::duration_cast<ScanServices::Clock::duration>(
            std::chrono::duration<double>(seconds));
    }
};

// The open list: the selected list, opened on every selection change.
class FakeOpenList : public OpenListForScans {
  public:
    explicit FakeOpenList(AppModel& model) : model_(model) {
        connection_ = QObject::connect(&model, &AppModel::sidebarSelectionChanged,
                                       [this] { open_ = model_.selectedListID(); });
        open_ = model.selectedListID();
        model.setOpenListStandInForTesting(this);
    }
    ~FakeOpenList() override {
        QObject::disconnect(connection_);
        model_.setOpenListStandInForTesting(nullptr);
    }
    ListID listID() const override { return open_.value_or(ListID(0)); }
    double lastRefreshSeconds() const override { return lastRefresh; }
    void scheduleRefresh() override { ++refreshes; }
    void setIsScanning(bool s) override { scanning.push_back(s); }
    void setInfo(std::optional<KelvaneInfo> i) override { info = std::move(i); }

    double lastRefresh = 0;
    int refreshes = 0;
    std::vector<bool> scanning;
    std::optional<KelvaneInfo> info;

  private:
    AppModel& model_;
    std::optional<ListID> open_;
    QMetaObject::Connection connection_;
};

// Holds a scripted scan until opened.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    std::atomic<bool> reached{false};
    void release() {
        std::lock_guard g(lock);
        open = true;
        changed.notify_all();
    }
};

// A scan of `files` records under each root, in one batch, after one
// progress report with `issues`; waits at `gate` (when given) before the
// records; fails with `failure` at the end (when given).
struct ScriptedScan {
    int files = 3;
    ScanProgress progress;
    std::shared_ptr<Gate> gate;
    std::exception_ptr failure;

    ScanSession::EventSource source() const {
        const ScriptedScan script = *this;
        return [script](const Scanner&, const std::vector<FilePath>& roots) {
            auto buffer = std::make_shared<EventBuffer>(16);
            std::thread task([buffer, script, roots] {
                ScanStructure structure;
                for (const FilePath& r : roots) structure.roots.push_back({r, true});
                buffer->offer(script.progress);
                buffer->offer(structure);
                if (script.gate) {
                    script.gate->reached = true;
                    std::unique_lock g(script.gate->lock);
                    while (!script.gate->open && !buffer->isCancelled())
                        script.gate->changed.wait_for(g, std::chrono::milliseconds(5));
                }
                RecordBatch batch;
                int64_t id = 0;
                for (const FilePath& r : roots)
                    for (int i = 0; i < script.files; ++i)
                        batch.push_back(
                            fileRecord(id++, r.bytes() + "/f" + std::to_string(i), r.bytes(), 10));
                buffer->offer(std::move(batch));
                ScanProgress done = script.progress;
                done.phase = ScanProgress::Phase::finished;
                buffer->offer(done);
                buffer->finish(script.failure);
            });
            return ScanTreeStream(buffer, std::move(task));
        };
    }
};

}  // namespace kel::testing
