// What the probes of the application model share: the --library and
// --config options, a QCoreApplication with the store's main thread
// designated, and running the event loop until a condition holds.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>
#include <memory>

#include "app/model/AppModel.h"
#include "cli/CommandRegistry.h"
#include "model/Json.h"

namespace kel::cli {

// The model's services as the probe's options set them.
struct HeadlessModelOptions {
    AppServices services = AppModel::systemServices();
    FilePath config = Preferences::defaultPath();

    // Takes --library FILE or --config DIR at args[i]; false for any other.
    bool take(const Arguments& args, size_t& i) {
        if (args[i] == "--library" && i + 1 < args.size()) {
            services.libraryPath = FilePath(args[++i]);
        } else if (args[i] == "--config" && i + 1 < args.size()) {
            config = Preferences::pathInFolder(FilePath(args[++i]));
        } else {
            return false;
        }
        return true;
    }
};

// The application object the model needs, made once per probe run.
class HeadlessApplication {
  public:
    HeadlessApplication() : app_(argc_, argv_) { FileStore::designateMainThread(); }

  private:
    int argc_ = 1;
    char name_[9] = "kelprobe";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication app_;
};

// Makes the model through the application's own initialiser.
inline std::unique_ptr<AppModel> makeHeadlessModel(HeadlessModelOptions& options) {
    options.services.preferences = Preferences::open(options.config);
    return AppModel::create(options.services);
}

// Runs the event loop until `done` holds; false after `milliseconds`.
inline bool pumpUntil(const std::function<bool()>& done, int64_t milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The error the model shows the user, as {"message", "detail"}; null
// when it shows none.
inline Json presentedErrorJson(const AppModel& model) {
    const auto& error = model.presentedError();
    if (!error) return Json();
    Json e = Json::object();
    e["message"] = error->message;
    e["detail"] = error->detail;
    return e;
}

// Prints the probe's answer; text that isn't UTF-8 is replaced, not refused.
inline void printProbeJson(const Json& out) {
    std::printf("%s\n", out.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
}

}  // namespace kel::cli
