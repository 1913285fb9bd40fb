/*
 * Keeps at most one window open and routes traffic both ways through it. Answers from the main
 * program enter by the static functions and go on to the content of the open window; presses,
 * position reports and downloads leave through the sender chosen when the window was made.
 * newLanternix creates or reuses the window, and setUrl prepares the interceptor before it loads
 * the address. Closing runs either at once, through destory, or delayed, through onClosed, and
 * both release the shared window pointer.
 */
#include "webhelper/lanternix/Lanternix.h"

#include "webhelper/lanternix/LanternixClock.h"
#include "webhelper/lanternix/LanternixConfigure.h"
#include "webhelper/lanternix/Lanternix_impl.h"
#include "webhelper/lanternix/OrvoJsBridge.h"
#include "webhelper/lanternix/OrvoWebEngineUrlRequestInterceptor.h"
#include "webhelper/lanternix/RequestKey.h"
#include "webhelper/lanternix/Resource.h"
#include "webhelper/lanternix/TessalyWebView.h"
#include "webhelper/lanternix/transport.h"
#include "webhelper/protocol/WebFrame.h"
#include "webhelper/protocol/WebProtocol.h"

#include <QFileInfo>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>

using LC = LanternixConfigure;
namespace feedbackNames = orvo_web_protoc::orvo_web_protoc_3_feedback;
namespace webfileNames = orvo_web_protoc::orvo_web_protoc_4_webfile;

namespace {

// The window that the static functions work on. newLanternix sets it; destory, the delayed close
// and the destructor clear it.
Lanternix *openWindow = nullptr;
QMutex creationMutex;
LanternixSender *installedSender = nullptr;

// One interceptor for the process: the default profile keeps it for every page.
OrvoWebEngineUrlRequestInterceptor *processInterceptor() {
    // The static local is initialised on the first call only, so the interceptor is installed once
    // however many windows are made.
    static OrvoWebEngineUrlRequestInterceptor *interceptor = [] {
        auto *made = new OrvoWebEngineUrlRequestInterceptor();
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(made);
        return made;
    }();
    return interceptor;
}

} // namespace

void activateProgram(unsigned long long windowId) {
    // QWidget::find knows only widgets of this process and gives null for any other id, in which
    // case nothing is raised.
    QWidget *widget = QWidget::find(WId(windowId));
    if (!widget) return;
    QWidget *top = widget->window();
    top->raise();
    top->activateWindow();
}

// The interceptor is installed in the initialiser list, before the body makes the content and its
// web view, so that it is in place for the first request. The sender is fixed here as well: a
// later setSender does not change this window.
Lanternix::Lanternix(QWidget *parent, bool maximised)
    : QWidget(parent),
      _content(nullptr),
      _interceptor(processInterceptor()),
      _sender(installedSender ? installedSender : transport::shareInstance()),
      _maximised(maximised) {
    _content = new Lanternix_impl(this, maximised);
    _content->move(1, 1);
    _content->setSender(_sender);
    // User information only for the page that carries the token.
    OrvoWebEngineUrlRequestInterceptor *interceptor = _interceptor;
    QWebEnginePage *page = _content->webView()->page();
    // The gate reads the page's address each time it is asked, so its answer follows the page as
    // it navigates.
    _content->bridge()->setUserInfoGate(
        [interceptor, page] { return interceptor->carriesToken(page->url()); });
    setMinimumSize(100, 100);
    setAttribute(Qt::WA_TranslucentBackground);

    connect(_content, &Lanternix_impl::closeClicked, this, &Lanternix::onClosed);
    connect(_content, &Lanternix_impl::miniSizeClicked, this, &Lanternix::onMiniSize);
    connect(_content, &Lanternix_impl::maxSizeClicked, this, &Lanternix::onMaxSize);
    connect(_content, &Lanternix_impl::restoreClicked, this, &Lanternix::onRestore);
    connect(_content, &Lanternix_impl::clearWindowState, this, &Lanternix::onClearWindowState);
    connect(_content, &Lanternix_impl::refresh, this, &Lanternix::onRefresh);
    connect(_content, &Lanternix_impl::storeToOrvo, this, &Lanternix::onStoreToOrvo);
    connect(_content, &Lanternix_impl::shareToFriend, this, &Lanternix::onShareToFriend);
    connect(_content, &Lanternix_impl::channel, this, &Lanternix::onChannel);
    connect(_content, &Lanternix_impl::goToChannel, this, &Lanternix::onGoToChannel);
    connect(_content, &Lanternix_impl::openOutside, this, &Lanternix::onOpenOutside);
    connect(_content, &Lanternix_impl::downloadRequested, this, &Lanternix::onDownloadRequested);

    setWindowTitle(LC::Title());
    QIcon icon;
    if (const QPixmap *image = Resource::ShareInstance()->windowIcon()) {
        icon.addPixmap(*image, QIcon::Normal, QIcon::Off);
    }
    setWindowIcon(icon);
    // The configured geometry counts as already reported: a window whose frame still equals it
    // sends nothing.
    _lastPosition = positionReport(LC::Geometry());
    _positionTimer.setInterval(PositionReportMs);
    connect(&_positionTimer, &QTimer::timeout, this, &Lanternix::onSavePos);
}

