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

bool InstanceServer::takeAction(const QByteArray& line, QLocalSocket* connection, QTimer* idle) {
    if (!actionHandler_) return false;
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject() || document.object().value("request").toString() != "action")
        return false;
    connection->write(jsonLine({{"ok", true}, {"accepted", true}}));
    // The tool waits silently while the action runs: the idle timeout
    // counts again from the answer.
    idle->stop();
    QPointer<QLocalSocket> alive(connection);
    const int timeout = int(idleTimeout_.count());
    actionHandler_(line.toStdString(), [alive, idle, timeout](const std::string& answer) {
        if (!alive) return;
        alive->write(QByteArray::fromStdString(answer) + '\n');
        idle->start(timeout);
    });
    return true;
}

void InstanceServer::serve(QLocalSocket* connection) {
    ++served_;
    connection->setReadBufferSize(kLongestLine + 1);
    auto* idle = new QTimer(connection);
    idle->setSingleShot(true);
    idle->start(int(idleTimeout_.count()));
    connect(idle, &QTimer::timeout, connection, [connection] {
        connection->abort();
        connection->deleteLater();
    });
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    connect(connection, &QObject::destroyed, this, [this] {
        --served_;
        // Those waiting are taken once control is back in the event loop.
        QTimer::singleShot(0, this, &InstanceServer::takePending);
    });
    connect(connection, &QLocalSocket::readyRead, connection, [this, connection, idle] {
        while (connection->canReadLine()) {
            QByteArray line = connection->readLine(kLongestLine + 1);
            if (!line.endsWith('\n')) {
                connection->abort();
                return;
            }
            line.chop(1);
            if (takeAction(line, connection, idle)) continue;
            connection->write(answer(line));
            idle->start(int(idleTimeout_.count()));
        }
        if (connection->bytesAvailable() > kLongestLine) connection->abort();
    });
}

}  // namespace kel
