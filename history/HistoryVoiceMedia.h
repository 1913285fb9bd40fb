#pragma once

// The media of a voice message: a play or pause icon, "Voice message", a status line
// (duration and size, playback position, transfer progress or failure) and an unread dot.
// Clips below 1 MiB that are neither on disk nor in memory start downloading when first
// painted; larger ones wait for a click.

#include "history/HistoryItem.h"
#include "history/HistoryMediaParts.h"

class AudioData;

class HistoryAudio : public HistoryMedia {
public:
    // Clips below this many bytes are fetched without a click.
    static constexpr qint64 kAutoFetchBelow = 1048576;

    // Registers or refreshes the clip's record from the message's attachment.
    explicit HistoryAudio(const Xmpp::Message *message);
    explicit HistoryAudio(AudioData *audio);

    AudioData *audio() const { return _data; }

    // Whether showing the clip starts its download: none running, not failed, neither on disk
    // nor in memory, below kAutoFetchBelow bytes. Every view of a voice message asks this.
    static bool shouldAutoFetch(AudioData *audio);
    // The status of a clip that is on disk or in memory, from the player's state: the position
    // and duration while message `uid` is the current track (the pause icon while it plays),
    // else the duration; icon gets the play or pause cell of the direction.
    static QString playStatus(AudioData *audio, const QString &uid, bool out,
                              const style::sprite *&icon);

    int type() const override { return MediaTypeAudio; }
    QString inDialogsText(const QString &fromName, bool out, bool group) const override;
    QString inHistoryText() const override;
    bool hasPoint(int x, int y, const HistoryItem *parent, int width = -1) const override;
    void initDimensions(const HistoryItem *parent) override;
    void getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                  const HistoryItem *parent, int width = -1) const override;
    void draw(Painter &p, const HistoryItem *parent, bool selected, int width = -1) const override;
    bool uploading() const override;
    void regItem(HistoryItem *item) override;
    void unregItem(HistoryItem *item) override;
    void updateFrom(const Xmpp::Message *message) override;

private:
    // The status line and whether the pause icon stands for it (else play, or the clip icon
    // while the clip is not here).
    QString statusText(const HistoryItem *parent, const style::sprite *&icon) const;

    AudioData *_data;
    TextLinkPtr _openl, _savel, _cancell;
    QString _size;
    HistoryMediaParts::ProgressText _download, _upload;
};
