#pragma once

// The views of the pinned-message bar whose message is a cloud file: a file, a voice message
// or a video. Each follows its media record through uploading and downloading with a status
// line and the buttons that fit the state (download, cancel, open; for files also show in
// folder and save as); the voice view plays and pauses the clip in the audio player and
// shows the playback position while its clip plays. They change only when the bar passes on
// an update of their message's item (updateMsg). None of them collapses.
//
// User-interface thread only.

#include "core/ITextLink.h"
#include "history/PinnerWidgetInner.h"

#include <initializer_list>

class AudioData;
class DocumentData;
class ImageButton;
class LinkButton;
class PlainShadow;
class QLabel;
class VideoData;

// The part the file and video views share: the name and the status line, a line under them
// and the download, cancel and open buttons under it, which follow the record's state.
class PinnerWidgetInnerCloudFile : public PinnerWidgetInnerBase {
    Q_OBJECT

public:
    bool init() override { return setMsgUid(msgUid()); }

    QLabel *nameLabel() const { return _name; }
    QLabel *statusLabel() const { return _status; }
    PlainShadow *line() const { return _line; }
    LinkButton *downloadButton() const { return _download; }
    LinkButton *cancelButton() const { return _cancel; }
    LinkButton *openButton() const { return _open; }

public slots:
    void onDownload();
    void onCancelDownload();
    void onOpen();

protected:
    PinnerWidgetInnerCloudFile(QWidget *parent, const QString &uid, int width);

    // The line from x at y, as long as the name or the status, and the buttons under it.
    void placeLine(int x, int y);
    // The status by the record's state (Pinner::mediaStatus; `downloaded` is the received
    // byte count of a running download, negative when none runs), and the buttons: download
    // while the file is neither here nor coming, cancel while it comes, open (and `openers`)
    // once it is here.
    void showState(int status, qint64 uploadOffset, qint64 size, qint64 downloaded, bool here,
                   std::initializer_list<LinkButton *> openers = {});
    // The view's height once its message is set: down to the buttons.
    void fitToButtons();

    TextLinkPtr _savel, _cancell, _openl;
    QLabel *_name;
    QLabel *_status;
    PlainShadow *_line;
    LinkButton *_download, *_cancel, *_open;

private:
    QString _statusText;
    qint64 _remembered = 0;
};

class PinnerWidgetInnerFile : public PinnerWidgetInnerCloudFile {
    Q_OBJECT

public:
    PinnerWidgetInnerFile(QWidget *parent, const QString &uid, int width);

    bool setMsgUid(const QString &uid) override;
    void updateMsg() override;

    LinkButton *openInDirButton() const { return _openInDir; }
    LinkButton *saveAsButton() const { return _saveAs; }

public slots:
    void onOpenInDir();
    void onSaveAs();

private:
    DocumentData *_document = nullptr;
    TextLinkPtr _openInDirl, _saveAsl;
    QLabel *_icon;
    LinkButton *_openInDir, *_saveAs;
};

class PinnerWidgetInnerAudio : public PinnerWidgetInnerBase {
    Q_OBJECT

public:
    PinnerWidgetInnerAudio(QWidget *parent, const QString &uid, int width);

    bool setMsgUid(const QString &uid) override;
    bool init() override { return setMsgUid(msgUid()); }
    void updateMsg() override;

    ImageButton *playButton() const { return _play; }
    QLabel *nameLabel() const { return _name; }
    QLabel *statusLabel() const { return _status; }
    // Whether the button shows the pause icon.
    bool showsPause() const { return _pauseShown; }

public slots:
    void onPlayOrPause();

private:
    // Whether the player's current voice track is this view's message's and plays.
    bool playsThis(const QString &messageUid, int state) const;
    void setPlayIcon(bool pause);

    AudioData *_audio = nullptr;
    ImageButton *_play;
    QLabel *_name;
    QLabel *_status;
    QString _statusText;
    qint64 _remembered = 0;
    bool _pauseShown = false;
};

class PinnerWidgetInnerVideo : public PinnerWidgetInnerCloudFile {
    Q_OBJECT

public:
    PinnerWidgetInnerVideo(QWidget *parent, const QString &uid, int width);

    bool setMsgUid(const QString &uid) override;
    void updateMsg() override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    VideoData *_video = nullptr;
};

namespace Pinner {

// The status text of a file or video record by its state, rebuilt only when it is empty or
// the number it is made from changed (failed: always); `downloaded` is the received byte
// count of a running download, negative when none runs.
void mediaStatus(int status, qint64 uploadOffset, qint64 size, qint64 downloaded, QString *text,
                 qint64 *remembered);

} // namespace Pinner
