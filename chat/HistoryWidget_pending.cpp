// The operations of the chat screen whose behaviour belongs to parts of the screen not built
// yet: the upload results, mentions, selection actions, following the history. Each does
// nothing until its part lands; none of them reports success for work it did not do.

#include "chat/HistoryWidget.h"

void HistoryWidget::updateTopBarSelection() {}
void HistoryWidget::onListEscapePressed() {}
void HistoryWidget::onDeleteSelected() {}

void HistoryWidget::onHistoryToEnd() {}
void HistoryWidget::onHistoryMsgPulled(Xmpp::Peer *) {}
void HistoryWidget::onSupportGroupWaterMarkChanged() { update(); }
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

// No callbacks yet: the uploader's reports are dropped and the message stays in progress.
HistoryWidget::UploadCallbacks HistoryWidget::uploadCallbacks(UploadKind, const QString &) {
    return {};
}
