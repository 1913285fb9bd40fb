#pragma once

// The main program's end of the browser helper's socket: a local server under the name
// both programs compute, which starts the helper when a page is to be shown and none is
// connected, accepts one helper at a time, turns its frames into signals for the controller
// and writes the controller's messages and answers as frames. Everything runs on the main
// thread; the signals are delivered directly, so a handler (and its answer) finishes before
// the next frame is parsed.

#include "webhelper/protocol/WebFrameReader.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;
struct WebFrame;

class ChannelWebBroswerProcess : public QObject {
    Q_OBJECT

public:
    // The one server of the process, created and started once.
    static ChannelWebBroswerProcess *shareInstance();
    // The one server when it was made, else null (nothing is made).
    static ChannelWebBroswerProcess *existingInstance();

    // Tests create their own servers; the program uses shareInstance().
    ChannelWebBroswerProcess();
    ~ChannelWebBroswerProcess() override;
    void init();

    // With a helper: the event "active", then clientConnected again. Without: starts one
    // more helper program.
    void showWebBroswer();

    // Each writes one frame; nothing when no helper is connected.
    void sendEvent(const QString &name, const QString &text);
    void writeConfig(const QString &name, const QString &text);
    void writeConfig(const QString &name, const QByteArray &bytes);
    void writeWebFile(const QString &name, const QByteArray &bytes);
    void writeIQ(const QString &name, const QByteArray &bytes);

    void close();
    // The end of the program's use of the helper: no more helpers are let in, and a connected
    // one is let go of and waited for until it has ended (a bounded time), so that nothing of
    // it holds the display or anything else once the program is gone.
    void destory();
    void stopListening();
    void checkAndListening();

    QString socketName() const { return serverName; }
    bool isListening() const;
    bool hasClient() const { return client != nullptr; }

    // The text of the "startDownloadRes" answer; the built-in English until the language
    // table provides it.
    using TextSource = std::function<QString()>;
    static void setStartDownloadInfoSource(TextSource source);

    // The user id a helper's connection must come from: this process's own by default.
    void setAllowedPeerUid(uint uid) { allowedPeerUid = uid; }

signals:
    void clientConnected();
    void clientDisconnected();
    void refresh();
    void storeToOrvo();
    void shareToFriend();
    void channelInfo();
    void openOutside();
    void savePosition(QString rect);
    void goToChannel(QString channelId);
    void receiveLog(QString line);
    void getFileList(QString key);
    void getDownloadOffset(QString key, QStringList fileKeys);
    void openFileFolder(QString fileKey);
    void onGetFileList(QString key, QByteArray bytes);
    void onGeDownloadOffset(QString key, QByteArray bytes);
    void startDownload(QString key, QString url, QString name);
    void onStartDownload(QString key);
    void onRestartDownload(QString key, QString fileKey);
    void onRemoveHistory(QString key, QString fileKey);
    void onRemoveAllHistory(QString key);
    void restartDownload(QString key, QString fileKey);
    void removeHistory(QString key, QString fileKey);
    void removeAllHistory(QString key);
    void getCurrentUserInfo(QString key);
    void onGetCurrentUserInfo(QByteArray bytes);

public slots:
    void newWebBroswerConnected();
    void readClients();
    void removeClients();
    void socketWritten(qint64 bytes);
    void onGetFileListToSend(QString key, QByteArray bytes);
    void onGeDownloadOffsetToSend(QString key, QByteArray bytes);
    void onStartDownloadToSend(QString key);
    void onRestartDownloadToSend(QString key, QString fileKey);
    void onRemoveHistoryToSend(QString key, QString fileKey);
    void onRemoveAllHistoryToSend(QString key);
    void onGetCurrentUserInfoToSend(QByteArray bytes);

private:
    void write(const char *category, const QString &name, const QByteArray &payload);
    void parseCmd(const QByteArray &piece);
    void parseFeedbackCmd(const WebFrame &frame);
    void parseWebFileCmd(const WebFrame &frame);
    void parseIQCmd(const WebFrame &frame);
    bool peerAllowed(QLocalSocket *socket) const;

    QString serverName;
    QLocalServer *server = nullptr;
    QLocalSocket *client = nullptr;
    WebFrameReader readBuffer;
    uint allowedPeerUid;
};
