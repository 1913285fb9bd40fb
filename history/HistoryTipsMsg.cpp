#include "history/HistoryTipsMsg.h"

#include "history/HistoryTexts.h"
#include "session/message/Message.h"
#include "session/registry/Messages.h"
#include "ui/style/style_auto.h"

namespace {

QString tipsText(const Xmpp::Message *message) {
    Xmpp::Messages *messages = Xmpp::messageData();
    return (message && messages) ? messages->tipsContent(message) : QString();
}

} // namespace

HistoryTipsMsg::HistoryTipsMsg(History *history, HistoryBlock *block, const Xmpp::Message *message)
    : HistoryServiceMsg(
          history, block, message ? message->uniqueId() : QString(),
          QDateTime::fromMSecsSinceEpoch(message ? message->timestamp().toLongLong() : 0),
          tipsText(message), nullptr, QString()) {}

void HistoryTipsMsg::getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y) const {
    Q_UNUSED(x);
    Q_UNUSED(y);
    plainState(link, state);
}

void HistoryTipsMsg::getSymbol(uint16 &symbol, bool &afterSymbol, bool &upon, int x, int y) const {
    Q_UNUSED(x);
    Q_UNUSED(y);
    plainSymbol(symbol, afterSymbol, upon);
}

bool HistoryTipsMsg::recompose() {
    Xmpp::Messages *messages = Xmpp::messageData();
    const QString text = tipsText(messages ? messages->message(uuid()) : nullptr);
    if (text.isEmpty() || text == _text.original()) return false;
    _text.setText(st::msgServiceFont, text, _historySrvOptions);
    _textWidth = -1;
    initDimensions();
    return true;
}

QString HistoryTipsMsg::selectedText(uint32 selection) const {
    Q_UNUSED(selection);
    return QString();
}
