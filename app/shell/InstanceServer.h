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
// Anyone of the user's processes may connect, so the server holds out
// against a flood: it serves at most kMostConnections at once, not counting
// those that only wait for their actions' answers (the others
// wait in the socket's queue, taking no descriptor of ours), closes a
// connection that sends no complete line within its idle timeout (counted
// from the connection or its previous request), reads no more than one
// line's worth ahead, and when accepting fails (the process out of
// descriptors: Qt then stops listening and removes the socket file) it
// listens again as soon as it can, checking every kRelistenInterval.
//
// Threading: a QObject of the main thread.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/FilePath.h"

QT_FORWARD_DECLARE_CLASS(QLocalSocket)

namespace kel {

class InstanceServer : public QObject {
    Q_OBJECT

  public:
    static constexpr int kMostConnections = 8;
    static constexpr std::chrono::milliseconds kIdleTimeout{5000};
    static constexpr std::chrono::milliseconds kRelistenInterval{1000};

    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Removes a socket file a previous instance left and listens at
    // `socket`. Call only while holding the instance lock. One sentence on
    // failure.
    std::optional<std::string> listen(const FilePath& socket);

    // The answer to one request line (public for tests).
    QByteArray answer(const QByteArray& line);

    // Tests shorten the idle timeout.
    void setIdleTimeout(std::chrono::milliseconds timeout) { idleTimeout_ = timeout; }
    // Connections being served now (tests).
    int servedConnections() const { return served_; }
    bool isListening() const { return server_.isListening(); }

    // Answers "action" requests: called with the request line; `reply`
    // sends the answer line (without its newline) once, possibly later.
    using ActionHandler = std::function<void(const std::string& line,
                                             std::function<void(const std::string& answer)> reply)>;
    void setActionHandler(ActionHandler handler) { actionHandler_ = std::move(handler); }

  signals:
    void reopenRequested();

  private:
    void takePending();
    struct Served;
    void serve(QLocalSocket* connection);
    // Answers every complete line `connection` holds.
    void readLines(QLocalSocket* connection, const std::shared_ptr<Served>& served);
    void listenAgain();
    // Takes an "action" request line: acknowledges it, holds the
    // connection's idle timer until the answer and hands the line to the
    // handler. False for any other line.
    bool takeAction(const QByteArray& line, QLocalSocket* connection,
                    const std::shared_ptr<Served>& served);

    QLocalServer server_;
    FilePath socket_;
    int served_ = 0;
    std::chrono::milliseconds idleTimeout_ = kIdleTimeout;
    QTimer watch_;
    ActionHandler actionHandler_;
};

}  // namespace kel
