/*
 * Runs one full-screen capture dialog over a frozen picture of a screen. Mouse events first drag
 * out a region, then reshape or move it, draw strokes on a transparent layer or place text boxes
 * as child widgets; each finished step is recorded for undo. The geometry functions compute the
 * region and bar places, drawShotRect turns the region into the background, and paintEvent puts
 * the strokes on top. Confirm, save and collect take the picture through getShotPix before exit
 * closes all listed dialogs, since the picture is grabbed from the live widget.
 */
#include "chat/ScreenShotPart.h"

#include "app/apputils.h"
#include "chat/ScreenShotBar.h"
#include "chat/ScreenShotEditor.h"
#include "chat/ScreenShotGeometry.h"
#include "chat/ScreenShotHost.h"
#include "chat/ScreenShotPaint.h"
#include "chat/ScreenShotStarter.h"
#include "chat/ScreenShotText.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/boxes/PhotoSendPreviewBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/filedialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

const QColor kFrameColor(63, 188, 239);
const QColor kDimColor(0, 0, 0, 120);

QPen toolPen(int width) {
    return QPen(QBrush(Qt::red), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// The handle square roughly centred on a corner. With a width of 7, half is 3 and the square runs
// from 3 pixels before the corner to 3 after it.
QRect cornerSquare(const QPoint &corner) {
    const double s = st::screenShotCornerWidth;
    const int half = int(s / 2);
    return QRect(corner - QPoint(half, half), QSize(int(s), int(s)));
}

} // namespace

// Shared by all captures, so that exit on one dialog can close the others.
QList<ScreenShotPart *> ScreenShotPart::_screenShotParts;
// Index of the screen where a region was started, or -1 while no screen has one.
int ScreenShotPart::_nowScreenIndex = -1;

// The three drawing pens hold stroke widths, but the text pen's width holds a font size in points,
// which changeFont and setNowText read and write. An index outside the screen list skips the
// placement on a screen, though it is still passed to grabScreen.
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
        // Asking for the id forces the native window to exist; before that windowHandle() may be
        // null and the screen could not be set.
        winId();
        if (QWindow *window = windowHandle()) window->setScreen(screens[screenIndex]);
    }

    _screenPix = ScreenShotStarter::grabScreen(screenIndex);
    // _screenPix stays untouched as the source for every redraw; _displayPix is the copy that gets
    // dimmed and framed. Both carry the same pixel ratio, so painting on them uses the dialog's
    // logical coordinates.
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
    connect(_bar, &ScreenShotBar::shotConfirmed, this, &ScreenShotPart::savePixMap);
    connect(_bar, &ScreenShotBar::shotSave, this, &ScreenShotPart::save);
    connect(_bar, &ScreenShotBar::shotCollect, this, &ScreenShotPart::collect);
    connect(_text, &ScreenShotText::fontChanged, this, &ScreenShotPart::changeFont);
}

ScreenShotPart::~ScreenShotPart() {
    // The current layer is not on the stack until the first region is finished, nor in the middle
    // of a stroke. In those cases it is deleted here; otherwise qDeleteAll does it, and deleting
    // it twice would crash.
    if (!_layers.contains(_paintLayer)) delete _paintLayer;
    qDeleteAll(_layers);
    _screenShotParts.removeAll(this);
}

// True once a region was started on another screen. With the claim at 1, the dialog of screen 0
// ignores mouse and key events, Escape included, until exit sets the claim back to -1.
bool ScreenShotPart::claimedElsewhere() const {
    return _nowScreenIndex != -1 && _nowScreenIndex != _screenIndex;
}

void ScreenShotPart::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (!isFullScreen()) showFullScreen();
    QPainter p(&_displayPix);
    // Dims the whole screen while there is no region. The painter works in logical units, so the
    // pixel size is divided by the ratio: 3840x2160 at ratio 2 fills 1920x1080.
    p.fillRect(QRect(QPoint(0, 0), _displayPix.size() / _displayPix.devicePixelRatio()), kDimColor);
    p.end();
    update();
    setCursor(Qt::ArrowCursor);
}

