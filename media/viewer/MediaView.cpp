/*
 * Shows one photo at a time in a frameless window that covers the screen, with stepping, zooming,
 * dragging, saving and message actions. The show methods reset the entry through startEntry(), set
 * its message and history, and pass to displayPhoto(), which fits the picture and lays out the
 * controls. Painting does the image work: paintPicture() swaps in better pixmaps as they load.
 * Mouse and touch input meet in the same handlers, where _over is the hovered control and _down
 * the pressed one. Fades run through animStep(); the notice and the loading dots run on
 * _saveMsgUpdater.
 */
#include "media/viewer/MediaView.h"
#include "lang/datewords.h"

#include "app/AppCorners.h"
#include "app/AppResources.h"
#include "app/HistoryRegistry.h"
#include "app/ItemRegistry.h"
#include "app/LinkTargets.h"
#include "app/OpenWith.h"
#include "app/PlatformWindow.h"
#include "app/appaccessors.h"
#include "app/structs.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/textcommands.h"
#include "core/types.h"
#include "lang/lang.h"
#include "media/viewer/MediaViewChats.h"
#include "platform/platform.h"
#include "session/peer/Peer.h"
#include "session/peer/PeerEnvironment.h"
#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/popupmenu.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

namespace MediaViewer {
namespace {

void logStep(const QString &text) { LOG_I(QStringLiteral("MediaView: ") + text); }

QRect centred(const QRect &outer, const QSize &size) {
    return QRect(outer.x() + (outer.width() - size.width()) / 2,
                 outer.y() + (outer.height() - size.height()) / 2, size.width(), size.height());
}

// A missing image counts as not loaded, so callers need no null test of their own before they use
// the picture.
bool loaded(const ImagePtr &image) { return image.get() && image->loaded(); }

// The decoded full picture itself, for saving and copying: a prepared copy of it would only
// double what a large photo holds.
QPixmap fullPicture(PhotoData *photo) {
    photo->full->restore();
    return photo->full->pixData();
}

// The size a picture of the natural size is shown at when fitted into the window: its own when
// it fits, else scaled down to the window's width and then to its height.
QSize fittedSize(QSize natural, QSize window) {
    // Both limits are applied in turn, the second to the result of the first: 4000 x 3000 in a
    // 1920 x 1080 window becomes 1920 x 1440 and then 1440 x 1080.
    if (natural.width() > window.width()) {
        natural = QSize(window.width(),
                        qRound(double(natural.height()) * window.width() / natural.width()));
    }
    if (natural.height() > window.height()) {
        natural = QSize(qRound(double(natural.width()) * window.height() / natural.height()),
                        window.height());
    }
    return natural;
}

constexpr int kIconWidth = 60, kIconHeight = 56;

// The room a picture is fitted into: the window less a strip at the bottom, which holds the
// caption on the left (header, sender, date) and the save and more controls on the right, and
// as much at the top, so that the fitted picture, centred, never lies under the caption.
QSize fittingRoom(QSize window) {
    // One strip height serves top and bottom, which keeps the room centred in the window. With a
    // strip of 56 a window 1080 high leaves 968; the lower bound of 1 keeps the height positive in
    // a tiny window.
    const int strip = qMax(int(st::mvHeaderTop), kIconHeight);
    return QSize(window.width(), qMax(1, window.height() - 2 * strip));
}
// Milliseconds of the saved notice's three phases: fading in, fully shown, fading out. They are
// durations, not moments, so a phase begins at the sum of those before it.
constexpr uint64 kNoticeShowing = 200, kNoticeShown = 2000, kNoticeHiding = 2500;
// One cycle of the loading dots in milliseconds, and the delay of each dot behind its left
// neighbour.
constexpr int kLoaderPeriod = 600, kLoaderDelta = 150;
// Zoom levels run from -7 (an eighth) to 7 (eight times the natural size).
constexpr int kMaxZoom = 7;

int manhattan(QPoint a, QPoint b) { return (a - b).manhattanLength(); }

} // namespace

// The link of the saved notice: a left click reveals the saved file.
class SaveMsgLink : public ITextLink {
public:
    // The text holds the link by a shared pointer and mouseReleaseEvent() keeps a copy while it
    // hides the window. The QPointer turns null when the viewer is deleted, which onClick() tests.
    explicit SaveMsgLink(MediaView *view) : _view(view) {}

