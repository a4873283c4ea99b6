// kelvane-app: the desktop program. Before any Qt object exists it checks
// its arguments, that there is a display at all, and whether it is the
// user's one instance (a second start hands "reopen", or its folders, to
// the first and ends). The instance then makes the application, the one model, the
// windows, and listens for later starts.
#include <QApplication>
#include <QString>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/automation/ActionServer.h"
#include "app/automation/ScheduleRunner.h"
#include "app/model/AppModel.h"
#include "app/onboarding/LegacyMigration.h"
#include "app/settings/widgets/SettingsView.h"
#include "app/shell/InstanceClaim.h"
#include "app/shell/InstanceServer.h"
#include "app/shell/LaunchOptions.h"
#include "app/shell/LibraryInstanceLock.h"
#include "app/shell/ProgramServices.h"
#include "app/shell/QuitSignals.h"
#include "app/shell/QuitWatchdog.h"
#include "app/shell/widgets/AppShell.h"
#include "app/shell/widgets/MainContent.h"
#include "app/shell/widgets/MigrationNote.h"
#include "app/window/ScanAccessPanel.h"
#include "app/window/WindowDrop.h"
#include "app/window/widgets/DialogPrompts.h"
#include "app/window/widgets/SystemDesktop.h"
#include "model/Json.h"
#include "platform/Base64.h"
#include "platform/Log.h"
#include "store/FileStore.h"

namespace {

void say(const std::string& sentence) {
    std::fprintf(stderr, "%s\n", sentence.c_str());
}

// While the application object connects to the display, Qt's messages are
// held back: when the display named in the environment can't be reached,
// Qt's fatal error is replaced by our one sentence; otherwise the held
// messages are passed on unchanged.
std::vector<QString>* heldMessages = nullptr;
QtMessageHandler previousHandler = nullptr;

void holdWhileConnecting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        say(kel::kNoDisplay);
        std::_Exit(1);
    }
    if (heldMessages) heldMessages->push_back(qFormatLogMessage(type, context, text));
}

// The request a second start hands to the running instance: "reopen", or
// with folders an "action" line that carries them (base64 of their bytes)
// under "open", which the instance takes as a drop on its window.
std::string handOverRequest(const kel::LaunchOptions& options) {
    if (options.atLogin) return {};
    if (options.paths.empty()) return R"({"request":"reopen"})";
    kel::Json open = kel::Json::array();
    for (const kel::FilePath& path : options.paths)
        open.push_back(kel::base64Encoded(path.bytes()));
    return kel::Json{{"request", "action"}, {"open", open}}.dump();
}

// The folders of a handed-over "open" line; none for any other line.
std::optional<std::vector<kel::FilePath>> handedOverFolders(const std::string& line) {
    const kel::Json json = kel::Json::parse(line, nullptr, false);
    if (!json.is_object() || !json.contains("open") || !json["open"].is_array())
        return std::nullopt;
    std::vector<kel::FilePath> paths;
    for (const kel::Json& item : json["open"]) {
        if (!item.is_string()) return std::nullopt;
        std::optional<std::string> bytes = kel::base64Decoded(item.get<std::string>());
        if (!bytes) return std::nullopt;
        paths.emplace_back(*bytes);
    }
    return paths;
}

}  // namespace

