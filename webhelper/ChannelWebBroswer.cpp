#include "webhelper/ChannelWebBroswer.h"

#include "app/PlatformWindow.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "protocol/JidNames.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Channel.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "storage/localstorage.h"
#include "ui/style/style_auto.h"
#include "webhelper/ChannelWebBroswerProcess.h"
#include "webhelper/WebBroswerHost.h"
#include "webhelper/WebFileManager.h"
#include "webhelper/protocol/WebProtocol.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <mutex>

namespace {

namespace config = orvo_web_protoc::orvo_web_protoc_1_config;
namespace event = orvo_web_protoc::orvo_web_protoc_2_event;

// A page's log line reaches the debug log on one line and at most this long.
constexpr int MaxLogLine = 1000;

std::atomic<ChannelWebBroswer *> sharedController{nullptr};

ChannelWebBroswer::ScreenAreas &screenAreasSource() {
    static ChannelWebBroswer::ScreenAreas source;
    return source;
}

QList<QRect> screenAreas() {
    if (const ChannelWebBroswer::ScreenAreas &source = screenAreasSource()) return source();
    QList<QRect> areas;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        for (QScreen *screen : QGuiApplication::screens()) areas << screen->availableGeometry();
    }
    return areas;
}

QString general(double value) { return QString::number(value, 'g', 6); }

QString numbers(std::initializer_list<QString> parts) {
    return QStringList(parts).join(QLatin1Char(','));
}

QString integer(int value) { return QString::number(value); }

QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The lower-case hexadecimal form of the Base64 of the text's UTF-8 bytes.
QString toHexBase64(const QString &text) {
    return QString::fromLatin1(text.toUtf8().toBase64().toHex());
}

// A download name as a file name of the download folder: no separators or line breaks, and
// "." or ".." give the empty name (the default name of the prefix then).
QString cleanFileName(QString name) {
    for (const QChar c : {QLatin1Char(':'), QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char('\r'),
                          QLatin1Char('\n')}) {
        name.replace(c, QLatin1Char('_'));
    }
    if (name == QLatin1String(".") || name == QLatin1String("..")) return QString();
    return name;
}

// The rectangle moved and cut into the present screen it overlaps most (the first screen
// when it overlaps none); unchanged when no screen is known.
QRect clampToScreens(const QRect &rect) {
    const QList<QRect> areas = screenAreas();
    if (areas.isEmpty()) return rect;
    QRect area = areas.first();
    qint64 best = 0;
    for (const QRect &candidate : areas) {
        const QRect common = candidate.intersected(rect);
        const qint64 size = qint64(common.width()) * common.height();
        if (size > best) {
            best = size;
            area = candidate;
        }
    }
    const int w = qBound(1, rect.width(), qMax(area.width(), 1));
    const int h = qBound(1, rect.height(), qMax(area.height(), 1));
    const int x = qBound(area.left(), rect.x(), area.left() + area.width() - w);
    const int y = qBound(area.top(), rect.y(), area.top() + area.height() - h);
    return QRect(x, y, w, h);
}

// Whether a page at this address may receive the access token: verified https to the
// application server's own host and port.
bool tokenGoesTo(const QUrl &page) {
    const Xmpp::Server &server = Xmpp::server();
    if (server.appSrvHost.isEmpty() || !server.shouldAuthSSL(server.appSrvHost)) return false;
    if (page.scheme() != QLatin1String("https")) return false;
    if (page.host().compare(server.appSrvHost, Qt::CaseInsensitive) != 0) return false;
    const int port = server.appSrvPort ? server.appSrvPort : 443;
    return page.port(443) == port;
}

int convertScale(int size) {
    WebBroswerHost *host = webBroswerHost();
    return host ? host->convertScale(size) : size;
}

WebBroswerHost *contentHost() {
    WebBroswerHost *host = webBroswerHost();
    return host && host->hasMainContent() ? host : nullptr;
}

} // namespace

ChannelWebBroswer *ChannelWebBroswer::shareInstance() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto *instance = new ChannelWebBroswer(ChannelWebBroswerProcess::shareInstance(), nullptr);
        instance->init();
        sharedController = instance;
    });
    return sharedController;
}

ChannelWebBroswer *ChannelWebBroswer::existingInstance() { return sharedController; }

void ChannelWebBroswer::destory() {
    if (ChannelWebBroswer *controller = sharedController) controller->deinit();
}

ChannelWebBroswer::ChannelWebBroswer(ChannelWebBroswerProcess *process, WebFileManager *files)
    : process(process), files(files) {}

