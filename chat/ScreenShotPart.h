#pragma once

// The capture dialog of one screen: a frameless full-screen dialog showing the frozen
// picture of its screen, dimmed, on which the user drags out a region, then moves it and
// resizes it by its edges and corners; the tool bar (ScreenShotBar) and the pen and text
// panels sit next to the region. Every screen has its own dialog, all listed in
// _screenShotParts; the first press on one of them claims the capture for that screen, and
// from then on the others ignore the mouse and the keys until the capture ends. Escape ends
// the capture on every screen (exit()); so does the tool bar's cancel.
//
// The region arithmetic is in ScreenShotGeometry. Undo steps back through the region's moves
// and resizes to the first region, never before it.
//
// The dialogs belong to nobody: a capture that ends closes every dialog and deletes it later.
// A dialog owns its bar, its panels and its paint layers (through the layer stack).
//
// User-interface thread only.

#include <QDialog>
#include <QList>
#include <QPen>
#include <QPixmap>
#include <QStack>

class ScreenShotBar;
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

public slots:
    void onPainting(bool on);
    void onRecting(bool on);
    void onElipsing(bool on);
    void onTexting(bool on);
    void undo();
    void exit();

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
    void addNewRecord(Record record);
    void toolChanged(bool on, QPen *pen);
    QRect contentRect() const;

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
    int _screenIndex;
};
