#pragma once

// The bubble of a picture message in the attention tree: the picture sized to the row (never
// wider than the room, never taller than the largest media size, a flat one raised to the
// smallest photo height), drawn bare with a shadow or, when it quotes a message, inside a
// bubble with the name line and the reply block; the sender's name over a bare picture while
// the cursor is on it; a click opens the picture alone in the viewer; the open, save and copy
// image entries of the menu. The photo record comes from the photo registry and is shared
// with every other view of the message.
//
// The info width and the name and avatar rules here are the ones every media bubble of the
// tree uses (attentionMediaInfoWidth, attentionMediaShowsAvatar).

#include "history/historyUI/items/HistoryItemMessageBase.h"
#include "session/message/Attachment.h"

#include <QRect>
#include <QSize>

class PhotoData;

// The info line's width of a media bubble: time, then the sent, security and attention marks.
int attentionMediaInfoWidth(int timeWidth, bool out, bool security, bool attention);
// Whether a media bubble shows its sender's avatar: incoming, in a group, from a known peer.
bool attentionMediaShowsAvatar(bool out, const QString &with, const QString &sender);

class HistoryItemImage : public HistoryItemMessageBase {
    Q_OBJECT

public:
    HistoryItemImage(QString key, QObject *parent);

    HistoryItemType itemType() const override { return ItemImage; }
    // Registers the photo and starts loading its thumbnail; after the base's setters.
    void setAttachment(Xmpp::Attachment attachment);
    PhotoData *photo() const { return _photo; }

    // The picture's size in a room of the given width for a full image of `full` (already
    // scaled): the aspect kept, a side of 0 or below gives the placeholder square.
    static QSize imageSizeFor(QSize full, int room);
    QSize imageSize() const { return _imageSize; }
    int imageRoom() const { return _imageRoom; }
    QRect imageRect() const { return _imageRect; }

    void updateImageSize();
    void updateBubbleWidth() override;
    void updateBubbleHeight() override;
    void updateHeight() override;
    void updateInfoWidth();
    bool needDisplayName() override;
    bool needDisplayAvatar() override;
    bool needDisplayImageHoverdName();

    void paint(QPainter *painter, const PaintOption &option) override;
    void paintImageHoverdName(QPainter *painter, QRect *rect);
    bool mouseShape(QPoint pos, Qt::CursorShape &shape) override;
    bool mouseClick(QPoint pos) override;
    PopupMenu *contextPopMenu(ShowContextOption &option) override;

protected:
    void addOpenContextUrlActionImpl(PopupMenu *menu, ShowContextOption &option) override;
    void addSaveContextActionImpl(PopupMenu *menu, ShowContextOption &option) override;
    void addCopyContextActionImpl(PopupMenu *menu, ShowContextOption &option) override;
    void paintBubbleFill(QPainter *painter, const QRect &rect) override;
    QRect infoRect() const override;

private:
    bool onImage(QPoint pos) const { return _imageRect.isValid() && _imageRect.contains(pos); }

    Xmpp::Attachment _attachment;
    PhotoData *_photo = nullptr;
    QSize _imageSize;
    int _imageRoom = 0;
    QRect _imageRect;
};