// After a delayed close this object can die when a newer window is already open, so the pointer is
// cleared only if it still means this one.
Lanternix::~Lanternix() {
    if (openWindow == this) openWindow = nullptr;
}

void Lanternix::setSender(LanternixSender *sender) { installedSender = sender; }

Lanternix *Lanternix::instance() { return openWindow; }

void Lanternix::newLanternix(const QString &url, QWidget *parent) {
    // The mutex is not recursive: nothing called while it is held may come back into newLanternix,
    // or it would block on itself.
    QMutexLocker lock(&creationMutex);
    // An open window keeps its parent, size and place; only the address changes, and the parent
    // argument goes unused.
    if (openWindow) {
        openWindow->activateWindow();
        openWindow->setUrl(url);
        openWindow->show();
        return;
    }
    const bool maximised = LC::Maxsized();
    openWindow = new Lanternix(parent, maximised);
    // Creates the native window up front; setUrl finds this widget again through its window id.
    openWindow->createWinId();
    openWindow->setMinimumWidth(LC::MiniWidth());
    openWindow->resize(LC::Geometry().size());
    openWindow->move(LC::Geometry().topLeft());
    openWindow->setUrl(url);
    openWindow->show();
    if (maximised) openWindow->setWindowState(Qt::WindowMaximized);
}

void Lanternix::activeWnd() {
    if (!openWindow) return;
    if (openWindow->isHidden()) openWindow->show();
    openWindow->activateWindow();
}

void Lanternix::destory() {
    Lanternix *closing = openWindow;
    // Cleared before the close, so that code running during it already finds no window. The delete
    // also empties the guarded pointer of a pending delayed close, which then does nothing.
    openWindow = nullptr;
    if (!closing) return;
    closing->close();
    delete closing;
}

void Lanternix::showInfo(const QString &text) {
    if (openWindow) openWindow->_content->showInfo(text);
}

void Lanternix::updateCheckChannel() {
    if (openWindow) openWindow->_content->updateCheckChannel();
}

void Lanternix::updateOpenOutside() {
    if (openWindow) openWindow->_content->updateOpenOutside();
}

void Lanternix::updateStoreToOrvo() {
    if (openWindow) openWindow->_content->updateStoreToOrvo();
}

void Lanternix::updateShareToFriend() {
    if (openWindow) openWindow->_content->updateShareToFriend();
}

void Lanternix::webfileListResponse(const QByteArray &json) {
    if (openWindow) openWindow->_content->webfileListResponse(json);
}

void Lanternix::webfileDownloadOffsetResponse(const QByteArray &json) {
    if (openWindow) openWindow->_content->webfileDownloadOffsetResponse(json);
}

void Lanternix::restartDownloadResponse(const QByteArray &json) {
    if (openWindow) openWindow->_content->webfileRestartDownloadResponse(json);
}

void Lanternix::removeHistoryResponse(const QByteArray &json) {
    if (openWindow) openWindow->_content->webfileRemoveHistoryResponse(json);
}

void Lanternix::removeAllHistoryResponse(const QByteArray &json) {
    if (openWindow) openWindow->_content->webfileRemoveAllHistoryResponse(json);
}

void Lanternix::iqCurrentUserInfo(const QByteArray &json) {
    if (openWindow) openWindow->_content->iqCurrentUserInfo(json);
}

void Lanternix::startDownloadResponse(const QByteArray &json) {
    if (!openWindow) return;
    const QJsonObject answer = webPayloadObject(json);
    // Only the answer to the newest hand-off counts. Its key is cleared next, so a repeat of the
    // same answer no longer matches.
    if (webJsonString(answer, QStringLiteral("key")) != openWindow->_downloadKey) return;
    openWindow->_downloadKey.clear();
    const QString info = webJsonString(answer, QStringLiteral("info"));
    if (!info.isEmpty()) openWindow->_content->showInfo(info);
}

void Lanternix::setUrl(const QString &url) {
    // Token and host go to the interceptor before the address loads, because the page's first
    // request already passes through it.
    _interceptor->setAccessToken(LC::AccessToken());
    _interceptor->setTokenHost(QUrl(url, QUrl::TolerantMode));
    _content->setUrl(url);
    // The whole state is replaced: a minimised or full-screen openWindow comes back.
    setWindowState(Qt::WindowActive);
    // The call above dropped the maximised state along with the rest, so it is put back from the
    // remembered flag.
    if (_maximised) setWindowState(Qt::WindowMaximized);
    _content->show();
    activateProgram(winId());
    // Starting a running timer would begin its interval anew, and addresses arriving in quick
    // succession would then hold back the position report.
    if (!_positionTimer.isActive()) _positionTimer.start();
}

