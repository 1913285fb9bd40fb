#include "chat/ScreenShotPart.h"

#include "chat/ScreenShotBar.h"
#include "chat/ScreenShotGeometry.h"
#include "chat/ScreenShotHost.h"
#include "chat/ScreenShotPaint.h"
#include "chat/ScreenShotStarter.h"
#include "chat/ScreenShotText.h"
#include "core/settings.h"
#include "ui/style/style_auto.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {

const QColor kFrameColor(63, 188, 239);
const QColor kDimColor(0, 0, 0, 120);

QPen toolPen(int width) {
    return QPen(QBrush(Qt::red), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

QRect cornerSquare(const QPoint &corner) {
    const double s = st::screenShotCornerWidth;
    const int half = int(s / 2);
    return QRect(corner - QPoint(half, half), QSize(int(s), int(s)));
}

} // namespace

QList<ScreenShotPart *> ScreenShotPart::_screenShotParts;
int ScreenShotPart::_nowScreenIndex = -1;

ScreenShotPart::ScreenShotPart(QWidget *parent, bool hideApp, int screenIndex)
    : QDialog(parent),
      _hideApp(hideApp),
      _penPen(toolPen(convertScale(2))),
      _rectPen(toolPen(convertScale(2))),
      _ellipsePen(toolPen(convertScale(2))),
      _textPen(QBrush(Qt::red), convertScale(14)),
      _screenIndex(screenIndex) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);

    // On the screen it covers, before it goes full screen there.
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screenIndex >= 0 && screenIndex < screens.size()) {
        setGeometry(screens[screenIndex]->geometry());
        winId();
        if (QWindow *window = windowHandle()) window->setScreen(screens[screenIndex]);
    }

    _screenPix = ScreenShotStarter::grabScreen(screenIndex);
    _displayPix = _screenPix.copy();
    _displayPix.setDevicePixelRatio(_screenPix.devicePixelRatio());
    _paintLayer = new QPixmap(_displayPix.size());
    _paintLayer->setDevicePixelRatio(_displayPix.devicePixelRatio());
    _paintLayer->fill(Qt::transparent);

    _bar = new ScreenShotBar(this);
    _paint = new ScreenShotPaint(this, &_penPen);
    _text = new ScreenShotText(this, &_textPen);
    _bar->hide();
    _paint->hide();
    _text->hide();
    connect(_bar, &ScreenShotBar::shotRect, this, &ScreenShotPart::onRecting);
    connect(_bar, &ScreenShotBar::shotEllipse, this, &ScreenShotPart::onElipsing);
    connect(_bar, &ScreenShotBar::shotPainting, this, &ScreenShotPart::onPainting);
    connect(_bar, &ScreenShotBar::shotText, this, &ScreenShotPart::onTexting);
    connect(_bar, &ScreenShotBar::shotRefused, this, &ScreenShotPart::exit);
    connect(_bar, &ScreenShotBar::shotPaintUndo, this, &ScreenShotPart::undo);
}

ScreenShotPart::~ScreenShotPart() {
    if (!_layers.contains(_paintLayer)) delete _paintLayer;
    qDeleteAll(_layers);
    _screenShotParts.removeAll(this);
}

bool ScreenShotPart::claimedElsewhere() const {
    return _nowScreenIndex != -1 && _nowScreenIndex != _screenIndex;
}

void ScreenShotPart::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (!isFullScreen()) showFullScreen();
    QPainter p(&_displayPix);
    p.fillRect(QRect(QPoint(0, 0), _displayPix.size() / _displayPix.devicePixelRatio()), kDimColor);
    p.end();
    update();
    setCursor(Qt::ArrowCursor);
}

void ScreenShotPart::paintEvent(QPaintEvent *e) {
    {
        QPainter p(this);
        p.drawPixmap(0, 0, _displayPix);
        if (_chosen && _paintLayer) p.drawPixmap(0, 0, *_paintLayer);
    }
    QDialog::paintEvent(e);
}

void ScreenShotPart::drawShotRect(bool forGrab) {
    const qreal ratio = _screenPix.devicePixelRatio();
    _displayPix = _screenPix.copy();
    _displayPix.setDevicePixelRatio(ratio);
    const QSize logical = _displayPix.size() / ratio;
    QPainter p(&_displayPix);
    p.setRenderHint(QPainter::Antialiasing, false);

    // Everything but the region and its one-pixel frame is dimmed.
    const QRect framed(_region.left() - 1, _region.top() - 1, _region.width() + 2,
                       _region.height() + 2);
    QRegion dim(QRect(QPoint(0, 0), logical));
    dim -= framed;
    for (const QRect &strip : dim) p.fillRect(strip, kDimColor);
    p.setPen(kFrameColor);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(framed.topLeft(), framed.size() - QSize(1, 1)));

    if (!forGrab) {
        for (const QPoint &corner :
             {_region.topLeft(), _region.topRight(), _region.bottomLeft(), _region.bottomRight()}) {
            p.fillRect(cornerSquare(corner), kFrameColor);
        }
        p.setRenderHint(QPainter::Antialiasing, true);
        QFont font = p.font();
        const int pointSize = convertScale(9);
        font.setPointSize(pointSize);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(ScreenShotGeometry::labelPosition(_region, pointSize, int(st::screenShotBarGap)),
                   ScreenShotGeometry::labelText(_region));
    }
    p.end();
    update();
}

