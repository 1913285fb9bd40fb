#pragma once

// The text page of the composer: the message field, the tool row above it (screen capture,
// @-mention, attach, emoji, video call, group poll and review), the send button, and in the
// send button's place while the field holds nothing to send, a painted record button that
// records a voice message while held. In voice-only mode only the record button and a notice
// remain.
//
// Every report goes to the MessageFieldDelegate. The recorder (ComposerHost) works on its own
// thread and reaches the bar only through queued signals, so an update or a result may come
// after the bar has stopped: updates are then ignored, results are passed on.
//
// User-interface thread only.

#include "chat/MessageField.h"
#include "ui/animation/animation.h"
#include "ui/widgets/twidget.h"

#include <QQueue>
#include <QTextCursor>

class FlatButton;
class ImageButton;
class MessageFieldDelegate;
class PlainShadow;

class InputToolBarText : public TWidget {
    Q_OBJECT

public:
    InputToolBarText(QWidget *parent, MessageFieldDelegate *delegate, const style::flatTextarea &st,
                     const QString &placeholder = QString(), const QString &text = QString());
    ~InputToolBarText() override;

    void installFieldEventFilter(QObject *filter);
    void installAttachEventFilter(QObject *filter);
    void installEmojiEventFilter(QObject *filter);
    void installScreenShotEventFilter(QObject *filter);
    int screenShotBtnX() const;
    // The top of the field's area (the separator's y).
    int actionButtonOffset() const;

    void setFieldFocus();
    // Ignored in voice-only mode.
    void setFieldText(const QString &text);
    QString getFieldLastText() const;
    QTextCursor fieldTextCursor() const;
    void setFieldTextCursor(const QTextCursor &cursor);
    void fieldMentionHashtagOrBotCommandInsert(QString str, QString jid);
    void fieldGetMentionHashtagOrBotCommandInsert(QString &start) const;
    bool fieldHasSendText() const;
    // -1 when the field has no vertical scroll bar.
    int fieldVSBarValue() const;
    void fieldVSBarScrollTo(int value);
    void setFieldAcceptDrops(bool accept);
    QStringList fieldLinksList() const;
    void fieldParseLinks();
    QChar fieldCharacterAt(int pos) const;
    QStringList atList() const;
    void setAtList(const QStringList &list);
    void clearAt();
    void removeAt(int index);
    void setSendBtnVisible(bool visible);
    bool isSendBtnHidden() const;

    // Shows the controls that fit the field and the chat (the delegate's answers and the
    // settings), then lays them out.
    void updateRecordStatus();
    void updateVoiceOnlyStatus(bool on);
    bool voiceOnlyMode() const { return _voiceOnly; }
    bool isRecording() const { return _recording; }

    // The controls, for the owner's panels and for tests.
    enum class Control {
        ScreenShot,
        ScreenShotNoApp,
        At,
        Document,
        Photo,
        VideoCall,
        Emoji,
        Vote,
        Review,
        Send,
        Separator,
    };
    QWidget *control(Control which) const;
    MessageField *field() const { return _field; }

    // What is drawn now, for tests.
    bool overRecordButton() const { return _overRecord; }
    bool insideBar() const { return _inside; }
    int recordedSamples() const { return _recordedSamples; }
    QColor cancelColor() const { return _cancelColor.current(); }
    double downFraction() const { return _downFraction.current(); }
    // The radius of the level circle for the level shown now.
    int signalRadius() const;
    // Where the record button is painted.
    QRect recordButtonRect() const;

    bool eventFilter(QObject *obj, QEvent *e) override;

public slots:
    void onRecordError();
    void onRecordDone(QByteArray data, qint32 samples);
    void onRecordUpdate(qint16 level, qint32 samples);
    void onEmojiInsert(EmojiPtr emoji);

    void onFieldSend(bool ctrlShiftEnter);
    void onFieldCancel();
    void onFieldTabbed();
    void onFieldResize();
    void onFieldFocused();
    void onFieldTextChange();
    void onFieldSpacedReturnedPasted();
    void onFieldLinksChanged();
    void onFieldVSrolled();
    void onFieldCursorChanged();
    void onFieldContentChanged();

    void onDocumentClick();
    void onPhotoClick();
    void onScreenShotClick();
    void onAtClick();
    void onVideoCallClick();
    void onGroupVoteClick();
    void onGroupReviewClick();
    void onSendClick();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    void afterResize();
    void layoutControls();
    void hideTools();
    void showTools();
    void evaluatePointer(QPoint pos);
    void evaluatePointerAtCursor();
    void startRecording();
    void stopRecording(bool send);
    void activateContent();
    bool recordAnimStep(double ms);
    bool recordingAnimStep(double ms);
    void paintRecording(Painter &p);
    int toolBoundLeft() const;

    MessageFieldDelegate *_delegate;
    MessageField *_field;
    ImageButton *_screenShot;
    ImageButton *_screenShotNoApp;
    ImageButton *_at;
    ImageButton *_document;
    ImageButton *_photo;
    ImageButton *_videoCall;
    ImageButton *_emoji;
    ImageButton *_vote;
    ImageButton *_review;
    FlatButton *_send;
    PlainShadow *_separator;
    Animation _recordAnim;
    Animation _recordingAnim;
    bool _recording = false;
    bool _overRecord = false;
    bool _inside = false;
    bool _voiceOnly = false;
    anim::ivalue _level;
    int _recordedSamples = 0;
    anim::fvalue _overFraction;
    anim::fvalue _downFraction;
    anim::cvalue _cancelColor;
    bool _filterInstalled = false;
    // The names of the chats open when recordings were stopped for sending, oldest first: each
    // result the recorder delivers belongs to the next one. A recording that ended without a
    // result (its start failed, the device failed) reports an error after the stop instead,
    // which drops its chat.
    QQueue<QString> _pendingChats;
};
