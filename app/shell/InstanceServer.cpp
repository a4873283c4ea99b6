#include "app/shell/InstanceServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPointer>

namespace kel {

namespace {

constexpr qint64 kLongestLine = 64 * 1024;

QByteArray jsonLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {
    // The folder is private (0700); the socket itself is limited to the user
    // as well.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = server_.nextPendingConnection()) serve(connection);
    });
}

std::optional<std::string> InstanceServer::listen(const FilePath& socket) {
    const QString name = QString::fromStdString(socket.bytes());
    QLocalServer::removeServer(name);
    if (!server_.listen(name))
        return "Kelvane couldn\u2019t listen for a second start: " +
               server_.errorString().toStdString() + ".";
    return std::nullopt;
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

bool InstanceServer::takeAction(const QByteArray& line, QLocalSocket* connection) {
    if (!actionHandler_) return false;
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject() || document.object().value("request").toString() != "action")
        return false;
    connection->write(jsonLine({{"ok", true}, {"accepted", true}}));
    QPointer<QLocalSocket> alive(connection);
    actionHandler_(line.toStdString(), [alive](const std::string& answer) {
        if (alive) alive->write(QByteArray::fromStdString(answer) + '\n');
    });
    return true;
}

void InstanceServer::serve(QLocalSocket* connection) {
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    connect(connection, &QLocalSocket::readyRead, connection, [this, connection] {
        while (connection->canReadLine()) {
            QByteArray line = connection->readLine(kLongestLine + 1);
            if (!line.endsWith('\n')) {
                connection->abort();
                return;
            }
            line.chop(1);
            if (!takeAction(line, connection)) connection->write(answer(line));
        }
        if (connection->bytesAvailable() > kLongestLine) connection->abort();
    });
}

}  // namespace kel
