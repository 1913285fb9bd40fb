#include "webhelper/lanternix/Lanternix_impl.h"

#include "webhelper/lanternix/Button.h"
#include "webhelper/lanternix/DownloadFileTree.h"
#include "webhelper/lanternix/InformBox.h"
#include "webhelper/lanternix/LanternixClock.h"
#include "webhelper/lanternix/LanternixConfigure.h"
#include "webhelper/lanternix/OrvoJsBridge.h"
#include "webhelper/lanternix/OrvoWebEnginePage.h"
#include "webhelper/lanternix/Resource.h"
#include "webhelper/lanternix/TessalyWebView.h"
#include "webhelper/protocol/WebFrame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineProfile>

#include <utility>

using LC = LanternixConfigure;
using lanternix::Button;
using lanternix::ImageButton;
using lanternix::InformBox;
using lanternix::TextButton;

namespace {

// The edges reach 6 pixels in from the left and top sides and 5 from the right and bottom;
// the corners 12 and 11.
constexpr int EdgeReach = 5;
constexpr int CornerReach = 11;

Qt::CursorShape zoneCursor(int zone) {
    switch (zone) {
    case Lanternix_impl::ZoneTopLeft:
    case Lanternix_impl::ZoneBottomRight: return Qt::SizeFDiagCursor;
    case Lanternix_impl::ZoneTopRight:
    case Lanternix_impl::ZoneBottomLeft: return Qt::SizeBDiagCursor;
    case Lanternix_impl::ZoneLeft:
    case Lanternix_impl::ZoneRight: return Qt::SizeHorCursor;
    case Lanternix_impl::ZoneTop:
    case Lanternix_impl::ZoneBottom: return Qt::SizeVerCursor;
    default: return Qt::ArrowCursor;
    }
}

TextButton *titleText(QWidget *parent, const QString &text) {
    return new TextButton(parent, text, LC::font(), Qt::white);
}

} // namespace

Lanternix_impl::Lanternix_impl(QWidget *parent, bool)
    : QWidget(parent),
      _bridge(new OrvoJsBridge(this)),
      _logo(new ImageButton(this, Resource::ShareInstance()->channelLogo())),
      _refresh(titleText(this, LC::TitleRefreshText())),
      _store(titleText(this, LC::TitleCollectText())),
      _share(titleText(this, LC::TitleShareText())),
      _channel(titleText(this, LC::TitleChannelText())),
      _openOutside(titleText(this, LC::TitleOpenOutsideText())),
      _webFile(titleText(this, LC::TitleWebFileText())),
      _mini(new ImageButton(this, Resource::ShareInstance()->miniIcon())),
      _max(new ImageButton(this, Resource::ShareInstance()->maxIcon())),
      _restore(new ImageButton(this, Resource::ShareInstance()->restoreIcon())),
      _close(new ImageButton(this, Resource::ShareInstance()->closeIcon())),
      _back(titleText(this, LC::WebFileBackText())),
      _dim(new QWidget(this)) {
    _webView = new TessalyWebView(this);
    _webView->move(1, LC::TitleHeight());

    auto *page = new OrvoWebEnginePage(QWebEngineProfile::defaultProfile(), _webView);
    connect(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested, this,
            &Lanternix_impl::downloadRequested);
    auto *channel = new QWebChannel(this);
    channel->registerObject(QStringLiteral("jsbridge"), _bridge);
    page->setWebChannel(channel);
    _webView->setPage(page);
    connect(_bridge, &OrvoJsBridge::getWebMessage, this, &Lanternix_impl::onGetWebMessage);

    // The logo is only a picture: disabled, and its clicks lead nowhere.
    _logo->setDisabled(true);
    connect(_refresh, &Button::clicked, this, &Lanternix_impl::refresh);
    connect(_store, &Button::clicked, this, &Lanternix_impl::storeToOrvo);
    connect(_share, &Button::clicked, this, &Lanternix_impl::shareToFriend);
    connect(_channel, &Button::clicked, this, &Lanternix_impl::channel);
    connect(_openOutside, &Button::clicked, this, &Lanternix_impl::openOutside);
    connect(_webFile, &Button::clicked, this, &Lanternix_impl::onWebFile);
    connect(_mini, &Button::clicked, this, &Lanternix_impl::miniSizeClicked);
    connect(_max, &Button::clicked, this, &Lanternix_impl::maxSizeClicked);
    connect(_restore, &Button::clicked, this, &Lanternix_impl::restoreClicked);
    connect(_close, &Button::clicked, this, &Lanternix_impl::closeClicked);
    connect(_back, &Button::clicked, this, &Lanternix_impl::onWebFileBack);
    // The platform's frame offers the window's own actions.
    for (QWidget *button : {static_cast<QWidget *>(_mini), static_cast<QWidget *>(_max),
                            static_cast<QWidget *>(_restore), static_cast<QWidget *>(_close),
                            static_cast<QWidget *>(_back)}) {
        button->hide();
    }
    _store->setVisible(LC::TitleStoreToOrvoShow());
    _share->setVisible(LC::TitleShareToFriendShow());
    _channel->setVisible(LC::TitleCheckChannelShow());
    _openOutside->setVisible(LC::TitleOpenOutsideShow());

    QPalette palette = _dim->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QColor(0, 0, 0, 40));
    _dim->setPalette(palette);
    _dim->setAutoFillBackground(true);
    _dim->setGeometry(0, 0, width(), height());
    _dim->hide();
}

