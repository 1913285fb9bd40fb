// The content's start and end: start() with the link it was launched with, the reset of its
// data on logout, internal "nv://" links, the two feature windows that live beside the main
// window (at most one of each), the exits after a fatal TLS error or a lost security key, and
// the overlap test the window uses before painting under the content.

#include "main/mainwidget.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "chat/Dropdown.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "main/mainpages.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QUrl>

namespace {

QPointer<QWidget> &topArticleBox() {
    static QPointer<QWidget> boxTopArticle;
    return boxTopArticle;
}

QPointer<QWidget> &workspaceBox() {
    static QPointer<QWidget> boxWorkspace;
    return boxWorkspace;
}

// Brings back the one window of a kind: restored when minimised, shown when hidden, raised.
void bringBack(QWidget *window) {
    if (window->isMinimized()) {
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    if (!window->isVisible()) window->setVisible(true);
    window->raise();
}

// Shows the window of `box`, made by `make` when there is none (null: the program has none).
template <typename Make>
void showOnce(QMutex &mutex, QPointer<QWidget> &box, Make make) {
    QMutexLocker lock(&mutex);
    if (box) {
        bringBack(box);
        return;
    }
    box = make();
    if (box) box->show();
}

QString myUrlDecode(const QString &text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

} // namespace

void MainWidget::start() {
    updateBackButton();
    update();
    if (!cStartUrl().isEmpty()) {
        const QString url = cStartUrl();
        cSetStartUrl(QString());
        openLocalUrl(url);
    }
    _started = true;
    _history->start();
    _dialogs->loadDialogs();
}

void MainWidget::openLocalUrl(const QString &url) {
    const QString link = url.trimmed();
    const auto options = QRegularExpression::CaseInsensitiveOption;
    if (link.startsWith(QLatin1String("nv://resolve"), Qt::CaseInsensitive)) {
        static const QRegularExpression resolve(
            QStringLiteral("^nv://resolve/?\\?domain=([a-zA-Z0-9\\.\\_]+)"
                           "(&(start|startgroup)=([a-zA-Z0-9\\.\\_\\-]+))?(&|$)"),
            options);
        const QRegularExpressionMatch m = resolve.match(link);
        // The word is compared as written: only the lower-case form opens the profile.
        if (m.hasMatch()) {
            openPeerByName(m.captured(1), m.captured(3) == QLatin1String("startgroup"),
                           m.captured(4));
        }
    } else if (link.startsWith(QLatin1String("nv://join"), Qt::CaseInsensitive)) {
        static const QRegularExpression join(
            QStringLiteral("^nv://join/?\\?invite=([a-zA-Z0-9\\.\\_\\-]+)(&|$)"), options);
        const QRegularExpressionMatch m = join.match(link);
        if (m.hasMatch()) joinGroupByHash(m.captured(1));
    } else if (link.startsWith(QLatin1String("nv://msg_url"), Qt::CaseInsensitive)) {
        static const QRegularExpression share(QStringLiteral("^nv://msg_url/?\\?(.+)(#|$)"),
                                              options);
        const QRegularExpressionMatch m = share.match(link);
        if (m.hasMatch()) openShareLink(m.captured(1));
    }
}

void MainWidget::openShareLink(const QString &query) {
    QString address, text;
    for (const QString &part : query.split(QLatin1Char('&'))) {
        if (part.startsWith(QLatin1String("url="), Qt::CaseInsensitive)) {
            address = myUrlDecode(part.mid(4));
        } else if (part.startsWith(QLatin1String("text="), Qt::CaseInsensitive)) {
            text = myUrlDecode(part.mid(5));
        }
    }
    if (!address.isEmpty()) shareUrlLayer(address, text);
}

void MainWidget::openPeerByName(const QString &name, bool showProfile, const QString &) {
    if (_window) _window->hideMediaview();
    Xmpp::Peer *peer = Xmpp::peerData()->peer(name);
    if (!peer) return;
    if (showProfile) {
        showPeerProfile(peer, false, -1, false);
    } else {
        emit showPeerAsync(peer->name(), QString());
    }
}

// Joining by an invite has no behaviour of its own yet: the link is recognised and dropped.
void MainWidget::joinGroupByHash(const QString &) {}

void MainWidget::showTopArticle() {
    static QMutex mutexTopArticle;
    showOnce(mutexTopArticle, topArticleBox(), [] {
        MainFeatureBoxes *boxes = mainFeatureBoxes();
        if (!boxes) LOG_W(QStringLiteral("Application Error: no top-article window here"));
        return boxes ? boxes->createTopArticles(int(st::topArticleBoxWidth)) : nullptr;
    });
}

void MainWidget::showWorkspace() {
    static QMutex mutexWorkspace;
    const Xmpp::Server &server = Xmpp::server();
    if (!server.functionInfo.workspace) return;
    const QString title =
        server.workspace.name.isEmpty() ? lang(lng_menu_workspace) : server.workspace.name;
    showOnce(mutexWorkspace, workspaceBox(), [&title] {
        MainFeatureBoxes *boxes = mainFeatureBoxes();
        if (!boxes) LOG_W(QStringLiteral("Application Error: no workspace window here"));
        return boxes ? boxes->createWorkspace(title) : nullptr;
    });
}

QWidget *MainWidget::topArticleWindow() { return topArticleBox().data(); }

QWidget *MainWidget::workspaceWindow() { return workspaceBox().data(); }

void MainWidget::onResetOrvoConfirmed() {
    if (!Xmpp::server().dynamicFunctionInfo.supportPlainMode) return;
    App::securityModeOper(false);
    cSetRestarting(true);
    cSetRestartingToSettings(false);
    App::quit();
}

void MainWidget::onExit() {
    Xmpp::quit();
    App::quit();
}

void MainWidget::onUpdateNotifySettings() {}

void MainWidget::destroyData() {
    _sideBar->clear();
    _sideBar->hide();
    _history->hideAttention(true);
    showPeerHistory(QString(), QString(), false);
    _toForward.clear();
    _dialogs->destroyData();
    cSetContactsReceived(false);
    cSetGroupsReceived(false);
    cSetDialogsReceived(false);
}

bool MainWidget::contentOverlapped(const QRect &globalRect) const {
    return _history->contentOverlapped(globalRect) || _mediaType->overlaps(globalRect);
}
