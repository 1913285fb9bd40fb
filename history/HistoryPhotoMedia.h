#pragma once

// The media of a picture message: the picture scaled to fit the column (never wider or taller
// than the largest media size, never taller than the width it is offered), with loading dots
// until the full image has arrived; a reply puts it into a bubble under the sender's name and
// the reply block. The thumbnail, once loaded, stays the painted image. A click opens the
// picture in the viewer.

#include "history/HistoryItem.h"

class PhotoData;

class HistoryPhoto : public HistoryMedia {
public:
    // Registers or refreshes the record from the message's attachment; the caption is
    // kept but never shown.
    HistoryPhoto(const Xmpp::Message *message, const QString &caption, HistoryItem *item);
    explicit HistoryPhoto(PhotoData *photo);

    PhotoData *photo() const { return _data; }
    // The picture as laid out by the last resize.
    int pixWidth() const { return _pixw; }
    int pixHeight() const { return _pixh; }

    // The opacity of a loading dot (0, 1, 2…) `ms` after the item's animation started.
    static double loaderDotOpacity(quint64 ms, int dot);

    int type() const override { return MediaTypePhoto; }
    QString inDialogsText(const QString &fromName, bool out, bool group) const override;
    QString inHistoryText() const override;
    bool hasPoint(int x, int y, const HistoryItem *parent, int width = -1) const override;
    void initDimensions(const HistoryItem *parent) override;
    int resize(int width, const HistoryItem *parent) override;
    void getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                  const HistoryItem *parent, int width = -1) const override;
    void draw(Painter &p, const HistoryItem *parent, bool selected, int width = -1) const override;
    void updateFrom(const Xmpp::Message *message) override;
    bool animating() const override;
    bool hasReplyPreview() const override;
    ImagePtr replyPreview() override;
    QString getCaption() const override;

private:
    // The full image's size at the interface scale; 1 x 1 when either side reads 0.
    QSize scaledFullSize() const;
    void drawLoader(Painter &p, const HistoryItem *parent, const QRect &rect) const;

    int _pixw = 1, _pixh = 1;
    PhotoData *_data;
    Text _caption;
    TextLinkPtr _openl;
};
