// The running instance's side of the local socket: each connection sends
// JSON requests, one object per line ({"request":"reopen"}), and gets one
// JSON line back per request: {"ok":true} once the request is handled, or
// {"ok":false,"error":SENTENCE} for a line that is no request this
// application knows. Lines longer than 64 KiB end the connection.
//
// Known requests: "reopen" (emits reopenRequested) and "action" (the
// command line's `kelvane action`): answered at once with
// {"ok":true,"accepted":true}, which tells the tool the application runs,
// then with the handler's answer line when the action ends. A connection
// closed meanwhile (Ctrl-C in the tool) drops that answer; the action runs
// on. Without a handler "action" is an unknown request.
//
// Threading: a QObject of the main thread.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>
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

    // Answers "action" requests: called with the request line; `reply`
    // sends the answer line (without its newline) once, possibly later.
    using ActionHandler = std::function<void(const std::string& line,
                                             std::function<void(const std::string& answer)> reply)>;
    void setActionHandler(ActionHandler handler) { actionHandler_ = std::move(handler); }

  signals:
    void reopenRequested();

  private:
    void serve(QLocalSocket* connection);
    // Takes an "action" request line: acknowledges it and hands it to the
    // handler. False for any other line.
    bool takeAction(const QByteArray& line, QLocalSocket* connection);

    QLocalServer server_;
    ActionHandler actionHandler_;
};

}  // namespace kel