void ChannelWebBroswer::setScreenAreasSource(ScreenAreas source) {
    screenAreasSource() = std::move(source);
}

void ChannelWebBroswer::init() {
    using P = ChannelWebBroswerProcess;
    using C = ChannelWebBroswer;
    connect(process, &P::clientConnected, this, &C::onWebbroswerConnected);
    connect(process, &P::clientDisconnected, this, &C::onWebbroswerDisconnected);
    connect(process, &P::storeToOrvo, this, &C::onStoreToOrvo);
    connect(process, &P::shareToFriend, this, &C::onShareToFriend);
    connect(process, &P::channelInfo, this, &C::onChannelInfo);
    connect(process, &P::refresh, this, &C::onRefresh);
    connect(process, &P::openOutside, this, &C::onOpenOutside);
    connect(process, &P::savePosition, this, &C::onSavePosition);
    connect(process, &P::goToChannel, this, &C::onGoToChannel);
    connect(process, &P::receiveLog, this, &C::onReceiveLog);
    connect(process, &P::getFileList, this, &C::onGetFileList);
    connect(process, &P::getDownloadOffset, this, &C::onGetDownloadOffset);
    connect(process, &P::openFileFolder, this, &C::onOpenFileFolder);
    connect(process, &P::startDownload, this, &C::onStartDownload);
    connect(process, &P::restartDownload, this, &C::onRestartDownload);
    connect(process, &P::removeHistory, this, &C::onRemoveHistory);
    connect(process, &P::removeAllHistory, this, &C::onRemoveAllHistory);
    connect(process, &P::getCurrentUserInfo, this, &C::onGetCurrentUserInfo);
    ChannelWebBroswerProcess::setStartDownloadInfoSource(
        [] { return QString(lang(lng_channel_webbroswer_webfile_start_download)); });
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::searchChannelResult, this, &C::onSearchChannelResult);
    }
    allowForwarding = true;
    withToken = false;
    showMode = ShowMode::None;
}

void ChannelWebBroswer::deinit() { process->destory(); }

void ChannelWebBroswer::close() { process->close(); }

void ChannelWebBroswer::showChannelArticle(QString userName, QString channelId, QString articleId,
                                           QString articlesJson) {
    this->userName = userName;
    this->channelId = channelId;
    this->articleId = articleId;
    this->articlesJson = articlesJson;
    allowForwarding = true;
    const QJsonDocument document = QJsonDocument::fromJson(articlesJson.toUtf8());
    if (document.isArray() && !document.array().isEmpty()) {
        const QJsonObject first = document.array().first().toObject();
        const auto allow = first.constFind(QStringLiteral("allow_forwarding"));
        if (allow != first.constEnd()) allowForwarding = allow.value().toBool(false);
    }
    channelSearchKey.clear();
    gotoSearchKey.clear();
    gotoChannelId.clear();
    webUrl.clear();
    withToken = true;
    showMode = ShowMode::Article;
    process->showWebBroswer();
}

void ChannelWebBroswer::showByUrl(QString url, bool withToken) {
    userName.clear();
    channelId.clear();
    articleId.clear();
    articlesJson.clear();
    allowForwarding = true;
    channelSearchKey.clear();
    gotoSearchKey.clear();
    gotoChannelId.clear();
    webUrl = url;
    this->withToken = withToken;
    showMode = ShowMode::Url;
    process->showWebBroswer();
}

void ChannelWebBroswer::onWebbroswerConnected() {
    resetWebbroswer();
    switch (showMode) {
    case ShowMode::Article: showArticle(); break;
    case ShowMode::Url: showWeburl(); break;
    case ShowMode::None: break;
    }
}

void ChannelWebBroswer::onWebbroswerDisconnected() {}

