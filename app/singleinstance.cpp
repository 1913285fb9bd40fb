/*
 * Lets a second start of the program hand its requests to the one already running. The outcome of
 * one connection attempt picks the role: a connected socket makes this process a client that
 * writes its commands, waits for the answer and asks to leave, while a failed attempt makes it the
 * server. The server buffers input per client, runs complete commands and keeps paths, links and
 * shares in the settings until the window or main content can take them. The flags for second
 * instance and answered decide how later socket signals are read, so they are set before the calls
 * that may raise those signals.
 */
#include "app/singleinstance.h"

#include "app/HistoryRegistry.h"
#include "app/PlatformWindow.h"
#include "app/SingleInstanceWire.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/commandline.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "platform/platform.h"
#include "protocol/JidNames.h"
#include "session/login/XmppManager.h"
#include "session/registry/Peers.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QRegularExpression>

#include <utility>

namespace {

using SingleInstanceWire::Kind;

QByteArray singleInstanceCommand(Kind kind, const QString &payload) {
    return SingleInstanceWire::writeCommand(kind, payload);
}

QString singleInstanceCommandForLog(const QString &command) {
    return SingleInstanceWire::commandForLog(command);
}

} // namespace

SingleInstance::SingleInstance() {
    connect(&_socket, &QLocalSocket::connected, this, &SingleInstance::socketConnected);
    connect(&_socket, &QLocalSocket::disconnected, this, &SingleInstance::socketDisconnected);
    connect(&_socket, &QLocalSocket::errorOccurred, this, &SingleInstance::socketError);
    connect(&_socket, &QLocalSocket::bytesWritten, this, &SingleInstance::socketWritten);
    connect(&_socket, &QLocalSocket::readyRead, this, &SingleInstance::socketReading);
    connect(&_server, &QLocalServer::newConnection, this, &SingleInstance::newInstanceConnected);
    // Only this user may connect; the peer's user is checked again on every connection.
    _server.setSocketOptions(QLocalServer::UserAccessOption);
}

SingleInstance::~SingleInstance() {
    // Signals are cut first, so that aborting cannot call slots of an object being destroyed or
    // queue another leave.
    _socket.disconnect(this);
    _socket.abort();
    closeApplication();
}

QString SingleInstance::serverName(const QString &workingDir) {
    const QByteArray folder = QDir(workingDir.toLower()).absolutePath().toUtf8();
    int32 digest[4];
    // Sixteen digest bytes make exactly 32 hex digits, which leaves no room for a terminating
    // zero; the length is therefore passed explicitly when the string is built.
    char hex[32];
    hashMd5(folder.constData(), uint32(folder.size()), digest);
    hashMd5Hex(digest, hex);
    return psServerPrefix() + QString::fromLatin1(hex, 32) + QLatin1Char('-') + cGUIDStr();
}

QString SingleInstance::escape(const QString &text) { return SingleInstanceWire::escape(text); }

QString SingleInstance::unescape(const QString &text) { return SingleInstanceWire::unescape(text); }

QByteArray SingleInstance::commandsFromSettings() {
    QByteArray commands;
    for (const QString &path : cSendPaths()) commands += singleInstanceCommand(Kind::Send, path);
    if (!cStartUrl().isEmpty()) commands += singleInstanceCommand(Kind::Open, cStartUrl());
    if (cStartFromUrl()) {
        if (!cToPhoneNumber().isEmpty()) {
            commands += singleInstanceCommand(Kind::ToPhone, cToPhoneNumber());
        }
        if (!cToGroupName().isEmpty()) {
            commands += singleInstanceCommand(Kind::ToGroup, cToGroupName());
        }
        // Cleared once the contact and group are in the commands, so a later call does not hand
        // them over again.
        cSetStartFromUrl(false);
    }
    if (cShareFromOutside() && !cToShareContent().isEmpty()) {
        commands += singleInstanceCommand(Kind::ToShare, cToShareContent());
    }
    // Show comes last because it is the command that gets answered: by the time the reply lets
    // this process leave, the requests before it have been read.
    return commands + QByteArrayLiteral("CMD:show;");
}

QString SingleInstance::commandsForLog(const QByteArray &commands) {
    QString result;
    // Splitting at ";" cannot cut a payload, since the wire escapes that character inside one. The
    // empty piece after the final ";" is skipped.
    for (const QByteArray &command : commands.split(';')) {
        if (command.isEmpty()) continue;
        result += singleInstanceCommandForLog(QString::fromLocal8Bit(command)) + QLatin1Char(';');
    }
    return result;
}

