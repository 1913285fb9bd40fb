// The operations of the chat screen whose behaviour belongs to parts of the screen not built
// yet: mentions, selection actions, following the history. Each does nothing until its part
// lands; none of them reports success for work it did not do.

#include "chat/HistoryWidget.h"

void HistoryWidget::updateTopBarSelection() {}
void HistoryWidget::onListEscapePressed() {}
void HistoryWidget::onDeleteSelected() {}

void HistoryWidget::onAtBtnClick() {}
bool HistoryWidget::canShowAtBtn() { return false; }

void HistoryWidget::onHistoryToEnd() {}
void HistoryWidget::onMentionHashtagOrBotCommandInsert(QString, QString) {}
void HistoryWidget::onChooseMember(PeerName) {}
void HistoryWidget::onHistoryMsgPulled(Xmpp::Peer *) {}
void HistoryWidget::onSupportGroupWaterMarkChanged() { update(); }
void HistoryWidget::onParseShareSuccess(QString) {}
void HistoryWidget::onParseShareFailed(QString) {}

void HistoryWidget::sendShareMessage(const QString &, const QString &) {}
