/*
 * Listens on a local socket, keeps one connected client and translates between its frames and Qt
 * signals. Incoming bytes go from readClients through the frame reader to parseCmd, which picks a
 * parser by category, and that parser emits a signal. Answers return through the slots ending in
 * ToSend, which build the payload and finish in write. The client pointer is the shared state:
 * accepting a client stops the listening, and removeClients listens again and clears the pointer.
 * init has to run first, since it computes the socket name, wires the answers and starts to
 * listen.
 */
#include "webhelper/ChannelWebBroswerProcess.h"

#include "core/logs.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "webhelper/protocol/WebFrame.h"
#include "webhelper/protocol/WebProtocol.h"
#include "webhelper/protocol/WebSocketName.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>

#include <atomic>
#include <mutex>
#include <utility>

namespace {

namespace proto = orvo_web_protoc;
namespace feedback = orvo_web_protoc::orvo_web_protoc_3_feedback;
namespace webfile = orvo_web_protoc::orvo_web_protoc_4_webfile;
namespace iq = orvo_web_protoc::orvo_web_protoc_5_iq;

// How long the program's end waits for a helper it let go of: the helper ends half a second
// after its connection, and its web engine's processes after it.
constexpr int kHelperEndMs = 5000;

// Handed out by reference so that the setter and the answer slot share one source; it starts
// empty, which the slot tests before calling it.
ChannelWebBroswerProcess::TextSource &startDownloadInfo() {
    static ChannelWebBroswerProcess::TextSource source;
    return source;
}

QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// {"key": key, "data": the bytes as a JSON array, an empty one when they are not one}.
QByteArray keyedArray(const QString &key, const QByteArray &bytes) {
    // The bytes are nested as a real array, not as quoted text: key k1 with the bytes [1] gives
    // {"data":[1],"key":"k1"}.
    return compact(
        QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("data"), webJsonArray(bytes)}});
}

// The main program's executable folder: inside the bundle when the program knows it.
QString executableFolder() {
    // The folder goes into the socket name that init computes, so a change here moves the name the
    // server listens at.
    const QString bundle = psMainBundlePath();
    if (!bundle.isEmpty()) return bundle + QStringLiteral("/Contents/MacOS");
    return QCoreApplication::applicationDirPath();
}

void logWeb(DebugLogLevel level, const QString &line) {
    LOG_MODULE(level, DebugLogModuleWebBrowser, line);
}

} // namespace

namespace {
// Atomic because existingInstance reads it outside the call_once; a read during the creation sees
// either null or the finished pointer.
std::atomic<ChannelWebBroswerProcess *> sharedProcess{nullptr};
} // namespace

ChannelWebBroswerProcess *ChannelWebBroswerProcess::shareInstance() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The pointer is published only after init, so existingInstance gives no server that still
        // lacks its name and connections. Nothing that init calls may ask for shareInstance, as a
        // nested call_once on the same flag deadlocks.
        auto *instance = new ChannelWebBroswerProcess();
        instance->init();
        sharedProcess = instance;
    });
    return sharedProcess;
}

ChannelWebBroswerProcess *ChannelWebBroswerProcess::existingInstance() { return sharedProcess; }

// The server is a child of this object and is deleted with it; the sockets it hands out are in
// turn its own children.
ChannelWebBroswerProcess::ChannelWebBroswerProcess()
    : server(new QLocalServer(this)), allowedPeerUid(psCurrentUid()) {}

ChannelWebBroswerProcess::~ChannelWebBroswerProcess() {
    // The socket outlives this body as a child of the server, so its signals are cut first and its
    // closing runs no slot of an object being taken down.
    if (client) client->disconnect(this);
}

void ChannelWebBroswerProcess::init() {
    // Direct connections put the answer's frame on the socket before the emit returns. init must
    // run once per object: a second run would double these connections and send each answer twice.
    connect(this, &ChannelWebBroswerProcess::onGetFileList, this,
            &ChannelWebBroswerProcess::onGetFileListToSend, Qt::DirectConnection);
    connect(this, &ChannelWebBroswerProcess::onGeDownloadOffset, this,
            &ChannelWebBroswerProcess::onGeDownloadOffsetToSend, Qt::DirectConnection);
    connect(this, &ChannelWebBroswerProcess::onStartDownload, this,
            &ChannelWebBroswerProcess::onStartDownloadToSend, Qt::DirectConnection);
    connect(this, &ChannelWebBroswerProcess::onRestartDownload, this,
            &ChannelWebBroswerProcess::onRestartDownloadToSend, Qt::DirectConnection);
    connect(this, &ChannelWebBroswerProcess::onRemoveHistory, this,
            &ChannelWebBroswerProcess::onRemoveHistoryToSend, Qt::DirectConnection);
    connect(this, &ChannelWebBroswerProcess::onRemoveAllHistory, this,
            &ChannelWebBroswerProcess::onRemoveAllHistoryToSend, Qt::DirectConnection);
    connect(this, &ChannelWebBroswerProcess::onGetCurrentUserInfo, this,
            &ChannelWebBroswerProcess::onGetCurrentUserInfoToSend, Qt::DirectConnection);
    // Both the name and the socket options have to be set before the listen at the end, because Qt
    // applies the options only to a later listen.
    serverName =
        webHelperSocketName(psServerPrefix(), webHelperFolderOf(executableFolder()), cGUIDStr());
    // Only this user may connect; the peer's uid is checked again on every connection.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server, &QLocalServer::newConnection, this,
            &ChannelWebBroswerProcess::newWebBroswerConnected);
    checkAndListening();
}

