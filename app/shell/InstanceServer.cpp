#include "app/shell/InstanceServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPointer>

#include "platform/Log.h"

namespace kel {

namespace {

constexpr qint64 kLongestLine = 64 * 1024;
// Accepted connections waiting for a place among those served.
constexpr int kMostPending = 4;

QByteArray jsonLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {
    // The folder is private (0700); the socket itself is limited to the user
    // as well.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    // Past this many waiting, the server accepts no more until one is taken.
    server_.setMaxPendingConnections(kMostPending);
    connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::takePending);
    watch_.setInterval(int(kRelistenInterval.count()));
    connect(&watch_, &QTimer::timeout, this, &InstanceServer::listenAgain);
}

InstanceServer::~InstanceServer() {
    // Connections still open go with the server; they count nothing then.
    for (QLocalSocket* connection : server_.findChildren<QLocalSocket*>())
        connection->disconnect(this);
}

std::optional<std::string> InstanceServer::listen(const FilePath& socket) {
    const QString name = QString::fromStdString(socket.bytes());
    QLocalServer::removeServer(name);
    if (!server_.listen(name))
        return "Kelvane couldn\u2019t listen for a second start: " +
               server_.errorString().toStdString() + ".";
    socket_ = socket;
    watch_.start();
    return std::nullopt;
}

void InstanceServer::listenAgain() {
    if (socket_.empty() || server_.isListening()) return;
    // An accept failed and Qt closed the server; the instance lock is still
    // ours, so the socket's name is too.
    const QString name = QString::fromStdString(socket_.bytes());
    QLocalServer::removeServer(name);
    if (server_.listen(name)) log::info("launch", "Listening for a second start again.");
}

QByteArray InstanceServer::answer(const QByteArray& line) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    const QString request =
        document.isObject() ? document.object().value("request").toString() : QString();
    if (request == QLatin1String("reopen")) {
        emit reopenRequested();
        return jsonLine({{"ok", true}});
    }
    return jsonLine({{"ok", false}, {"error", "Kelvane doesn\u2019t know this request."}});
}

void InstanceServer::takePending() {
    while (served_ < kMostConnections && server_.hasPendingConnections())
        if (QLocalSocket* connection = server_.nextPendingConnection()) serve(connection);
}

// One connection being served: its idle timer and the actions it waits
// for. A connection waiting for actions only takes no place among those
// served, so long actions don't keep others (a second start) out.
struct InstanceServer::Served {
    QTimer* idle = nullptr;
    int awaiting = 0;
};

bool InstanceServer::takeAction(const QByteArray& line, QLocalSocket* connection,
                                const std::shared_ptr<Served>& served) {
    if (!actionHandler_) return false;
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject() || document.object().value("request").toString() != "action")
        return false;
    connection->write(jsonLine({{"ok", true}, {"accepted", true}}));
    // The tool waits silently while the action runs: the idle timeout
    // counts again from the answer.
    served->idle->stop();
    if (served->awaiting++ == 0) {
        --served_;
        QTimer::singleShot(0, this, &InstanceServer::takePending);
    }
    QPointer<QLocalSocket> alive(connection);
    QPointer<InstanceServer> server(this);
    const int timeout = int(idleTimeout_.count());
    actionHandler_(line.toStdString(), [alive, server, served, timeout](const std::string& answer) {
        if (!alive || !server) return;
        alive->write(QByteArray::fromStdString(answer) + '\n');
        if (--served->awaiting == 0) {
            ++server->served_;
            served->idle->start(timeout);
        }
    });
    return true;
}

void InstanceServer::serve(QLocalSocket* connection) {
    ++served_;
    connection->setReadBufferSize(kLongestLine + 1);
    auto served = std::make_shared<Served>();
    served->idle = new QTimer(connection);
    served->idle->setSingleShot(true);
    served->idle->start(int(idleTimeout_.count()));
    connect(served->idle, &QTimer::timeout, connection, [connection] {
        connection->abort();
        connection->deleteLater();
    });
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    connect(connection, &QObject::destroyed, this, [this, served] {
        if (served->awaiting == 0) --served_;
        served->awaiting = -1;  // answers that come later count nothing
        // Those waiting are taken once control is back in the event loop.
        QTimer::singleShot(0, this, &InstanceServer::takePending);
    });
    connect(connection, &QLocalSocket::readyRead, connection,
            [this, connection, served] { readLines(connection, served); });
    // A connection that waited for its place may have sent its request
    // already: no readyRead comes for what is buffered.
    readLines(connection, served);
}

void InstanceServer::readLines(QLocalSocket* connection, const std::shared_ptr<Served>& served) {
    while (connection->canReadLine()) {
        QByteArray line = connection->readLine(kLongestLine + 1);
        if (!line.endsWith('\n')) {
            connection->abort();
            return;
        }
        line.chop(1);
        if (takeAction(line, connection, served)) continue;
        connection->write(answer(line));
        if (served->awaiting == 0) served->idle->start(int(idleTimeout_.count()));
    }
    if (connection->bytesAvailable() > kLongestLine) connection->abort();
}

}  // namespace kel