int ScreenShotPart::getMousePosition(const QPoint &point) const {
    return ScreenShotGeometry::hitZone(_region, point, st::screenShotCornerWidth,
                                       st::screenShotMargin);
}

QRect ScreenShotPart::contentRect() const {
    return ScreenShotGeometry::contentBounds(_annMin, _annMax, {});
}

bool ScreenShotPart::getTrueLimitPt(QPoint &min, QPoint &max) const {
    const QRect content = contentRect();
    if (content.isNull()) return false;
    min = content.topLeft();
    max = content.bottomRight();
    return true;
}

void ScreenShotPart::setShotRect() {
    const QSize screen = size();
    if (_chosen && _dragState == ScreenShotGeometry::DragMove) {
        _region = ScreenShotGeometry::movedRegion(_region, _start, _end, contentRect(), screen);
        return;
    }
    _region = ScreenShotGeometry::dragRegion(_chosen ? _dragState : ScreenShotGeometry::DragFree,
                                             _start, _end, _fixed, contentRect(), screen);
}

void ScreenShotPart::hideAndShowBar(bool hide, bool force) {
    if (hide) {
        _bar->hide();
        _paint->hide();
        _text->hide();
        return;
    }
    const int gap = int(st::screenShotBarGap);
    if (!_chosen || _dragState != ScreenShotGeometry::DragNone || force) {
        _bar->adjustSize();
        _paint->adjustSize();
        const ScreenShotGeometry::BarPlace place =
            ScreenShotGeometry::barPlace(_region, _bar->size(), _paint->size(), gap, size());
        _barAbove = place.above;
        _bar->move(place.position);
        _bar->show();
        _bar->raise();
    }
    ScreenShotGeometry::BarPlace place;
    place.position = _bar->pos();
    place.above = _barAbove;
    const int top = ScreenShotGeometry::panelTop(place, _bar->height(), gap);
    if (usePaint()) {
        const QPoint corner = _useRect      ? _bar->rectBtnBottomRight()
                              : _useEllipse ? _bar->ellipseBtnBottomRight()
                                            : _bar->paintBtnBottomRight();
        _paint->adjustSize();
        _paint->move(place.position.x() + corner.x(), top);
        _paint->show();
        _paint->raise();
    } else {
        _paint->hide();
    }
    if (_useText) {
        _text->adjustSize();
        _text->move(place.position.x() + _bar->textBtnBottomRight().x(), top);
        _text->show();
        _text->raise();
    } else {
        _text->hide();
    }
}

void ScreenShotPart::changeCursor(const QPoint &point) {
    using namespace ScreenShotGeometry;
    switch (getMousePosition(point)) {
    case ZoneTop:
    case ZoneBottom: setCursor(Qt::SizeVerCursor); break;
    case ZoneLeft:
    case ZoneRight: setCursor(Qt::SizeHorCursor); break;
    case ZoneTopLeft:
    case ZoneBottomRight: setCursor(Qt::SizeFDiagCursor); break;
    case ZoneTopRight:
    case ZoneBottomLeft: setCursor(Qt::SizeBDiagCursor); break;
    case ZoneInside:
        setCursor(usePaint() ? Qt::CrossCursor : _useText ? Qt::IBeamCursor : Qt::SizeAllCursor);
        break;
    default: setCursor(Qt::ArrowCursor); break;
    }
}