void SingleInstance::start() {
    _name = serverName(cWorkingDir());
    // Something else at the name is never connected to, removed or replaced.
    if (psPathTaken(_name) && !psIsOwnLocalSocket(_name)) {
        LOG_E(QStringLiteral("Application Error: %1 is not a socket of this user, not starting")
                  .arg(_name));
        leaveLater(1);
        return;
    }
    LOG_I(QStringLiteral("Application Info: connecting local socket to %1..").arg(_name));
    // Nothing may follow this call that relies on the role being open: the error signal can arrive
    // before it returns, and becomeServer then runs inside it.
    _socket.connectToServer(_name);
}

void SingleInstance::leaveLater(int code) {
    // Queued, so that leave is emitted from the event loop even when start fails before the loop
    // runs. With this as the context, the call is dropped if the object is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, code] { emit leave(code); }, Qt::QueuedConnection);
}

void SingleInstance::socketConnected() {
    LOG_I(QStringLiteral("Application Info: socket connected, this is not the first application "
                         "instance, sending show command.."));
    // Set before anything is written, so that a later socket error counts as a failed handover and
    // does not turn this process into a server.
    _secondInstance = true;
    // The commands are built only once an instance has answered. Building them clears the
    // started-from-link flag, which a first instance still has to find set.
    const QByteArray commands = commandsFromSettings();
    LOG_I(QStringLiteral("Application Info: writing commands: %1").arg(commandsForLog(commands)));
    _socket.write(commands);
}

void SingleInstance::socketWritten(qint64) {
    if (_socket.state() != QLocalSocket::ConnectedState) {
        LOG_E(QStringLiteral("Application Error: socket is not connected %1").arg(_socket.state()));
        return;
    }
    // One write may be reported in several parts; the log line waits for the last. Progress itself
    // depends on the reply, not on this slot.
    if (_socket.bytesToWrite()) return;
    LOG_I(QStringLiteral("Application Info: show command written, waiting response.."));
}

void SingleInstance::socketReading() {
    if (_socket.state() != QLocalSocket::ConnectedState) {
        LOG_E(QStringLiteral("Application Error: socket is not connected %1").arg(_socket.state()));
        return;
    }
    if (_answered) return;
    // The answer may arrive in pieces, so it is collected. After "RES:12" nothing matches yet;
    // once "34;" follows, the id is read as 1234.
    _reply += QString::fromUtf8(_socket.readAll());
    static const QRegularExpression answer(QStringLiteral("RES:(\\d+);"));
    const QRegularExpressionMatch match = answer.match(_reply);
    if (!match.hasMatch()) return;
    bool ok = false;
    // Digits too large for 64 bits make the conversion fail, and 0 is passed on as the id.
    const uint64 pid = match.captured(1).toULongLong(&ok);
    // Marked before disconnecting, because socketDisconnected would otherwise take the closing for
    // a lost connection and queue a second leave.
    _answered = true;
    psActivateProcess(ok ? pid : 0);
    LOG_I(QStringLiteral("Application Info: show command response received, pid = %1, activating "
                         "and quiting..")
              .arg(ok ? pid : 0));
    _socket.disconnectFromServer();
    leaveLater(0);
}

// The meaning of an error depends on the role. A second instance that has no answer yet gives up
// with code 0; a listening server ignores it; otherwise the connection attempt has failed, for
// whatever reason, and this process tries to become the server.
void SingleInstance::socketError(QLocalSocket::LocalSocketError error) {
    if (_secondInstance) {
        if (_answered) return;
        LOG_E(QStringLiteral("Application Error: could not write show command, error %1, quiting..")
                  .arg(error));
        leaveLater(0);
        return;
    }
    if (_server.isListening()) return;
    if (error == QLocalSocket::ServerNotFoundError) {
        LOG_I(QStringLiteral("Application Info: this is the only instance of Norvello, starting "
                             "server and app.."));
    } else {
        LOG_I(QStringLiteral("Application Info: socket connect error %1, starting server and app..")
                  .arg(error));
    }
    _socket.close();
    becomeServer();
}

