// The running instance's side of the local socket: each connection sends
// JSON requests, one object per line ({"request":"reopen"}), and gets one
// JSON line back per request: {"ok":true} once the request is handled, or
// {"ok":false,"error":SENTENCE} for a line that is no request this
// application knows. Lines longer than 64 KiB end the connection.
//
// Known requests: "reopen" (emits reopenRequested). The line protocol is
// kept general so that the command line can send other requests later.
//
// Threading: a QObject of the main thread.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <optional>
#include <string>

#include "model/FilePath.h"

QT_FORWARD_DECLARE_CLASS(QLocalSocket)

namespace kel {

class InstanceServer : public QObject {
    Q_OBJECT

  public:
    explicit InstanceServer(QObject* parent = nullptr);

    // Removes a socket file a previous instance left and listens at
    // `socket`. Call only while holding the instance lock. One sentence on
    // failure.
    std::optional<std::string> listen(const FilePath& socket);

    // The answer to one request line (public for tests).
    QByteArray answer(const QByteArray& line);

  signals:
    void reopenRequested();

  private:
    void serve(QLocalSocket* connection);

    QLocalServer server_;
};

}  // namespace kel