void ScreenShotPart::paintEvent(QPaintEvent *e) {
    {
        // The inner block ends this painter before the base class handles the same event, as two
        // painters must not be active on one widget. Text boxes are child widgets and paint
        // themselves.
        QPainter p(this);
        p.drawPixmap(0, 0, _displayPix);
        if (_chosen && _paintLayer) p.drawPixmap(0, 0, *_paintLayer);
    }
    QDialog::paintEvent(e);
}

// Rebuilds the background from the clean screen picture each time, because the dim colour is
// translucent and would grow darker with every drag step if painted over the last result. With
// forGrab the corner handles and the size label are left out, since they can lie inside the region
// and would end up in the picture.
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
    // drawRect with a one-pixel pen covers one pixel more than the given size, hence the
    // subtraction. A region from x 10 to 109 gives a frame box 102 wide starting at 9; drawn with
    // 101 it covers 9 to 110, just outside the region.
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

// Bounds of everything the region must keep inside it: strokes and text boxes. The box being
// edited may also be in _texts, which does no harm as the frames are only joined. Null slots
// belong to removed boxes.
QRect ScreenShotPart::contentRect() const {
    QVector<QRect> frames;
    if (_edited) frames.push_back(_edited->geometry());
    for (ScreenShotEditor *box : _texts) {
        if (box) frames.push_back(box->geometry());
    }
    return ScreenShotGeometry::contentBounds(_annMin, _annMax, frames);
}

// Returns false and leaves both points untouched when nothing was drawn or written.
bool ScreenShotPart::getTrueLimitPt(QPoint &min, QPoint &max) const {
    const QRect content = contentRect();
    if (content.isNull()) return false;
    min = content.topLeft();
    max = content.bottomRight();
    return true;
}

// Recomputes the region from _start and _end. A move shifts the present region by their
// difference, so callers must advance _start between steps; the other drags build the region anew
// from the fixed corner. dragRegion takes _end by reference and may change it. Until a first
// region exists the drag is treated as free.
void ScreenShotPart::setShotRect() {
    const QSize screen = size();
    if (_chosen && _dragState == ScreenShotGeometry::DragMove) {
        _region = ScreenShotGeometry::movedRegion(_region, _start, _end, contentRect(), screen);
        return;
    }
    _region = ScreenShotGeometry::dragRegion(_chosen ? _dragState : ScreenShotGeometry::DragFree,
                                             _start, _end, _fixed, contentRect(), screen);
}