    void onClick(Qt::MouseButton button) const override {
        if (button == Qt::LeftButton && _view) _view->showSaveMsgFile();
    }
    const QLatin1String &type() const override {
        // Returned by reference, so the name has to outlive the call.
        static const QLatin1String name("SaveMsgLink");
        return name;
    }

private:
    QPointer<MediaView> _view;
};

// Creates the window hidden, with everything that does not depend on a photo: timers, the checker
// brush and the saved notice. moveToScreen() comes last because its layout step centres the
// notice, whose size is worked out here.
MediaView::MediaView() {
    setWindowFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint | Qt::Tool |
                   Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    QWidget::hide();
    createWinId();
    setAttribute(Qt::WA_AcceptTouchEvents);
    // The focus hand-over in onCheckActive() works only if the main window already has its native
    // handle at this point.
    if (TWindow *window = App::wnd()) {
        if (QWindow *handle = window->windowHandle()) {
            connect(handle, &QWindow::activeChanged, this, &MediaView::onCheckActive);
        }
    }
    // A negative position means that no arrow was pressed lately. mouseMoveEvent() tests the sign,
    // and finishPress() finds this point far from every place inside the window.
    _lastAction = QPoint(-int(st::mvDeltaFromLastAction), -int(st::mvDeltaFromLastAction));
    _touchTimer.setSingleShot(true);
    connect(&_touchTimer, &QTimer::timeout, this, &MediaView::onTouchTimer);

    // A 16 x 16 checker behind pictures with an alpha channel.
    QPixmap checker(16, 16);
    checker.fill(QColor(255, 255, 255));
    {
        QPainter p(&checker);
        p.fillRect(0, 0, 8, 8, QColor(204, 204, 204));
        p.fillRect(8, 8, 8, 8, QColor(204, 204, 204));
    }
    _transparentBrush = QBrush(checker);

    // "[c]" and "[/c]" mark the link that reveals the saved file.
    QMap<QChar, QPair<QString, QString>> tags;
    tags.insert(QLatin1Char('c'), qMakePair(textcmdStartLink(1), textcmdStopLink()));
    _saveMsgText.setRichText(st::medviewSaveMsgFont, lang(lng_mediaview_saved), _defaultOptions,
                             tags);
    // The index matches the 1 given to textcmdStartLink() above; with different numbers the marked
    // words would not lead to this link.
    _saveMsgText.setLink(1, TextLinkPtr(new SaveMsgLink(this)));
    const QMargins padding = st::medviewSaveMsgPadding;
    // The notice takes its size from its text once; updateLayout() only moves it.
    _saveMsg = QRect(0, 0, _saveMsgText.maxWidth() + padding.left() + padding.right(),
                     st::medviewSaveMsgFont->height + padding.top() + padding.bottom());

    _loaderStarted = getms();
    _controlsHideTimer.setSingleShot(true);
    connect(&_controlsHideTimer, &QTimer::timeout, this, [this] { onHideControls(); });
    _saveMsgUpdater.setSingleShot(true);
    connect(&_saveMsgUpdater, &QTimer::timeout, this, &MediaView::updateImage);
    _prepareTimer.setSingleShot(true);
    connect(&_prepareTimer, &QTimer::timeout, this, [this] { prepareNeighbours(); });
    moveToScreen();
}

MediaView::~MediaView() {
    logStep(QStringLiteral("~MediaView"));
    // The menus are disconnected before they go: their destroyed signal would otherwise run
    // onMenuDestroy() or the drop-down's handler, which set focus and update hover states, on a
    // viewer that is itself being destroyed.
    for (PopupMenu *menu : {_menu, _dropdown}) {
        if (!menu) continue;
        disconnect(menu, nullptr, this, nullptr);
        delete menu;
    }
}

// Covers the screen that holds the centre of the main window, or the primary screen when there is
// no main window or its centre lies on no screen. The layout is updated explicitly because an
// unchanged geometry brings no resize event, and a hidden widget gets its own only when it is
// shown.
void MediaView::moveToScreen() {
    logStep(QStringLiteral("move to screen"));
    QScreen *screen = nullptr;
    if (TWindow *window = App::wnd()) {
        const QRect g = window->geometry();
        screen = QGuiApplication::screenAt(QPoint(g.x() + g.width() / 2, g.y() + g.height() / 2));
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen && screen->geometry() != geometry()) setGeometry(screen->geometry());
    updateLayout();
}

void MediaView::resizeEvent(QResizeEvent *e) {
    MediaViewWindow::resizeEvent(e);
    updateLayout();
    // The prepared pixmap may have been made for the old window size, so it is dropped and the
    // next paint chooses again. Zoom and drag position are lost too, since fitPicture() sets them
    // anew.
    if (_photo) {
        fitPicture();
        _current = QPixmap();
        _currentLevel = -1;
        _currentFitted = false;
        updateControls();
    }
}

void MediaView::updateLayout() {
    const int margin = int(st::mvControlMargin), size = int(st::mvControlSize);
    // The arrows start below the close button's corner and end as far from the bottom. With a
    // margin of 10 and a size of 50, skip is 70, and a window 1080 high gives arrows 940 high.
    const int skip = 2 * margin + size;
    _closeNav = myrtlrect(width() - margin - size, margin, size, size);
    _closeNavIcon = centred(_closeNav, st::mvClose.size());
    _leftNav = myrtlrect(margin, skip, size, height() - 2 * skip);
    _leftNavIcon = centred(_leftNav, st::mvLeft.size());
    _rightNav = myrtlrect(width() - margin - size, skip, size, height() - 2 * skip);
    _rightNavIcon = centred(_rightNav, st::mvRight.size());
    _saveMsg.moveTo((width() - _saveMsg.width()) / 2, (height() - _saveMsg.height()) / 2);
}

// Clears what belongs to the previous entry. Callers set the message id, the permissions and the
// overview kind after this call, because it resets all of them; _photo is left for the caller to
// replace.
void MediaView::startEntry(History *history, Xmpp::Peer *profilePeer) {
    _history = history;
    _profilePeer = profilePeer;
    _saveMsgStarted = 0;
    _over = None;
    _down = None;
    _pressed = false;
    _dragging = 0;
    setCursor(Qt::ArrowCursor);
    // Hover fades of the previous entry end at once, and overLevel() then falls back to plain 0 or
    // 1.
    if (!_animations.isEmpty()) {
        _animations.clear();
        _animOpacities.clear();
        anim::stop(this);
    }
    _index = -1;
    _messageId.clear();
    _canForward = _canDelete = false;
    _overviewKind = OverviewNone;
}

void MediaView::showPhoto(PhotoData *photo, HistoryItem *item) {
    logStep(QStringLiteral("show photo by history item"));
    App::HistoryRegistry *histories = App::historyRegistry();
    MediaViewChats *chats = mediaViewChats();
    // Without a registry the history stays null, and the photo is shown without arrows or a
    // position in the list.
    startEntry(histories ? histories->itemHistory(item) : nullptr, nullptr);
    if (histories) {
        _messageId = histories->itemUuid(item);
        _canForward = histories->itemType(item) == 0;
    }
    _canDelete = chats && chats->itemCanDelete(item);
    _photo = photo;
    if (_history) {
        _overviewKind = OverviewPhotos;
        // Reads _history, _overviewKind and _messageId, so those are set first. When the message
        // is not in the list _index stays -1, which hides the arrows and makes moveToNext()
        // return.
        findCurrent();
    }
    // Comes after _messageId and _index are known: the sender, the header and the arrows are
    // worked out inside.
    displayPhoto(photo, item);
    // A delta of 0 means no direction yet, so the neighbours on both sides are loaded.
    preloadData(0);
    activateControls();
}

// With a peer and no history there is no list to step through; the header names a profile photo
// and the peer serves as the sender.
void MediaView::showPhoto(PhotoData *photo, Xmpp::Peer *peer) {
    logStep(QStringLiteral("show photo by peer avatar"));
    showWithoutChat(photo, peer);
}

// Neither history nor peer: preloadData() returns at once, and no sender, forwarding or deletion
// is offered.
void MediaView::showSingleMsgPhoto(PhotoData *photo) {
    logStep(QStringLiteral("show single photo"));
    showWithoutChat(photo, nullptr);
}

void MediaView::showWithoutChat(PhotoData *photo, Xmpp::Peer *profilePeer) {
    startEntry(nullptr, profilePeer);
    _photo = photo;
    displayPhoto(photo, nullptr);
    preloadData(0);
    activateControls();
}

void MediaView::displayPhoto(PhotoData *photo, HistoryItem *item) {
    logStep(QStringLiteral("display photo"));
    _photo = photo;
    // A null pixmap with level -1 tells paintPicture() that nothing is prepared, so any loaded
    // thumb, medium or full image may be taken.
    _current = QPixmap();
    _currentLevel = -1;
    _currentFitted = false;
    _down = None;
    // The window size has to be right before fitPicture() divides by it. A visible viewer keeps
    // its screen while stepping.
    if (isHidden()) moveToScreen();
    fitPicture();
    MediaViewChats *chats = mediaViewChats();
    // The message's sender is asked for only when there is a message; otherwise the profile's peer
    // stands in, which may be null.
    _sender = (!_messageId.isEmpty() && item && chats) ? chats->itemFrom(item) : _profilePeer;
    updateControls();
    if (_photo->full.get()) _photo->full->load(false, true);
    // Only a hidden viewer has to be shown. For a step in a visible one, updateControls() has
    // already asked for the repaint.
    if (isHidden()) {
        logStep(QStringLiteral("display photo, is hidden, to show"));
        psUpdateOverlayed(this);
        show();
        psShowOverAll(this, true);
    }
    logStep(QStringLiteral("display photo end"));
}

// The picture fitted into the room above the caption at its own size at most, centred in the
// window, at the zoom level nearest to the fitted scale. A photo that reports no size is never
// divided by: it is shown as an empty frame.
void MediaView::fitPicture() {
    _zoom = 0;
    _w = !_photo->full.get() ? 0 : convertScale(_photo->full->width());
    _h = !_photo->full.get() ? 0 : convertScale(_photo->full->height());
    if (_w <= 0 || _h <= 0) _w = _h = 0;
    // Kept from before the fitting: naturalSize(), the zoom levels and the prepared pixmap are all
    // based on this width, while _w is the width on screen.
    _naturalWidth = _w;
    const QSize fitted = fittedSize(QSize(_w, _h), fittingRoom(size()));
    // Level -n stands for a scale of 1/(n+1). A photo 4000 wide fitted to 1440 has a ratio of
    // 2.78, rounded to 3, so the level is -2; _w keeps the exact fitted width until the next zoom.
    if (fitted != QSize(_w, _h)) _zoom = -(qRound(double(_w) / qMax(fitted.width(), 1)) - 1);
    _w = fitted.width();
    _h = fitted.height();
    _x = (width() - _w) / 2;
    _y = (height() - _h) / 2;
}

// The natural size of the picture at the interface scale: the prepared one, or before the
// first paint (or while the prepared one is only the fitted picture) the size the full image
// reports.
QSize MediaView::naturalSize() const {
    const int retina = qMax(1, cIntRetinaFactor());
    // The prepared pixmap holds device pixels, so its size is divided by the same factor it was
    // multiplied with in paintPicture().
    if (!_current.isNull() && !_currentFitted) return _current.size() / retina;
    const int fullW = !_photo || !_photo->full.get() ? 0 : _photo->full->width();
    const int fullH = !_photo || !_photo->full.get() ? 0 : _photo->full->height();
    // An image that reports no size gives height 0, which avoids the division below.
    if (fullW <= 0 || fullH <= 0) return QSize(_naturalWidth, 0);
    // Rounded up as in paintPicture(), so the height does not change when the pixmap is prepared:
    // 1000 x 667 at a natural width of 500 gives 333.5 and thus 334.
    return QSize(_naturalWidth, int(std::ceil(double(fullH) * _naturalWidth / fullW)));
}

// At level 7 the same level is passed on, and zoomTo() returns without a change.
void MediaView::zoomIn() { zoomTo(_zoom < kMaxZoom ? _zoom + 1 : _zoom); }

void MediaView::zoomOut() { zoomTo(_zoom > -kMaxZoom ? _zoom - 1 : _zoom); }

// Back to the natural size: first centred at the current level, then scaled about the centre.
void MediaView::zoomReset() {
    // Turns a natural length into one at the current level: at level 2 a length of 500 becomes
    // 1500, at level -2 a length of 600 becomes 200.
    const auto scaled = [this](int v) {
        return _zoom >= 0 ? qRound(double(v) * (_zoom + 1)) : qRound(double(v) / (1 - _zoom));
    };
    // Puts the picture's middle on the window's middle first. zoomTo() keeps that point in place,
    // so the natural size comes out centred as well.
    _x = scaled(-(_naturalWidth / 2)) + width() / 2;
    _y = scaled(-(naturalSize().height() / 2)) + height() / 2;
    update();
    zoomTo(0);
}

// Keeps the point at the window's centre where it is. Zooming out never shrinks the shown
// picture below a pixel.
void MediaView::zoomTo(int level) {
    while ((level < 0 && (1 - level) > _w) || (1 - level) > _h) ++level;
    if (level == _zoom) return;
    const QSize natural = naturalSize();
    const double cx = width() / 2.0, cy = height() / 2.0;
    // Uses the old _zoom, so the offsets have to be converted before _zoom is overwritten below.
    const auto toNatural = [this](double v) {
        return _zoom >= 0 ? v / (_zoom + 1) : v * (1 - _zoom);
    };
    // The top left corner as seen from the window's centre, in natural pixels. In a window 1000
    // wide a picture at 400 has the offset -100; at level 1 this becomes -200, which puts the
    // picture at 300.
    const double nx = toNatural(_x - cx), ny = toNatural(_y - cy);
    _zoom = level;
    // Level 0 takes the second branch and divides by 1, which leaves the value as it is.
    const auto fromNatural = [level](double v) {
        return level > 0 ? v * (level + 1) : v / (1 - level);
    };
    // Computed from the natural size and not from the previous _w, so rounding does not build up
    // over repeated zooming.
    _w = qRound(fromNatural(natural.width()));
    _h = qRound(fromNatural(natural.height()));
    _x = qRound(fromNatural(nx) + cx);
    _y = qRound(fromNatural(ny) + cy);
    // Zooming about the centre can leave a gap at an edge or a small picture off centre; this puts
    // the new position back within its limits.
    snapXY();
    update();
}

// A picture narrower than the window stays centred; a wider one leaves no gap at either side.
void MediaView::snapXY() {
    const int dx = width() - _w, dy = height() - _h;
    // In a window 1000 wide a picture of 1600 gives dx = -600, so _x may run from -600 to 0. A
    // picture of 400 gives dx = 600, both limits become 300 and it is held in the centre.
    _x = qMin(qMax(_x, qMin(dx, dx / 2)), qMax(0, dx / 2));
    _y = qMin(qMax(_y, qMin(dy, dy / 2)), qMax(0, dy / 2));
}

void MediaView::findCurrent() {
    logStep(QStringLiteral("find current"));
    MediaViewChats *chats = mediaViewChats();
    if (!chats) return;
    const int size = chats->overviewSize(_history, _overviewKind);
    // A plain search from the front, done once for each opened message; stepping afterwards moves
    // _index directly.
    for (int i = 0; i < size; ++i) {
        if (chats->overviewMsgId(_history, _overviewKind, i) == _messageId) {
            _index = i;
            break;
        }
    }
    const int count = chats->overviewCount(_history, _overviewKind);
    if (count < 0 || (_index == 0 && count >= 1)) loadBack();
}

// No older photos are requested: the viewer steps through what the history has loaded.
void MediaView::loadBack() { logStep(QStringLiteral("load back")); }

// Null when there is no chat access, history or peer, so callers test the result before they ask
// for its photo. The peer's name and the message id together form the key.
HistoryItem *MediaView::itemAt(int index) const {
    MediaViewChats *chats = mediaViewChats();
    Xmpp::Peer *peer = chats && _history ? chats->historyPeer(_history) : nullptr;
    if (!peer) return nullptr;
    return App::histItemById(peer->name(), chats->overviewMsgId(_history, _overviewKind, index));
}

// Looks the message up by its id and not through _index, so the actions also work for a message
// that is missing from the overview. The lookup is repeated on each call; no item pointer is
// stored here.
HistoryItem *MediaView::currentItem() const {
    MediaViewChats *chats = mediaViewChats();
    Xmpp::Peer *peer = chats && _history ? chats->historyPeer(_history) : nullptr;
    if (!peer || _messageId.isEmpty()) return nullptr;
    return App::histItemById(peer->name(), _messageId);
}

// The index moves only to an item that is there with a photo, so the header and the actions
// always describe the photo shown.
void MediaView::moveToNext(int delta) {
    logStep(QStringLiteral("move to next, delta:%1").arg(delta));
    MediaViewChats *chats = mediaViewChats();
    if (_index < 0 || !_history || _overviewKind != OverviewPhotos || !chats) return;
    const int next = _index + delta;
    if (next >= 0 && next < chats->overviewSize(_history, _overviewKind)) {
        HistoryItem *item = itemAt(next);
        PhotoData *photo = item ? chats->itemPhoto(item) : nullptr;
        App::HistoryRegistry *histories = App::historyRegistry();
        if (photo && histories) {
            // The index, the id and both permissions change together, and before displayPhoto(),
            // which reads them for the sender, the header and the arrows.
            _index = next;
            _messageId = histories->itemUuid(item);
            _canForward = !_messageId.isEmpty() && histories->itemType(item) == 0;
            _canDelete = chats->itemCanDelete(item);
            displayPhoto(photo, item);
            // Passes the step on as the direction, so loading runs ahead of the user.
            preloadData(delta);
        } else {
            logStep(QStringLiteral("move to next, no photo at %1").arg(next));
        }
    }
    if (delta < 0 && _index < 5) loadBack();
}

void MediaView::preloadData(int delta) {
    logStep(QStringLiteral("preload data, delta:%1").arg(delta));
    // Without a place in the list and without a peer there is nothing nearby to load.
    if (_index < 0 && !_profilePeer) return;
    if (!_profilePeer && _overviewKind == OverviewNone) return;
    // The range to load around _index. At index 10 a step of 1 gives 11 to 14, a step of -1 gives
    // 9 down to 6, and 0 gives 9 to 11.
    int from = _index + (delta ? delta : -1), till = _index + (delta ? 4 * delta : 1);
    // A backward step yields the larger bound first; the loops here and in prepareNeighbours()
    // count upwards.
    if (from > till) std::swap(from, till);
    // The entry two steps behind. After a step from 5 to 6 it is 4, so the photo just left stays
    // available for a step back.
    const int forget = _index - 2 * delta;

    MediaViewChats *chats = mediaViewChats();
    if (!_history || _overviewKind == OverviewNone || !chats) {
        // A profile photo has no list; the peer's own image is requested instead.
        if (_profilePeer) {
            if (Xmpp::PeerImage *image = _profilePeer->photo()) image->load();
        }
        return;
    }
    const int size = chats->overviewSize(_history, _overviewKind);
    for (int i = from; i <= till; ++i) {
        // Near either end the range reaches past the list, and the current photo is already being
        // loaded by displayPhoto().
        if (i < 0 || i >= size || i == _index) continue;
        HistoryItem *item = itemAt(i);
        if (!item) continue;
        if (PhotoData *photo = chats->itemPhoto(item)) {
            // An image that was never set has a null pointer, which is tested before the load
            // request. For documents only the thumb is requested.
            if (photo->full.get()) photo->full->load(false, true);
        } else if (DocumentData *document = chats->itemDocument(item)) {
            if (document->thumb.get()) document->thumb->load(false, true);
        }
    }
    // The range is stored for the timer, whose handler runs after this call has returned. A
    // further step before that overwrites the range and restarts the timer.
    _prepareFrom = from;
    _prepareTill = till;
    _prepareTimer.start(0);
    // With a delta of 0 forget equals _index, and the last test keeps the shown photo from being
    // dropped.
    if (forget >= 0 && forget < size && forget != _index) {
        if (HistoryItem *item = itemAt(forget)) {
            if (PhotoData *photo = chats->itemPhoto(item)) {
                photo->forget();
            } else if (DocumentData *document = chats->itemDocument(item)) {
                document->forget();
            }
        }
    }
}

// Neighbours whose full picture is there but not decoded get their fitted picture when the
// event loop is next idle, after the step's own paint, so stepping to one decodes nothing.
void MediaView::prepareNeighbours() {
    MediaViewChats *chats = mediaViewChats();
    // The timer fires later than the step that started it; by then the viewer may have been hidden
    // or opened on a photo without a list.
    if (isHidden() || !chats || !_history || _overviewKind == OverviewNone || _index < 0) return;
    const int count = chats->overviewSize(_history, _overviewKind);
    const int retina = qMax(1, cIntRetinaFactor());
    for (int i = _prepareFrom; i <= _prepareTill; ++i) {
        if (i < 0 || i >= count || i == _index) continue;
        HistoryItem *item = itemAt(i);
        PhotoData *photo = item ? chats->itemPhoto(item) : nullptr;
        // Skips photos that have not arrived or whose picture needs no deferred decoding.
        if (!photo || !loaded(photo->full) || !photo->full->decodeDeferred()) continue;
        const QSize natural(convertScale(photo->full->width()),
                            convertScale(photo->full->height()));
        if (natural.width() <= 0 || natural.height() <= 0) continue;
        // The same fitting as in fitPicture(), and the same device pixel factor as in
        // paintPicture(). The sizes have to agree, or the picture made here would not be the one
        // asked for when the photo is shown.
        const QSize shown = fittedSize(natural, fittingRoom(size()));
        // A photo that fits at its natural size is skipped, because paintPicture() takes the full
        // picture for it and not a fitted one.
        if (shown != natural)
            photo->full->pixFitted(shown.width() * retina, shown.height() * retina);
    }
}

void MediaView::updateControls() {
    logStep(QStringLiteral("update controls"));
    if (!_photo) return;
    // unixtime() counts seconds while the photo's date counts milliseconds, hence the two
    // different conversions.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(unixtime());
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(_photo->date));
    const QString time = langTimeText(date.time());
    // Calendar days are compared, not spans of 24 hours: a photo from 23:59 seen at 00:01 belongs
    // to yesterday.
    if (date.date() == now.date()) {
        _dateText = lng_mediaview_today(lt_time, time);
    } else if (date.date().addDays(1) == now.date()) {
        _dateText = lng_mediaview_yesterday(lt_time, time);
    } else {
        _dateText = lng_mediaview_date_time(
            lt_date, date.date().toString(QStringLiteral("yyyy.MM.dd")), lt_time, time);
    }
    _senderName = _sender ? _sender->displayName() : QString();

