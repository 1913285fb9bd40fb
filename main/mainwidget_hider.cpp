// Choosing a target chat: the content opens the target chooser for a job, gives the chat list
// the whole window as the list of targets in the narrow layout, hands it the chat picked there
// and asks its question in a modal box where it has no room of its own; and carries out the
// confirmed jobs that are not forwarding. Also the questions before deleting or remotely
// destroying messages, the one-line tips, and drops onto a row of the chat list.

#include "main/mainwidget.h"

#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "chat/HistoryHider.h"
#include "chat/MessageFieldDelegate.h"
#include "core/settings.h"
#include "history/HistoryDragFormats.h"
#include "lang/lang.h"
#include "main/mainpages.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/boxes/TipsMessageBox.h"
#include "ui/style/style_auto.h"

#include <QMimeData>
#include <QRegularExpression>

#include <utility>

namespace {

// A counted question whose text also carries a place marker gets the number there too.
QString withNumber(QString text, int n) {
    static const QRegularExpression marker(QStringLiteral("%[0-9]"));
    return text.contains(marker) ? text.arg(n) : text;
}

} // namespace

void MainWidget::forwardLayer(int n) {
    hiderLayer(n < 0 ? new HistoryHider(this) : new HistoryHider(this, n > 0));
}

void MainWidget::shareContactLayer(Xmpp::Peer *contact) {
    hiderLayer(new HistoryHider(this, contact));
}

void MainWidget::shareUrlLayer(const QString &link, const QString &text) {
    hiderLayer(new HistoryHider(this, link, text));
}

void MainWidget::forwardArticleLayer(QString articleContent) {
    hiderLayer(new HistoryHider(this, std::move(articleContent)));
}

void MainWidget::hiderLayer(HistoryHider *hider) {
    if (App::passcoded()) {
        delete hider;
        return;
    }
    if (_hider) std::exchange(_hider, nullptr)->startHide();
    // The target is chosen from the whole list: a search in one chat would find none.
    _dialogs->leaveSearchInPeer();
    _hider = hider;
    connect(hider, &HistoryHider::forwarded, _dialogs, &MainDialogs::onCancelSearch);
    if (cWideMode()) {
        hider->show();
        resizeEvent(nullptr);
        orderWidgets();
        _dialogs->activate();
        // The keys go to the chooser, not to the chat under it: Escape there closed the chat
        // (the chat list's activation leaves the focus where it was).
        hider->setFocus();
        return;
    }
    _dialogs->dialogsToUp();
    hider->hide();
    const QPixmap animCache = myGrab(this, QRect(0, 0, _dialogsWidth, height()));
    onHistoryShown(nullptr, QString());
    if (_overview) {
        _overview->hide();
    } else if (_profile) {
        _profile->hide();
    } else {
        _history->hide();
        _sideBar->hide();
    }
    _dialogs->show();
    resizeEvent(nullptr);
    _dialogs->animShow(animCache);
    updateBackButton();
}

void MainWidget::noHider(HistoryHider *hider) {
    if (!hider || _hider != hider) return;
    _hider = nullptr;
    if (cWideMode()) {
        if (ConfirmBox *box = std::exchange(_forwardConfirm, nullptr)) box->deleteLater();
        return;
    }
    if (ConfirmBox *box = std::exchange(_forwardConfirm, nullptr)) box->onClose();
    Xmpp::Peer *shown = _history->peer();
    onHistoryShown(shown ? App::history(shown->name()) : nullptr, _history->msgUid());
    if (_profile || _overview || (shown && !shown->name().isEmpty())) {
        const QPixmap animCache = grabInner(), animTopBarCache = grabTopBar();
        _dialogs->hide();
        if (_overview) {
            _overview->show();
            _overview->animShow(animCache, animTopBarCache, false, -1);
        } else if (_profile) {
            _profile->show();
            _profile->animShow(animCache, animTopBarCache, false, -1);
        } else {
            _history->show();
            _history->animShow(animCache, animTopBarCache, false);
        }
    }
    updateBackButton();
}

bool MainWidget::selectingPeer(bool withConfirm) const {
    if (!_hider) return false;
    return withConfirm ? _hider->withConfirm() : true;
}

void MainWidget::offerPeer(const QString &peerName) {
    // A question still up about an earlier pick goes without answering for the chooser.
    _forwardConfirm = nullptr;
    if (_window) _window->hideLayer(false);
    if (!_hider) return;
    if (_hider->offerPeer(peerName) && !cWideMode()) showForwardConfirm();
}

void MainWidget::showForwardConfirm() {
    auto *box = new ConfirmBox(_hider->offeredText(), lang(lng_forward_send), st::defaultBoxButton,
                               QString(), st::cancelBoxButton);
    _forwardConfirm = box;
    connect(box, &ConfirmBox::confirmed, _hider.data(), &HistoryHider::forward);
    // Only the box asked last speaks for the chooser: one closed to make room for a newer
    // question leaves the newer offer alone.
    connect(box, &ConfirmBox::cancelled, this, [this, box] {
        if (_forwardConfirm == box) onForwardCancel();
    });
    connect(box, &QObject::destroyed, this, [this](QObject *gone) { onForwardCancel(gone); });
    if (_window) {
        _window->showLayer(box);
    } else {
        delete box;
    }
}

