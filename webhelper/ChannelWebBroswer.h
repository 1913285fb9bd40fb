#pragma once

// The main program's controller of the browser helper. The rest of the program asks it to
// show a channel article or a web address; it remembers the request and has the helper
// server start or activate the helper. On every connection (and again on every show request
// to a connected helper) it pushes the whole window configuration, then the access token and
// the page. It serves the helper's feedback (refresh, store, share, channel, position, open
// outside, log lines), its download requests through the web-download history and its
// questions for the current user's information.
//
// Everything runs on the user-interface thread; the server's signals arrive directly.

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class ChannelWebBroswerProcess;
class WebFileManager;

class ChannelWebBroswer : public QObject {
    Q_OBJECT

public:
    enum class ShowMode { None, Article, Url };

    // The one controller of the process, made on first use over the shared server and
    // download history.
    static ChannelWebBroswer *shareInstance();
    // The controller when it was made, else null (nothing is made).
    static ChannelWebBroswer *existingInstance();
    // At application end: the server stops listening.
    static void destory();

    // Tests make their own controllers over their own server and history.
    ChannelWebBroswer(ChannelWebBroswerProcess *process, WebFileManager *files);
    void init();
    void deinit();

    // Logout: ends the helper's connection; the request stays remembered.
    void close();
    void showChannelArticle(QString userName, QString channelId, QString articleId,
                            QString articlesJson);
    void showByUrl(QString url, bool withToken);
    void resetWebbroswer();
    void showArticle();
    void showWeburl();
    QString currentArticleContent() const { return articlesJson; }
    ShowMode mode() const { return showMode; }

    // The article page's address for an article id and a user name.
    static QString articleAddress(const QString &articleId, const QString &userName);
    // The available areas of the present screens, where saved helper positions must lie;
    // tests give their own (nullptr restores the screens').
    using ScreenAreas = std::function<QList<QRect>()>;
    static void setScreenAreasSource(ScreenAreas source);

public slots:
    void onSearchChannelResult(QString requestId, QString key, QStringList names, int code,
                               QString text);
    void onWebbroswerConnected();
    void onWebbroswerDisconnected();
    void onRefresh();
    void onStoreToOrvo();
    void onShareToFriend();
    void onChannelInfo();
    void onSavePosition(QString text);
    void onOpenOutside();
    void onGoToChannel(QString id);
    void onReceiveLog(QString text);
    void onGetFileList(QString key);
    void onGetDownloadOffset(QString key, QStringList fileKeys);
    void onOpenFileFolder(QString fileKey);
    void onStartDownload(QString key, QString url, QString name);
    void onRestartDownload(QString key, QString fileKey);
    void onRemoveHistory(QString key, QString fileKey);
    void onRemoveAllHistory(QString key);
    void onGetCurrentUserInfo(QString key);

private:
    void sendToken(const QString &pageUrl);
    void sendFlag(const char *name, bool value);
    // Opens the channel's profile when the registry knows it, else starts a card search and
    // returns its request id.
    QString openChannel(const QString &id);
    void raiseMainWindow();
    QString targetPath(const QString &name);
    // The download history: the given one, else the process's (opened on first use).
    WebFileManager *history();

    ChannelWebBroswerProcess *process;
    WebFileManager *files;

    QString userName;
    QString channelId;
    QString articleId;
    QString articlesJson;
    bool allowForwarding = true;
    QString channelSearchKey;
    QString gotoSearchKey;
    QString gotoChannelId;
    QString webUrl;
    bool withToken = false;
    ShowMode showMode = ShowMode::None;
};