// Writes left, top, width, height and the maximised flag, the order in which LanternixConfigure
// reads the window rectangle. A window of 520 x 850 at 10,10 that is not maximised gives
// "10,10,520,850,0".
QString Lanternix::positionReport(const QRect &rect) const {
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(rect.left())
        .arg(rect.top())
        .arg(rect.width())
        .arg(rect.height())
        .arg(_maximised ? 1 : 0);
}

void Lanternix::feedback(const char *name, const QString &payload) {
    if (_sender) _sender->writeFeedback(QString::fromLatin1(name), payload);
}

void Lanternix::onSavePos() {
    // The maximised flag is part of the text, so a change of that state alone is reported too.
    const QString report = positionReport(frameGeometry());
    if (report == _lastPosition) return;
    _lastPosition = report;
    feedback(feedbackNames::_14_savePossition, report);
}

// Reports the position first, as the timer may not fire again before the window goes.
void Lanternix::onClosed() {
    onSavePos();
    QPointer<Lanternix> self(this);
    QTimer::singleShot(CloseDelayMs, [self] {
        // destory() may have taken the openWindow in the meantime.
        if (!self) return;
        self->close();
        self->deleteLater();
        // Released here although deleteLater runs later: an address arriving in between gets a new
        // window instead of the closing one.
        if (openWindow == self) openWindow = nullptr;
    });
}

// Leaves the maximised flag alone, so a later setUrl brings the window back maximised if it was so
// before.
void Lanternix::onMiniSize() { setWindowState(Qt::WindowMinimized); }

void Lanternix::onMaxSize() {
    setWindowState(Qt::WindowMaximized);
    _maximised = true;
}

void Lanternix::onRestore() {
    setWindowState(Qt::WindowNoState);
    _maximised = false;
}

// Takes away the maximised bit only and keeps the others, such as full screen, whereas onRestore
// drops the whole state.
void Lanternix::onClearWindowState() {
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMaximized) setWindowState(state & ~Qt::WindowMaximized);
    _maximised = false;
}

void Lanternix::onRefresh() { feedback(feedbackNames::_13_refresh); }

void Lanternix::onStoreToOrvo() { feedback(feedbackNames::_10_storeToOrvo); }

void Lanternix::onShareToFriend() { feedback(feedbackNames::_11_share); }

void Lanternix::onChannel() { feedback(feedbackNames::_12_channel); }

void Lanternix::onGoToChannel(QString channelId) {
    feedback(feedbackNames::_16_goto_channel, channelId);
}

void Lanternix::onOpenOutside() { feedback(feedbackNames::_15_openOutside); }

// The proposed name is cut to its last path component: "docs/a.pdf" goes out as "a.pdf".
void Lanternix::onDownloadRequested(QWebEngineDownloadItem *download) {
    if (!download) return;
    // Not accepted: the engine drops its own download, the main program fetches the file.
    requestDownload(download->url(), QFileInfo(download->downloadFileName()).fileName());
}

void Lanternix::requestDownload(const QUrl &url, const QString &fileName) {
    // With the last hand-off at 1000, a request at 1300 is dropped and one at 1301 passes. With
    // the clock back at 900 the difference of -100 turns into a huge unsigned number and passes. A
    // dropped request does not move the stored time, so steady repeats cannot block downloads for
    // good.
    const qint64 now = lanternixNow();
    // Unsigned, so that a clock that went back never holds a request up.
    if (quint64(now - _lastDownload) <= quint64(DownloadRepeatMs)) return;
    _lastDownload = now;
    // The new key replaces that of an earlier hand-off, whose answer startDownloadResponse then
    // ignores.
    _downloadKey = newRequestKey();
    const QJsonObject request{{QStringLiteral("key"), _downloadKey},
                              {QStringLiteral("url"), url.toString()},
                              {QStringLiteral("name"), fileName}};
    if (_sender) {
        _sender->writeWebfile(
            QString::fromLatin1(webfileNames::_40_startDownload),
            QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    }
}

void Lanternix::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.save();
    DrawBorder(painter);
    painter.restore();
}

// Fills the whole widget in the shadow colour. The content covers all but the outermost pixels,
// and these are what remains visible as the frame.
void Lanternix::DrawBorder(QPainter &painter) {
    painter.setPen(LC::ShadowColor());
    painter.setBrush(LC::ShadowColor());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawRect(0, 0, width(), height());
}

void Lanternix::resizeEvent(QResizeEvent *) {
    // Together with the content's place at 1,1 this leaves one pixel free on each side: a window
    // of 520 x 850 holds a content of 518 x 848.
    _content->resize(width() - 2, height() - 2);
    // newLanternix takes the size and place of the next window from this stored geometry.
    LC::SetGeometry(geometry());
}