// Applies from the next answer on; an empty function brings the built-in text back.
void ChannelWebBroswerProcess::setStartDownloadInfoSource(TextSource source) {
    startDownloadInfo() = std::move(source);
}

bool ChannelWebBroswerProcess::isListening() const { return server->isListening(); }

void ChannelWebBroswerProcess::showWebBroswer() {
    if (client) {
        // The event is written before the signal, so the helper gets it ahead of whatever the
        // signal's handlers write.
        sendEvent(QString::fromLatin1(proto::orvo_web_protoc_2_event::_10_active), QString());
        emit clientConnected();
        return;
    }
    // The helper's web engine refuses its sandbox to root; the helper switches it off then.
    if (psCurrentUid() == 0) {
        LOG_MODULE(DebugLogLevelInfo, DebugLogModuleWebBrowser,
                   QStringLiteral("running as root: the browser helper starts without the web "
                                  "engine's sandbox"));
    }
    // This only starts the program. Nothing can be sent to it until newWebBroswerConnected has
    // accepted its connection and emitted clientConnected.
    psExecWebbroswer();
}

void ChannelWebBroswerProcess::write(const char *category, const QString &name,
                                     const QByteArray &payload) {
    // Without a client the message is dropped, not queued, so what a new helper needs has to be
    // written after clientConnected.
    if (!client) return;
    // The name goes out as Latin-1, which fits the fixed protocol names but would lose other
    // characters. The temporary bytes behind constData live until the whole call has ended.
    client->write(encodeWebFrame(category, name.toLatin1().constData(), payload));
}

void ChannelWebBroswerProcess::sendEvent(const QString &name, const QString &text) {
    write(proto::orvo_web_protoc_2_event::prefix, name, text.toUtf8());
}

// Text is sent as UTF-8, so é becomes the two bytes C3 A9; the overload for bytes sends them
// unchanged and suits values that are already encoded.
void ChannelWebBroswerProcess::writeConfig(const QString &name, const QString &text) {
    write(proto::orvo_web_protoc_1_config::prefix, name, text.toUtf8());
}

void ChannelWebBroswerProcess::writeConfig(const QString &name, const QByteArray &bytes) {
    write(proto::orvo_web_protoc_1_config::prefix, name, bytes);
}

void ChannelWebBroswerProcess::writeWebFile(const QString &name, const QByteArray &bytes) {
    write(webfile::prefix, name, bytes);
}

void ChannelWebBroswerProcess::writeIQ(const QString &name, const QByteArray &bytes) {
    write(iq::prefix, name, bytes);
}

void ChannelWebBroswerProcess::close() {
    // The cleaning up is left to removeClients, which runs on the socket's disconnected signal.
    // Bytes still to be written can delay that signal, so client may remain set when this returns.
    if (client) client->close();
}

void ChannelWebBroswerProcess::destory() {
    // Comes first so that no new helper is accepted while the present one is let go.
    stopListening();
    if (!client) return;
    // The helper ends itself once its connection has gone (and its web engine's processes
    // with it), which takes it a moment; a program that went first left it drawing on a
    // display that its own run was about to stop.
    const std::optional<qint64> helper = psLocalSocketPeerPid(client->socketDescriptor());
    // The process id was read above while the socket still had its descriptor. Clearing client and
    // cutting the signals before the close keeps removeClients from running, which would start
    // listening again; clientDisconnected is therefore not emitted on this path.
    QLocalSocket *const socket = std::exchange(client, nullptr);
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
    readBuffer.clear();
    if (!helper) return;
    // Blocks the calling thread for up to 5000 ms. A helper that runs longer is only logged here,
    // not ended by force.
    if (psAwaitProcessEnd(*helper, kHelperEndMs)) {
        logWeb(DebugLogLevelInfo, QStringLiteral("the browser helper has ended"));
    } else {
        logWeb(DebugLogLevelWarning,
               QStringLiteral("the browser helper still runs after %1 ms").arg(kHelperEndMs));
    }
}