    // Sets the header's rectangle, which updateOver() needs further down.
    updateHeader();
    MediaViewChats *chats = mediaViewChats();
    const int size = _history && chats ? chats->overviewSize(_history, _overviewKind) : 0;
    const int count = _history && chats ? chats->overviewCount(_history, _overviewKind) : 0;
    // At the first loaded photo the left arrow stays visible while the history counts more photos
    // than it has loaded. With 20 loaded of 100 it shows at index 0; with 100 of 100 it does not.
    _leftNavVisible = _index > 0 || (_index == 0 && _history && size < count);
    // To the right only loaded entries count; an _index of -1 hides both arrows.
    _rightNavVisible = _index >= 0 && _history && _index + 1 < size;
    // Saving needs the full picture, so the control is absent until a call of this method finds it
    // loaded.
    _saveVisible = loaded(_photo->full);

    _saveNav = myrtlrect(width() - 2 * kIconWidth, height() - kIconHeight, kIconWidth, kIconHeight);
    _saveNavIcon = centred(_saveNav, st::mvSave.size());
    _moreNav = myrtlrect(width() - kIconWidth, height() - kIconHeight, kIconWidth, kIconHeight);
    _moreNavIcon = centred(_moreNav, st::mvMore.size());
    const int textLeft = int(st::mvTextLeft), textTop = height() - int(st::mvTextTop);
    if (_sender) {
        // The name gets a third of the window at most, and the date starts after the width
        // actually used. senderLine() cuts a longer name to this box.
        const int nameWidth = qMin(st::mvFont->width(_senderName), width() / 3);
        _nameNav = myrtlrect(textLeft, textTop, nameWidth, st::mvFont->height);
        _dateNav = myrtlrect(textLeft + nameWidth + int(st::mvTextSkip), textTop,
                             st::mvFont->width(_dateText), st::mvFont->height);
    } else {
        // An empty rectangle contains no point, so updateOver() cannot report the sender when
        // there is none.
        _nameNav = QRect();
        _dateNav = myrtlrect(textLeft, textTop, st::mvFont->width(_dateText), st::mvFont->height);
    }
    // The controls may have moved under a resting pointer, so the hovered one is determined again
    // without waiting for a mouse move.
    updateOver(mapFromGlobal(QCursor::pos()));
    update();
    logStep(QStringLiteral("update controls end"));
}

