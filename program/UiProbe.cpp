/*
 * Answers line requests on a local socket with a text picture of the visible user interface. A
 * request for the widgets walks each shown window and its children, and renders each widget into a
 * device that keeps only the text items and drops the other drawing. The lines give positions in
 * screen coordinates, while clipping and rendering work in the widget's own. Everything runs from
 * socket signals on the event loop, so an answer is computed in one go between other events.
 */
#include "program/UiProbe.h"

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QLocalSocket>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTextItem>
#include <QTransform>
#include <QWidget>

namespace {

struct PaintedText {
    QString text;
    QRectF rect; // in the painted widget's coordinates
};

// Keeps the text items a widget paints, each where its painter put it.
class TextEngine : public QPaintEngine {
public:
    // Claims all features so that QPainter does not emulate some of them and passes the text on as
    // text items.
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &state) override {
        // The transform comes only when it has changed, so the last one is kept for the items that
        // follow.
        if (state.state() & DirtyTransform) _transform = state.transform();
    }
    void drawTextItem(const QPointF &p, const QTextItem &item) override {
        const QFontMetricsF metrics(item.font());
        // The point lies on the baseline, so the ascent is taken off: baseline 30 with ascent 12
        // gives a top of 18.
        const QRectF rect(p.x(), p.y() - metrics.ascent(), metrics.horizontalAdvance(item.text()),
                          metrics.height());
        texts.push_back({item.text(), _transform.mapRect(rect)});
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &,
                   Qt::ImageConversionFlags) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}

    QVector<PaintedText> texts;

private:
    QTransform _transform;
};

class TextDevice : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &engine; }
    // Mutable because paintEngine() is const but has to return a pointer to a changeable engine.
    mutable TextEngine engine;

protected:
    int metric(PaintDeviceMetric m) const override {
        constexpr int kSide = 32000; // wide enough for any scrolled content
        switch (m) {
        case PdmWidth:
        case PdmHeight: return kSide;
        case PdmWidthMM:
        // Millimetres at 96 dots per inch: 32000 * 254 / 960 gives 8466. Multiplying first keeps
        // the precision.
        case PdmHeightMM: return kSide * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }
};

QString idOf(const QWidget *widget) { return QString::number(quintptr(widget), 16); }

QString classesOf(const QObject *object) {
    QStringList names;
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        names << QLatin1String(meta->className());
        // Stops at QWidget, so a push button gives "QPushButton:QAbstractButton:QWidget".
        if (qstrcmp(meta->className(), "QWidget") == 0) break;
    }
    return names.join(QLatin1Char(':'));
}

QString oneLine(QString text) {
    // Backslashes go first; later, those added for line breaks would be doubled too.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QChar::LineSeparator, QLatin1String("\\n"));
    text.replace(QChar::ParagraphSeparator, QLatin1String("\\n"));
    return text;
}

QString rectText(const QRect &r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The part of the widget its parents do not cut off, in its own coordinates.
QRect uncovered(const QWidget *widget) {
    QRect rect = widget->rect();
    QPoint offset;
    for (const QWidget *at = widget; !at->isWindow() && at->parentWidget();
         at = at->parentWidget()) {
        offset += at->pos();
        // The offset turns the parent's rectangle into the widget's coordinates. A 200 by 100
        // child at (10, 20) in a 100 by 50 parent keeps 0 0 90 30.
        rect &= at->parentWidget()->rect().translated(-offset);
    }
    return rect;
}

bool shownWindow(const QWidget *window) {
    return window->isVisible() && !window->isMinimized() && window->windowType() != Qt::Desktop &&
           window->width() > 1 && window->height() > 1;
}

void describe(QWidget *widget, QStringList &lines) {
    if (!widget->isVisible()) return;
    const QRect clip = uncovered(widget);
    // Children are cut off by this widget too, so its whole subtree can be skipped.
    if (clip.isEmpty()) return;
    const QPoint screen = widget->mapToGlobal(QPoint());
    const QWidget *parent = widget->isWindow() ? nullptr : widget->parentWidget();
    lines << QStringLiteral("w %1 %2 %3 %4 %5")
                 .arg(idOf(widget), parent ? idOf(parent) : QStringLiteral("-"), classesOf(widget),
                      rectText(clip.translated(screen)), widget->objectName());
    TextDevice device;
    // Passing the clip's corner as the target keeps widget coordinates in the device. The empty
    // flags leave out the children, whose text would otherwise be listed twice.
    widget->render(&device, clip.topLeft(), QRegion(clip), QWidget::RenderFlags());
    for (const PaintedText &painted : std::as_const(device.engine.texts)) {
        const QRect rect = painted.rect.toAlignedRect();
        if (painted.text.trimmed().isEmpty() || !rect.intersects(clip)) continue;
        lines << QStringLiteral("t %1 %2 %3")
                     .arg(idOf(widget), rectText(rect.translated(screen)), oneLine(painted.text));
    }
    for (QObject *child : widget->children()) {
        // Child windows are skipped, as topLevelWidgets() already yields them.
        if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow())
            describe(static_cast<QWidget *>(child), lines);
    }
}

} // namespace

UiProbe::UiProbe(const QString &path) {
    // A socket file left by an earlier run would make listen fail. Whatever file is at the path is
    // deleted.
    QFile::remove(path);
    // Takes effect only when set before listen.
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server.listen(path)) return;
    connect(&_server, &QLocalServer::newConnection, this, &UiProbe::onConnection);
}

QStringList UiProbe::answer(const QString &request) {
    QStringList lines;
    const QStringList words = request.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A blank request gives an empty verb and so the answer "unknown".
    const QString verb = words.value(0);
    if (verb == QLatin1String("widgets")) {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (shownWindow(window)) describe(window, lines);
    } else if (verb == QLatin1String("active")) {
        const QWidget *window = QApplication::activeWindow();
        const QWidget *focus = QApplication::focusWidget();
        lines << QStringLiteral("active %1 %2")
                     .arg(window ? classesOf(window) : QStringLiteral("-"),
                          focus ? classesOf(focus) : QStringLiteral("-"));
    } else {
        lines << QStringLiteral("unknown");
    }
    return lines;
}

void UiProbe::onConnection() {
    while (QLocalSocket *socket = _server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadable(socket); });
    }
}

void UiProbe::onReadable(QLocalSocket *socket) {
    // One signal may bring several requests, or half of one, which then waits in the socket for
    // the rest.
    while (socket->canReadLine()) {
        const QString request = QString::fromUtf8(socket->readLine()).trimmed();
        QByteArray reply;
        for (const QString &line : answer(request)) reply += line.toUtf8() + '\n';
        // The dot line marks the end, so even an empty answer sends something.
        reply += ".\n";
        socket->write(reply);
    }
    socket->flush();
}