Lanternix_impl::~Lanternix_impl() = default;

void Lanternix_impl::setSender(LanternixSender *sender) {
    _sender = sender;
    _bridge->setSender(sender);
    if (_pane) _pane->setSender(sender);
}

bool Lanternix_impl::follow(QWidget *button, bool shown) {
    if (shown == !button->isHidden()) return false;
    button->setVisible(shown);
    return true;
}

void Lanternix_impl::updateCheckChannel() { follow(_channel, LC::TitleCheckChannelShow()); }

void Lanternix_impl::updateOpenOutside() { follow(_openOutside, LC::TitleOpenOutsideShow()); }

void Lanternix_impl::updateStoreToOrvo() {
    if (follow(_store, LC::TitleStoreToOrvoShow())) layoutTitle();
}

void Lanternix_impl::updateShareToFriend() {
    if (follow(_share, LC::TitleShareToFriendShow())) layoutTitle();
}

void Lanternix_impl::layoutTitle() {
    const int t = LC::TitleHeight();
    const int skip = LC::TitleSkip();
    const auto top = [t](QWidget *button) { return (t - button->height()) / 2; };
    int x = LC::TitleLeft();
    const auto place = [&](QWidget *button) {
        button->move(x, top(button));
        x += button->width() + skip;
    };
    place(_logo);
    if (!_back->isHidden()) place(_back);
    place(_refresh);
    if (!_store->isHidden()) place(_store);
    if (!_share->isHidden()) place(_share);
    place(_webFile);
    // The channel and open-outside buttons share one place.
    _channel->move(x, top(_channel));
    _openOutside->move(x, top(_openOutside));

    const int w = width();
    _close->move(w - LC::TitleRight() - _close->width(), top(_close));
    _max->move(_close->x() - skip - _max->width(), top(_max));
    _restore->move(_max->x(), top(_restore));
    _mini->move(_max->x() - skip - _mini->width(), top(_mini));

    _webView->setGeometry(1, t, w - 2, height() - t - 1);
    if (_pane) _pane->setGeometry(_webView->geometry());
    _dim->setGeometry(0, 0, w, height());
}

void Lanternix_impl::resizeEvent(QResizeEvent *) { layoutTitle(); }

