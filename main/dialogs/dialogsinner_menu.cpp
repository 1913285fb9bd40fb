// The chat list's row context menu: pin or unpin a chat, delete it (asking first), open its
// profile and search its messages. The menu has no parent and goes through deferred deletion,
// so a newer menu may already be open when an older one is finally destroyed.

#include "main/dialogs/dialogsinner.h"

#include "app/ItemRegistry.h"
#include "core/types.h"
#include "history/History.h"
#include "lang/lang.h"
#include "main/dialogs/dialogshost.h"
#include "session/login/sessionstate.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTime>

namespace {

// A chat of the own account can be neither pinned nor unpinned.
bool pinnable(const Xmpp::Peer *peer) { return peer && !peer->isSelf(); }

// Dated now and placed anew even when the date did not advance, so the row moves at once.
void redate(const QString &name) {
    if (History *history = App::history(name)) {
        history->setPosInDialogsDate(QDateTime::fromSecsSinceEpoch(unixtime()), true);
    }
}

} // namespace

void DialogsInner::contextMenuEvent(QContextMenuEvent *e) {
    if (_menu) {
        _menu->deleteLater();
        _menu = nullptr;
    }
    if (_menuPeer) {
        updateSelectedRow(_menuPeer);
        _menuPeer = nullptr;
    }
    if (e->reason() == QContextMenuEvent::Mouse) {
        _mouseGlobalPos = e->globalPos();
        _mouseSelection = true;
        onUpdateSelected(true);
    }

    History *history = nullptr;
    if (_state == ChatsState) {
        if (_selectedRow) history = _selectedRow->history;
    } else if (_filteredSelected >= 0 && _filteredSelected < _filtered.size()) {
        history = App::history(_filtered[_filteredSelected]->name());
    }
    Xmpp::Peer *peer = history ? history->getPeer() : nullptr;
    if (!peer) return;

    _menuPeer = peer;
    _menu = new PopupMenu(st::defaultPopupMenu);
    const bool self = peer->isSelf();
    if (!self) {
        if (Xmpp::peerData()->getDialogTopOrder(peer->name()) < 1) {
            _menu->addAction(lang(lng_context_sticky_on_top), this, SLOT(onStickyOnTop()));
        } else {
            _menu->addAction(lang(lng_context_unsticky_from_top), this, SLOT(onUnstickyFromTop()));
        }
    }
    if (self) {
        _menu->addAction(lang(lng_profile_search_messages), this, SLOT(onContextSearch()));
        _menu->addAction(lang(lng_profile_clear_history), this, SLOT(onContextClearHistory()));
    } else {
        _menu->addAction(lang(lng_profile_delete_session), this, SLOT(onContextClearHistory()));
        LangKey profile = lngkeys_cnt;
        if (peer->isUser()) {
            profile = lng_context_view_user_profile;
        } else if (peer->isGroup()) {
            profile = lng_context_view_group_profile;
        } else if (peer->isChannel()) {
            profile = lng_context_view_channel_profile;
        } else if (peer->isBot()) {
            profile = lng_context_view_bot_profile;
        }
        if (profile != lngkeys_cnt) {
            _menu->addAction(lang(profile), this, SLOT(onContextProfile()));
        }
        _menu->addAction(lang(lng_profile_search_messages), this, SLOT(onContextSearch()));
    }
    connect(_menu, &QObject::destroyed, this, &DialogsInner::onMenuDestroyed);
    _menu->popup(e->globalPos());
    e->accept();
}

void DialogsInner::onMenuDestroyed(QObject *obj) {
    // A menu replaced by a newer one is finally going: the newer one stays.
    if (obj != _menu) return;
    _menu = nullptr;
    if (_menuPeer) {
        updateSelectedRow(_menuPeer);
        _menuPeer = nullptr;
    }
    _mouseGlobalPos = QCursor::pos();
    if (rect().contains(mapFromGlobal(_mouseGlobalPos))) {
        _mouseSelection = true;
        setMouseTracking(true);
        onUpdateSelected(true);
    }
}

void DialogsInner::onStickyOnTop() {
    if (!pinnable(_menuPeer)) return;
    const QString name = _menuPeer->name();
    Xmpp::peerData()->addDialogToTop(name, true);
    redate(name);
}

void DialogsInner::onUnstickyFromTop() {
    if (!pinnable(_menuPeer)) return;
    const QString name = _menuPeer->name();
    Xmpp::peerData()->removeDialogFromTop(name, true);
    redate(name);
}

void DialogsInner::onContextClearHistory() {
    if (!_menuPeer) return;
    _actionPeer = _menuPeer;
    const QString name = _actionPeer->displayName();
    // The own chat's "Clear history" deletes its session too, so it asks the wider question.
    QString text;
    if (_actionPeer->isSelf()) {
        text = lang(lng_sure_delete_my_orvo_cloud);
    } else if (_actionPeer->isUser()) {
        text = lng_sure_delete_history(lt_contact, name);
    } else {
        text = lng_sure_delete_group_history(lt_group, name);
    }
    auto *box = new ConfirmBox(text, lang(lng_box_delete), st::attentionBoxButton, QString(),
                               st::cancelBoxButton);
    connect(box, &ConfirmBox::confirmed, this, &DialogsInner::onContextClearHistorySure);
    Ui::showLayer(box);
}

void DialogsInner::onContextClearHistorySure() {
    if (!_actionPeer) return;
    Ui::hideLayer(false);
    if (_main) _main->deleteConversation(_actionPeer, true, true);
}

void DialogsInner::onContextRemoteDestroyConversation() {
    if (!_menuPeer) return;
    _actionPeer = _menuPeer;
    const QString name = _actionPeer->displayName();
    const QString text = _actionPeer->isUser()
                             ? QString(lng_sure_destroy_history(lt_contact, name))
                             : QString(lng_sure_destroy_group_history(lt_group, name));
    auto *box = new ConfirmBox(text, lang(lng_box_remote_destroy), st::attentionBoxButton,
                               QString(), st::cancelBoxButton);
    connect(box, &ConfirmBox::confirmed, this,
            &DialogsInner::onContextRemoteDestroyConversationSure);
    Ui::showLayer(box);
}

void DialogsInner::onContextRemoteDestroyConversationSure() {
    if (!_actionPeer) return;
    Ui::hideLayer(false);
    if (_main) _main->remoteDestroyConversation(_actionPeer);
}

void DialogsInner::onContextProfile() {
    if (_menuPeer && _main) _main->showPeerProfile(_menuPeer, false, -1, false);
}

void DialogsInner::onContextSearch() {
    if (_menuPeer && _main) _main->searchInPeer(_menuPeer);
}
