#pragma once

// The media of a video message: a file row in the bubble with a square thumbnail (or the file
// icon), "Video file", a status line (size, transfer progress or failure) and an unread dot;
// incoming videos get the save button right of the bubble that downloads, opens or cancels.

#include "history/HistoryItem.h"
#include "history/HistoryMediaParts.h"

class VideoData;

class HistoryVideo : public HistoryMedia {
public:
    // Registers or refreshes the record of the message; the caption is kept, never shown.
    HistoryVideo(const Xmpp::Message *message, const QString &caption, HistoryItem *item);
    explicit HistoryVideo(VideoData *video);

    VideoData *video() const { return _data; }
    int thumbWidth() const { return _thumbw; }

    int type() const override { return MediaTypeVideo; }
    QString inDialogsText(const QString &fromName, bool out, bool group) const override;
    QString inHistoryText() const override;
    bool hasPoint(int x, int y, const HistoryItem *parent, int width = -1) const override;
    int countHeight(const HistoryItem *parent, int width = -1) const override;
    void initDimensions(const HistoryItem *parent) override;
    void getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                  const HistoryItem *parent, int width = -1) const override;
    void draw(Painter &p, const HistoryItem *parent, bool selected, int width = -1) const override;
    bool uploading() const override;
    void regItem(HistoryItem *item) override;
    void unregItem(HistoryItem *item) override;
    bool hasReplyPreview() const override;
    ImagePtr replyPreview() override;

private:
    QString statusText() const;

    VideoData *_data;
    TextLinkPtr _openl, _savel, _cancell;
    Text _caption;
    QString _size;
    int _thumbw = 0;
    HistoryMediaParts::ProgressText _download, _upload;
};