void Lanternix_impl::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const int t = LC::TitleHeight();
    painter.fillRect(0, 0, width(), t, LC::TitleBG());
    painter.fillRect(0, t, width(), height() - t, Qt::white);
}

int Lanternix_impl::hitTest(int x, int y) const {
    const int w = width();
    const int h = height();
    if (x <= CornerReach && y <= CornerReach) return ZoneTopLeft;
    if (x <= CornerReach && y >= h - CornerReach) return ZoneBottomLeft;
    if (y <= CornerReach && x >= w - CornerReach) return ZoneTopRight;
    if (x >= w - CornerReach && y >= h - CornerReach) return ZoneBottomRight;
    if (x <= EdgeReach) return ZoneLeft;
    if (x >= w - EdgeReach) return ZoneRight;
    if (y <= EdgeReach) return ZoneTop;
    if (y >= h - EdgeReach) return ZoneBottom;
    return ZoneMove;
}

void Lanternix_impl::enterEvent(QEvent *event) {
    QWidget::enterEvent(event);
    setMouseTracking(true);
}

void Lanternix_impl::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    setMouseTracking(false);
}

void Lanternix_impl::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    _pressPos = event->globalPos();
    _startGeometry = window()->frameGeometry();
    event->accept();
    window()->activateWindow();
    setFocus(Qt::MouseFocusReason);
    _dragZone = hitTest(event->pos().x(), event->pos().y());
    setCursor(zoneCursor(_dragZone));
}

void Lanternix_impl::mouseReleaseEvent(QMouseEvent *) {
    releaseMouse();
    _dragZone = ZoneNone;
    setCursor(Qt::ArrowCursor);
}

void Lanternix_impl::mouseMoveEvent(QMouseEvent *event) {
    if (_dragZone == ZoneNone) {
        setCursor(zoneCursor(hitTest(event->pos().x(), event->pos().y())));
        return;
    }
    setCursor(zoneCursor(_dragZone));
    if (event->buttons() != Qt::LeftButton) return;
    event->accept();
    const QPoint d = event->globalPos() - _pressPos;
    QWidget *win = window();
    if (_dragZone == ZoneMove) {
        emit clearWindowState();
        win->move(_startGeometry.topLeft() + d);
        return;
    }
    const int x1 = _startGeometry.left();
    const int y1 = _startGeometry.top();
    const int x2 = _startGeometry.right();
    const int y2 = _startGeometry.bottom();
    int left = x1;
    int top = y1;
    int width = x2 - x1 + 1;
    int height = y2 - y1 + 1;
    const QSize least = minimumSize();
    const int z = _dragZone;
    if (z == ZoneLeft || z == ZoneTopLeft || z == ZoneBottomLeft) {
        width = qMax(width - d.x(), least.width());
        left = x2 + 1 - width;
    } else if (z == ZoneRight || z == ZoneTopRight || z == ZoneBottomRight) {
        width = qMax(width + d.x(), least.width());
    }
    if (z == ZoneTop || z == ZoneTopLeft || z == ZoneTopRight) {
        height = qMax(height - d.y(), least.height());
        top = y2 + 1 - height;
    } else if (z == ZoneBottom || z == ZoneBottomLeft || z == ZoneBottomRight) {
        height = qMax(height + d.y(), least.height());
    }
    // The rectangle is the frame's: the client area lies inside it by the frame's margins.
    const QRect frame = win->frameGeometry();
    const QRect client = win->geometry();
    win->setGeometry(QRect(left, top, width, height)
                         .adjusted(client.left() - frame.left(), client.top() - frame.top(),
                                   client.right() - frame.right(),
                                   client.bottom() - frame.bottom()));
}

void Lanternix_impl::onGetWebMessage(const QString &msg) {
    const QJsonObject message = webPayloadObject(msg.toUtf8());
    const QString action = webJsonString(message, QStringLiteral("action"));
    const QString data = webJsonString(message, QStringLiteral("data"));
    if (action == QLatin1String("go_to_channel_info") && !data.isEmpty()) emit goToChannel(data);
}

