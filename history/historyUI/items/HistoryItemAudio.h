#pragma once

// The bubble of a voice message in the attention tree: the media row with a play, pause or
// voice icon, "Voice message" and a status line (play position while it is the current voice
// track, duration, progress, failure), a click that plays, pauses or fetches it, and the
// voice entries of the menu. Small clips download themselves when shown, by the same rule as
// the chat's own voice messages. No side button.

#include "history/historyUI/items/HistoryItemMediaBase.h"
#include "session/message/Attachment.h"

#include <memory>

class AudioData;
class AudioOpenLink;

namespace style {
class sprite;
} // namespace style

class HistoryItemAudio : public HistoryItemMediaBase {
    Q_OBJECT

public:
    HistoryItemAudio(QString key, QObject *parent);
    ~HistoryItemAudio() override;

    HistoryItemType itemType() const override { return ItemAudio; }
    void setAttachment(Xmpp::Attachment attachment);
    AudioData *audio() const { return _audio; }
    // The status line and its icon for the record's and the player's state now.
    QString statusText(const style::sprite *&icon);

    void paint(QPainter *painter, const PaintOption &option) override;
    bool mouseClick(QPoint pos) override;

protected:
    bool hasRecord() const override { return _audio; }
    bool downloading() const override;
    QString localFile(bool check) override;
    void cancelDownload() override;
    QString openText() const override;
    QString saveText() const override;

private:
    Xmpp::Attachment _attachment;
    AudioData *_audio = nullptr;
    std::unique_ptr<AudioOpenLink> _openLink;
};