void SingleInstance::becomeServer() {
    // A socket file left by a process that is gone refused the connection: ours goes.
    psCheckLocalSocket(_name);
    // Listening would replace what stands at the name; what is not ours stays.
    if (psPathTaken(_name) || !_server.listen(_name)) {
        LOG_E(QStringLiteral("Application Error: failed to start listening to %1 server, error %2")
                  .arg(_name)
                  .arg(_server.serverError()));
        leaveLater(1);
        return;
    }
    emit firstInstance();
}

void SingleInstance::socketDisconnected() {
    // Matters only to a second instance still waiting for its reply; after an answer the leave is
    // already queued.
    if (!_secondInstance || _answered) return;
    LOG_E(QStringLiteral("Application Error: socket disconnected before command response "
                         "received, quiting.."));
    leaveLater(0);
}

void SingleInstance::newInstanceConnected() {
    LOG_I(QStringLiteral("Application Info: new local socket connected"));
    // One signal can stand for several waiting connections, so the queue is emptied here.
    while (QLocalSocket *socket = _server.nextPendingConnection()) {
        if (psLocalSocketPeerUid(socket->socketDescriptor()) != psCurrentUid()) {
            LOG_W(QStringLiteral("Application Error: local socket of another user refused"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        _clients.push_back({socket, QByteArray()});
        connect(socket, &QLocalSocket::readyRead, this, &SingleInstance::readClients);
        connect(socket, &QLocalSocket::disconnected, this, &SingleInstance::removeClients);
    }
}

// Runs for any client's input and does not ask which one sent it: every client is read in turn.
// Paths and links are gathered in the batch and acted on after the walk, so that several files
// sent together reach the window in one call.
void SingleInstance::readClients() {
    Batch batch;
    // A command may act on the window, so the list is walked by position and read again.
    for (int i = 0; i < _clients.size(); ++i) {
        // A guarded copy, because a command may lead to the client's removal; the pointer then
        // turns null and its remaining commands are skipped.
        QPointer<QLocalSocket> socket = _clients[i].socket;
        if (!socket) continue;
        _clients[i].buffer += socket->readAll();
        for (const QByteArray &command : SingleInstanceWire::takeCommands(&_clients[i].buffer)) {
            if (!socket) break;
            runCommand(socket, command, batch);
        }
        // The entry is looked up again, since a removal during the commands may have moved another
        // client to this position. What is measured is the unfinished rest, so many complete
        // commands do not count towards the limit.
        if (i < _clients.size() && _clients[i].socket == socket && socket &&
            _clients[i].buffer.size() > kMaxPendingBytes) {
            LOG_W(QStringLiteral("Application Error: local socket client sent %1 bytes without "
                                 "a command end, dropped")
                      .arg(_clients[i].buffer.size()));
            // Cleared before the abort, which can raise the disconnected signal and have
            // removeClients take this entry out; the index must not be used after it.
            _clients[i].buffer.clear();
            socket->abort();
        }
    }

    if (!batch.paths.isEmpty()) {
        LOG_I(QStringLiteral("Application Info: paths to send handed over: %1")
                  .arg(batch.paths.size()));
        cSetSendPaths(cSendPaths() + batch.paths);
    }
    // Looks at the settings rather than the batch, so paths left from before the window existed
    // are sent now too. Without a window they stay there for a later pass.
    if (!cSendPaths().isEmpty()) {
        if (TWindow *window = App::wnd()) window->sendPaths();
    }
    if (!batch.link.isEmpty()) cSetStartUrl(batch.link);
    // A link likewise waits in the settings until there is main content to open it, and is cleared
    // once opened.
    if (!cStartUrl().isEmpty()) {
        if (MainScreen *content = App::main()) {
            LOG_I(QStringLiteral("Application Info: opening a link of %1 characters")
                      .arg(cStartUrl().size()));
            content->openLocalUrl(cStartUrl());
            cSetStartUrl(QString());
        }
    }
}

void SingleInstance::runCommand(QLocalSocket *client, const QByteArray &bytes, Batch &batch) {
    const SingleInstanceWire::Command command = SingleInstanceWire::readCommand(bytes);
    switch (command.kind) {
    case Kind::External:
        // Any "CMD:" gets the answer, even one that execExternal does not carry out, so the sender
        // is not left waiting.
        execExternal(command.payload);
        client->write(QStringLiteral("RES:%1;").arg(QCoreApplication::applicationPid()).toUtf8());
        break;
    case Kind::Send:
        // The test reads the settings, which change only after the pass. "SEND:a;SEND:b;" read in
        // one pass therefore yields both paths.
        if (cSendPaths().isEmpty()) batch.paths.push_back(command.payload);
        break;
    case Kind::Open:
        // Within one pass a later link replaces an earlier one.
        if (cStartUrl().isEmpty()) batch.link = command.payload;
        break;
    case Kind::ToPhone: toPhone(command.payload); break;
    case Kind::ToGroup: toGroup(command.payload); break;
    case Kind::ToShare: toShare(command.payload); break;
    case Kind::Unknown:
        LOG_W(QStringLiteral("Application Error: unknown command %1 passed in local socket")
                  .arg(singleInstanceCommandForLog(command.payload)));
        break;
    }
}

void SingleInstance::execExternal(const QString &command) {
    const bool show = (command == QLatin1String("show"));
    // A command other than show comes from outside and is logged through the wire's log form, not
    // verbatim.
    LOG_I(QStringLiteral("Application Info: executing external command '%1'")
              .arg(show ? command : singleInstanceCommandForLog(command)));
    if (!show) return;
    if (TWindow *window = App::wnd()) window->activate();
}

void SingleInstance::openPeerChat(const QString &peer) {
    if (App::HistoryRegistry *histories = App::historyRegistry()) histories->touchHistory(peer);
    if (MainScreen *content = App::main()) content->showPeerHistory(peer, QString(), false);
}

// Another process never adds a friend or applies to a group by itself: the content asks the
// user first.
void SingleInstance::toPhone(const QString &phone) {
    if (phone.isEmpty()) return;
    // The text comes from another process, so its form is checked before a name is derived from
    // it; the log leaves the value out.
    if (!SingleInstanceWire::isPhoneNumber(phone)) {
        LOG_W(QStringLiteral("Application Warning: the phone number asked for is not a number"));
        return;
    }
    const QString name = Xmpp::Utils::phoneToName(phone);
    if (Xmpp::peerData()->isContact(name)) {
        openPeerChat(name);
        return;
    }
    // Stored whether or not the main content exists yet; the question to the user is put only when
    // it does.
    cSetToPhoneNumber(phone);
    if (MainScreen *content = App::main()) content->askChatFromOutside(name, QString());
}

void SingleInstance::toGroup(const QString &group) {
    if (group.isEmpty()) return;
    if (Xmpp::peerData()->joinedGroups().contains(group)) {
        openPeerChat(group);
        return;
    }
    cSetToGroupName(group);
    // The group goes in the second argument and the contact stays empty, the reverse of the call
    // for a phone number.
    if (MainScreen *content = App::main()) content->askChatFromOutside(QString(), group);
}

void SingleInstance::toShare(const QString &json) {
    // Anything but a JSON object gives a share whose eight keys are empty.
    const QJsonObject request = QJsonDocument::fromJson(json.toUtf8()).object();
    // Flag and content live in the settings, so a share that arrives before the main content
    // exists is kept.
    cSetShareFromOutside(true);
    cSetToShareContent(shareContentFrom(request));
    if (MainScreen *content = App::main()) content->update();
}

void SingleInstance::removeClients() {
    LOG_I(QStringLiteral("Application Info: remove clients slot called, clients %1")
              .arg(_clients.size()));
    // The signal does not say which client left, so every entry that is no longer connected goes,
    // including those whose socket is already deleted. The index advances only past kept entries,
    // because removal moves the next one into its place.
    for (int i = 0; i < _clients.size();) {
        QLocalSocket *socket = _clients[i].socket;
        if (socket && socket->state() == QLocalSocket::ConnectedState) {
            ++i;
            continue;
        }
        LOG_I(QStringLiteral("Application Info: removing client"));
        if (socket) {
            socket->disconnect(this);
            // Deleted later, since this slot may be running inside that socket's own signal.
            socket->deleteLater();
        }
        _clients.removeAt(i);
    }
}

void SingleInstance::closeApplication() {
    _server.close();
    // The list is emptied before the sockets are closed, so a slot called meanwhile finds no
    // clients and the loop walks its own copy. A second call, as from the destructor after
    // quitting, finds nothing to do.
    for (const Client &client : std::exchange(_clients, {})) {
        if (!client.socket) continue;
        client.socket->disconnect(this);
        client.socket->close();
    }
}
