/*
 * QPainter obtains the engine from the device's paintEngine(), sends changed painter state to
 * updateState, then calls the draw functions. The engine keeps the latest pen, brush, font and
 * transform, and a recorded draw call appends entries that combine its arguments with that state,
 * in logical and in device coordinates. Entries pile up over successive paintings until clear(),
 * and the three lists keep no order between them.
 */
#pragma once

// A paint device that records what is painted instead of rasterising it: each text item with
// its text, position, font and pen, each rectangle fill with its brush colour, each pixmap's
// source rectangle. Painting is checked without comparing pixels.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPen>
#include <QTransform>
#include <QVector>

struct RecordedText {
    QString text;
    QPointF position;
    QFont font;
    QPen pen;
    QPointF devicePosition; // the position through the painter's transform
};

struct RecordedFill {
    QRectF rect;
    QColor color;
    QRectF deviceRect; // the rectangle through the painter's transform
};

struct RecordedPixmap {
    QRectF target;
    QRectF source;
    QRectF deviceTarget; // the target through the painter's transform
    qint64 cacheKey = 0; // which pixmap was drawn
};

class RecordingPaintEngine : public QPaintEngine {
public:
    // Claiming every feature makes QPainter leave transforms to the engine, so coordinates arrive
    // untransformed and the draw functions map them.
    RecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &state) override {
        // The flags tell what changed since the last update; an unflagged part keeps its stored
        // value, so a pen set once serves the texts that follow.
        if (state.state() & DirtyPen) {
            _pen = state.pen();
        }
        if (state.state() & DirtyBrush) {
            _brush = state.brush();
        }
        if (state.state() & DirtyFont) {
            _font = state.font();
        }
        if (state.state() & DirtyTransform) {
            _transform = state.transform();
        }
    }
    void drawTextItem(const QPointF &p, const QTextItem &item) override {
        texts.push_back({item.text(), p, item.font(), _pen, _transform.map(p)});
    }
    void drawRects(const QRectF *rects, int count) override {
        for (int i = 0; i < count; ++i) {
            // Under translate(10, 5) a fill of (0, 0, 20, 8) gets the deviceRect (10, 5, 20, 8);
            // under a rotation mapRect gives the bounding rectangle.
            fills.push_back({rects[i], _brush.color(), _transform.mapRect(rects[i])});
        }
    }
    void drawRects(const QRect *rects, int count) override {
        for (int i = 0; i < count; ++i) {
            fills.push_back(
                {QRectF(rects[i]), _brush.color(), _transform.mapRect(QRectF(rects[i]))});
        }
    }
    void drawPixmap(const QRectF &r, const QPixmap &pixmap, const QRectF &sr) override {
        pixmaps.push_back({r, sr, _transform.mapRect(r), pixmap.cacheKey()});
    }
    // Polygons are accepted but leave no record.
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}

    // Empties the lists but keeps the stored pen, brush, font and transform.
    void clear() {
        texts.clear();
        fills.clear();
        pixmaps.clear();
    }

    QVector<RecordedText> texts;
    QVector<RecordedFill> fills;
    QVector<RecordedPixmap> pixmaps;

private:
    QPen _pen;
    QBrush _brush;
    QFont _font;
    QTransform _transform;
};

class RecordingPaintDevice : public QPaintDevice {
public:
    explicit RecordingPaintDevice(QSize size = QSize(1000, 1000)) : _size(size) {}

    QPaintEngine *paintEngine() const override { return &engine; }
    // Mutable because paintEngine() is const yet returns a non-const pointer.
    mutable RecordingPaintEngine engine;

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return _size.width();
        case PdmHeight: return _size.height();
        // 25.4 mm per inch at 96 dpi, multiplied before the integer division: 1000 pixels give
        // 254000 / 960 = 264.
        case PdmWidthMM: return _size.width() * 254 / 960;
        case PdmHeightMM: return _size.height() * 254 / 960;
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

private:
    QSize _size;
};
