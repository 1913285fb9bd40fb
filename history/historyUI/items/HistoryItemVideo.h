#pragma once

// The bubble of a video message in the attention tree: the media row (thumbnail, "Video file",
// the status line with size, progress or failure, the unread dot), the side button beside an
// incoming bubble, a click that opens the video (downloading it first) or works the button,
// and the video entries of the menu.

#include "history/historyUI/items/HistoryItemMediaBase.h"
#include "session/message/Attachment.h"

#include <memory>

class VideoData;
class VideoOpenLink;
class VideoSaveLink;

class HistoryItemVideo : public HistoryItemMediaBase {
    Q_OBJECT

public:
    HistoryItemVideo(QString key, QObject *parent);
    ~HistoryItemVideo() override;

    HistoryItemType itemType() const override { return ItemVideo; }
    void setAttachment(Xmpp::Attachment attachment);
    VideoData *video() const { return _video; }
    // The status line for the record's state now.
    QString statusText();

    void paint(QPainter *painter, const PaintOption &option) override;
    bool mouseClick(QPoint pos) override;

protected:
    bool hasRecord() const override { return _video; }
    bool downloading() const override;
    QString localFile(bool check) override;
    void cancelDownload() override;
    QString openText() const override;
    QString saveText() const override;

private:
    Xmpp::Attachment _attachment;
    VideoData *_video = nullptr;
    std::unique_ptr<VideoSaveLink> _saveLink;
    std::unique_ptr<VideoOpenLink> _openLink;
};