void MediaView::updateHeader() {
    logStep(QStringLiteral("update header"));
    MediaViewChats *chats = mediaViewChats();
    int count = 0, n = _index;
    if (_history && _overviewKind != OverviewNone && chats) {
        const int size = chats->overviewSize(_history, _overviewKind);
        const int known = chats->overviewCount(_history, _overviewKind);
        // A total that is unknown or zero is replaced by the number of loaded entries.
        count = known > 0 ? known : size;
        // The loaded entries are taken as the last ones of the whole list. With 20 loaded of 100,
        // index 0 gives n = 80 and the header counts it as 81 of 100.
        if (_index >= 0) n = _index + count - size;
    } else if (_profilePeer) {
        count = 1;
    }
    // A position is shown for two or more photos; a lone one gets a descriptive title below.
    if (_index >= 0 && _index < count && count >= 2) {
        _headerText = lng_mediaview_n_of_count(lt_n, QString::number(n + 1), lt_count,
                                               QString::number(count));
    } else if (_profilePeer) {
        _headerText = lang(lng_mediaview_profile_photo);
    } else if (_history) {
        Xmpp::Peer *peer = chats ? chats->historyPeer(_history) : nullptr;
        _headerText = lang((peer && peer->isGroup()) ? lng_mediaview_group_photo
                                                     : lng_mediaview_single_photo);
    }
    _headerHasLink = _overviewKind != OverviewNone && _history;
    int headerWidth = st::mvThickFont->width(_headerText);
    if (headerWidth > width() / 3) {
        _headerText = st::mvThickFont->elided(_headerText, width() / 3, Qt::ElideMiddle);
        // Measured again after the cut, so the clickable area and the underline match the
        // shortened text.
        headerWidth = st::mvThickFont->width(_headerText);
    }
    _headerNav = myrtlrect(int(st::mvTextLeft), height() - int(st::mvHeaderTop), headerWidth,
                           st::mvThickFont->height);
}

QString MediaView::senderLine() const {
    // The box is the name's whole-pixel width when the name fits; the eliding measures in
    // fractions of a pixel and would cut a name that fits by less than one ("Ada" to "A...").
    if (st::mvFont->width(_senderName) <= _nameNav.width()) return _senderName;
    // Reached only by a name that is wider than its box, which means wider than a third of the
    // window.
    return st::mvFont->elided(_senderName, _nameNav.width());
}

// The order of the list is the order in the menu, and both menus are filled from it. Save As is
// always listed; onSaveAs() itself returns when the full picture is not loaded.
QList<MediaView::Action> MediaView::visibleActions() const {
    QList<Action> result;
    App::HistoryRegistry *histories = App::historyRegistry();
    HistoryItem *item = currentItem();
    if (item && histories && histories->itemType(item) == 0) result.append(ToMessage);
    if (_photo && loaded(_photo->full)) result.append(Copy);
    if (_canForward) result.append(Forward);
    if (_canDelete) result.append(Delete);
    result.append(SaveAs);
    return result;
}

QString MediaView::actionText(Action action) {
    switch (action) {
    case ToMessage: return lang(lng_context_to_msg);
    case Copy: return lang(lng_mediaview_copy);
    case Forward: return lang(lng_mediaview_forward);
    case Delete: return lang(lng_mediaview_delete);
    case SaveAs: return lang(lng_mediaview_save_as);
    }
    return QString();
}

void MediaView::updateDropdown() { logStep(QStringLiteral("update dropdown")); }

void MediaView::fillMenu(PopupMenu *menu) {
    // The slots are given by name and looked up at run time. Renaming one of these methods
    // compiles without complaint here but leaves its menu entry without effect.
    for (Action action : visibleActions()) {
        const char *slot = nullptr;
        switch (action) {
        case ToMessage: slot = SLOT(onToMessage()); break;
        case Copy: slot = SLOT(onCopy()); break;
        case Forward: slot = SLOT(onForward()); break;
        case Delete: slot = SLOT(onDelete()); break;
        case SaveAs: slot = SLOT(onSaveAs()); break;
        }
        menu->addAction(actionText(action), this, slot)->setEnabled(true);
    }
}

// The more control's menu: the allowed actions, right-aligned above the control. It stays
// until it hides, and the controls with it. Above, not over it: the menu opens as the pointer
// reaches the control, and one laid over it would take the click meant for the control (its
// last action, Save As, which saves without a word when no folder is asked for).
void MediaView::onDropdown() {
    updateDropdown();
    // Both the hover and the click on the control queue a call to this method. The second one
    // finds the menu present and returns; a viewer closed in the meantime opens no menu.
    if (_dropdown || isHidden()) return;
    _dropdown = new PopupMenu(st::mvPopupMenu);
    fillMenu(_dropdown);
    connect(_dropdown, &QObject::destroyed, this, [this](QObject *obj) {
        // Only the menu currently stored clears the pointer. It has to be null before
        // onDropdownHiding() runs, as updateOver() and the hiding of the controls follow from
        // there.
        if (obj != _dropdown) return;
        _dropdown = nullptr;
        onDropdownHiding();
    });
    // The keys come back here as it goes, and the click on the control that follows the
    // pointer's arrival keeps it open.
    _dropdown->setOpener(this, QRect(mapToGlobal(_moreNav.topLeft()), _moreNav.size()));
    // From the control's top edge: with no room below, the menu turns upwards from there. Its
    // right edge is the icon's: put at the control's right edge it ran off the screen and was
    // pushed against the screen's edge, where the control's area ends too.
    const int right =
        _moreNavIcon.right() + 1 - _dropdown->width() + _dropdown->shadowMargins().right();
    // In a right-to-left layout the control's left edge is used and the width calculation above
    // has no part.
    _dropdown->popup(mapToGlobal(QPoint(rtl() ? _moreNav.left() : right, _moreNav.top())));
}

// A menu that is hidden but not yet destroyed does not count as shown.
bool MediaView::dropdownShown() const { return _dropdown && !_dropdown->isHidden(); }

void MediaView::onDropdownHiding() {
    setFocus();
    // Hovering more just now does not open it again.
    _ignoringDropdown = true;
    _lastMouseMovePos = mapFromGlobal(QCursor::pos());
    updateOver(_lastMouseMovePos);
    // updateOverState() reads the flag while it runs, so it is cleared only after the hover
    // update.
    _ignoringDropdown = false;
    // If the hide timer ran out while the menu was open, onHideControls() returned without hiding
    // anything. That is made up for here; a timer still running will do it later.
    if (!_controlsHideTimer.isActive()) onHideControls(true);
}

void MediaView::onMenuDestroy(QObject *obj) {
    // contextMenuEvent() may already have put a new menu in place of the one being destroyed, and
    // that pointer must survive.
    if (obj == _menu) _menu = nullptr;
    // The click that closed the menu is not a click on the viewer too.
    _receiveMouse = false;
    // Presses are accepted again on the next pass of the event loop, after the event that closed
    // the menu has been dealt with.
    QTimer::singleShot(0, this, &MediaView::receiveMouse);
}

void MediaView::receiveMouse() { _receiveMouse = true; }

void MediaView::contextMenuEvent(QContextMenuEvent *e) {
    // A right click beside the picture opens nothing. A request from the keyboard has no
    // meaningful position, so it is not tested against the picture.
    if (e->reason() == QContextMenuEvent::Mouse && !pictureRect().contains(e->pos())) return;
    if (_menu) {
        // Deleted later and not at once, as the old menu may still be handling an event;
        // onMenuDestroy() tells it from the new one by its address.
        _menu->deleteLater();
        _menu = nullptr;
    }
    _menu = new PopupMenu(st::mvPopupMenu);
    _menu->setOpener(this);
    updateDropdown();
    fillMenu(_menu);
    connect(_menu, &QObject::destroyed, this, &MediaView::onMenuDestroy);
    _menu->popup(e->globalPos());
    e->accept();
}

void MediaView::onCheckActive() {
    TWindow *window = App::wnd();
    // When the main window becomes active under a visible viewer, activation and keyboard focus
    // pass to the viewer, so its keys keep working.
    if (window && isVisible() && window->isActiveWindow() && window->hasFocus()) {
        activateWindow();
        setFocus();
    }
}

