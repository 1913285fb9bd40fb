#pragma once

// What the attention tree's downloadable media bubbles (video, voice, file) share: the fixed
// side button beside an incoming bubble ("Download", "Open With", "Cancel"), the row of the
// thumbnail and the texts, the thumbnail or the document sprite, the status colours, the
// progress texts made again only when their byte count changes, the info width and the name
// and avatar rules of the media bubbles, and the four menu hooks of a downloadable record
// (open, save, cancel, show in folder). The record itself is the derived class's.
//
// "Cancel Download" in the menu cancels the record's running download itself: the chat list
// has nothing to cancel for a message it may not even show.
//
// User-interface thread only.

#include "history/HistoryMediaParts.h"
#include "history/historyUI/items/HistoryItemMessageBase.h"
#include "ui/images/images.h"

#include <QRect>
#include <QSize>
#include <QString>

class HistoryItemMediaBase : public HistoryItemMessageBase {
    Q_OBJECT

public:
    HistoryItemMediaBase(QString key, QObject *parent);

    void updateInfoWidth();
    bool needDisplayName() override;
    bool needDisplayAvatar() override;

    bool mouseShape(QPoint pos, Qt::CursorShape &shape) override;
    PopupMenu *contextPopMenu(ShowContextOption &option) override;

    QRect buttonRect() const { return _buttonRect; }
    QSize buttonSize() const { return _buttonSize; }
    QRect rowRect() const { return _rowRect; }
    // The side button's text for the record's state.
    QString buttonText();

protected:
    // The record's state, as the derived class reads it.
    virtual bool hasRecord() const = 0;
    virtual bool downloading() const = 0;
    virtual QString localFile(bool check) = 0;
    virtual void cancelDownload() = 0;
    virtual QString openText() const = 0;
    virtual QString saveText() const = 0;

    // The name line and reply block's height above the row, for the media's width.
    int headerHeight();
    // A bubble of one media row (video, voice): the media's width, the row's height; the row
    // height adds the message margins. A kind with more lines overrides the bubble's size.
    void updateBubbleWidth() override;
    void updateBubbleHeight() override;
    void updateHeight() override;
    // Records the row below the name and reply block of rect; its left edge.
    int placeRow(const QRect &rect);
    // The row's two lines right of the picture from textLeft: the kind's title in black and
    // the status in statusPen, with the unread dot after it while there is room.
    void paintRowTexts(QPainter *painter, int textLeft, int top, int room, const QString &title,
                       const QString &status, const style::Color &statusPen);
    // The thumbnail (when loaded with a size) or the document sprite at (x, y).
    void paintThumb(QPainter *painter, int x, int y, const ImagePtr &thumb);
    const style::Color &statusColor() const;
    // The side button right of an incoming bubble; clears its rectangle for an outgoing one.
    void paintSideButton(QPainter *painter, const PaintOption &option);
    bool onButton(QPoint pos) const { return _buttonRect.isValid() && _buttonRect.contains(pos); }
    bool onRow(QPoint pos) const { return _rowRect.isValid() && _rowRect.contains(pos); }

    void addOpenContextUrlActionImpl(PopupMenu *menu, ShowContextOption &option) override;
    void addSaveContextActionImpl(PopupMenu *menu, ShowContextOption &option) override;
    void cancelContextDownloadActionImpl(PopupMenu *menu, ShowContextOption &option) override;
    void showContextInFolderActionImpl(PopupMenu *menu, ShowContextOption &option) override;

    QString _sizeText;
    HistoryMediaParts::ProgressText _downloadText;
    HistoryMediaParts::ProgressText _uploadText;
    QSize _buttonSize;
    QRect _buttonRect;
    QRect _rowRect;
};
