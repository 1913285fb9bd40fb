/*
 * Holds what the views of the pinned-message bar share: finding the records behind a uid, wording
 * the title, letting go of a freed item and reporting height changes. The factory picks a view
 * class by message type and runs init(), whose loading goes through loadCommon() and
 * setTitleFor(); a view that fails there is deleted, so callers get a loaded view or null. The
 * Pinner helpers style labels and repaint views when images arrive.
 */
#include "history/PinnerWidgetInner.h"

#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "history/History.h"
#include "history/HistoryItem.h"
#include "history/PinnerMediaViews.h"
#include "history/PinnerViews.h"
#include "lang/lang.h"
#include "session/message/Message.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"

#include <QLabel>

PinnerWidgetInnerBase::PinnerWidgetInnerBase(QWidget *parent, const QString &uid)
    : TWidget(parent), _uid(uid) {}

// Fills `loaded` step by step and returns false at the first record missing, so after a failure it
// may be partly filled. The chat and the item are looked up only with withItem; otherwise
// loaded->item is not written.
bool PinnerWidgetInnerBase::loadCommon(const QString &uid, bool withItem, Loaded *loaded) {
    if (uid.isEmpty()) return false;
    Xmpp::Message *message = Xmpp::messageData()->message(uid);
    if (!message) return false;
    Xmpp::User *sender = Xmpp::peerData()->user(message->src());
    if (!sender) return false;
    loaded->message = message;
    loaded->sender = sender;
    if (!withItem) return true;
    Xmpp::Peer *chat = Xmpp::peerData()->peer(message->with());
    if (!chat) return false;
    const QString chatName = chat->name();
    // An item already registered for the message is reused; a new one is created only when there
    // is none, and is laid out at the view's width.
    HistoryItem *item = App::histItemById(chatName, message->uniqueId());
    if (!item) {
        History *history = App::history(chatName);
        item = history ? history->createItem(nullptr, message) : nullptr;
        if (!item) return false;
        item->resize(_contentWidth);
    }
    loaded->item = item;
    return true;
}

void PinnerWidgetInnerBase::setTitleFor(const Loaded &loaded) {
    // The sender as the group's messages name him (his name there, else his own), as he is
    // named when the title is made.
    const QString chat = loaded.message->with();
    QString sender = Xmpp::peerData()->groupMemberNick(chat, loaded.sender->name());
    if (sender.isEmpty()) sender = loaded.sender->displayName();
    // The first match wins: a message that both mentions the user and replies to him gets the
    // mention title. With no match the title is empty.
    if (loaded.message->attention()) {
        _title = lng_pinner_attention_msg(lt_sender, sender);
    } else if (loaded.message->AT()) {
        _title = lng_pinner_attention_at(lt_sender, sender);
    } else if (loaded.message->getReplyState()) {
        _title = lng_pinner_attention_reply(lt_sender, sender);
    } else {
        _title.clear();
    }
}

bool PinnerWidgetInnerBase::namesChanged() {
    Loaded loaded;
    // Loaded without the item, so a change of names does not create one. If the message or its
    // sender is no longer found, the old title stays.
    if (!loadCommon(_uid, false, &loaded)) return false;
    const QString before = _title;
    setTitleFor(loaded);
    return _title != before;
}

void PinnerWidgetInnerBase::itemRemoved(const HistoryItem *item) {
    // Only the pointers are compared; the views must cope with a null _item afterwards.
    if (item && item == _item) _item = nullptr;
}

void PinnerWidgetInnerBase::itemReplaced(const HistoryItem *oldItem, HistoryItem *newItem) {
    if (oldItem && oldItem == _item) _item = newItem;
}

// Reports height changes alone: the bar sets the width itself, and a signal for that would answer
// its own layout. _lastHeight is updated before the signal because the bar may resize this view
// again from its slot.
void PinnerWidgetInnerBase::resizeEvent(QResizeEvent *) {
    const int previous = _lastHeight;
    _lastHeight = height();
    _contentWidth = width();
    if (_lastHeight != previous) emit contentResized();
}

// The empty body keeps the move from going on to the parent, as it would with QWidget's own
// handler.
void PinnerWidgetInnerBase::mouseMoveEvent(QMouseEvent *) {}

PinnerWidgetInnerBase *PinnerWidgetInnerFactory::createByMsgUID(QWidget *parent, const QString &uid,
                                                                int width) {
    Xmpp::Message *message = Xmpp::messageData()->message(uid);
    if (!message) return nullptr;
    PinnerWidgetInnerBase *view = nullptr;
    switch (message->type()) {
    case Xmpp::Message::File: view = new PinnerWidgetInnerFile(parent, uid, width); break;
    case Xmpp::Message::Video: view = new PinnerWidgetInnerVideo(parent, uid, width); break;
    case Xmpp::Message::Audio: view = new PinnerWidgetInnerAudio(parent, uid, width); break;
    case Xmpp::Message::Card: view = new PinnerWidgetInnerCard(parent, uid, width); break;
    case Xmpp::Message::Image: view = new PinnerWidgetInnerImage(parent, uid, width); break;
    case Xmpp::Message::ChannelArticle:
        view = new PinnerWidgetInnerArticle(parent, uid, width);
        break;
    default: view = new PinnerWidgetInnerText(parent, uid, width); break;
    }
    // init() is virtual and so runs after construction, when the call reaches the concrete class.
    // The view is not yet connected to the bar, so it can be deleted at once.
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    // The view belongs to its parent widget and is still hidden; the caller shows it.
    return view;
}

namespace Pinner {

void styleLabel(QLabel *label, const style::Color &color) {
    // Names in these labels may come from other users, so they are not read as markup.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color->color);
    label->setPalette(palette);
    label->setFont(st::mediaFont->qfont);
}

void setLabelText(QLabel *label, const QString &text) {
    label->setText(text);
    // No Qt layout manages these labels, so each is fitted to its text by hand; its top left
    // corner stays put.
    label->adjustSize();
}

void repaintOnImageLoaded(QWidget *view) {
    if (TWindow *window = App::wnd()) {
        // The signal does not say which image arrived, so the whole view is repainted each time.
        // With the view as context object, Qt drops the connection when the view is destroyed.
        QObject::connect(window, &TWindow::imageLoaded, view, [view] { view->update(); });
    }
}

} // namespace Pinner
