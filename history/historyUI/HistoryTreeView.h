#pragma once

// The attention panel's view of its tree: one seamless chat-like column over the chat
// background (with the group watermark while the server asks for one), no header, no
// indentation, per-pixel scrolling and the overlay scroll bar instead of the toolkit's. It
// routes the mouse to the nodes: cursor shapes, clicks, text selection in text bubbles and
// context menus (the node's key becomes the application's context item before its menu
// shows).

#include "history/GroupWaterMark.h"

#include <QTreeView>

class HistoryItemBase;
class HistoryItemText;
class HistoryTreeScrollerBar;

class HistoryTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit HistoryTreeView(QWidget *parent = nullptr);
    ~HistoryTreeView() override;

    HistoryTreeScrollerBar *overlayBar() const { return _bar; }
    HistoryItemBase *itemAt(const QPoint &pos) const;
    unsigned short selectionStart() const { return _selStart; }
    unsigned short selectionEnd() const { return _selEnd; }
    QString waterMarkText() const { return _waterMark.text(); }
    const QPixmap &background() const { return _background; }

signals:
    void scrolled();
    void rangeChanged(int min, int max);
    void widthChanged(int width);
    void updateItemBase(HistoryItemBase *item);

public slots:
    void onSupportGroupWaterMarkChanged();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    void rebuildBackground();

    HistoryTreeScrollerBar *_bar = nullptr;
    HistoryItemBase *_hover = nullptr;
    bool _waterMarkOn = false;
    GroupWaterMark _waterMark;
    QPixmap _background;
    bool _selecting = false;
    unsigned short _selStart = 0;
    unsigned short _selEnd = 0;
    HistoryItemText *_textItem = nullptr;
};
