#pragma once

// The media of a message that carries a file (any document, a song among them): a row in
// the bubble with the file icon or thumbnail, the display name and a status line (size,
// progress, failure or song time), a separator and, once the file is on disk, the "Save
// As..." and "Show in Folder" links; incoming files get the save button right of the bubble.
// While the item's file plays inline as an animated picture the media draws its frame
// instead. It reads the record's state on every paint and hands out the document links.

#include "history/HistoryItem.h"
#include "history/HistoryMediaParts.h"

class AnimatedGif;
class DocumentData;

class HistoryDocument : public HistoryMedia {
public:
    // Registers or refreshes the record from the message's attachment.
    explicit HistoryDocument(const Xmpp::Message *message);
    explicit HistoryDocument(DocumentData *document);

    DocumentData *document() const { return _data; }
    // The name shown: for a song its performer and title, else the record's name.
    QString name() const { return _name; }
    int thumbWidth() const { return _thumbw; }
    // The room the name keeps (that of "Document" for an empty name).
    int nameWidth() const { return _namew; }

    int type() const override { return MediaTypeDocument; }
    QString inDialogsText(const QString &fromName, bool out, bool group) const override;
    QString inHistoryText() const override;
    bool hasPoint(int x, int y, const HistoryItem *parent, int width = -1) const override;
    int countHeight(const HistoryItem *parent, int width = -1) const override;
    void initDimensions(const HistoryItem *parent) override;
    int resize(int width, const HistoryItem *parent) override;
    void getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                  const HistoryItem *parent, int width = -1) const override;
    void draw(Painter &p, const HistoryItem *parent, bool selected, int width = -1) const override;
    bool uploading() const override;
    void regItem(HistoryItem *item) override;
    void unregItem(HistoryItem *item) override;
    void updateFrom(const Xmpp::Message *message) override;
    bool hasReplyPreview() const override;
    ImagePtr replyPreview() override;
    bool songDocument() const override;

private:
    // The player while it plays this item's picture, and that picture's size in pixels.
    static AnimatedGif *gifOf(const HistoryItem *parent);
    static QSize gifSize(const AnimatedGif *gif);
    // The picture's height at a width (at least 1).
    static int gifHeightAt(const QSize &gif, int width);
    void drawGif(Painter &p, AnimatedGif *gif, bool selected, int width) const;
    // The status line and the sprite left of the name.
    QString statusText(const HistoryItem *parent, bool &songPlayable) const;

    DocumentData *_data;
    TextLinkPtr _openl, _savel, _cancell, _openInFolderl, _saveAsl;
    int _namew = 0;
    QString _name;
    QString _size;
    int _thumbw = 0;
    HistoryMediaParts::ProgressText _download, _upload;
};
