#pragma once

// The thin scroll bar floating over the right edge of the attention panel's tree view. It
// mirrors the view's own vertical bar (which stays hidden): a translucent groove and handle
// from that bar's range, page step and value; dragging the handle or pressing the groove
// moves the value; it fades out one second after the last scroll or pointer activity.

#include <QColor>
#include <QWidget>

class QScrollBar;

class HistoryTreeScrollerBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int HideDelay = 1000;

    HistoryTreeScrollerBar(QScrollBar *source, QWidget *parent);

    void hideAfter(int ms);
    void stopHide();
    void startHide() { hideAfter(HideDelay); }

    bool invisible() const { return _invisible; }
    int hideTimerId() const { return _hideTimer; }
    int handleTop() const { return _handleTop; }
    int handleHeight() const { return _handleHeight; }
    QColor grooveColor() const;
    QColor handleColor() const;

public slots:
    void onValueChanged(int value);
    void onRangeChanged(int min, int max);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void timerEvent(QTimerEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    void stopTimer();
    void moveWhileDragging(int y);

    QScrollBar *_source = nullptr;
    int _handleTop = 0;
    int _handleHeight = 0;
    bool _hovered = false;
    bool _dragging = false;
    int _dragStartY = 0;
    int _dragStartValue = 0;
    int _hideTimer = 0;
    int _value = 0;
    int _min = 0;
    int _max = 0;
    bool _invisible = true;
};
