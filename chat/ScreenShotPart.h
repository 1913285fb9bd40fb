#pragma once

// The capture dialog of one screen: a frameless full-screen dialog showing the frozen
// picture of its screen, dimmed, on which the user drags out a region, then moves it and
// resizes it by its edges and corners; the tool bar (ScreenShotBar) and the pen and text
// panels sit next to the region. Every screen has its own dialog, all listed in
// _screenShotParts; the first press on one of them claims the capture for that screen, and
// from then on the others ignore the mouse and the keys until the capture ends. Escape ends
// the capture on every screen (exit()); so does the tool bar's cancel.
//
// Inside the region the tools draw pen strokes, rectangles and ellipses on a paint layer
// over the picture (each stroke a new layer) and open text boxes (ScreenShotEditor); the
// region can then never shrink or move past what was drawn or written. Undo steps back
// through strokes, text boxes and the region's moves and resizes to the first region, never
// before it. The outputs: confirm puts the region with its annotations on the clipboard and
// into the photo send preview; save writes it to a file the user names; store sends it into
// the own account's chat and queues it for the personal cloud store. Each ends the capture.
//
// The region arithmetic is in ScreenShotGeometry.
//
// The dialogs belong to nobody: a capture that ends closes every dialog and deletes it later.
// A dialog owns its bar, its panels and its paint layers (through the layer stack).
//
// User-interface thread only.

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPen>
#include <QPixmap>
#include <QStack>
#include <QVector>

class ScreenShotBar;
class ScreenShotEditor;
class ScreenShotPaint;
class ScreenShotText;

class ScreenShotPart : public QDialog {
    Q_OBJECT

public:
    enum Record { RecordRegion = 0, RecordPainting = 1, RecordText = 2 };

    // The dialogs of the capture that runs, in screen order, and the index of the screen
    // that claimed it (-1 while none has).
    static QList<ScreenShotPart *> _screenShotParts;
    static int _nowScreenIndex;

    ScreenShotPart(QWidget *parent, bool hideApp, int screenIndex);
    ~ScreenShotPart() override;

    void hideAndShowBar(bool hide, bool force);
    void drawShotRect(bool forGrab);
    int getMousePosition(const QPoint &point) const;
    bool usePaint() const { return _usePen || _useRect || _useEllipse; }
    // The bounds of what was drawn or written; false when there is nothing.
    bool getTrueLimitPt(QPoint &min, QPoint &max) const;

    // State, for tests and the gallery.
    const QPixmap &screenImage() const { return _screenPix; }
    const QPixmap &displayImage() const { return _displayPix; }
    const QRect &region() const { return _region; }
    bool regionChosen() const { return _chosen; }
    int dragState() const { return _dragState; }
    int screenIndex() const { return _screenIndex; }
    bool hideApp() const { return _hideApp; }
    bool barAbove() const { return _barAbove; }
    ScreenShotBar *bar() const { return _bar; }
    ScreenShotPaint *paintPanel() const { return _paint; }
    ScreenShotText *textPanel() const { return _text; }
    int recordCount() const { return _records.size(); }
    QPixmap *paintLayer() const { return _paintLayer; }
    const QVector<ScreenShotEditor *> &textBoxes() const { return _texts; }
    ScreenShotEditor *editedText() const { return _edited; }
    const QPen &textPen() const { return _textPen; }

    // The region with its strokes and text, without handles, label, borders or bar.
    QPixmap getShotPix();
    // What store sends of a captured image: the full image (halved when it holds more than
    // four times 1280 x 1280 pixels) and the thumbnail (within 640 x 640).
    static QPair<QImage, QImage> storeImages(const QImage &image);
    // The caret colour on a displayed colour: white on dark, black on light.
    static QColor caretColorOn(const QColor &shown);

public slots:
    void onPainting(bool on);
    void onRecting(bool on);
    void onElipsing(bool on);
    void onTexting(bool on);
    void savePixMap();
    void undo();
    void exit();
    void save();
    void collect();
    void changeFont();
    void setNowText(int index);
    void setMouseInText(int index);
    void setNowTextCursorColor(const QRect &rect);

protected:
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    // Another screen's dialog has claimed the capture.
    bool claimedElsewhere() const;
    void setShotRect();
    void changeCursor(const QPoint &point);
    void addNewRecord(Record record, int textIndex = -1);
    void toolChanged(bool on, QPen *pen);
    QRect contentRect() const;
    void setMouseEventForTexts(bool transparent);
    void initTextEdit(const QPoint &point);
    void releaseTextEdit(bool focusDialog);
    void moveText();
    void changeEndPointForPaint();
    void setMinAndMaxPoint();
    void drawPainting();
    void removeText(int index);

    bool _hideApp;
    bool _painting = false;
    bool _chosen = false;
    bool _textMoving = false;
    int _dragState = 4;
    bool _usePen = false;
    bool _useRect = false;
    bool _useEllipse = false;
    bool _useText = false;
    bool _barAbove = false;
    QPixmap _screenPix;
    QPixmap _displayPix;
    QPixmap _strokeBase;
    QPixmap *_paintLayer = nullptr;
    int _fixed = 0;
    QPoint _start;
    QPoint _end;
    QPoint _annMin = QPoint(-1, -1);
    QPoint _annMax = QPoint(-1, -1);
    QRect _region;
    QPen _penPen;
    QPen _rectPen;
    QPen _ellipsePen;
    QPen _textPen;
    ScreenShotBar *_bar = nullptr;
    ScreenShotPaint *_paint = nullptr;
    ScreenShotText *_text = nullptr;
    QStack<Record> _records;
    QStack<QPixmap *> _layers;
    QStack<QRect> _regions;
    QStack<QPoint> _mins;
    QStack<QPoint> _maxs;
    QVector<ScreenShotEditor *> _texts;
    QStack<int> _textIndexes;
    ScreenShotEditor *_edited = nullptr;
    ScreenShotEditor *_underMouse = nullptr;
    int _screenIndex;
};