void MediaView::showSaveMsgFile() {
    logStep(QStringLiteral("show save msg file"));
    if (App::FileOpener *opener = App::fileOpener()) {
        opener->showInFolder(_saveMsgFilename);
    } else {
        psShowInFolder(_saveMsgFilename);
    }
}

// Hides the window and leaves the viewer object alive. It does not itself clear _history or
// _messageId, which onDelete() depends on when it looks the item up afterwards.
void MediaView::close() {
    logStep(QStringLiteral("close"));
    if (_menu) _menu->hideMenu(true);
    if (TWindow *window = App::wnd()) {
        window->hideLayer(true);
    } else {
        QWidget::hide();
    }
}

void MediaView::hideEvent(QHideEvent *e) {
    // The next opening starts with the controls fully visible and no fade in progress; the stopped
    // timer cannot hide them while the window is away.
    _controlsHideTimer.stop();
    _controlsState = Shown;
    _controlsOpacity = anim::fvalue(1);
    MediaViewWindow::hideEvent(e);
}

void MediaView::onSaveAs() {
    if (!_photo || !loaded(_photo->full)) return;
    QString file;
    // The dialog shows above the viewer.
    psBringToBack(this);
    // The dialog blocks until it is answered. The viewer goes back on top in either case, before
    // the result is looked at.
    const bool accepted = filedialogGetSaveFile(
        file, lang(lng_save_photo), QStringLiteral("JPEG Image (*.jpg);;") + cFileFilterAll(),
        filedialogDefaultName(QStringLiteral("photo"), QStringLiteral(".jpg"), QString(), false));
    psShowOverAll(this, true);
    if (accepted && !file.isEmpty()) {
        // The format is fixed to JPEG whatever extension the user typed, and JPEG keeps no alpha
        // channel.
        if (!fullPicture(_photo).toImage().save(file, "JPG")) {
            LOG_W(QStringLiteral("MediaView: could not save the photo to %1").arg(file));
        }
    }
}

void MediaView::onDownload() {
    // When the user wants to be asked for a place, this is the same as Save As and shows no
    // notice.
    if (cAskDownloadPath()) {
        onSaveAs();
        return;
    }
    QString path = cDownloadPath();
    // An empty setting means the platform's download folder and the word "tmp" the temporary one;
    // any other text is used as a path.
    if (path.isEmpty()) {
        path = psDownloadPath();
    } else if (path == QLatin1String("tmp")) {
        path = cTempDir();
    }
    QString saved;
    if (_photo && loaded(_photo->full)) {
        if (!QDir().mkpath(path)) LOG_W(QStringLiteral("MediaView: could not make %1").arg(path));
        saved = filedialogDefaultName(QStringLiteral("photo"), QStringLiteral(".jpg"), path, false);
        if (!fullPicture(_photo).toImage().save(saved, "JPG")) {
            LOG_W(QStringLiteral("MediaView: could not save the photo to %1").arg(saved));
            // An empty name marks the failure, so the notice below does not announce a file that
            // was not written.
            saved.clear();
        }
    } else {
        // The picture is not loaded any more or not yet: the control disappears until
        // updateControls() decides again.
        _saveVisible = false;
        update(_saveNavIcon);
    }
    if (!saved.isEmpty()) notifySaved(saved);
}

void MediaView::notifySaved(const QString &name) {
    _saveMsgFilename = name;
    // The start time is also the flag that the notice is showing; 0 means there is none. Saving
    // again while it shows restarts its phases.
    _saveMsgStarted = getms();
    _saveMsgOpacity = anim::fvalue(0, 1);
    // One repaint is enough to start it: paintSaveMsg() then keeps its own timer going.
    update(_saveMsg);
}

void MediaView::onCopy() {
    // The shortcut also works with the drop-down open, so the menu is closed here.
    if (dropdownShown()) _dropdown->hideMenu();
    // The clipboard gets the full picture at its own size, independent of zoom and fitting.
    if (_photo && loaded(_photo->full)) QApplication::clipboard()->setPixmap(fullPicture(_photo));
}

void MediaView::onForward() {
    // The item is checked before closing, so the viewer stays open when the message cannot be
    // found.
    HistoryItem *item = currentItem();
    MediaViewChats *chats = mediaViewChats();
    if (!item || !chats) return;
    close();
    // Names the message that forwardContextItem() acts on, so it has to come first.
    App::setContextItem(_messageId);
    chats->forwardContextItem();
}

void MediaView::onDelete() {
    logStep(QStringLiteral("on delete"));
    // Closes in any case, even when the message turns out to be gone. The lookup below still works
    // because close() leaves the message id in place.
    close();
    HistoryItem *item = currentItem();
    MediaViewChats *chats = mediaViewChats();
    if (!item || !chats) return;
    App::setContextItem(_messageId);
    chats->deleteContextItem();
}

void MediaView::onToMessage() {
    // Used by the menu and by a click on the date. An item found here means that _history has a
    // peer, which the last call of this method relies on for the name.
    HistoryItem *item = currentItem();
    MediaViewChats *chats = mediaViewChats();
    if (!item || !chats) return;
    close();
    chats->showPeerHistory(chats->historyPeer(_history)->name(), _messageId);
}

void MediaView::onOverview() {
    logStep(QStringLiteral("on overview"));
    if (_menu) _menu->hideMenu(true);
    if (_history && _overviewKind != OverviewNone) {
        close();
    } else {
        update();
    }
}

// Each tick repaints the notice's rectangle alone. The paint also lets paintPicture() check
// whether a better image has arrived, which is how a finished download replaces the blurred one.
void MediaView::updateImage() { update(_saveMsg); }

void MediaView::activateControls() {
    // Starting a running timer restarts it, so the controls hide only after a full period without
    // activity.
    _controlsHideTimer.start(int(st::mvWaitHide));
    // Controls that are shown or already fading in are left alone; a new start would make them
    // flicker.
    if (_controlsState == Hiding || _controlsState == Hidden) {
        _controlsState = Showing;
        _controlsAnimStarted = getms();
        _controlsOpacity.start(1);
        if (!animating()) anim::start(this);
    }
}

void MediaView::onHideControls(bool force) {
    // An open drop-down keeps the controls visible. The timer is not restarted; onDropdownHiding()
    // completes the hiding later.
    if (!force && dropdownShown()) return;
    if (_controlsState == Hiding || _controlsState == Hidden) return;
    _controlsState = Hiding;
    _controlsAnimStarted = getms();
    _controlsOpacity.start(0);
    if (!animating()) anim::start(this);
}

