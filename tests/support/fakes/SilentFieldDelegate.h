/*
 * Gives each delegate callback an empty body and answers the three canShow questions with true, so
 * a derived double writes only the overrides its test looks at. It keeps no state, and calls may
 * come in any order.
 */
#pragma once

// A chat screen as far as the message field asks: every button is offered, and nothing the
// field tells it does anything. A double overrides what it records.

#include "chat/MessageFieldDelegate.h"

namespace TestSupport {

// Since these are marked override, a changed signature in MessageFieldDelegate stops the build
// here instead of leaving a callback unconnected.
class SilentFieldDelegate : public MessageFieldDelegate {
public:
    void onFieldUploadImage(const QImage &, PrepareMediaType, const QString &, bool) override {}
    void onFieldUploadFile(const QString &, PrepareMediaType, bool) override {}
    void onFieldSend(bool) override {}
    void onFieldCancelled() override {}
    void onFieldTabbed() override {}
    void onFieldResize() override {}
    void onFieldFocused() override {}
    void onFieldTextChange() override {}
    void onFieldSpacedReturnedPasted() override {}
    void onFieldLinksChanged() override {}
    void onFieldVSrolled() override {}
    void onFieldCursorChanged() override {}
    void onFieldContentChanged() override {}
    void onDocumentBtnClick() override {}
    void onPhotoBtnClick() override {}
    void onScreenShotBtnClick() override {}
    void onAtBtnClick() override {}
    // A double that needs the button withheld overrides this to return false; the other two
    // canShow answers are independent of it.
    bool canShowAtBtn() override { return true; }
    void onVideoCallBtnClick() override {}
    bool canShowVideoCallBtn() override { return true; }
    void onSendBtnClick() override {}
    void onMuteUnmuteBtnClick() override {}
    void onGroupVoteBtnClick() override {}
    void onGroupReviewBtnClick() override {}
    bool canShowGroupFeatureBtn() override { return true; }
    // The arguments come by value here, while onAudioRecordDoneFor takes its string by const
    // reference and first; a double's override must match each form exactly.
    void onAudioRecordDone(QByteArray, int, QString) override {}
    void onClickURL(QString) override {}
    void onClickText(QString) override {}
    void onAudioRecordDoneFor(const QString &, QByteArray, int) override {}
};

} // namespace TestSupport