// Hiding takes away the bar and both panels. Showing places the bar anew only for the first
// region, during a drag or with force; otherwise it stays put, so switching tools does not make it
// jump. The bar is also made visible only in that branch, so a caller that hid it while no drag is
// on must pass force, as getShotPix does.
void ScreenShotPart::hideAndShowBar(bool hide, bool force) {
    if (hide) {
        _bar->hide();
        _paint->hide();
        _text->hide();
        return;
    }
    const int gap = int(st::screenShotBarGap);
    if (!_chosen || _dragState != ScreenShotGeometry::DragNone || force) {
        // barPlace needs the real sizes of both widgets, so they are adjusted before it is called.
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
        // The button corner is relative to the bar, so adding the bar's x lines the panel up with
        // the button of the active tool.
        const QPoint corner = _useRect      ? _bar->rectBtnBottomRight()
                              : _useEllipse ? _bar->ellipseBtnBottomRight()
                                            : _bar->paintBtnBottomRight();
        _paint->adjustSize();
        _paint->move(place.position.x() + corner.x(), top);
        _paint->show();
        _paint->raise();
    } else {
        _paint->hide();
        changeFont();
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
    // Text boxes come before region zones here, in the same order as in mousePressEvent, so the
    // cursor announces what a press would do.
    if (_textMoving || (_underMouse && _underMouse->geometry().contains(point))) {
        setCursor(Qt::SizeAllCursor);
        return;
    }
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

// Decides what a press starts, in order: dragging a text box by its frame, ending a text edit,
// dragging the region, then drawing or adding text. The later branches rely on the earlier ones
// having returned.
void ScreenShotPart::mousePressEvent(QMouseEvent *e) {
    using namespace ScreenShotGeometry;
    if (claimedElsewhere()) return;
    const QPoint point = e->pos();
    if (_underMouse && _underMouse->geometry().contains(point)) {
        // The thin frame around a box's text: the box is dragged.
        if (e->button() != Qt::LeftButton) return;
        // Another box still being edited is finished first, which also drops it if it is empty.
        if (_edited && _edited != _underMouse) releaseTextEdit(true);
        _textMoving = true;
        _underMouse->setFocus();
        // Makes this box the edited one; the move and release handlers act on _edited, not on
        // _underMouse.
        setNowText(_underMouse->index());
        _start = _end = point;
        return;
    }
    // This press only ends the edit; a further one is needed to start a new box or stroke.
    if (_edited && _region.contains(point)) {
        releaseTextEdit(true);
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    if (!_chosen) {
        _dragState = DragFree;
        _start = _end = point;
        // Claims the capture for this screen; from here the dialogs on other screens ignore input.
        _nowScreenIndex = _screenIndex;
    } else {
        // _start becomes the corner opposite the grabbed side, which stays in place, and _fixed
        // the coordinate an edge drag must not change. For a region from (10, 10) to (109, 109),
        // pressing the left edge sets _start to (109, 109) and _fixed to 10; dragging to (40, 60)
        // turns _end into (40, 10), so only the left side moves, to 40.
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
            // With a tool on, a press inside starts no region drag and goes on to the text or
            // drawing code below.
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
        return;
    }
    if (!_region.contains(point)) return;
    if (_useText) {
        initTextEdit(point);
    } else if (usePaint()) {
        _painting = true;
        _start = _end = point;
        // (-1, -1) means no strokes yet. The first point replaces it in both limits, as a minimum
        // of -1 would otherwise win every later qMin.
        if (_annMin == QPoint(-1, -1)) _annMin = _annMax = point;
        // The picture as it was before this stroke; drawPainting goes back to it for each new
        // rectangle or ellipse outline.
        _strokeBase = _paintLayer->copy();
        _strokeBase.setDevicePixelRatio(_paintLayer->devicePixelRatio());
        // The old layer stays on the layer stack; the stroke draws on a copy.
        _paintLayer = new QPixmap(_strokeBase);
    }
}

void ScreenShotPart::mouseMoveEvent(QMouseEvent *e) {
    if (claimedElsewhere()) return;
    if (_dragState != ScreenShotGeometry::DragNone) {
        // movedRegion shifts the region already moved by the last event, so each event may add
        // only the step since then.
        if (_dragState == ScreenShotGeometry::DragMove) _start = _end;
        _end = e->pos();
        setShotRect();
        drawShotRect(false);
    } else {
        changeCursor(e->pos());
        if (_painting) {
            // The pen draws a short line from the last point to the new one, while rectangles and
            // ellipses keep _start at the press point.
            if (_usePen) _start = _end;
            _end = e->pos();
            changeEndPointForPaint();
            // Shapes wait for the release to widen the limits, because the outlines shown on the
            // way are discarded and must not count as content.
            if (_usePen) setMinAndMaxPoint();
            drawPainting();
        } else if (_textMoving && _edited) {
            _edited->viewport()->setCursor(Qt::SizeAllCursor);
            _start = _end;
            _end = e->pos();
            moveText();
        }
    }
}

void ScreenShotPart::mouseReleaseEvent(QMouseEvent *e) {
    if (claimedElsewhere()) return;
    if (e->button() != Qt::LeftButton) return;
    if (_painting) {
        if (_usePen) _start = _end;
        _end = e->pos();
        changeEndPointForPaint();
        setMinAndMaxPoint();
        drawPainting();
        // Comes after the limits are updated, since the record stores them together with the
        // layer.
        addNewRecord(RecordPainting);
        _painting = false;
        return;
    }
    if (_textMoving) {
        if (_edited) {
            _edited->viewport()->setCursor(Qt::IBeamCursor);
            _start = _end;
            _end = e->pos();
            moveText();
            // A move is recorded under the box's index as well, so one box can have several
            // records.
            addNewRecord(RecordText, _edited->index());
        }
        _textMoving = false;
        return;
    }
    // Reached for example after the press that only ended a text edit.
    if (_dragState == ScreenShotGeometry::DragNone) return;
    // A move goes on from the last moved place, so that the release adds only its own step.
    if (_dragState == ScreenShotGeometry::DragMove) _start = _end;
    _end = e->pos();
    setShotRect();
    drawShotRect(false);
    // Called before _chosen is set and _dragState cleared, because those old values make it place
    // the bar at the new region.
    hideAndShowBar(false, false);
    // Lets move events arrive with no button held, which changeCursor needs to follow the pointer.
    setMouseTracking(true);
    if (_chosen) {
        addNewRecord(RecordRegion);
    } else {
        // The first region fills the bottom of each stack without adding a record. Undo therefore
        // has a state to return to and cannot take the region itself away.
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
    // Escape works at any time, but undo and save need a finished region.
    if (!_chosen || !(e->modifiers() & Qt::ControlModifier)) return;
    if (e->key() == Qt::Key_Z) undo();
    if (e->key() == Qt::Key_S) save();
}

// Notes the kind of step in _records and the state after it on the stacks of that kind. Undo pops
// the newest state and returns to the one below: after a move from A to B the regions are A, B,
// and undo leaves A. The members must hold their final values before the call.
void ScreenShotPart::addNewRecord(Record record, int textIndex) {
    _records.push(record);
    switch (record) {
    case RecordRegion: _regions.push(_region); break;
    case RecordPainting:
        _layers.push(_paintLayer);
        _mins.push(_annMin);
        _maxs.push(_annMax);
        break;
    case RecordText: _textIndexes.push(textIndex); break;
    }
    _bar->setUndoDisabled(false);
}

// Takes back the latest step by its kind. A text record removes its box altogether, whether it was
// made by adding or by moving the box.
void ScreenShotPart::undo() {
    if (_records.isEmpty()) return;
    switch (_records.pop()) {
    case RecordRegion:
        if (_regions.size() > 1) _regions.pop();
        _region = _regions.top();
        drawShotRect(false);
        // No drag is on here, so force is needed to move the bar along with the restored region.
        hideAndShowBar(false, true);
        break;
    case RecordPainting:
        // The popped layer is the one _paintLayer points to, so the pointer is set to the new top
        // at once. The bottom layer is kept.
        if (_layers.size() > 1) delete _layers.pop();
        _paintLayer = _layers.top();
        if (_mins.size() > 1) _mins.pop();
        if (_maxs.size() > 1) _maxs.pop();
        _annMin = _mins.top();
        _annMax = _maxs.top();
        update();
        break;
    case RecordText:
        if (!_textIndexes.isEmpty()) removeText(_textIndexes.pop());
        break;
    }
    // Records of boxes that are gone go with it.
    while (!_records.isEmpty() && _records.top() == RecordText && !_textIndexes.isEmpty() &&
           !_texts.value(_textIndexes.top())) {
        _records.pop();
        _textIndexes.pop();
    }
    // Say the records are text 0, painting, text 0 again from a move. The first undo removes the
    // box and stops at the painting; the second takes back the painting, then the loop drops the
    // remaining text record and the button is disabled.
    if (_records.isEmpty()) _bar->setUndoDisabled(true);
}

// Deletes a box and clears every pointer to it first. An unknown index or an already empty slot is
// ignored.
void ScreenShotPart::removeText(int index) {
    ScreenShotEditor *box = _texts.value(index);
    if (!box) return;
    box->hide();
    if (box == _edited) {
        setFocus();
        box->hideBorder();
        _edited = nullptr;
    }
    if (box == _underMouse) _underMouse = nullptr;
    // The slot is emptied rather than erased, because boxes and records refer to positions in
    // _texts and erasing would shift the later ones.
    _texts[index] = nullptr;
    delete box;
}

// Common end of the tool switches. The caller sets its own flag first, since the panels shown
// depend on it. The panel gets the tool's own pen, so each tool keeps its width and colour.
void ScreenShotPart::toolChanged(bool on, QPen *pen) {
    if (on) {
        if (pen == &_textPen) {
            _text->setPen(pen);
        } else {
            _paint->setPen(pen);
        }
    }
    setMouseEventForTexts(usePaint());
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

// Ends the capture on all screens: brings back the main window if it was hidden, releases the
// screen claim and closes every listed dialog. The list is copied and cleared first, as each
// destructor also removes itself from it. deleteLater is used because this often runs inside a
// handler of one of these dialogs.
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

// While a drawing tool is on, presses pass through the boxes to the dialog, so a stroke can begin
// on top of text. The current edit is ended first.
void ScreenShotPart::setMouseEventForTexts(bool transparent) {
    if (transparent && _edited) releaseTextEdit(true);
    for (ScreenShotEditor *box : _texts) {
        if (box) box->setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
    }
}

void ScreenShotPart::initTextEdit(const QPoint &point) {
    // The index is the size before the push, which is the position the box will take in _texts.
    auto *box = new ScreenShotEditor(this, &_region, _texts.size());
    // Set before changeFont, which works on _edited and does nothing without it.
    _edited = box;
    changeFont();
    box->move(point);
    box->show();
    box->setFocus();
    _texts.push_back(box);
    addNewRecord(RecordText, box->index());
    connect(box, &ScreenShotEditor::textsIndexChanged, this, &ScreenShotPart::setNowText);
    connect(box, &ScreenShotEditor::fontChanged, this, &ScreenShotPart::changeFont);
    connect(box, &ScreenShotEditor::mouseInTextChanged, this, &ScreenShotPart::setMouseInText);
    connect(box, &ScreenShotEditor::cursorRectChanged, this,
            &ScreenShotPart::setNowTextCursorColor);
}

// Ends the current edit. A box with text stays with its records; an empty one is removed together
// with them, so that undo has no step without effect.
void ScreenShotPart::releaseTextEdit(bool focusDialog) {
    if (focusDialog) setFocus();
    ScreenShotEditor *box = _edited;
    if (!box) return;
    box->hideBorder();
    _edited = nullptr;
    if (!box->toPlainText().isEmpty()) return;
    // An empty box goes with exactly its own records, whatever was recorded since.
    const int index = box->index();
    // Popping onto a second stack and back keeps the order. With records text 0, painting, text 1
    // and an empty box 1, text 0 and painting remain, and the text indexes go from 0, 1 to 0.
    QStack<Record> records;
    QStack<int> indexes;
    while (!_records.isEmpty()) {
        const Record record = _records.pop();
        if (record == RecordText) {
            const int i = _textIndexes.pop();
            if (i == index) continue;
            indexes.push(i);
        }
        records.push(record);
    }
    while (!records.isEmpty()) _records.push(records.pop());
    while (!indexes.isEmpty()) _textIndexes.push(indexes.pop());
    removeText(index);
    if (_records.isEmpty()) _bar->setUndoDisabled(true);
}

// Applies the text pen to the edited box, its width serving as the point size, at least 1 because
// a font size must be positive.
void ScreenShotPart::changeFont() {
    if (!_edited) return;
    const int size = qMax(1, _textPen.width());
    QFont font = _edited->font();
    font.setPointSize(size);
    _edited->setFont(font);
    QTextCharFormat format;
    format.setForeground(_textPen.color());
    format.setFontPointSize(size);
    // Existing text is changed through a cursor over the whole document; the merge further down
    // sets the format for what is typed next. Merging keeps other format properties.
    if (!_edited->toPlainText().isEmpty()) {
        QTextCursor all(_edited->document());
        all.select(QTextCursor::Document);
        all.mergeCharFormat(format);
    }
    _edited->mergeCurrentCharFormat(format);
    _edited->adjustSize();
}

// The reverse of changeFont: loads the box's colour and size into the text pen and its panel.
// Without this the next changeFont would give this box the settings of the one edited before.
void ScreenShotPart::setNowText(int index) {
    ScreenShotEditor *box = _texts.value(index);
    if (!box) return;
    _edited = box;
    const QColor color = box->currentCharFormat().foreground().color();
    _textPen.setColor(color);
    _textPen.setWidth(box->font().pointSize());
    _text->setPen(&_textPen);
}

// A negative index means the pointer is over no box.
void ScreenShotPart::setMouseInText(int index) {
    _underMouse = index < 0 ? nullptr : _texts.value(index);
}

// Picks white on dark and black on light ground. The weights add up to 128, so the shift by 7
// divides them out again: pure red gives 9690 >> 7 = 75 and a white caret, yellow 28815 >> 7 = 225
// and a black one.
QColor ScreenShotPart::caretColorOn(const QColor &shown) {
    const int luma = (38 * shown.red() + 75 * shown.green() + 15 * shown.blue()) >> 7;
    return luma < 128 ? QColor(Qt::white) : QColor(Qt::black);
}

void ScreenShotPart::setNowTextCursorColor(const QRect &rect) {
    if (!_edited) return;
    const QPoint p = _edited->pos() + rect.topLeft() + QPoint(rect.width() / 2, rect.height() / 2);
    const qreal ratio = _displayPix.devicePixelRatio();
    // copy() counts device pixels, so the caret's middle is scaled first: (100, 50) at ratio 2
    // reads pixel (200, 100). Strokes are on another layer and do not count.
    const QImage under = _displayPix.copy(QRect(p * ratio, QSize(1, 1))).toImage();
    if (under.isNull()) return;
    QPalette palette = _edited->palette();
    // Text formatted by changeFont has its own foreground colour and is not affected by the
    // palette.
    palette.setColor(QPalette::Text, caretColorOn(under.pixelColor(0, 0)));
    _edited->setPalette(palette);
}

// Moves the edited box by the last step and holds it in the region by its minimum size. With the
// region's right at 109 and a minimum width of 30, a left of 100 is pulled back to 79.
void ScreenShotPart::moveText() {
    if (!_edited) return;
    QPoint topLeft = _edited->pos() + (_end - _start);
    topLeft.setX(qMax(topLeft.x(), _region.left()));
    topLeft.setY(qMax(topLeft.y(), _region.top()));
    const QSize min = _edited->getMinSize();
    if (topLeft.y() + min.height() > _region.bottom())
        topLeft.setY(_region.bottom() - min.height());
    if (topLeft.x() + min.width() > _region.right()) topLeft.setX(_region.right() - min.width());
    _edited->move(topLeft);
}

// Keeps strokes inside the region: with x from 10 to 109, a pointer at 150 draws to 109. _start
// needs no such step, being either the press point, which was tested against the region, or an
// earlier bounded _end.
void ScreenShotPart::changeEndPointForPaint() {
    _end.setX(qBound(_region.left(), _end.x(), _region.right()));
    _end.setY(qBound(_region.top(), _end.y(), _region.bottom()));
}

// Widens the limits of all strokes and does not shrink them; undo brings back the earlier values
// from the stacks. The pen adds just its newest point, the shapes the whole box between _start and
// _end.
void ScreenShotPart::setMinAndMaxPoint() {
    if (!usePaint()) return;
    if (_usePen) {
        _annMin = QPoint(qMin(_annMin.x(), _end.x()), qMin(_annMin.y(), _end.y()));
        _annMax = QPoint(qMax(_annMax.x(), _end.x()), qMax(_annMax.y(), _end.y()));
        return;
    }
    const QPoint a(qMin(_start.x(), _end.x()), qMin(_start.y(), _end.y()));
    const QPoint b(qMax(_start.x(), _end.x()), qMax(_start.y(), _end.y()));
    _annMin = QPoint(qMin(_annMin.x(), a.x()), qMin(_annMin.y(), a.y()));
    _annMax = QPoint(qMax(_annMax.x(), b.x()), qMax(_annMax.y(), b.y()));
}

void ScreenShotPart::drawPainting() {
    // A shape is drawn anew on the saved picture at each step, so one outline remains; pen lines
    // add up on the layer.
    if (_useRect || _useEllipse) {
        *_paintLayer = _strokeBase.copy();
        _paintLayer->setDevicePixelRatio(_strokeBase.devicePixelRatio());
    }
    if (_chosen) {
        QPainter p(_paintLayer);
        p.setRenderHint(QPainter::Antialiasing);
        // Sorted corners let a shape be dragged in any direction: from (50, 50) to (20, 30) gives
        // the box (20, 30) to (50, 50).
        const QPoint a(qMin(_start.x(), _end.x()), qMin(_start.y(), _end.y()));
        const QPoint b(qMax(_start.x(), _end.x()), qMax(_start.y(), _end.y()));
        if (_usePen) {
            p.setPen(_penPen);
            p.drawLine(_start, _end);
        } else if (_useRect) {
            p.setPen(_rectPen);
            p.drawRect(QRect(a, b));
        } else if (_useEllipse) {
            p.setPen(_ellipsePen);
            p.drawEllipse(QRect(a, b));
        }
    }
    update();
}

// Renders the region with strokes and text boxes but without controls, then restores the editing
// view. It must run while the dialog still exists, so callers take the picture before they call
// exit.
QPixmap ScreenShotPart::getShotPix() {
    hideAndShowBar(true, false);
    ScreenShotEditor *edited = _edited;
    if (edited) {
        setFocus();
        edited->hideBorder();
    }
    if (_underMouse) _underMouse->hideBorder();
    drawShotRect(true);
    QPixmap pix = grab(_region);
    // At ratio 1 the picture counts its full pixels as its size, also on a scaled screen.
    pix.setDevicePixelRatio(1.);
    // removeText empties the slot of a box it deletes, so a box no longer listed must not be
    // touched.
    if (edited && _texts.contains(edited)) {
        edited->setFocus();
        edited->showBorder();
    }
    if (_underMouse) _underMouse->showBorder();
    drawShotRect(false);
    hideAndShowBar(false, true);
    return pix;
}

// Puts the picture on the clipboard and opens the send preview. Without a host or main content it
// does neither, and the capture still ends.
void ScreenShotPart::savePixMap() {
    const QPixmap pix = getShotPix();
    accept();
    ScreenShotHost *host = Chat::screenShotHost();
    if (!pix.isNull() && host && host->contentExists()) {
        QApplication::clipboard()->setPixmap(pix);
        Ui::replaceLayer(new PhotoSendPreviewBox(
            pix.toImage(),
            [](const QImage &image) {
                // The host is looked up again because the preview may be confirmed much later,
                // when another host or none is registered.
                if (ScreenShotHost *h = Chat::screenShotHost()) h->uploadImage(image);
            },
            std::function<void()>()));
    }
    exit();
}

void ScreenShotPart::save() {
    // The timer's function runs after exit has scheduled this dialog for deletion, so it shares
    // ownership of the picture and does not capture the dialog.
    auto pix = std::make_shared<QPixmap>(getShotPix());
    exit();
    QTimer::singleShot(100, [pix] {
        QString file;
        const QString name =
            filedialogDefaultName(QStringLiteral("screenShot"), QStringLiteral(".png"));
        if (!filedialogGetSaveFile(file, lang(lng_context_save_image),
                                   QStringLiteral("PNG (*.png);;BMP (*.bmp);;JPEG (*.jpg *.jpeg)"),
                                   name) ||
            file.isEmpty()) {
            return;
        }
        // A name without an extension gets the first filter's.
        if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".png");
        // QImage::save chooses the format by the file's suffix, not by the filter picked in the
        // dialog.
        if (!pix->toImage().save(file)) {
            LOG_W("screen capture: the image could not be written to the chosen file");
            Ui::showLayer(new InformBox(lang(lng_screen_shot_save_failed)));
        }
    });
}

// Returns the full image and a thumbnail that fits in 640x640, both in proportion; smaller images
// serve as their own thumbnail. 1920x1080 gives a 640x360 thumbnail.
QPair<QImage, QImage> ScreenShotPart::storeImages(const QImage &image) {
    const int w = image.width(), h = image.height();
    const QImage thumb = (w > 640 || h > 640)
                             ? image.scaled(640, 640, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : image;
    QImage full = image;
    if (w > 1280 || h > 1280) {
        // Compares the area with that of 1280x1280, in 64 bits so the product cannot overflow.
        // 3840x2160 gives 5, so both sides are halved to 1920x1080; 2560x1440 gives 2 and keeps
        // its size.
        const qint64 n = qint64(w) * h / 1280 / 1280;
        const int factor = n > 4 ? 2 : 1;
        if (factor > 1) {
            full =
                image.scaled(w / factor, h / factor, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    }
    return qMakePair(full, thumb);
}

void ScreenShotPart::collect() {
    const QPair<QImage, QImage> images = storeImages(getShotPix().toImage());
    ScreenShotHost *host = Chat::screenShotHost();
    if (host && host->contentExists()) {
        const QString id = host->uploadPhotoContent(images.first, images.second, false, QString(),
                                                    Xmpp::selfName());
        // An empty id means nothing was sent, so there is nothing to pass on.
        if (!id.isEmpty()) App::pushUidToStoreOrvoCloud(id, 1);
    }
    exit();
}