void ScreenShotPart::mousePressEvent(QMouseEvent *e) {
    using namespace ScreenShotGeometry;
    if (claimedElsewhere()) return;
    if (e->button() != Qt::LeftButton) return;
    const QPoint point = e->pos();
    if (!_chosen) {
        _dragState = DragFree;
        _start = _end = point;
        _nowScreenIndex = _screenIndex;
    } else {
        switch (getMousePosition(point)) {
        case ZoneTop:
            _fixed = _region.left();
            _start = _region.bottomRight();
            _dragState = DragY;
            break;
        case ZoneBottom:
            _fixed = _region.right();
            _start = _region.topLeft();
            _dragState = DragY;
            break;
        case ZoneLeft:
            _fixed = _region.top();
            _start = _region.bottomRight();
            _dragState = DragX;
            break;
        case ZoneRight:
            _fixed = _region.bottom();
            _start = _region.topLeft();
            _dragState = DragX;
            break;
        case ZoneTopLeft:
            _start = _region.bottomRight();
            _dragState = DragFree;
            break;
        case ZoneTopRight:
            _start = _region.bottomLeft();
            _dragState = DragFree;
            break;
        case ZoneBottomLeft:
            _start = _region.topRight();
            _dragState = DragFree;
            break;
        case ZoneBottomRight:
            _start = _region.topLeft();
            _dragState = DragFree;
            break;
        case ZoneInside:
            if (!usePaint() && !_useText) {
                _start = _end = point;
                _dragState = DragMove;
            }
            break;
        default: _dragState = DragNone; break;
        }
    }
    if (_dragState != DragNone) {
        _end = point;
        _bar->setUndoDisabled(false);
        setMouseTracking(false);
        hideAndShowBar(true, false);
    }
}

void ScreenShotPart::mouseMoveEvent(QMouseEvent *e) {
    if (claimedElsewhere()) return;
    if (_dragState != ScreenShotGeometry::DragNone) {
        if (_dragState == ScreenShotGeometry::DragMove) _start = _end;
        _end = e->pos();
        setShotRect();
        drawShotRect(false);
    } else {
        changeCursor(e->pos());
    }
}

void ScreenShotPart::mouseReleaseEvent(QMouseEvent *e) {
    if (claimedElsewhere()) return;
    if (e->button() != Qt::LeftButton) return;
    if (_dragState == ScreenShotGeometry::DragNone) return;
    // A move goes on from the last moved place, so that the release adds only its own step.
    if (_dragState == ScreenShotGeometry::DragMove) _start = _end;
    _end = e->pos();
    setShotRect();
    drawShotRect(false);
    hideAndShowBar(false, false);
    setMouseTracking(true);
    if (_chosen) {
        addNewRecord(RecordRegion);
    } else {
        _bar->setUndoDisabled(true);
        _regions.push(_region);
        _layers.push(_paintLayer);
        _mins.push(_annMin);
        _maxs.push(_annMax);
        _chosen = true;
    }
    _dragState = ScreenShotGeometry::DragNone;
}

void ScreenShotPart::keyPressEvent(QKeyEvent *e) {
    if (claimedElsewhere()) return;
    if (e->key() == Qt::Key_Escape) {
        exit();
        return;
    }
    if (!_chosen || !(e->modifiers() & Qt::ControlModifier)) return;
    if (e->key() == Qt::Key_Z) undo();
}

void ScreenShotPart::addNewRecord(Record record) {
    _records.push(record);
    if (record == RecordRegion) _regions.push(_region);
    _bar->setUndoDisabled(false);
}

void ScreenShotPart::undo() {
    if (_records.isEmpty()) return;
    switch (_records.pop()) {
    case RecordRegion:
        if (_regions.size() > 1) _regions.pop();
        _region = _regions.top();
        drawShotRect(false);
        hideAndShowBar(false, true);
        break;
    case RecordPainting:
        if (_layers.size() > 1) delete _layers.pop();
        _paintLayer = _layers.top();
        if (_mins.size() > 1) _mins.pop();
        if (_maxs.size() > 1) _maxs.pop();
        _annMin = _mins.top();
        _annMax = _maxs.top();
        update();
        break;
    case RecordText: break;
    }
    if (_records.isEmpty()) _bar->setUndoDisabled(true);
}

void ScreenShotPart::toolChanged(bool on, QPen *pen) {
    if (on) {
        if (pen == &_textPen) {
            _text->setPen(pen);
        } else {
            _paint->setPen(pen);
        }
    }
    hideAndShowBar(false, false);
}

void ScreenShotPart::onPainting(bool on) {
    _usePen = on;
    toolChanged(on, &_penPen);
}

void ScreenShotPart::onRecting(bool on) {
    _useRect = on;
    toolChanged(on, &_rectPen);
}

void ScreenShotPart::onElipsing(bool on) {
    _useEllipse = on;
    toolChanged(on, &_ellipsePen);
}

void ScreenShotPart::onTexting(bool on) {
    _useText = on;
    toolChanged(on, &_textPen);
}

void ScreenShotPart::exit() {
    if (_hideApp) {
        if (ScreenShotHost *host = Chat::screenShotHost()) host->showMainWindow();
    }
    _nowScreenIndex = -1;
    const QList<ScreenShotPart *> parts = _screenShotParts;
    _screenShotParts.clear();
    for (ScreenShotPart *part : parts) {
        part->close();
        part->deleteLater();
    }
}