void Lanternix_impl::onWebFile() {
    if (!_pane) {
        _pane = new DownloadFileTree(this);
        _pane->setSender(_sender);
        _pane->setConfirm(this);
        _pane->setGeometry(_webView->geometry());
    }
    if (_webView->isHidden()) return;
    _webView->hide();
    const qint64 now = lanternixNow();
    // Unsigned, so that a clock that went back lets the request through.
    if (quint64(now - _lastFileListRequest) > quint64(FileListRequestGapMs)) {
        _pane->toRequestFileList();
        _lastFileListRequest = now;
    }
    _pane->show();
    _back->show();
    layoutTitle();
}

void Lanternix_impl::onWebFileBack() {
    if (!_webView->isHidden()) return;
    _webView->show();
    if (_pane) _pane->hide();
    _back->hide();
    layoutTitle();
}

void Lanternix_impl::setUrl(const QString &url) {
    if (_webView->isHidden()) onWebFileBack();
    _webView->setUrl(QUrl(url, QUrl::TolerantMode));
    _webView->show();
}

void Lanternix_impl::showBG() {
    if (!_dim->isHidden()) return;
    _dim->show();
    _dim->raise();
}

void Lanternix_impl::hideBG() {
    emit hideInfoBox();
    _dim->hide();
}

InformBox *Lanternix_impl::currentBox() const {
    for (InformBox *box : findChildren<InformBox *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!box->isHidden()) return box;
    }
    return nullptr;
}

void Lanternix_impl::openBox(const QString &text, const QString &okText, std::function<void()> onOk,
                             const QString &cancelText) {
    emit hideInfoBox();
    showBG();
    QPointer<Lanternix_impl> alive(this);
    const auto closing = [alive](QWidget *box) {
        box->hide();
        box->deleteLater();
        if (alive) alive->hideBG();
    };
    InformBox::Callback ok = [closing, onOk = std::move(onOk)](QWidget *box) {
        closing(box);
        if (onOk) onOk();
    };
    InformBox::Callback cancel;
    if (!cancelText.isEmpty()) cancel = closing;
    auto *box = new InformBox(this, text, okText, std::move(ok), cancelText, std::move(cancel));
    // A box replaced by a newer one goes at once from view, and later from memory.
    connect(this, &Lanternix_impl::hideInfoBox, box, &QWidget::hide);
    connect(this, &Lanternix_impl::hideInfoBox, box, &QObject::deleteLater);
    box->move((width() - box->width()) / 2, (height() - box->height()) / 2);
    box->show();
    box->raise();
}

void Lanternix_impl::showInfo(const QString &text) {
    openBox(text, LC::InfoOK(), nullptr, QString());
}

void Lanternix_impl::confirm(const QString &text, const QString &okText, const QString &cancelText,
                             std::function<void()> accepted) {
    openBox(text, okText, std::move(accepted), cancelText);
}

void Lanternix_impl::webfileListResponse(const QByteArray &json) {
    if (_pane) _pane->onRequestFileList(json);
}

void Lanternix_impl::webfileDownloadOffsetResponse(const QByteArray &json) {
    if (_pane) _pane->onRequestFileDownloadOffset(json);
}

void Lanternix_impl::webfileRestartDownloadResponse(const QByteArray &json) {
    if (_pane) _pane->onRestartDownloadResponse(json);
}

void Lanternix_impl::webfileRemoveHistoryResponse(const QByteArray &json) {
    if (_pane) _pane->onRemoveHistoryResponse(json);
}

void Lanternix_impl::webfileRemoveAllHistoryResponse(const QByteArray &json) {
    if (_pane) _pane->onRemoveAllHistoryResponse(json);
}

void Lanternix_impl::iqCurrentUserInfo(const QByteArray &json) { _bridge->onCurrentUserInfo(json); }