void MainWidget::onForwardCancel(QObject *box) {
    if (box && box != _forwardConfirm) return;
    // A cancelled box is closing by itself already; it is only forgotten here.
    _forwardConfirm = nullptr;
    if (_hider) _hider->offerPeer(QString());
}

void MainWidget::onHistoryShown(History *history, QString msgUid) {
    if (!cWideMode() && selectingPeer(false)) {
        _topBar->hide();
    } else {
        // The chat screen's peer stands for its history where no registry made one.
        _topBar->setVisible(_profile || _overview || history || _history->peer());
    }
    resizeEvent(nullptr);
    if (_a_show.animating()) _topBar->hide();
    dlgUpdatedByUid(history, msgUid);
}

void MainWidget::dialogsActivate() { _dialogs->activate(); }

void MainWidget::onShareContact(const QString &peerName, Xmpp::Peer *contact) {
    _history->onShareContact(peerName, contact);
}

void MainWidget::onShareArticle(const QString &peerName) {
    if (peerName.isEmpty() || !Xmpp::peerData()->peer(peerName)) return;
    showPeerHistory(peerName, QString(), false);
    if (!_history->peer()) return;
    const auto &current = browserHelperOpeners().currentArticleContent;
    (void)forwardArticles(peerName, current ? current() : QString(), false);
    _history->peerMessagesUpdated();
    _history->fastShowAtEnd();
}

void MainWidget::onSendPaths(const QString &peerName) { _history->onSendPaths(peerName); }

void MainWidget::onSendFiles(const QString &peerName, QStringList files) {
    showPeerHistory(peerName, QString(), false);
    if (_history->peer()) _history->uploadFiles(files, PrepareMediaDocument);
}

int MainWidget::getDragState(const QMimeData *data) const { return _history->getDragState(data); }

void MainWidget::onFilesOrForwardDrop(const QString &peerName, const QMimeData *data) {
    // The first of the message formats present decides what is forwarded.
    static const std::pair<const char *, ForwardWhatMessages> kForwards[] = {
        {HistoryDrag::kForwardSelected, ForwardSelectedMessages},
        {HistoryDrag::kForwardPressedLink, ForwardPressedLinkMessage},
        {HistoryDrag::kForwardPressed, ForwardPressedMessage},
    };
    for (const auto &[format, what] : kForwards) {
        if (!data->hasFormat(QLatin1String(format))) continue;
        (void)onForward(peerName, what);
        return;
    }
    showPeerHistory(peerName, QString(), false);
    _history->onFilesDrop(data);
}

void MainWidget::deleteLayer(int n) {
    QString text;
    if (n < -1) {
        text = lang(lng_selected_cancel_sure_this);
    } else if (n == -1) {
        text = lang(lng_selected_delete_sure_this);
    } else {
        text = withNumber(lng_selected_delete_sure(lt_count, n), n);
    }
    auto *box = new ConfirmBox(text, lang(lng_box_delete), st::defaultBoxButton, QString(),
                               st::cancelBoxButton);
    if (_overview) {
        connect(box, &ConfirmBox::confirmed, _overview.data(),
                n < 0 ? &MainOverview::onDeleteContextSure : &MainOverview::onDeleteSelectedSure);
    } else {
        connect(box, &ConfirmBox::confirmed, _history,
                n < 0 ? &MainHistory::onDeleteContextSure : &MainHistory::onDeleteSelectedSure);
    }
    if (_window) {
        _window->showLayer(box);
    } else {
        delete box;
    }
}

void MainWidget::remoteDestroyLayer(int n) {
    const QString text = n < 0 ? QString(lang(lng_selected_remote_destroy_sure_this))
                               : withNumber(lng_selected_remote_destroy_sure(lt_count, n), n);
    auto *box = new ConfirmBox(text, lang(lng_box_remote_destroy), st::defaultBoxButton, QString(),
                               st::cancelBoxButton);
    connect(box, &ConfirmBox::confirmed, _history,
            n < 0 ? &MainHistory::onRemoteDestroyContextSure
                  : &MainHistory::onRemoteDestroySelectedSure);
    if (_window) {
        _window->showLayer(box);
    } else {
        delete box;
    }
}

namespace {

void showTip(TWindow *window, LangKey key) {
    if (window) window->showLayer(new TipsMessageBox(lang(key), QString(), st::defaultBoxButton));
}

} // namespace

void MainWidget::showGroupNotFoundLayer() { showTip(_window, lng_group_not_found); }

void MainWidget::showCommentsTooMuchLayer() {
    showTip(_window, lng_comments_limited_fifteen_chars);
}

void MainWidget::showSelfCardHintLayer() { showTip(_window, lng_self_card_message); }

void MainWidget::showGroupDismissedLayer() { showTip(_window, lng_group_dismissed); }

void MainWidget::showTimeoutLayer() { showTip(_window, lng_network_timeout); }
