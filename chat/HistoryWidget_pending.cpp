// The operations of the chat screen whose behaviour belongs to parts of the screen not built
// yet: selection actions, following the history. Each does nothing until its part
// lands; none of them reports success for work it did not do.

#include "chat/HistoryWidget.h"

void HistoryWidget::updateTopBarSelection() {}
void HistoryWidget::onListEscapePressed() {}
void HistoryWidget::onDeleteSelected() {}

void HistoryWidget::onHistoryToEnd() {}
void HistoryWidget::onHistoryMsgPulled(Xmpp::Peer *) {}
void HistoryWidget::onSupportGroupWaterMarkChanged() { update(); }