void ChannelWebBroswer::resetWebbroswer() {
    const auto text = [this](const char *name, LangKey key) {
        process->writeConfig(QString::fromLatin1(name), lang(key));
    };
    const auto value = [this](const char *name, const QString &numbers) {
        process->writeConfig(QString::fromLatin1(name), numbers);
    };
    const QColor title = st::titleSecBG->color;
    value(config::_20_titleBackgroundColor,
          numbers({integer(title.red()), integer(title.green()), integer(title.blue()),
                   integer(title.alpha())}));
    text(config::_01_title, lng_app_title);
    value(config::_10_titleHeight, general(st::titleHeight));
    value(config::_11_titleLeft, integer(st::titleIconPos.x()));
    value(config::_12_titleRight, general(st::sysBtnDelta));
    text(config::_30_refreshBtnText, lng_channel_webbroswer_title_refresh);
    text(config::_31_collectBtnText, lng_channel_webbroswer_title_favor);
    text(config::_32_shareBtnText, lng_channel_webbroswer_title_share);
    text(config::_33_channelBtnText, lng_channel_webbroswer_title_channel);
    text(config::_34_openoutsideBtnText, lng_channel_webbroswer_title_openOutSide);
    text(config::_80_webFileBtnText, lng_channel_webbroswer_title_webfile);
    text(config::_81_webFileEmptyText, lng_channel_webbroswer_webfile_empty);
    text(config::_82_webFileSuccessText, lng_channel_webbroswer_webfile_download_succeed);
    text(config::_83_webFileFailedText, lng_channel_webbroswer_webfile_download_failed);
    text(config::_84_webFileOpenInFolderText, lng_msg_doc_open_dir);
    text(config::_85_webFileBackText, lng_menu_back);
    text(config::_86_webFileRedownloadText, lng_channel_webbroswer_webfile_download_again);
    text(config::_87_webFileMissedText, lng_channel_webbroswer_webfile_missed);
    text(config::_88_webFileRemoveAllText, lng_channel_webbroswer_webfile_remove_all);
    text(config::_890_webFileRemoveTipsText, lng_channel_webbroswer_webfile_remove_item_tips);
    text(config::_891_webFileRemoveAllTipsText, lng_channel_webbroswer_webfile_remove_all_tips);

    // The saved placement, or a default centred on the main window's screen, measured from
    // the screen's origin.
    const TFlexWindowPos saved = cWebbroswerWindowPos();
    int x = saved.x, y = saved.y, w = saved.w, h = saved.h;
    if (!saved.init) {
        const QRect area = psDesktopRect();
        const int margin = convertScale(20);
        w = int(st::webbroswerDefaultWidth);
        h = int(st::webbroswerDefaultHeight);
        if ((area.height() - h) / 2 < margin) h = area.height() - 2 * margin;
        x = qMax(0, (area.width() - w) / 2);
        y = qMax(0, (area.height() - h) / 2);
    }
    value(config::_50_windowsRect,
          numbers({integer(x), integer(y), integer(w), integer(h), integer(saved.max ? 1 : 0)}));
    value(config::_51_miniWidth, general(st::webbroswerDefaultWidth));
    text(config::_60_infoBoxOk, lng_box_ok);
    text(config::_61_infoBoxCancel, lng_cancel);
    text(config::_64_infoBoxDelete, lng_box_delete);
    text(config::_65_infoBoxClean, lng_box_clean);
    value(config::_62_infoBoxSize, numbers({general(st::reviewStyleInformBoxWidth),
                                            general(st::reviewStyleInformBoxHeight)}));
    value(config::_63_infoBoxMargin,
          numbers({general(st::reviewStyleInformBoxMarginLeft),
                   general(st::reviewStyleInformBoxMarginTop),
                   integer(st::boxButtonPadding.right()), integer(st::boxButtonPadding.bottom())}));
}

QString ChannelWebBroswer::articleAddress(const QString &articleId, const QString &userName) {
    const Xmpp::Server &server = Xmpp::server();
    const QString host = server.appSrvHost;
    QString base;
    if (server.shouldAuthSSL(host)) {
        base = QStringLiteral("https://") + host;
        if (server.appSrvPort) base += QLatin1Char(':') + QString::number(server.appSrvPort);
    } else {
        base = QStringLiteral("http://") + host;
        if (server.appSrvHttpPort)
            base += QLatin1Char(':') + QString::number(server.appSrvHttpPort);
    }
    // Both values are encoded, so that an id cannot add keys of its own to the query.
    return base + QStringLiteral("/app/show_article?article_id=") +
           QString::fromLatin1(QUrl::toPercentEncoding(articleId)) + QStringLiteral("&username=") +
           QString::fromLatin1(QUrl::toPercentEncoding(toHexBase64(userName)));
}

void ChannelWebBroswer::sendToken(const QString &pageUrl) {
    Xmpp::XmppManager *manager = Xmpp::manager();
    const bool send = withToken && manager && tokenGoesTo(QUrl(pageUrl));
    process->writeConfig(QString::fromLatin1(config::_70_accessToken),
                         send ? manager->accessToken() : QString());
}

void ChannelWebBroswer::sendFlag(const char *name, bool value) {
    process->sendEvent(QString::fromLatin1(name),
                       value ? QStringLiteral("true") : QStringLiteral("false"));
}