void MediaView::setControlsCursor() {
    // The pointer vanishes together with the controls and comes back through the Showing state.
    if (_controlsState == Hidden) {
        setCursor(Qt::BlankCursor);
    } else {
        setCursor(_over == None ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
}

// Runs two independent kinds of fade, the controls as a whole and the highlight of single
// controls, both timed by getms() and not by the argument. The result tells whether another step
// is needed.
bool MediaView::animStep(double) {
    const uint64 now = getms();
    bool running = false;
    if (_controlsState == Showing || _controlsState == Hiding) {
        const double duration = _controlsState == Showing ? 200. : 1000.;
        // Fading in takes 200 ms and fading out 1000, so 500 ms after hiding began t is 0.5.
        const double t = double(now - _controlsAnimStarted) / duration;
        if (t >= 1) {
            _controlsOpacity.finish();
            _controlsState = _controlsState == Showing ? Shown : Hidden;
            setControlsCursor();
        } else {
            _controlsOpacity.update(t, anim::linear);
            running = true;
        }
        // A hovered arrow or close button has a shaded background that fades along, so its whole
        // area is repainted; for the others the icon or text is enough.
        QRegion region;
        for (const QRect &r : {_over == LeftArrow ? _leftNav : _leftNavIcon,
                               _over == RightArrow ? _rightNav : _rightNavIcon,
                               _over == Close ? _closeNav : _closeNavIcon, _saveNavIcon,
                               _moreNavIcon, _headerNav, _nameNav, _dateNav}) {
            region += r;
        }
        update(region);
    }
    for (auto i = _animations.begin(); i != _animations.end();) {
        // Requested before the test for the end, so the last step with its final value is painted
        // too.
        update(overRect(i.key()));
        const double t = double(now - i.value()) / double(st::mvFadeDuration);
        if (t >= 1) {
            // Once the entry is gone, overLevel() answers from _over alone: 1 for the hovered
            // control and 0 for the others. This equals the end value of the fade.
            _animOpacities.remove(i.key());
            // erase() returns the next entry; the loop header does not advance the iterator for
            // this reason.
            i = _animations.erase(i);
        } else {
            _animOpacities[i.key()].update(t, anim::linear);
            ++i;
        }
    }
    return running || !_animations.isEmpty();
}

// The areas that react to the pointer, larger than the icons for most controls. None gives an
// empty rectangle, for which an update request has no effect.
QRect MediaView::overRect(OverState state) const {
    switch (state) {
    case LeftArrow: return _leftNav;
    case RightArrow: return _rightNav;
    case Close: return _closeNav;
    case Header: return _headerNav;
    case Sender: return _nameNav;
    case Date: return _dateNav;
    case Save: return _saveNav;
    case More: return _moreNav;
    case None: break;
    }
    return QRect();
}

void MediaView::updateOver(QPoint pos) {
    TextLinkPtr link;
    // The notice's link exists for the pointer only while the notice is on screen; otherwise the
    // link stays empty and a previous one is released below.
    if (_saveMsgStarted && _saveMsg.contains(pos)) {
        const QMargins padding = st::medviewSaveMsgPadding;
        bool inText = false;
        _saveMsgText.getState(link, inText, pos.x() - _saveMsg.x() - padding.left(),
                              pos.y() - _saveMsg.y() - padding.top(),
                              _saveMsg.width() - padding.left() - padding.right());
    }
    // A pointer reported one pixel past the right or bottom edge is taken back onto the last
    // pixel, so controls that touch the edge still react there.
    if (pos.x() == width()) pos.rx() -= 1;
    if (pos.y() == height()) pos.ry() -= 1;
    if (link != textlnkOver()) {
        setTextlnkOver(link);
        setCursor((textlnkOver() || textlnkDown()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update(_saveMsg);
    }
    // While a press on the picture or a drag is going on, the controls passed by the pointer do
    // not light up.
    if (_pressed || _dragging) return;

    OverState state = None;
    // The first match wins, so the order decides where areas overlap. Controls that can be absent
    // are tested together with their visibility.
    if (_leftNavVisible && _leftNav.contains(pos)) {
        state = LeftArrow;
    } else if (_rightNavVisible && _rightNav.contains(pos)) {
        state = RightArrow;
    } else if (_nameNav.contains(pos)) {
        state = Sender;
    } else if (!_messageId.isEmpty() && _dateNav.contains(pos)) {
        // Only the date of a message leads somewhere, so a profile photo's date does not react.
        state = Date;
    } else if (_headerHasLink && _headerNav.contains(pos)) {
        state = Header;
    } else if (_saveVisible && _saveNav.contains(pos)) {
        state = Save;
    } else if (_moreNav.contains(pos)) {
        state = More;
    } else if (_closeNav.contains(pos)) {
        state = Close;
    }
    updateOverState(state);
}

void MediaView::updateOverState(OverState state) {
    if (_over == state) return;
    // Reaching the control opens its menu without a click. The call is queued so that the hover
    // state is complete first; the flag stops the menu from reopening as it closes under the
    // pointer.
    if (state == More && !_ignoringDropdown) QTimer::singleShot(0, this, &MediaView::onDropdown);
    update(overRect(_over));
    update(overRect(state));
    const uint64 now = getms();
    if (_over != None) {
        // The time is the start of the fade, read by animStep(). A control left and entered again
        // gets a new start time and its fade is turned around instead of a second one being added.
        _animations[_over] = now;
        auto i = _animOpacities.find(_over);
        if (i == _animOpacities.end()) {
            _animOpacities.insert(_over, anim::fvalue(1, 0));
        } else {
            i->start(0);
        }
    }
    _over = state;
    if (state == None) {
        setCursor(Qt::ArrowCursor);
    } else {
        _animations[state] = now;
        auto i = _animOpacities.find(state);
        if (i == _animOpacities.end()) {
            _animOpacities.insert(state, anim::fvalue(0, 1));
        } else {
            i->start(1);
        }
        setCursor(Qt::PointingHandCursor);
    }
    if (!animating()) anim::start(this);
}

double MediaView::overLevel(OverState state) const {
    auto i = _animOpacities.constFind(state);
    // A running fade decides first, so a control just left still has a level above 0 although
    // _over has moved on.
    if (i != _animOpacities.cend()) return i->current();
    return _over == state ? 1. : 0.;
}

void MediaView::keyPressEvent(QKeyEvent *e) {
    const int key = e->key();
    const bool control = e->modifiers().testFlag(Qt::ControlModifier);
    if (key == Qt::Key_Escape) {
        // The context menu takes Escape first.
        if (!_menu) close();
    } else if (e == QKeySequence::Save || e == QKeySequence::SaveAs) {
        onSaveAs();
    } else if (key == Qt::Key_Copy || (key == Qt::Key_C && control)) {
        // The dedicated Copy key needs no modifier, while C counts only with Control.
        onCopy();
    } else if (key == Qt::Key_Left) {
        moveToNext(-1);
    } else if (key == Qt::Key_Right) {
        moveToNext(1);
    } else if (control && (key == Qt::Key_Plus || key == Qt::Key_Equal || key == Qt::Key_Asterisk ||
                           key == Qt::Key_BracketRight)) {
        // The equals key is accepted because on many keyboards it shares its key with plus, which
        // would otherwise need Shift as well.
        zoomIn();
    } else if (control &&
               (key == Qt::Key_Minus || key == Qt::Key_Underscore || key == Qt::Key_BracketLeft)) {
        zoomOut();
    } else if (control && key == Qt::Key_0) {
        zoomReset();
    } else if (control && key == Qt::Key_Q) {
        // The main window's Quit: its shortcut does not reach a window of its own.
        App::quit();
    }
}

bool MediaView::event(QEvent *e) {
    const QEvent::Type type = e->type();
    if (type == QEvent::TouchBegin || type == QEvent::TouchUpdate || type == QEvent::TouchEnd ||
        type == QEvent::TouchCancel) {
        auto *touch = static_cast<QTouchEvent *>(e);
        // Touch pads are left to the default handling, as in the scroll areas.
        if (touch->device() && touch->device()->type() == QTouchDevice::TouchScreen) {
            // A touch that begins on a child widget is left to that child.
            if (type == QEvent::TouchBegin && !touch->touchPoints().isEmpty() &&
                childAt(mapFromGlobal(touch->touchPoints().front().screenPos().toPoint()))) {
                return MediaViewWindow::event(e);
            }
            touchEvent(touch);
            // Accepting the event keeps the later updates of this touch coming and stops Qt from
            // making mouse events of it; touchTap() creates those itself.
            return true;
        }
    } else if (type == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(e);
        if (wheel->phase() == Qt::ScrollBegin) {
            // A new gesture starts from its own first delta, so what an earlier one left behind
            // does not count. Wheels that report no phases only add to the sum and do not step.
            _accumScroll = wheel->angleDelta();
        } else {
            _accumScroll += wheel->angleDelta();
            // A horizontal gesture steps once at its end; the end itself may carry no delta,
            // so the gesture's sum tells its direction.
            if (wheel->phase() == Qt::ScrollEnd) {
                const QPoint sum = _accumScroll;
                // Squares compare the lengths regardless of sign. A sum of (120, -30) gives 14400
                // against 900 and steps to the previous photo; (30, -120) is vertical and does
                // nothing.
                if (sum.x() != 0 && sum.x() * sum.x() > sum.y() * sum.y()) {
                    moveToNext(sum.x() > 0 ? -1 : 1);
                }
                _accumScroll = QPoint();
            }
        }
    }
    // Wheel events go on to the base class as well, whether or not they caused a step.
    return MediaViewWindow::event(e);
}

void MediaView::touchEvent(QTouchEvent *e) {
    const QList<QTouchEvent::TouchPoint> &points = e->touchPoints();
    switch (e->type()) {
    case QEvent::TouchBegin:
        // A touch already in progress is kept; a second beginning does not replace its start
        // point.
        if (_touchPress || points.isEmpty()) return;
        // When this runs out before the finger lifts, the touch counts as a long one, see
        // onTouchTimer().
        _touchTimer.start(QApplication::startDragTime());
        _touchPress = true;
        _touchMove = _touchRightButton = false;
        _touchStart = points.front().screenPos().toPoint();
        break;
    case QEvent::TouchUpdate:
        if (!_touchPress || points.isEmpty()) return;
        // Small tremors below the drag distance still count as a tap. Once exceeded, the touch
        // stays a movement even if the finger returns to its start.
        if (!_touchMove && manhattan(points.front().screenPos().toPoint(), _touchStart) >=
                               QApplication::startDragDistance()) {
            _touchMove = true;
        }
        break;
    case QEvent::TouchEnd:
        if (!_touchPress) return;
        if (!_touchMove) {
            // Runs before the flags are reset below, because it reads _touchRightButton to choose
            // the mouse button.
            touchTap();
        } else if (!points.isEmpty()) {
            touchSwipe(points.front().screenPos().toPoint() - _touchStart);
        }
        _touchTimer.stop();
        _touchPress = _touchMove = _touchRightButton = false;
        break;
    case QEvent::TouchCancel:
        // A cancelled touch ends without a click or a step.
        _touchPress = false;
        _touchTimer.stop();
        break;
    default: break;
    }
}

// A tap is a click where the touch began; a long one a right click with its context menu.
void MediaView::touchTap() {
    // The touch time decides the button, and the start point, not the end point, decides the
    // place.
    const Qt::MouseButton button = _touchRightButton ? Qt::RightButton : Qt::LeftButton;
    const QPoint pos = mapFromGlobal(_touchStart);
    TWindow *window = App::wnd();
    const QPoint windowPos = window ? window->mapFromGlobal(_touchStart) : pos;
    // Press and release are handed straight to the handlers in the order a mouse would send them;
    // the release acts on what the press has stored in _down or _pressed.
    QMouseEvent press(QEvent::MouseButtonPress, pos, windowPos, _touchStart, button, button,
                      Qt::NoModifier);
    mousePressEvent(&press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, windowPos, _touchStart, button,
                        Qt::NoButton, Qt::NoModifier);
    mouseReleaseEvent(&release);
    if (button == Qt::RightButton) {
        // Given the reason Mouse, so that a long touch beside the picture is refused like a right
        // click there.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, _touchStart);
        contextMenuEvent(&menu);
    }
}

// A swipe longer than the swipe distance steps: to the right shows the previous photo. One
// that began on a visible arrow is left to the arrow.
void MediaView::touchSwipe(QPoint d) {
    const QPoint start = mapFromGlobal(_touchStart);
    if ((_leftNavVisible && _leftNav.contains(start)) ||
        (_rightNavVisible && _rightNav.contains(start))) {
        return;
    }
    const int distance = int(st::mvSwipeDistance);
    // The movement must be more horizontal than vertical and exceed the distance. With a distance
    // of 50, (80, 20) shows the previous photo, while (80, 90) and (40, 0) do nothing.
    if (d.x() * d.x() > d.y() * d.y() && (d.x() > distance || d.x() < -distance)) {
        moveToNext(d.x() > 0 ? -1 : 1);
    }
}

// The touch was held for the drag time. Nothing happens yet; if the finger lifts without having
// moved, touchTap() makes a right click of it.
void MediaView::onTouchTimer() { _touchRightButton = true; }

void MediaView::mousePressEvent(QMouseEvent *e) {
    // A press made from a touch has no mouse move before it, so the hovered control is determined
    // here first.
    updateOver(e->pos());
    if (_menu || !_receiveMouse) return;
    // Remembers the link under the press; the release follows it only if it ends on the same link.
    if (textlnkDown() != textlnkOver()) textlnkDown(textlnkOver());
    if (e->button() == Qt::LeftButton) {
        _down = None;
        if (!textlnkDown()) {
            // Arrows act on the press; the other controls on a release over them.
            if (_over == LeftArrow && _index >= 0) {
                moveToNext(-1);
                // Remembered for finishPress(): if the arrow disappears after the step, a quick
                // second press at this place lands on the backdrop and would otherwise close the
                // viewer.
                _lastAction = e->pos();
            } else if (_over == RightArrow && _index >= 0) {
                moveToNext(1);
                _lastAction = e->pos();
            } else if (_over == Sender || _over == Date || _over == Header || _over == Save ||
                       _over == More || _over == Close) {
                // Only noted here. mouseReleaseEvent() acts if the pointer is still on the same
                // control, so moving off cancels the click.
                _down = _over;
            } else if (!_saveMsgStarted || !_saveMsg.contains(e->pos())) {
                // Neither a control nor the notice: the press may become a drag of the picture or
                // a click that closes.
                startPress(e->pos());
            }
        }
    }
    activateControls();
}

void MediaView::startPress(QPoint pos) {
    _pressed = true;
    _dragging = 0;
    setCursor(Qt::ArrowCursor);
    _mouseStart = pos;
    // The position at the press. dragTo() adds the whole distance to it on every move, so limits
    // hit on the way do not shift the picture against the pointer.
    _xStart = _x;
    _yStart = _y;
}

// A drag that began on the picture moves it within the limits; one that began beside it does
// nothing.
void MediaView::dragTo(QPoint pos) {
    if (!_dragging && manhattan(pos, _mouseStart) >= QApplication::startDragDistance()) {
        // _dragging is 0 while the press may still be a click, 1 when the picture moves and -1
        // when the drag began beside it. The last moves nothing, but it does keep finishPress()
        // from closing the viewer.
        _dragging = pictureRect().contains(_mouseStart) ? 1 : -1;
        if (_dragging > 0) {
            setCursor((_w > width() || _h > height()) ? Qt::SizeAllCursor : Qt::ArrowCursor);
        }
    }
    if (_dragging > 0) {
        // Pressed at 100 with _xStart -200 and now at 130, the picture goes to -170; snapXY() then
        // limits it to the window.
        _x = _xStart + (pos - _mouseStart).x();
        _y = _yStart + (pos - _mouseStart).y();
        snapXY();
        update();
    }
}

void MediaView::mouseMoveEvent(QMouseEvent *e) {
    // Move events can arrive without a change of position, for example when windows appear or go.
    // Those must not bring hidden controls back.
    const bool moved = e->pos() != _lastMouseMovePos;
    _lastMouseMovePos = e->pos();
    updateOver(e->pos());
    if (_lastAction.x() >= 0 &&
        manhattan(e->pos(), _lastAction) >= int(st::mvDeltaFromLastAction)) {
        // Once the pointer has left the neighbourhood of the arrow press, a click there closes the
        // viewer again as anywhere else.
        _lastAction = QPoint(-int(st::mvDeltaFromLastAction), -int(st::mvDeltaFromLastAction));
    }
    if (_pressed) dragTo(e->pos());
    if (moved) activateControls();
}

void MediaView::mouseReleaseEvent(QMouseEvent *e) {
    logStep(QStringLiteral("mouse release"));
    updateOver(e->pos());
    // The pressed link is copied and released first, so it does not stay pressed whichever way
    // this method ends.
    const TextLinkPtr link = textlnkDown();
    textlnkDown(TextLinkPtr());
    if (link && link == textlnkOver()) {
        if (TWindow *window = App::wnd()) {
            // The viewer covers the whole screen and would hide the folder window that the link
            // opens, so it goes first.
            window->hideMediaview();
        } else {
            QWidget::hide();
        }
        link->onClick(e->button());
        return;
    }
    if (_over == _down && _down != None) {
        switch (_down) {
        case Sender:
            if (_sender) {
                // Copied before close(), so the profile shown does not depend on what happens to
                // _sender while the viewer hides.
                Xmpp::Peer *sender = _sender;
                close();
                if (MediaViewChats *chats = mediaViewChats()) chats->showPeerProfile(sender);
            }
            break;
        case Date: onToMessage(); break;
        case Header: onOverview(); break;
        case Save: onDownload(); break;
        // Queued, so the menu is created after this mouse event is over. If hovering has already
        // opened it, onDropdown() returns at once.
        case More: QTimer::singleShot(0, this, &MediaView::onDropdown); break;
        case Close: close(); break;
        default: break;
        }
    } else if (_pressed) {
        // No control was pressed: either a drag ends or the click closes the viewer.
        finishPress(e->pos());
    }
    _down = None;
    activateControls();
}

// A click on the backdrop or the picture closes the viewer, unless it lands where an arrow was
// just pressed (a quick second click on it).
void MediaView::finishPress(QPoint pos) {
    if (_dragging) {
        // Takes the release position into account, which may lie beyond the last move event.
        if (_dragging > 0) dragTo(pos);
        _dragging = 0;
        setCursor(Qt::ArrowCursor);
    } else if (manhattan(pos, _lastAction) >= int(st::mvDeltaFromLastAction) &&
               !_current.isNull()) {
        // Without a recent arrow press _lastAction has two negative coordinates and lies far
        // enough from any point in the window. While nothing of the picture is prepared yet, a
        // click does not close.
        close();
    }
    _pressed = false;
}

// Over a child widget such as a menu no control of the viewer is hovered, so a running highlight
// fades out.
void MediaView::leaveToChildEvent(QEvent *) { updateOverState(None); }

void MediaView::enterFromChildEvent(QEvent *) { updateOver(mapFromGlobal(QCursor::pos())); }

void MediaView::paintEvent(QPaintEvent *e) {
    const QRect r = e->rect();
    const QRegion region = e->region();
    QPainter p(this);
    p.setClipRegion(region);

    // Source mode replaces the old pixels instead of blending over them, so repeated paints do not
    // darken the backdrop. The drawing that follows needs normal blending and full opacity again.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setOpacity(st::mvBgOpacity);
    for (const QRect &rect : region) p.fillRect(rect, st::mvBgColor->brush);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setOpacity(1);

    // An expired notice is cleared before anything is drawn, so picture and hover code agree that
    // it is gone.
    updateSaveMsgState();
    if (_photo) paintPicture(p, r);
    // Drawn last, so the controls lie over a picture that fills the window.
    paintControls(p, r, region);
}

void MediaView::paintPicture(QPainter &p, const QRect &r) {
    const int retina = qMax(1, cIntRetinaFactor());
    // The picture is prepared once at its natural size and scaled while drawn at other levels.
    const int w = _naturalWidth * retina;
    const int fullW = _photo->full.get() ? _photo->full->width() : 0;
    const int fullH = _photo->full.get() ? _photo->full->height() : 0;
    // The height follows from the width and the image's own proportions; 0 when the image reports
    // no width, and then nothing is prepared.
    const int h = fullW > 0 ? int(std::ceil(double(fullH) * w / fullW)) : 0;
    if (w > 0 && h > 0) {
        const QSize shown(_w * retina, _h * retina);
        // Zoomed past the fitted picture: now the full one is decoded.
        const bool outgrown = _currentFitted && _current.width() < qMin(shown.width(), w);
        // _currentLevel tells what is prepared: -1 for nothing or the thumb, 0 for the medium and
        // 1 for the full image. Each paint may move up, and a loaded full image is taken first.
        if ((_currentLevel < 1 || outgrown) && loaded(_photo->full)) {
            if (_currentLevel < 1 && _photo->full->decodeDeferred() && shown.width() > 0 &&
                shown.height() > 0 && shown.width() < w && shown.height() <= h) {
                // Not decoded yet and shown smaller than it is: decoded straight to the size
                // shown, a fraction of the full decode.
                _current = _photo->full->pixFitted(shown.width(), shown.height());
                // Tells naturalSize() not to take this pixmap's size for the natural one, and
                // allows the later change to the full picture.
                _currentFitted = true;
                logStep(QStringLiteral("paintEvent reset fitted current"));
            } else {
                // At the source's own size the decoded pixmap is shared, not copied.
                _photo->full->restore();
                const QPixmap &source = _photo->full->pixData();
                _current = (source.width() == w && source.height() == h)
                               ? source
                               : _photo->full->pixNoCache(w, h, ImagePixSmoothScale);
                _currentFitted = false;
                logStep(QStringLiteral("paintEvent reset full current"));
            }
            _currentLevel = 1;
        } else if (_currentLevel < 0 && loaded(_photo->medium)) {
            // The small image is stretched to the full natural size, so zoom and position stay the
            // same when the sharp picture replaces it. The blur hides its coarse pixels.
            _current = _photo->medium->pixNoCache(w, h, ImagePixSmoothScale | ImagePixBlur);
            _currentLevel = 0;
            logStep(QStringLiteral("paintEvent reset medium current"));
        } else if (_current.isNull() && loaded(_photo->thumb)) {
            // The level stays at -1 here, so the medium image can still take over. The null test
            // keeps the thumb from being scaled again on each paint.
            _current = _photo->thumb->pixNoCache(w, h, ImagePixSmoothScale | ImagePixBlur);
            logStep(QStringLiteral("paintEvent reset thumb current"));
        }
        if (retina > 1) _current.setDevicePixelRatio(retina);
    }
    const QRect picture(_x, _y, _w, _h);
    // A repaint of the notice's rectangle goes on even if the picture does not reach it, because
    // the loading dots and the notice are drawn further down.
    if (!picture.intersects(r) && !_saveMsg.intersects(r)) return;
    if (!_current.isNull() && picture.intersects(r)) {
        if (_current.hasAlpha()) p.fillRect(picture, _transparentBrush);
        // At matching width the pixmap is drawn pixel for pixel; otherwise it is scaled with
        // smoothing, which is switched off again for the drawing that follows.
        if (_current.width() == _w * retina) {
            p.drawPixmap(_x, _y, _current);
        } else {
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawPixmap(picture, _current);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        }
    }
    // The dots run until a full or fitted picture is there, on top of a blurred one if there is
    // any.
    if (_currentLevel < 1) paintLoader(p);
    paintSaveMsg(p);
}

void MediaView::paintLoader(QPainter &p) {
    // The place within the current cycle, from 0 to 599.
    const uint64 t0 = (getms() - _loaderStarted) % kLoaderPeriod;
    const QSize box = st::mediaviewLoader, point = st::mediaviewLoaderPoint;
    const int skip = int(st::mediaviewLoaderSkip);
    const QRect loader((width() - box.width()) / 2, (height() - box.height()) / 2, box.width(),
                       box.height());
    p.fillRect(loader, st::photoLoaderBg->brush);
    const int dots = int(st::photoLoaderCnt);
    // Centres the row of dots. Three dots of 10 with gaps of 5 in a box of 100 leave 60, so the
    // first starts 30 from the box's left edge.
    int x = loader.x() + (box.width() - dots * point.width() - (dots - 1) * skip) / 2;
    const int y = loader.y() + (box.height() - point.height()) / 2;
    for (int i = 0; i < dots; ++i, x += point.width() + skip) {
        // Each dot lags 150 ms behind the one before; a negative time belongs to the previous
        // cycle and is wrapped into it. At t0 = 200 the first dot is at 50 and the second at -100,
        // which becomes 500.
        int t = int(t0) - kLoaderDelta * (i + 1);
        while (t < 0) t += kLoaderPeriod;
        double a = 0;
        // A dot brightens for 150 ms, dims for 150 and rests for the remaining 300. At 50 its
        // level is a third, at 225 a half and at 500 zero.
        if (t <= 150) {
            a = t / 150.;
        } else if (t < 300) {
            a = (300 - t) / 150.;
        }
        p.setOpacity(st::photoLoaderAlphaMin + a * (1 - st::photoLoaderAlphaMin));
        p.fillRect(x, y, point.width(), point.height(), Qt::white);
    }
    p.setOpacity(1);
    // Keeps the dots moving and, through updateImage(), gives paintPicture() a chance to notice a
    // loaded image.
    _saveMsgUpdater.start(7);
}

// The notice runs on its own clock, whatever part of the window is repainted, and always ends
// 4700 ms after the save.
void MediaView::updateSaveMsgState() {
    if (_saveMsgStarted &&
        getms() - _saveMsgStarted >= kNoticeShowing + kNoticeShown + kNoticeHiding) {
        // Also ends the notice for the pointer: updateOver() and mousePressEvent() treat its area
        // as ordinary again.
        _saveMsgStarted = 0;
    }
}

void MediaView::paintSaveMsg(QPainter &p) {
    if (!_saveMsgStarted) return;
    const uint64 dt = getms() - _saveMsgStarted;
    double opacity = 0;
    if (dt < kNoticeShowing) {
        opacity = double(dt) / kNoticeShowing;
    } else if (dt < kNoticeShowing + kNoticeShown) {
        opacity = 1;
    } else {
        // At 3450 ms the fade has run for 1250 of its 2500, which gives 0.5. Should the clock
        // reach 4700 since updateSaveMsgState(), the result is 0 or below and nothing is drawn.
        opacity = 1 - double(dt - kNoticeShowing - kNoticeShown) / kNoticeHiding;
    }
    if (opacity > 0) {
        p.setOpacity(opacity);
        App::roundRect(&p, _saveMsg, st::medviewSaveMsg, App::MedviewSaveMsgCorners);
        p.drawPixmap(_saveMsg.topLeft() + st::medviewSaveMsgCheckPos, App::sprite(),
                     st::medviewSaveMsgCheck);
        p.setPen(st::white->pen);
        const QMargins padding = st::medviewSaveMsgPadding;
        // Applies to text drawn until textstyleRestore(), so the two calls have to stay paired.
        textstyleSet(&st::medviewSaveAsTextStyle);
        _saveMsgText.draw(p, _saveMsg.x() + padding.left(), _saveMsg.y() + padding.top(),
                          _saveMsg.width() - padding.left() - padding.right());
        textstyleRestore();
        p.setOpacity(1);
    }
    // Below level 1 paintLoader() has already started the same timer, so it is left alone here.
    if (_currentLevel >= 1) {
        const bool fading = dt < kNoticeShowing || dt >= kNoticeShowing + kNoticeShown;
        // During a fade the next paint follows after 7 ms. While the notice stands still one tick
        // just after that phase is enough: at 1200 ms it waits 1001.
        _saveMsgUpdater.start(fading ? 7 : int(kNoticeShowing + kNoticeShown + 1 - dt));
    }
}

void MediaView::paintControls(QPainter &p, const QRect &r, const QRegion &region) {
    const double co = _controlsOpacity.current();
    // Controls that have faded out completely cost no drawing at all.
    if (co <= 0) return;
    const auto iconOpacity = [co](double o) {
        // The highlight level o mixes the normal and the hovered opacity, half of each at 0.5, and
        // the fade of all controls scales the result.
        return (o * st::mvIconOverOpacity + (1 - o) * st::mvIconOpacity) * co;
    };
    const auto navControl = [&](const QRect &nav, const QRect &icon, bool visible, OverState s,
                                const style::sprite &sprite) {
        if (!visible || !nav.intersects(r)) return;
        const double o = overLevel(s);
        if (o > 0) {
            p.setOpacity(o * st::mvControlBgOpacity * co);
            // The shade is filled only where the window is being repainted, piece by piece.
            for (const QRect &rect : region) p.fillRect(nav.intersected(rect), Qt::black);
        }
        if (icon.intersects(r)) {
            p.setOpacity(iconOpacity(o));
            p.drawPixmap(icon.topLeft(), App::sprite(), sprite);
        }
    };
    navControl(_leftNav, _leftNavIcon, _leftNavVisible, LeftArrow, st::mvLeft);
    navControl(_rightNav, _rightNavIcon, _rightNavVisible, RightArrow, st::mvRight);
    navControl(_closeNav, _closeNavIcon, true, Close, st::mvClose);
    if (_saveVisible && _saveNavIcon.intersects(r)) {
        p.setOpacity(iconOpacity(overLevel(Save)));
        p.drawPixmap(_saveNavIcon.topLeft(), App::sprite(), st::mvSave);
    }
    if (_moreNavIcon.intersects(r)) {
        p.setOpacity(iconOpacity(overLevel(More)));
        p.drawPixmap(_moreNavIcon.topLeft(), App::sprite(), st::mvMore);
    }

    p.setPen(Qt::white);
    const auto text = [&](const QRect &nav, const style::Font &font, const QString &line,
                          double o) {
        // An empty rectangle means that the text has no place in this layout, as for a missing
        // sender.
        if (nav.isEmpty() || !nav.intersects(r)) return;
        p.setFont(font->qfont);
        p.setOpacity(iconOpacity(o));
        // Only the sender's name is cut to its box; the header is cut when it is laid out.
        p.drawText(nav.x(), nav.y() + font->ascent, nav == _nameNav ? senderLine() : line);
        if (o > 0) {
            // The underline fades in with the highlight, while the text itself only changes
            // between its two opacities.
            p.setOpacity(o * co);
            p.drawLine(nav.x(), nav.y() + font->ascent + 1, nav.x() + nav.width(),
                       nav.y() + font->ascent + 1);
        }
    };
    // A header that leads nowhere stays at level 0 and is not underlined.
    text(_headerNav, st::mvThickFont, _headerText, _headerHasLink ? overLevel(Header) : 0.);
    if (_sender) text(_nameNav, st::mvFont, _senderName, overLevel(Sender));
    text(_dateNav, st::mvFont, _dateText, overLevel(Date));
    // The text above leaves the painter at its own opacity.
    p.setOpacity(1);
}

} // namespace MediaViewer