// Closing the server leaves an accepted client connected; only new connections are turned away.
void ChannelWebBroswerProcess::stopListening() { server->close(); }

void ChannelWebBroswerProcess::checkAndListening() {
    if (server->isListening()) return;
    // The check runs before the test for a taken name, so the test sees what the check has left
    // there. A failure is only logged and the server stays closed until a later call tries again.
    psCheckLocalSocket(serverName);
    // Listening would replace what stands at the name; what is not ours stays.
    if (psPathTaken(serverName) || !server->listen(serverName)) {
        logWeb(DebugLogLevelError,
               QStringLiteral("can not listen webbroswer socket %1").arg(serverName));
    }
}

bool ChannelWebBroswerProcess::peerAllowed(QLocalSocket *socket) const {
    // The uid is read through the descriptor, so the socket must still be connected. A changed
    // allowed uid affects later connections only, since the check is made just once, on arrival.
    return psLocalSocketPeerUid(socket->socketDescriptor()) == allowedPeerUid;
}

void ChannelWebBroswerProcess::newWebBroswerConnected() {
    // Empties the whole queue: with three allowed connections waiting and no client, the first
    // becomes the client and the other two are refused.
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        if (client || !peerAllowed(socket)) {
            logWeb(DebugLogLevelWarning, QStringLiteral("webbroswer connection refused"));
            // No signal of this socket is connected yet, so aborting it does not reach
            // removeClients or disturb the present client.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        client = socket;
        // Drops what an earlier connection left half read; otherwise it would be joined to the
        // first bytes of this one.
        readBuffer.clear();
        connect(socket, &QLocalSocket::readyRead, this, &ChannelWebBroswerProcess::readClients);
        connect(socket, &QLocalSocket::disconnected, this,
                &ChannelWebBroswerProcess::removeClients);
        connect(socket, &QLocalSocket::bytesWritten, this, &ChannelWebBroswerProcess::socketWritten,
                Qt::UniqueConnection);
    }
    // When all waiting connections were refused, the server goes on listening for an allowed one.
    if (!client) return;
    // Stopping comes before the signal: a handler that closes the client can make removeClients
    // listen again, and a stop after that would undo it.
    stopListening();
    emit clientConnected();
}

void ChannelWebBroswerProcess::readClients() {
    if (!client) return;
    // Reads do not follow frame borders, so the reader is kept between calls and cuts the pieces
    // out of the stream.
    const QList<QByteArray> pieces = readBuffer.append(client->readAll());
    if (readBuffer.takeOverflow()) {
        logWeb(DebugLogLevelWarning, QStringLiteral("webbroswer frame over %1 bytes dropped")
                                         .arg(WebFrameReader::DefaultCap));
    }
    // Kept for comparison only and not dereferenced. If the handler of the second of three pieces
    // ends the connection, client changes and the third piece is not parsed.
    QLocalSocket *const reading = client;
    for (const QByteArray &piece : pieces) {
        if (client != reading) break; // a handler closed the connection
        parseCmd(piece);
    }
}

void ChannelWebBroswerProcess::removeClients() {
    QLocalSocket *const socket = qobject_cast<QLocalSocket *>(sender());
    // A late signal from a socket that is no longer the client is ignored. On a direct call
    // sender() is null, and only the state test below decides.
    if (!client || (socket && socket != client)) return;
    if (client->state() == QLocalSocket::ConnectedState) return;
    readBuffer.clear();
    // Listening and clearing client both come before clientDisconnected, so a handler that calls
    // showWebBroswer starts a new helper, and that helper finds an open server.
    checkAndListening();
    client->disconnect(this);
    // Deletion is put off because this slot normally runs inside a signal of that very socket.
    client->deleteLater();
    client = nullptr;
    emit clientDisconnected();
}

void ChannelWebBroswerProcess::socketWritten(qint64) {}

void ChannelWebBroswerProcess::parseCmd(const QByteArray &piece) {
    const std::optional<WebFrame> frame = parseWebFramePiece(piece);
    // A piece that does not parse, like a category that is none of the three below, is dropped
    // without an answer.
    if (!frame) return;
    // The helper sends no config or event frames that the main program acts on.
    if (frame->category == feedback::prefix) {
        parseFeedbackCmd(*frame);
    } else if (frame->category == webfile::prefix) {
        parseWebFileCmd(*frame);
    } else if (frame->category == iq::prefix) {
        parseIQCmd(*frame);
    }
}

