// A stand-in for the desktop's notification server and file manager, for
// tests on a private session bus:
//
//   kel-fake-desktop LOG-FILE
//
// It owns org.freedesktop.Notifications and org.freedesktop.FileManager1,
// appends one JSON line to LOG-FILE for each Notify and ShowItems call,
// prints "ready" on standard output once both names are its own, and runs
// until it is killed or its bus goes away. A test plays the user through
// the control object /org/kelvane/FakeDesktop (interface
// org.kelvane.FakeDesktop, on the notification service's name):
// Invoke(uint id, string key) emits ActionInvoked and then
// NotificationClosed (reason 2, dismissed by the user); Close(uint id)
// emits NotificationClosed alone.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

namespace {

// Opens, appends to and closes the log for each line, so a test can read a call's line once
// write() has returned. Both fake services share one instance.
class Recorder {
  public:
    explicit Recorder(QString path) : path_(std::move(path)) {}
    void write(const QJsonObject& line) {
        QFile file(path_);
        // A log that cannot be opened loses the line, but the D-Bus call is still answered.
        if (!file.open(QIODevice::Append)) return;
        // The compact form contains no line breaks, which keeps one call on one line. QJsonObject
        // sorts its keys, so they appear in alphabetical order and not as listed by the callers.
        file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + "\n");
    }

  private:
    QString path_;
};

// Qt exports the slots and signals under the interface name given in the class info. Their names
// and parameter types are what clients call on the bus, so renaming or retyping one changes the
// D-Bus interface.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    explicit FakeNotifications(Recorder& recorder) : recorder_(recorder) {}

  public slots:
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    // Over D-Bus the return value is the first output and the reference parameters follow it, so a
    // client receives name, vendor, version and specification version.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("Kelvane tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("kel-fake-desktop");
    }
    uint Notify(const QString& appName, uint replacesId, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout) {
        // A nonzero replacesId is reused as it is and leaves the counter alone. Two new
        // notifications get 1 and 2; replacing 1 answers 1 again, and the next new one gets 3.
        const uint id = replacesId ? replacesId : ++lastId_;
        QJsonObject hintsJson;
        for (auto it = hints.begin(); it != hints.end(); ++it)
            hintsJson.insert(it.key(), QJsonValue::fromVariant(it.value()));
        // The id is cast because QJsonValue has no constructor for unsigned integers.
        recorder_.write({{"call", "Notify"},
                         {"id", int(id)},
                         {"app", appName},
                         {"icon", icon},
                         {"summary", summary},
                         {"body", body},
                         {"actions", QJsonArray::fromStringList(actions)},
                         {"hints", hintsJson},
                         {"timeout", timeout}});
        return id;
    }
    // Reason 3 tells a close requested by this call from reason 2, which Control sends for the
    // user. The id is not checked against those given out.
    void CloseNotification(uint id) { emit NotificationClosed(id, 3); }

  signals:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);

  private:
    // Held by reference, so the recorder has to outlive this object; main declares it first.
    Recorder& recorder_;
    uint lastId_ = 0;
};

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

  public:
    explicit FakeFileManager(Recorder& recorder) : recorder_(recorder) {}

  public slots:
    // Records the request and opens nothing. The caller gets an empty reply, which
    // showInFileManager counts as success.
    void ShowItems(const QStringList& uris, const QString& startupId) {
        recorder_.write({{"call", "ShowItems"},
                         {"uris", QJsonArray::fromStringList(uris)},
                         {"startupId", startupId}});
    }
    // Logged under its own call name, so a test can tell opening folders from selecting items.
    void ShowFolders(const QStringList& uris, const QString& startupId) {
        recorder_.write({{"call", "ShowFolders"},
                         {"uris", QJsonArray::fromStringList(uris)},
                         {"startupId", startupId}});
    }

  private:
    Recorder& recorder_;
};

// Emits through the FakeNotifications object and not through signals of its own, so that clients
// see them come from the notification service's path and interface.
class Control : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kelvane.FakeDesktop")

  public:
    explicit Control(FakeNotifications& notifications) : notifications_(notifications) {}

  public slots:
    void Invoke(uint id, const QString& key) {
        // The action has to go out before the close: a test that waits for the close relies on
        // having the action already.
        emit notifications_.ActionInvoked(id, key);
        emit notifications_.NotificationClosed(id, 2);
    }
    void Close(uint id) { emit notifications_.NotificationClosed(id, 2); }

  private:
    FakeNotifications& notifications_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kel-fake-desktop LOG-FILE\n");
        return 2;
    }
    // Arguments arrive in the local 8-bit encoding, so the log's path is decoded from that.
    Recorder recorder(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "kel-fake-desktop: no session bus\n");
        return 1;
    }
    FakeNotifications notifications(recorder);
    FakeFileManager fileManager(recorder);
    Control control(notifications);
    // Exporting the signals is what makes an emit inside this process go out on the bus.
    const auto exported = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals;
    // The objects are registered before the names, so a client that sees a name owned also finds
    // its object. The chain stops at the first failure, whose error is then printed.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                            exported) ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                            exported) ||
        !bus.registerObject(QStringLiteral("/org/kelvane/FakeDesktop"), &control, exported) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications")) ||
        !bus.registerService(QStringLiteral("org.freedesktop.FileManager1"))) {
        std::fprintf(stderr, "kel-fake-desktop: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    // Standard output to a pipe is buffered; without the flush a waiting test would not see the
    // line while the event loop runs.
    std::fflush(stdout);
    return app.exec();
}

#include "FakeDesktopServices.moc"