void ChannelWebBroswer::showArticle() {
    if (articleId.isEmpty()) return;
    const QString address = articleAddress(articleId, userName);
    sendToken(address);
    sendFlag(event::_30_updateOpenOutside, false);
    sendFlag(event::_40_updateCheckChannel, true);
    sendFlag(event::_41_updateStoreToOrvo, allowForwarding);
    sendFlag(event::_42_updateShareToFriend, allowForwarding);
    process->sendEvent(QString::fromLatin1(event::_20_showUrl), address);
}

void ChannelWebBroswer::showWeburl() {
    if (webUrl.isEmpty()) return;
    sendToken(webUrl);
    sendFlag(event::_40_updateCheckChannel, false);
    sendFlag(event::_30_updateOpenOutside, true);
    sendFlag(event::_41_updateStoreToOrvo, true);
    sendFlag(event::_42_updateShareToFriend, true);
    process->sendEvent(QString::fromLatin1(event::_20_showUrl), webUrl);
}

void ChannelWebBroswer::raiseMainWindow() {
    QTimer::singleShot(100, this, [] {
        TWindow *window = App::wnd();
        if (!window) return;
        if (window->windowState() & Qt::WindowMinimized) {
            if (cWindowPos().maximized == 1) {
                window->setWindowState(Qt::WindowMaximized | Qt::WindowActive);
            } else {
                window->setWindowState((window->windowState() & ~Qt::WindowMinimized) |
                                       Qt::WindowActive);
            }
        }
        window->activate();
    });
}

void ChannelWebBroswer::onStoreToOrvo() {
    // Success is told only when something was queued for the cloud folder.
    bool queued = false;
    if (!webUrl.isEmpty()) {
        if (WebBroswerHost *host = contentHost()) {
            const QString id = host->sendTextMessage(Xmpp::selfName(), webUrl);
            if (!id.isEmpty()) {
                host->pushUidToStoreOrvoCloud(id, 1);
                queued = true;
            }
        }
    } else if (allowForwarding && !articlesJson.isEmpty() && !userName.isEmpty()) {
        if (WebBroswerHost *host = contentHost()) {
            for (const QString &id : host->forwardArticlesFromWebbroswer(userName, articlesJson)) {
                if (id.isEmpty()) continue;
                host->pushUidToStoreOrvoCloud(id, 1);
                queued = true;
            }
        }
    }
    process->sendEvent(QString::fromLatin1(event::_50_showBoxMessage),
                       lang(queued ? lng_channel_webbroswer_box_store_succ
                                   : lng_channel_webbroswer_box_store_failed));
}

void ChannelWebBroswer::onShareToFriend() {
    raiseMainWindow();
    WebBroswerHost *host = contentHost();
    if (!host) return;
    if (!webUrl.isEmpty()) {
        host->shareUrlLayer(webUrl, QString());
    } else if (allowForwarding && !articlesJson.isEmpty()) {
        host->forwardArticleLayer(articlesJson);
    }
}

QString ChannelWebBroswer::openChannel(const QString &id) {
    raiseMainWindow();
    if (Xmpp::Channel *channel = Xmpp::peerData()->channel(id)) {
        if (WebBroswerHost *host = contentHost()) host->showPeerProfile(channel);
        return QString();
    }
    Xmpp::XmppManager *manager = Xmpp::manager();
    return manager ? manager->searchChannelFromCard(id) : QString();
}

void ChannelWebBroswer::onChannelInfo() {
    if (channelId.isEmpty()) return;
    channelSearchKey = openChannel(channelId);
}

void ChannelWebBroswer::onGoToChannel(QString id) {
    gotoChannelId = id;
    if (gotoChannelId.isEmpty()) return;
    gotoSearchKey = openChannel(gotoChannelId);
}

void ChannelWebBroswer::onSearchChannelResult(QString requestId, QString key, QStringList, int,
                                              QString) {
    if (requestId.isEmpty()) return;
    QString found;
    if (requestId == channelSearchKey && key == channelId) {
        found = channelId;
        channelSearchKey.clear();
    } else if (requestId == gotoSearchKey && key == gotoChannelId) {
        found = gotoChannelId;
        gotoSearchKey.clear();
    } else {
        return;
    }
    // A search puts what it found into the registry before it reports.
    Xmpp::Channel *channel = Xmpp::peerData()->channel(found);
    WebBroswerHost *host = contentHost();
    if (channel && host) host->showPeerProfile(channel);
}

void ChannelWebBroswer::onRefresh() {
    if (!webUrl.isEmpty()) {
        showByUrl(webUrl, withToken);
    } else if (!articleId.isEmpty()) {
        showChannelArticle(userName, channelId, articleId, articlesJson);
    }
}