int main(int argc, char** argv) {
    char* cwd = ::getcwd(nullptr, 0);
    const kel::FilePath currentFolder(cwd ? cwd : "/");
    std::free(cwd);
    const std::optional<kel::LaunchOptions> options =
        kel::parseLaunchArguments(std::vector<std::string>(argv + 1, argv + argc), currentFolder);
    if (!options) {
        say(kel::kLaunchUsage);
        return 2;
    }
    if (!kel::hasGraphicalDisplay()) {
        say(kel::kNoDisplay);
        return 1;
    }

    // A login start while the application already runs has nothing to show.
    const kel::InstanceFolder folder = kel::InstanceFolder::forSession();
    std::unique_ptr<kel::InstanceLock> libraryClaim;
    kel::InstanceClaim claim = kel::claimInstance(
        folder, handOverRequest(*options), std::chrono::seconds(3), std::chrono::seconds(20));
    switch (claim.role) {
        case kel::InstanceRole::handedOver:
            return 0;
        case kel::InstanceRole::unresponsive:
            say(kel::kInstanceUnresponsive);
            return 1;
        case kel::InstanceRole::failed:
            // Without the folder no second start can reach this one.
            kel::log::error("launch", claim.error);
            break;
        case kel::InstanceRole::primary:
            break;
    }
    // The lock beside the library keeps two instances from both writing it
    // (and running its schedules), also when their runtime folders differ
    // (a terminal without XDG_RUNTIME_DIR beside the desktop's session).
    try {
        libraryClaim = kel::claimInstanceByLibrary(kel::FileStore::defaultLibraryPath());
        if (!libraryClaim) {
            say(kel::kInstanceRunningUnreachable);
            return 1;
        }
    } catch (const std::exception& e) {
        // Not even that lock: the library's own lock keeps writes apart,
        // one at a time.
        kel::log::error("launch", e.what());
    }

    std::vector<QString> held;
    heldMessages = &held;
    previousHandler = qInstallMessageHandler(holdWhileConnecting);
    QApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    heldMessages = nullptr;
    for (const QString& message : held)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());

    QApplication::setApplicationName("Kelvane");
    // The desktop shows every window's title followed by " — Kelvane" (the
    // main window with nothing open reads just "Kelvane"), so the task bar
    // and the window switcher name the program.
    QApplication::setApplicationDisplayName("Kelvane");
    QApplication::setApplicationVersion(KELVANE_VERSION);
    QApplication::setDesktopFileName("kelvane");
    QApplication::setQuitOnLastWindowClosed(false);
    kel::FileStore::designateMainThread();

    // The access panel asks through the main window's prompts, which exist
    // once the shell does; until then it answers as a cancel.
    kel::Prompts* windowPrompts = nullptr;
    kel::AppServices services = kel::programServices();
    services.scans.askForScanAccess =
        kel::scanAccessHook([&windowPrompts] { return windowPrompts; });
    services.scans.revealInFileManager = &kel::SystemDesktop::revealItems;
    // The one-time migration of the previous version's settings runs before
    // the library opens, as ever, but in the background: a long one shows a
    // note instead of no window at all.
    if (services.migrate && services.preferences->integer(kel::LegacyMigration::kVersionKey) < 1) {
        std::function<void(kel::Preferences&)> migrate = std::move(services.migrate);
        services.migrate = nullptr;
        try {
            kel::migrateShowingNote(
                [migrate, preferences = services.preferences] { migrate(*preferences); },
                std::chrono::milliseconds(300));
        } catch (const std::exception& e) {
            // Its mark is not written: the next start tries again.
            kel::log::error("launch", std::string("The settings migration failed: ") + e.what());
        }
    }
    std::unique_ptr<kel::AppModel> model;
    try {
        model = kel::AppModel::create(std::move(services));
    } catch (const std::exception& e) {
        say("Kelvane couldn\u2019t open any library.");
        say(e.what());
        return 1;
    }
    kel::log::info("launch",
                   std::string("Launched at login: ") + (options->atLogin ? "true" : "false"));

    // The settings window's tabs; "Manage…" and the like reach the window
    // through the shell once it exists.
    kel::AppShell* shellHandle = nullptr;
    std::vector<kel::SettingsTab> settingsTabs;
    for (kel::SettingsPage& page : kel::settingsPages(*model, [&shellHandle] {
             if (shellHandle) shellHandle->showSettings();
         }))
        settingsTabs.push_back({page.info.id, QString::fromStdString(page.info.title),
                                std::move(page.make), page.icon, page.info.height});
    kel::AppShell shell(*model, std::move(settingsTabs));
    shellHandle = &shell;
    windowPrompts = kel::promptsOf(shell.mainWindow().centralWidget());
    if (kel::ScheduleRunner* runner = kel::ScheduleRunner::shared()) {
        kel::ScheduleRunner::Desktop desktop;
        desktop.open = [](const kel::FilePath& item) { kel::SystemDesktop().open(item); };
        desktop.reveal = [](const kel::FilePath& item) { kel::SystemDesktop::revealItems({item}); };
        desktop.reopenMainWindow = [&shell] { shell.reopenMainWindow(); };
        desktop.chooseFolder = [&windowPrompts](
                                   const kel::ScheduleRunner::FolderPanel& panel,
                                   std::function<void(std::optional<kel::FilePath>)> done) {
            if (!windowPrompts) return done(std::nullopt);
            kel::OpenPanel open;
            open.message = panel.message;
            open.prompt = panel.button;
            open.chooseFiles = false;
            open.multiple = false;
            windowPrompts->chooseItems(open, [done](kel::OpenPanelAnswer answer) {
                if (!answer || answer->empty()) return done(std::nullopt);
                done(answer->front());
            });
        };
        runner->setDesktop(std::move(desktop));
    }
    kel::InstanceServer server;
    if (claim.role == kel::InstanceRole::primary) {
        if (std::optional<std::string> problem = server.listen(folder.socketFile()))
            kel::log::error("launch", *problem);
        QObject::connect(&server, &kel::InstanceServer::reopenRequested, &shell,
                         &kel::AppShell::reopenMainWindow);
        // `kelvane action` runs its actions on this model while it runs; a
        // second start's folders are taken as a drop on the window.
        server.setActionHandler([&model, &shell](const std::string& line, auto reply) {
            if (std::optional<std::vector<kel::FilePath>> paths = handedOverFolders(line)) {
                shell.reopenMainWindow();
                kel::acceptWindowDrop(*model, std::move(*paths));
                reply(R"({"ok":true})");
                return;
            }
            kel::serveActionRequest(*model, line, std::move(reply));
        });
    }
    // The session ending (SIGTERM, SIGHUP) or Ctrl-C quits as Quit does.
    kel::QuitSignals quitSignals([&shell](int) { shell.quit(); });
    // After a login start the window exists, with the model and menus,
    // but stays hidden until the user starts the application again.
    shell.startLaunchExtras(options->atLogin);
    if (!options->atLogin) shell.reopenMainWindow();
    // Folders given on the command line (a file manager's "Open With") are
    // scanned or opened as a drop on the window, once the loop runs.
    if (!options->paths.empty())
        QTimer::singleShot(0, &shell, [&model, paths = options->paths]() mutable {
            kel::acceptWindowDrop(*model, std::move(paths));
        });
    const int code = app.exec();
    // Quit cancelled the jobs; the model waits for them as it goes, but
    // never for longer than the grace period.
    kel::endProcessWithin(kel::kQuitGracePeriod, code);
    return code;
}