// The payload is read for three names only: the position, the channel to go to and the log line.
// They are passed on as text without a check of their content, so the receiver has to parse them;
// unknown names do nothing.
void ChannelWebBroswerProcess::parseFeedbackCmd(const WebFrame &frame) {
    const QByteArray &name = frame.name;
    if (name == feedback::_10_storeToOrvo) {
        emit storeToOrvo();
    } else if (name == feedback::_11_share) {
        emit shareToFriend();
    } else if (name == feedback::_12_channel) {
        emit channelInfo();
    } else if (name == feedback::_13_refresh) {
        emit refresh();
    } else if (name == feedback::_14_savePossition) {
        emit savePosition(webPayloadText(frame.payload));
    } else if (name == feedback::_15_openOutside) {
        emit openOutside();
    } else if (name == feedback::_16_goto_channel) {
        emit goToChannel(webPayloadText(frame.payload));
    } else if (name == feedback::_17_receive_log) {
        emit receiveLog(webPayloadText(frame.payload));
    }
}

void ChannelWebBroswerProcess::parseWebFileCmd(const WebFrame &frame) {
    const QByteArray &name = frame.name;
    const QString key = QStringLiteral("key");
    const QString fileKey = QStringLiteral("fileKey");
    // The payload of this request and of the next is plain text, not JSON, so both are handled
    // before the object is parsed.
    if (name == webfile::_10_getFileList) {
        emit getFileList(webPayloadText(frame.payload));
        return;
    }
    if (name == webfile::_30_openFileFolder) {
        emit openFileFolder(webPayloadText(frame.payload));
        return;
    }
    const QJsonObject object = webPayloadObject(frame.payload);
    if (name == webfile::_20_getDownloadOffset) {
        // The file keys arrive in the JSON array named fileList.
        emit getDownloadOffset(webJsonString(object, key),
                               webJsonStringList(object, QStringLiteral("fileList")));
    } else if (name == webfile::_40_startDownload) {
        emit startDownload(webJsonString(object, key), webJsonString(object, QStringLiteral("url")),
                           webJsonString(object, QStringLiteral("name")));
    } else if (name == webfile::_50_restartDownload) {
        emit restartDownload(webJsonString(object, key), webJsonString(object, fileKey));
    } else if (name == webfile::_60_removeHistory) {
        emit removeHistory(webJsonString(object, key), webJsonString(object, fileKey));
    } else if (name == webfile::_62_removeAllHistory) {
        emit removeAllHistory(webJsonString(object, key));
    }
}

void ChannelWebBroswerProcess::parseIQCmd(const WebFrame &frame) {
    if (frame.name == iq::_10_currentUserInfo) {
        emit getCurrentUserInfo(webPayloadText(frame.payload));
    }
}

void ChannelWebBroswerProcess::onGetFileListToSend(QString key, QByteArray bytes) {
    // Request and answer have separate names: the request came in under the _10_ constant and the
    // answer leaves under the _11_ one. The other answers follow the same pattern.
    writeWebFile(QString::fromLatin1(webfile::_11_getFileList), keyedArray(key, bytes));
}

void ChannelWebBroswerProcess::onGeDownloadOffsetToSend(QString key, QByteArray bytes) {
    writeWebFile(QString::fromLatin1(webfile::_21_getDownloadOffset), keyedArray(key, bytes));
}

void ChannelWebBroswerProcess::onStartDownloadToSend(QString key) {
    const TextSource &source = startDownloadInfo();
    // The source is asked anew for each answer, so a text that has changed since is picked up.
    const QString info = source ? source() : QStringLiteral("Start download file");
    const QJsonObject answer{{QStringLiteral("key"), key}, {QStringLiteral("info"), info}};
    writeWebFile(QString::fromLatin1(webfile::_41_startDownload), compact(answer));
}

void ChannelWebBroswerProcess::onRestartDownloadToSend(QString key, QString fileKey) {
    // Both keys are sent back, so the answer names the request as well as the record it concerns.
    const QJsonObject answer{{QStringLiteral("key"), key}, {QStringLiteral("fileKey"), fileKey}};
    writeWebFile(QString::fromLatin1(webfile::_51_restartDownload), compact(answer));
}

// Reports a removal and performs none itself.
void ChannelWebBroswerProcess::onRemoveHistoryToSend(QString key, QString fileKey) {
    const QJsonObject answer{{QStringLiteral("key"), key}, {QStringLiteral("fileKey"), fileKey}};
    writeWebFile(QString::fromLatin1(webfile::_61_removeHistory), compact(answer));
}

void ChannelWebBroswerProcess::onRemoveAllHistoryToSend(QString key) {
    const QJsonObject answer{{QStringLiteral("key"), key}};
    writeWebFile(QString::fromLatin1(webfile::_63_removeAllHistory), compact(answer));
}

// Unlike the other answers, this one adds no key: the bytes are sent as given, so a key must
// already be in them if the answer is to carry one.
void ChannelWebBroswerProcess::onGetCurrentUserInfoToSend(QByteArray bytes) {
    writeIQ(QString::fromLatin1(iq::_11_currentUserInfo), bytes);
}