void ChannelWebBroswer::onOpenOutside() {
    if (webUrl.isEmpty()) return;
    const QUrl url(webUrl, QUrl::TolerantMode);
    QTimer::singleShot(1, this, [url] { QDesktopServices::openUrl(url); });
}

void ChannelWebBroswer::onSavePosition(QString text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < 5) return;
    TFlexWindowPos position = cWebbroswerWindowPos();
    position.init = true;
    if (parts.at(4).toInt() == 1) {
        position.max = true;
    } else {
        position.max = false;
        // What the helper reports is kept only as far as it lies on a present screen.
        const QRect rect = clampToScreens(QRect(parts.at(0).toInt(), parts.at(1).toInt(),
                                                parts.at(2).toInt(), parts.at(3).toInt()));
        position.x = rect.x();
        position.y = rect.y();
        position.w = rect.width();
        position.h = rect.height();
    }
    cSetWebbroswerWindowPos(position);
    Local::writeSettings();
}

void ChannelWebBroswer::onReceiveLog(QString text) {
    // A page writes what it likes: one line of bounded length, and never the token.
    QString line = text;
    line.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    ChannelWebBroswerProcess::setStartDownloadInfoSource(
        [] { return QString(lang(lng_channel_webbroswer_webfile_start_download)); });
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        const QString token = manager->accessToken();
        if (!token.isEmpty()) line.replace(token, QStringLiteral("[token]"));
    }
    if (line.size() > MaxLogLine) line = line.left(MaxLogLine) + QStringLiteral("...");
    LOG_MODULE(DebugLogLevelInfo, DebugLogModuleWebBrowser,
               QStringLiteral("receive web log: %1").arg(line));
}

void ChannelWebBroswer::onGetFileList(QString key) {
    LOG_MODULE(DebugLogLevelDebug, DebugLogModuleWebBrowser,
               QStringLiteral("onGetFileList: %1").arg(key));
    emit process->onGetFileList(key, history()->fileStatusJson(0, 1000));
}

void ChannelWebBroswer::onGetDownloadOffset(QString key, QStringList fileKeys) {
    emit process->onGeDownloadOffset(key, history()->fileDownloadProcessJson(fileKeys));
}

void ChannelWebBroswer::onOpenFileFolder(QString fileKey) { history()->openFileFolder(fileKey); }

QString ChannelWebBroswer::targetPath(const QString &name) {
    WebBroswerHost *host = webBroswerHost();
    if (!host) return QString();
    return host->saveFileName(lang(lng_save_file), QString(), QStringLiteral("doc"),
                              cleanFileName(name), false, QString());
}

void ChannelWebBroswer::onStartDownload(QString key, QString url, QString name) {
    const QString fileKey = history()->addFile(url, name);
    history()->downloadFile(fileKey, targetPath(name));
    emit process->onStartDownload(key);
}

void ChannelWebBroswer::onRestartDownload(QString key, QString fileKey) {
    if (fileKey.isEmpty()) return;
    const QString name = history()->fileName(fileKey);
    if (name.isEmpty()) return;
    history()->downloadFile(fileKey, targetPath(name));
    emit process->onRestartDownload(key, fileKey);
}

void ChannelWebBroswer::onRemoveHistory(QString key, QString fileKey) {
    if (fileKey.isEmpty()) return;
    history()->deleteHistory(fileKey);
    emit process->onRemoveHistory(key, fileKey);
}

void ChannelWebBroswer::onRemoveAllHistory(QString key) {
    history()->deleteAllHistory();
    emit process->onRemoveAllHistory(key);
}

void ChannelWebBroswer::onGetCurrentUserInfo(QString key) {
    QJsonObject user;
    const QString self = Xmpp::selfName();
    if (Xmpp::User *own = self.isEmpty() ? nullptr : Xmpp::peerData()->user(self)) {
        user.insert(QStringLiteral("phonenumber"), Xmpp::Utils::nameToPhone(own->name()));
        user.insert(QStringLiteral("name"), own->nickname());
        user.insert(QStringLiteral("idcard"), QString());
        user.insert(QStringLiteral("sex"), own->gender() == Xmpp::User::Male
                                               ? QStringLiteral("male")
                                               : QStringLiteral("female"));
        user.insert(QStringLiteral("group"), own->departmentGroup());
        user.insert(QStringLiteral("photo_thumb_url"), own->avatarThumb());
    }
    const QString info = toHexBase64(QString::fromUtf8(compact(user)));
    emit process->onGetCurrentUserInfo(
        compact(QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("info"), info}}));
}

WebFileManager *ChannelWebBroswer::history() {
    return files ? files : WebFileManager::shareInstance();
}
