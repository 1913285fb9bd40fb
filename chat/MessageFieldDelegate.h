#pragma once

// What the composer reports to its owner, the chat screen. The composer never decides what a
// click or a key means for the chat; it only tells. The order of the operations is fixed.

#include <QByteArray>
#include <QImage>
#include <QString>

// How an upload asks to be prepared: 1 as a photo, 4 as a document.
using PrepareMediaType = int;
constexpr PrepareMediaType PrepareMediaPhoto = 1;
constexpr PrepareMediaType PrepareMediaDocument = 4;

class MessageFieldDelegate {
public:
    virtual void onFieldUploadImage(const QImage &image, PrepareMediaType type, const QString &text,
                                    bool flag) = 0;
    virtual void onFieldUploadFile(const QString &path, PrepareMediaType type, bool flag) = 0;
    virtual void onFieldSend(bool ctrlShiftEnter) = 0;
    virtual void onFieldCancelled() = 0;
    virtual void onFieldTabbed() = 0;
    virtual void onFieldResize() = 0;
    virtual void onFieldFocused() = 0;
    virtual void onFieldTextChange() = 0;
    virtual void onFieldSpacedReturnedPasted() = 0;
    virtual void onFieldLinksChanged() = 0;
    virtual void onFieldVSrolled() = 0;
    virtual void onFieldCursorChanged() = 0;
    virtual void onFieldContentChanged() = 0;
    virtual void onDocumentBtnClick() = 0;
    virtual void onPhotoBtnClick() = 0;
    virtual void onScreenShotBtnClick() = 0;
    virtual void onAtBtnClick() = 0;
    virtual bool canShowAtBtn() = 0;
    virtual void onVideoCallBtnClick() = 0;
    virtual bool canShowVideoCallBtn() = 0;
    virtual void onSendBtnClick() = 0;
    virtual void onMuteUnmuteBtnClick() = 0;
    virtual void onGroupVoteBtnClick() = 0;
    virtual void onGroupReviewBtnClick() = 0;
    virtual bool canShowGroupFeatureBtn() = 0;
    // A finished recording for which no chat was remembered; text is always empty.
    virtual void onAudioRecordDone(QByteArray data, int samples, QString text) = 0;
    virtual void onClickURL(QString url) = 0;
    virtual void onClickText(QString text) = 0;
    // A finished recording, with the name of the chat that was open when it was stopped: it
    // belongs there even when another chat is open by the time the encoded data arrives, and
    // goes nowhere when that chat is gone by then.
    virtual void onAudioRecordDoneFor(const QString &peerName, QByteArray data, int samples) = 0;

protected:
    // The owner is never deleted through this interface.
    ~MessageFieldDelegate() = default;
};
