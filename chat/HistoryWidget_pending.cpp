// The operations of the chat screen whose behaviour belongs to parts of the screen not built
// yet: sending and uploads, the attach and screenshot buttons, mentions, selection actions,
// following the history, the key bundle wait. Each does nothing until its part lands; none
// of them reports success for work it did not do.

#include "chat/HistoryWidget.h"

void HistoryWidget::updateTopBarSelection() {}
void HistoryWidget::onListEscapePressed() {}
void HistoryWidget::onDeleteSelected() {}

void HistoryWidget::onFieldUploadImage(const QImage &, PrepareMediaType, const QString &, bool) {}
void HistoryWidget::onFieldUploadFile(const QString &, PrepareMediaType, bool) {}
void HistoryWidget::onFieldSend(bool) {}
void HistoryWidget::onFieldCancelled() { onCancel(); }
void HistoryWidget::onFieldTabbed() {}
void HistoryWidget::onFieldFocused() {}
void HistoryWidget::onFieldSpacedReturnedPasted() {}
void HistoryWidget::onFieldLinksChanged() {}
void HistoryWidget::onFieldContentChanged() {}
void HistoryWidget::onDocumentBtnClick() {}
void HistoryWidget::onPhotoBtnClick() {}
void HistoryWidget::onScreenShotBtnClick() {}
void HistoryWidget::onAtBtnClick() {}
bool HistoryWidget::canShowAtBtn() { return false; }
void HistoryWidget::onVideoCallBtnClick() {}
bool HistoryWidget::canShowVideoCallBtn() { return false; }
void HistoryWidget::onSendBtnClick() {}
void HistoryWidget::onMuteUnmuteBtnClick() {}
void HistoryWidget::onGroupVoteBtnClick() {}
void HistoryWidget::onGroupReviewBtnClick() {}
bool HistoryWidget::canShowGroupFeatureBtn() { return false; }
void HistoryWidget::onAudioRecordDone(QByteArray, int, QString) {}
void HistoryWidget::onClickURL(QString) {}
void HistoryWidget::onClickText(QString) {}
void HistoryWidget::onAudioRecordDoneFor(Xmpp::Peer *, QByteArray, int) {}

void HistoryWidget::onHistoryToEnd() {}
void HistoryWidget::onCancel() { emit cancelled(); }
void HistoryWidget::onPreviewParse() {}
void HistoryWidget::onMentionHashtagOrBotCommandInsert(QString, QString) {}
void HistoryWidget::onChooseMember(PeerName) {}
void HistoryWidget::onDocumentSelect() {}
void HistoryWidget::onPhotoSelect() {}
void HistoryWidget::onScreenShotWithAppSelect() {}
void HistoryWidget::onScreenShotWithoutAppSelect() {}
void HistoryWidget::onPhotoDrop(DroppedMimeData) {}
void HistoryWidget::onDocumentDrop(DroppedMimeData) {}
void HistoryWidget::onHistoryMsgPulled(Xmpp::Peer *) {}
void HistoryWidget::onSupportGroupWaterMarkChanged() { update(); }
void HistoryWidget::onPeerBundleKeyQueried(bool, QString) {}
void HistoryWidget::onPhotoUploaded(QString, QString, QString, qulonglong) {}
void HistoryWidget::onDocumentUploaded(QString, QString, QString, qulonglong) {}
void HistoryWidget::onAudioUploaded(QString, QString, qulonglong) {}
void HistoryWidget::onVideoUploaded(QString, QString, QString, qulonglong) {}
void HistoryWidget::onPhotoProgress(QString) {}
void HistoryWidget::onDocumentProgress(QString) {}
void HistoryWidget::onAudioProgress(QString) {}
void HistoryWidget::onVideoProgress(QString) {}
void HistoryWidget::onPhotoFailed(QString) {}
void HistoryWidget::onDocumentFailed(QString) {}
void HistoryWidget::onAudioFailed(QString) {}
void HistoryWidget::onVideoFailed(QString) {}
void HistoryWidget::onParseShareSuccess(QString) {}
void HistoryWidget::onParseShareFailed(QString) {}
