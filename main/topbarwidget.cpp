/*
 * Draws the bar above the main content and decides which of its buttons show, where they sit and
 * what a click does. The state comes from the main widget (open profile, chat or overview) and
 * from the selection that showSelected stores, and showAll turns it into one of three button sets:
 * a member's profile, a chat, or a selection. Each set starts by hiding all the buttons, and
 * resizeEvent then places the ones left visible, so whatever changes visibility has to be followed
 * by a layout. Clicks are handed to the main widget or the history widget. The profile's
 * destructive actions first ask through a confirm box, and its answer lands in a matching "Sure"
 * method that reads the profile again.
 */
#include "main/topbarwidget.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "history/HistoryItem.h"
#include "history/HistoryRights.h"
#include "lang/lang.h"
#include "main/mainwidget.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Bot.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// The poll and review windows opened from the bar show the group's list, no single one.
constexpr uint64 kAllOfThem = ~uint64(0);
// Info, Scan type and Store file keep this much more room at the right in the wide layout.
constexpr int kWideRightSkip = 20;

int styleWidth(const style::flatButton &st) { return int(st.width); }

// Null counts as not own, so callers can pass a peer they have not checked.
bool isOwnChat(const Xmpp::Peer *peer) { return peer && peer->name() == Xmpp::selfName(); }

} // namespace

// The two width members are computed from the buttons, and members are initialized in declaration
// order, so the class has to declare the buttons ahead of them.
TopBarWidget::TopBarWidget(MainWidget *parent)
    : MainTopBar(parent),
      _over(0),
      _selStrLeft(-styleWidth(st::topBarButton) / 2),
      _clearSelection(this, lang(lng_selected_clear), st::topBarButton),
      _remoteDestroy(this, lang(lng_selected_remote_destroy), st::topBarActionButton),
      _forward(this, lang(lng_selected_forward), st::topBarActionButton),
      _delete(this, lang(lng_selected_delete), st::topBarActionButton),
      _moveToCategory(this, lang(lng_context_move_to_category), st::topBarActionButton),
      _cleanFile(this, lang(lng_context_clean_file), st::topBarActionButton),
      _selectionButtonsWidth(_clearSelection.width() + _forward.width() + _delete.width()),
      _forwardDeleteWidth(qMax(_forward.textWidth(), _delete.textWidth())),
      _members(this, QString(), st::btnDefLink),
      _info(this, lang(lng_info_goup), st::topBarButton),
      _leave(this, lang(lng_profile_delete_and_exit), st::topBarButton),
      _disband(this, lang(lng_profile_disband_group), st::topBarButton),
      _deleteContact(this, lang(lng_profile_delete_contact), st::topBarButton),
      _unsubscribeChannel(this, lang(lng_channel_unsubscribe_btn), st::topBarButton),
      _unsubscribeBot(this, lang(lng_bot_unsubscribe_btn), st::topBarButton),
      _transferOwner(this, lang(lng_profile_transfer_group_owner), st::topBarButton),
      _attention(this, lang(lng_attach_attention), st::topBarAttentionButton),
      _attentionOpen(this, lang(lng_attach_attention), st::topBarAttentionSelectButton),
      _groupVote(this, lang(lng_profile_group_vote), st::topBarButton),
      _review(this, lang(lng_profile_group_review), st::topBarButton),
      _files(this, lang(lng_media_type_group), st::topBarButton),
      _scanType(this, lang(lng_overview_type_title), st::topBarButton),
      _storeFile(this, lang(lng_orvo_cloud_store_file), st::topBarBigButton),
      _sideShadow(this, st::shadowColor) {
    _info.setWidth(-10);
    // These six are exactly as wide as their text; resizeEvent puts the spacing between them.
    for (FlatButton *b :
         {&_attention, &_attentionOpen, &_groupVote, &_review, &_files, &_scanType}) {
        b->setWidth(b->textWidth());
    }

    connect(&_forward, &Button::clicked, this, &TopBarWidget::onForwardSelection);
    connect(&_delete, &Button::clicked, this, &TopBarWidget::onDeleteSelection);
    connect(&_remoteDestroy, &Button::clicked, this, &TopBarWidget::onRemoteDestroySelection);
    connect(&_moveToCategory, &Button::clicked, this, &TopBarWidget::onMoveToCategorySelection);
    connect(&_clearSelection, &Button::clicked, this, &TopBarWidget::onClearSelection);
    connect(&_cleanFile, &Button::clicked, this, &TopBarWidget::onCleanFileSelection);
    connect(&_members, &Button::clicked, this, &TopBarWidget::onGroupMembers);
    connect(&_info, &Button::clicked, this, &TopBarWidget::onInfoClicked);
    connect(&_leave, &Button::clicked, this, &TopBarWidget::onDeleteAndExit);
    connect(&_disband, &Button::clicked, this, &TopBarWidget::onDisbandGroup);
    connect(&_deleteContact, &Button::clicked, this, &TopBarWidget::onDeleteContact);
    connect(&_unsubscribeChannel, &Button::clicked, this, &TopBarWidget::onUnsubscribeChannel);
    connect(&_unsubscribeBot, &Button::clicked, this, &TopBarWidget::onUnsubscribeBot);
    connect(&_transferOwner, &Button::clicked, this, &TopBarWidget::onTransferGroupOwner);
    connect(&_attention, &Button::clicked, this, &TopBarWidget::onShowAttention);
    connect(&_attentionOpen, &Button::clicked, this, &TopBarWidget::onHideAttention);
    connect(&_groupVote, &Button::clicked, this, &TopBarWidget::onGroupVote);
    connect(&_review, &Button::clicked, this, &TopBarWidget::onGroupReview);
    connect(&_files, &Button::clicked, this, &TopBarWidget::onScanFiles);
    connect(&_scanType, &Button::clicked, this, &TopBarWidget::onScanFiles);
    connect(&_storeFile, &Button::clicked, this, &TopBarWidget::onUploadFileToOrvoCloud);
    // Connected once, here: the manager has to exist before the bar is built for the owner's
    // buttons to follow a group's changes.
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::peersGroupUpdated, this,
                &TopBarWidget::onGroupOwnerChange);
    }

    setCursor(Qt::PointingHandCursor);
    // This already calls the parent's profile, chat and overview getters, so a parent that creates
    // the bar in its own constructor must have the fields behind them set by then.
    showAll();
}

// The cast is unchecked: the bar must stay a direct child of a MainWidget. Without a parent the
// result is null, which is why callers test it.
MainWidget *TopBarWidget::main() const { return static_cast<MainWidget *>(parentWidget()); }

// Follows the same own-chat rule as showMediaTypeButton, but returns the button whether or not it
// is visible at the moment.
FlatButton *TopBarWidget::mediaTypeButton() {
    MainWidget *m = main();
    return m && isOwnChat(m->peer()) ? &_scanType : &_files;
}

// ---- which buttons show ----

void TopBarWidget::hideAllButtons() {
    // A button added to the bar has to be listed here too, or it stays on screen when the bar
    // changes from one set to another.
    for (QWidget *b : std::initializer_list<QWidget *>{
             &_clearSelection, &_remoteDestroy, &_forward,       &_delete,
             &_moveToCategory, &_cleanFile,     &_members,       &_info,
             &_leave,          &_disband,       &_deleteContact, &_unsubscribeChannel,
             &_unsubscribeBot, &_transferOwner, &_attention,     &_attentionOpen,
             &_groupVote,      &_review,        &_files,         &_scanType,
             &_storeFile}) {
        b->hide();
    }
}

void TopBarWidget::showAll() {
    // startAnim has hidden the buttons; leaving here keeps them hidden until stopAnim clears the
    // flag and calls again.
    if (_animating) {
        resizeEvent(nullptr);
        return;
    }
    MainWidget *m = main();
    Xmpp::Peer *profile = m ? m->profilePeer() : nullptr;
    Xmpp::Peer *chat = m ? m->historyPeer() : nullptr;
    Xmpp::Peer *overview = m ? m->overviewPeer() : nullptr;
    const int64 category = m ? m->overviewCategory() : -1;
    const QString self = Xmpp::selfName();

    // Only a contact, or a group that lists the account itself, counts as member. Any other
    // profile goes on to showChatButtons, which holds the unsubscribe buttons.
    bool member = false;
    if (profile && profile->isUser()) {
        member = Xmpp::peerData()->isContact(profile->name());
    } else if (profile && profile->isGroup()) {
        member = profile->asGroup()->members().contains(self);
    }
    if (member) {
        showProfileButtons(profile);
    } else if (profile || !_selCount) {
        // An open profile wins over a selection: with three messages selected and a channel's
        // profile on top, the bar still takes this branch.
        showChatButtons(profile, chat);
    } else {
        showSelectionButtons(chat, overview, category);
    }
    _sideShadow.setVisible(cWideMode());
    // Called directly because a change of visibility alone sends no resize event. The handler
    // ignores its argument, so null is fine, but it must run after the buttons are shown or
    // hidden, since it places only visible ones.
    resizeEvent(nullptr);
}

void TopBarWidget::showProfileButtons(Xmpp::Peer *profile) {
    hideAllButtons();
    const QString self = Xmpp::selfName();
    if (profile->isGroup()) {
        // The owner gets disband and transfer, everybody else gets leave; the two sets never show
        // together.
        const bool owner = profile->asGroup()->owner() == self;
        _leave.setVisible(!owner);
        _disband.setVisible(owner);
        _transferOwner.setVisible(owner);
    } else {
        _deleteContact.setVisible(Xmpp::peerData()->isContact(profile->name()) &&
                                  profile->name() != Xmpp::customerServer());
    }
}

// Shows at most one of the two file buttons and hides neither of them for a bot, so it relies on
// hideAllButtons having run before.
void TopBarWidget::showMediaTypeButton(Xmpp::Peer *peer) {
    if (peer->isBot()) return;
    _files.setText(lang(peer->isGroup()     ? lng_media_type_group
                        : peer->isChannel() ? lng_media_type_channel_history
                                            : lng_media_type_user));
    // The label differs by kind of peer, so the width is taken again after each change of text;
    // otherwise the button would keep the previous label's width.
    _files.setWidth(_files.textWidth());
    if (isOwnChat(peer)) {
        _scanType.show();
    } else {
        // cNoFile takes the button from users and groups only; a channel keeps it even with the
        // setting on.
        _files.setVisible(!(cNoFile() && (peer->isUser() || peer->isGroup())));
    }
}

void TopBarWidget::showChatButtons(Xmpp::Peer *profile, Xmpp::Peer *chat) {
    hideAllButtons();
    MainWidget *m = main();
    const QString self = Xmpp::selfName();
    Xmpp::Peer *overview = m ? m->overviewPeer() : nullptr;
    // The customer server's chat skips this whole block, which is why its info label is set
    // separately further down.
    if (m && chat && !chat->isCustomerServer()) {
        showMediaTypeButton(chat);
        if (chat->isGroup()) {
            Xmpp::Group *group = chat->asGroup();
            // For a group exactly one of the two attention buttons shows, depending on whether the
            // history widget has its attention view open.
            const bool open = m->historyWidget()->isInAttention();
            _attention.setVisible(!open);
            _attentionOpen.setVisible(open);
            _info.setText(lang(lng_info_goup));
            _info.setWidth(-10);
            // A group that hides its members shows the count only to those who lead it.
            if (!group->memberHide() || HistoryRights::leadsGroup(group)) {
                const int count = group->members().size();
                _members.setText(lng_chat_status_members(lt_count, double(count)));
                _members.show();
            }
        } else if (chat->isUser() || chat->isChannel()) {
            _info.setText(lang(chat->isChannel() ? lng_info_channel : lng_info_uer));
            _info.setWidth(-10);
        } else if (chat->isBot()) {
            _info.setText(lang(lng_info_bot));
            _info.setWidth(-10);
        }
    } else if (m && !profile && overview && !overview->isCustomerServer()) {
        // Over an overview the chat's files button stays as the opener of the content's
        // media-type chooser (a click on it opens nothing more there).
        showMediaTypeButton(overview);
    }
    // The text was chosen above for the chat's kind. The own chat gets no info button, matching
    // onInfoClicked, which ignores it.
    if (m && chat && !isOwnChat(chat)) {
        if (chat->isCustomerServer()) {
            _info.setText(lang(lng_info_uer));
            _info.setWidth(-10);
        }
        _info.show();
    }
    _unsubscribeChannel.setVisible(profile && profile->isChannel() &&
                                   Xmpp::peerData()->isChannelSubsribed(profile->name()));
    // The cast is valid only behind the isBot test; a null bot then simply hides the button.
    auto *bot = profile && profile->isBot() ? static_cast<Xmpp::Bot *>(profile) : nullptr;
    _unsubscribeBot.setVisible(bot && bot->isPublic() &&
                               Xmpp::peerData()->isBotSubsribed(profile->name()));
}

// Collects the selected items from the history widget and leaves the verdict to HistoryRights. No
// chat, or the own chat, is refused before anything is collected.
bool TopBarWidget::selectionMayRemoteDestroy(Xmpp::Peer *chat) {
    if (!chat || isOwnChat(chat)) return false;
    QMap<QString, HistoryItem *> selected;
    if (MainWidget *m = main()) m->historyWidget()->fillSelectedItems(selected, true);
    return HistoryRights::mayRemoteDestroy(chat, selected);
}

void TopBarWidget::showSelectionButtons(Xmpp::Peer *chat, Xmpp::Peer *overview, int64 category) {
    hideAllButtons();
    // This button's visibility is also the mark of selection mode for paintEvent, which draws the
    // selection text instead of the peer while it shows.
    _clearSelection.show();
    _delete.setVisible(_canDelete);
    _forward.setVisible(_canForward);
    _remoteDestroy.setVisible(selectionMayRemoteDestroy(chat));
    // In the own overview the category decides: 5, say, offers moving, while -3 offers cleaning
    // below. An open own chat offers moving whatever the category is.
    _moveToCategory.setVisible(isOwnChat(chat) || (isOwnChat(overview) && category != -3));
    const QString self = Xmpp::selfName();
    // A group's files are cleaned by its owner and its managers, as the rows' menus offer it.
    const Xmpp::Group *group = overview && overview->isGroup() ? overview->asGroup() : nullptr;
    _cleanFile.setVisible(overview &&
                          ((isOwnChat(overview) && category == -3) ||
                           (group && (group->owner() == self || group->isManager(self)))));
}

// Entry point for every change of the selection. The order matters: text and width are set before
// showAll, whose layout subtracts the width, and a count of 0 brings the chat's buttons back.
void TopBarWidget::showSelected(unsigned count, bool canDelete, bool canForward) {
    _selCount = count;
    _canDelete = canDelete;
    _canForward = canForward;
    MainWidget *m = main();
    if (!count) {
        _selStr.clear();
    } else if (m && m->overviewWidget()) {
        _selStr = lng_selected_file_count(lt_count, double(count));
    } else {
        _selStr = lng_selected_count(lt_count, double(count));
    }
    _selStrWidth = st::btnDefLink.font->width(_selStr);
    updateCursor();
    showAll();
}

// The hand shows exactly when mousePressEvent would emit clicked, so the two conditions have to
// change together.
void TopBarWidget::updateCursor() {
    MainWidget *m = main();
    const bool selecting = _selCount && !(m && m->profileWidget());
    setCursor(selecting ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void TopBarWidget::startAnim() {
    hideAllButtons();
    _animating = true;
}

void TopBarWidget::stopAnim() {
    // Must be cleared first: with the flag still up, showAll would only lay out and leave the
    // buttons hidden.
    _animating = false;
    _sideShadow.setVisible(cWideMode());
    showAll();
}

void TopBarWidget::updateWideMode() { showAll(); }

// The argument is not used; showChatButtons asks the history widget itself whether the attention
// view is open.
void TopBarWidget::updateAttentionBtn(bool) { showAll(); }

void TopBarWidget::grabStart() { _sideShadow.hide(); }

void TopBarWidget::grabFinish() { _sideShadow.setVisible(cWideMode()); }

// Compares by name, with the open profile taking precedence over the current peer, so updates of
// other groups cost no new layout.
void TopBarWidget::onGroupOwnerChange(Xmpp::Group *group) {
    MainWidget *m = main();
    if (!group || !m) return;
    Xmpp::Peer *peer = m->profilePeer() ? m->profilePeer() : m->peer();
    if (peer && peer->isGroup() && peer->name() == group->name()) showAll();
}

// ---- layout ----

void TopBarWidget::shrinkSelectionInsets(SelectionInsets &in, int m) {
    // A negative shortfall is the number of missing pixels. Each pass takes a little from the
    // cancel inset, the action inset and the gap in turn, and stops as soon as enough is found.
    // With m 10, cancel -30, action 30, gap 10 and shortfall -5, cancel goes to -28 (shortfall
    // -1), then action to 28 (shortfall 3), and the gap is left alone.
    while (in.shortfall < 0) {
        ++in.passes;
        int atMinimum = 0;
        // The cancel inset is negative, so narrowing moves it up towards zero. A step of 2 frees
        // 4, because the inset is counted twice: in the clear button and beside the selection
        // text.
        if (-2 * (m + 1) > in.cancel) {
            in.cancel += 2;
            in.shortfall += 4;
        } else if (-2 * m > in.cancel) {
            // The last, smaller step lands exactly on the floor: with m 10, a cancel of -21
            // becomes -20 and frees 2.
            in.shortfall += (-2 * m - in.cancel) * 2;
            in.cancel = -2 * m;
        } else {
            ++atMinimum;
        }
        if (in.shortfall >= 0) break;
        // The action inset is positive and shrinks down to 2 * m. Again 2 frees 4, as the forward
        // and the delete button both get narrower.
        if (in.action > 2 * (m + 1)) {
            in.action -= 2;
            in.shortfall += 4;
        } else if (in.action > 2 * m) {
            in.shortfall += (in.action - 2 * m) * 2;
            in.action = 2 * m;
        } else {
            ++atMinimum;
        }
        if (in.shortfall >= 0) break;
        if (in.gap > m) {
            // The starting sum holds a single gap, so one pixel less frees just one.
            in.gap -= 1;
            in.shortfall += 1;
        } else {
            ++atMinimum;
        }
        // All three are at their floor in the same pass. The shortfall may still be negative then,
        // and without this exit the loop would never end.
        if (atMinimum >= 3) break;
    }
}

void TopBarWidget::resizeEvent(QResizeEvent *) {
    // w is the right edge of the space still free. Each block below takes its button's width off
    // it, so the order of the blocks is the order of the buttons from right to left.
    int w = width();
    const int barHeight = int(st::topBarHeight);
    const int skip = int(st::topBarActionSkip);
    const bool wide = cWideMode();
    if (!_forward.isHidden() || !_delete.isHidden() || !_remoteDestroy.isHidden() ||
        !_moveToCategory.isHidden() || !_cleanFile.isHidden()) {
        // Starts from the style's insets on every layout, so a bar made wider again gets its full
        // spacing back. With w 600, buttons 250, text 100, a style width of -30 and skip 10, the
        // shortfall is 600 - (250 + 130 + 10) = 210, and nothing shrinks.
        SelectionInsets in{
            w - (_selectionButtonsWidth + (_selStrWidth - styleWidth(st::topBarButton)) + skip),
            styleWidth(st::topBarButton), styleWidth(st::topBarActionButton) - _forwardDeleteWidth,
            skip};
        shrinkSelectionInsets(in, int(st::topBarMinPadding));
        for (FlatButton *b :
             {&_forward, &_delete, &_remoteDestroy, &_moveToCategory, &_cleanFile}) {
            // One width for all five, based on the longer of the forward and delete labels.
            b->setWidth(_forwardDeleteWidth + in.action);
        }
        _clearSelection.setWidth(in.cancel);
        // Half the inset lies on each side of the text: a cancel of -30 starts it at 15.
        // paintEvent reads this value.
        _selStrLeft = -in.cancel / 2;

        int total = _remoteDestroy.isHidden() ? 0 : _remoteDestroy.width();
        for (FlatButton *b : {&_forward, &_delete, &_moveToCategory, &_cleanFile}) {
            if (!b->isHidden()) total += in.gap + b->width();
        }
        // in.cancel is negative, so this is the clear button's width less its inset. With width
        // 90, cancel -30, w 600 and total 180, cancelPart is 60 and the row starts at 60 + (540 -
        // 180) / 2 = 240.
        const int cancelPart = _clearSelection.width() + in.cancel;
        int x = cancelPart + (w - cancelPart - total) / 2;
        for (FlatButton *b :
             {&_forward, &_delete, &_remoteDestroy, &_moveToCategory, &_cleanFile}) {
            if (b->isHidden()) continue;
            b->move(x, (barHeight - b->height()) / 2);
            x += b->width() + in.gap;
        }
        _clearSelection.move(w - _clearSelection.width(), 0);
        w -= _clearSelection.width();
    }

    if (!_info.isHidden()) {
        w -= _info.width() + skip + (wide ? kWideRightSkip : 0);
        _info.move(w, 0);
    }
    // The profile's buttons stand edge to edge, without the skip the others have.
    for (FlatButton *b : {&_deleteContact, &_unsubscribeChannel, &_unsubscribeBot, &_leave,
                          &_disband, &_transferOwner}) {
        if (b->isHidden()) continue;
        w -= b->width();
        b->move(w, 0);
    }
    if (!_files.isHidden()) {
        w -= _files.width() + skip;
        _files.move(w, 0);
    }
    // Whichever attention button shows, the other is moved to the same place, so opening and
    // closing the view swaps them on the spot.
    if (!_attention.isHidden()) {
        w -= _attention.width() + skip;
        _attention.move(w, 0);
        _attentionOpen.move(w, 0);
    }
    if (!_attentionOpen.isHidden()) {
        w -= _attentionOpen.width() + skip;
        _attentionOpen.move(w, 0);
        _attention.move(w, 0);
    }
    if (!_groupVote.isHidden()) {
        w -= _groupVote.width() + skip;
        _groupVote.move(w, 0);
    }
    if (!_review.isHidden()) _review.move(w - (_review.width() + skip), 0);

    // Sits at the lower left, under the title, and takes nothing from w.
    if (!_members.isHidden()) {
        const QMargins &pad = st::topBarForwardPadding;
        _members.move(wide ? pad.left() : pad.right(),
                      barHeight - pad.bottom() - st::dlgHistFont->height);
    }
    for (FlatButton *b : {&_scanType, &_storeFile}) {
        if (b->isHidden()) continue;
        w -= b->width() + skip + (wide ? kWideRightSkip : 0);
        b->move(w, 0);
    }
    _sideShadow.resize(int(st::lineWidth), height());
    _sideShadow.moveToLeft(0, 0);
}

// ---- painting, hover and clicks ----

void TopBarWidget::paintEvent(QPaintEvent *e) {
    const int barHeight = int(st::topBarHeight);
    // Only the strip of the bar's height is painted here; mousePressEvent ignores presses below it
    // in the same way.
    if (e->rect().top() >= barHeight) return;
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), barHeight), st::topBarBG->brush);
    if (!_clearSelection.isHidden()) {
        p.setFont(st::linkFont->qfont);
        p.setPen(st::btnDefLink.color->pen);
        p.drawText(_selStrLeft, int(st::topBarButton.textTop) + st::linkFont->ascent, _selStr);
        return;
    }
    MainWidget *m = main();
    if (!m) return;
    // The files button's width is held back even while it is hidden; the info button's only while
    // it shows.
    const int decrease =
        (_info.isHidden() ? 0 : _info.width()) + _files.width() + int(st::topBarActionSkip);
    p.save();
    m->paintTopBar(p, _over.current(), decrease);
    p.restore();
}

void TopBarWidget::hoverTo(double value) {
    _over.start(value);
    anim::start(this);
}

void TopBarWidget::enterEvent(QEvent *e) {
    hoverTo(1);
    MainTopBar::enterEvent(e);
}

void TopBarWidget::leaveEvent(QEvent *e) {
    hoverTo(0);
    MainTopBar::leaveEvent(e);
}

// Coming back from a child button lights the bar up again, and moving onto one fades it out, so
// the bar is not highlighted while the pointer is on a button.
void TopBarWidget::enterFromChildEvent(QEvent *) { hoverTo(1); }

void TopBarWidget::leaveToChildEvent(QEvent *) { hoverTo(0); }

// Returns whether the fade goes on. If the duration were 200, 50 ms would give 0.25 and continue,
// while 200 ms or more settles on the target value and ends it.
bool TopBarWidget::animStep(double ms) {
    const double dt = ms / st::topBarDuration;
    const bool going = dt < 1;
    if (going) {
        _over.update(dt, anim::linear);
    } else {
        _over.finish();
    }
    update();
    return going;
}

// Emits on the press, not the release. During a selection the bar is not clickable, unless a
// profile lies on top.
void TopBarWidget::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton || e->pos().y() >= int(st::topBarHeight)) return;
    MainWidget *m = main();
    if ((m && m->profileWidget()) || !_selCount) emit clicked();
}

// ---- the chat's and the selection's actions ----

void TopBarWidget::onForwardSelection() {
    // The selection itself lives in the main content; the bar knows only the count and the two
    // permissions from showSelected, so these slots just pass the click on.
    if (MainWidget *m = main()) m->forwardSelectedItems();
}

void TopBarWidget::onDeleteSelection() {
    if (MainWidget *m = main()) m->deleteSelectedItems();
}

void TopBarWidget::onRemoteDestroySelection() {
    if (MainWidget *m = main()) m->remoteDestroySelectedItems();
}

void TopBarWidget::onMoveToCategorySelection() {
    if (MainWidget *m = main()) m->moveToCategorySelectedItems();
}

void TopBarWidget::onClearSelection() {
    if (MainWidget *m = main()) m->clearSelectedItems();
}

void TopBarWidget::onCleanFileSelection() {
    if (MainWidget *m = main()) m->cleanFileSelectedItems();
}

void TopBarWidget::onUploadFileToOrvoCloud() {
    if (MainWidget *m = main()) m->overviewUploadFileToOrvoCloud();
}

void TopBarWidget::onInfoClicked() {
    MainWidget *m = main();
    Xmpp::Peer *chat = m ? m->historyPeer() : nullptr;
    if (chat && !isOwnChat(chat)) m->showPeerProfile(chat, false, -1, false);
}

// Serves both file buttons. It needs an open chat, and opens category -4 for a channel and -2 for
// any other chat.
void TopBarWidget::onScanFiles() {
    MainWidget *m = main();
    Xmpp::Peer *chat = m ? m->historyPeer() : nullptr;
    if (!chat) return;
    m->showMediaOverview(chat, OverviewFiles, chat->isChannel() ? -4 : -2, false, -1);
}

void TopBarWidget::onGroupMembers() {
    if (MainWidget *m = main()) m->historyWidget()->onGroupMembers();
}

void TopBarWidget::onShowAttention() {
    if (MainWidget *m = main()) m->historyWidget()->showAttention();
}

void TopBarWidget::onHideAttention() {
    if (MainWidget *m = main()) m->historyWidget()->hideAttention(false);
}

void TopBarWidget::onGroupVote() {
    MainWidget *m = main();
    Xmpp::Peer *chat = m ? m->historyPeer() : nullptr;
    if (chat && chat->isGroup()) m->showGroupVote(chat->name(), kAllOfThem);
}

void TopBarWidget::onGroupReview() {
    MainWidget *m = main();
    Xmpp::Peer *chat = m ? m->historyPeer() : nullptr;
    if (chat && chat->isGroup()) m->showGroupReview(chat->name(), kAllOfThem);
}

// ---- the profile's actions with their questions ----

namespace {

// The peer's name as a question quotes it: its words joined by no-break spaces, so that a
// line that ends within the name moves it whole to the next line, where it fits one.
QString quotedName(const Xmpp::Peer *peer) {
    // Changes a copy, so the peer's own name keeps its plain spaces.
    QString name = peer->displayName();
    name.replace(QLatin1Char(' '), QChar(QChar::Nbsp));
    return name;
}

// Questions and confirmed actions both look the profile up through this, since the page may have
// changed while the box was open.
Xmpp::Peer *profileOf(const TopBarWidget *bar) {
    MainWidget *m = bar->main();
    return m ? m->profilePeer() : nullptr;
}

bool isPublicBot(Xmpp::Peer *peer) {
    return peer && peer->isBot() && static_cast<Xmpp::Bot *>(peer)->isPublic();
}

void closeLayer() {
    if (TWindow *window = App::wnd()) window->hideLayer(false);
}

// Shows the box over the window; without a window nothing shows it.
void showBox(LayeredWidget *box) {
    // Takes the box over from the caller, who must not touch it afterwards: it may already be
    // deleted.
    if (TWindow *window = App::wnd()) {
        window->showLayer(box, false, false, false);
    } else {
        delete box;
    }
}

// The confirmed end of the profile's chat (a contact deleted, a group left or disbanded): when
// the profile is still of that kind, the chat list shows, the question closes, and the manager
// is asked to act on the chat's name.
void leaveProfileChat(const TopBarWidget *bar, bool (Xmpp::Peer::*ofKind)() const,
                      void (*act)(Xmpp::XmppManager *, const QString &)) {
    Xmpp::Peer *p = profileOf(bar);
    if (!p || !(p->*ofKind)()) return;
    // Copied before the chat list replaces the profile page; from there on only the name is used,
    // not the peer.
    const QString name = p->name();
    bar->main()->showDialogs();
    closeLayer();
    if (Xmpp::XmppManager *manager = Xmpp::manager()) act(manager, name);
}

} // namespace

// The bar is the connection's receiver, so an answer after the bar is destroyed reaches nobody.
// The peer is not passed along: the sure method has to find and check it again.
void TopBarWidget::ask(const QString &text, const QString &confirm,
                       const style::BoxButton &confirmStyle, void (TopBarWidget::*sure)()) {
    auto *box = new ConfirmBox(text, confirm, confirmStyle, QString(), st::cancelBoxButton);
    connect(box, &ConfirmBox::confirmed, this, sure);
    showBox(box);
}

void TopBarWidget::onDeleteContact() {
    Xmpp::Peer *p = profileOf(this);
    if (!p || !p->isUser()) return;
    ask(lng_sure_delete_contact(lt_contact, quotedName(p)), lang(lng_box_delete),
        st::defaultBoxButton, &TopBarWidget::onDeleteContactSure);
}

void TopBarWidget::onDeleteContactSure() {
    // The action is passed as a plain function pointer, so the lambda cannot capture anything and
    // gets the manager and name as arguments.
    leaveProfileChat(this, &Xmpp::Peer::isUser,
                     [](Xmpp::XmppManager *manager, const QString &name) {
                         (void)manager->unsubscribeUser(name, QString());
                     });
}

void TopBarWidget::onUnsubscribeChannel() {
    Xmpp::Peer *p = profileOf(this);
    if (!p || !p->isChannel()) return;
    ask(lng_channel_sure_unsubscribe(lt_channel, quotedName(p)), lang(lng_channel_unsubscribe_btn),
        st::defaultBoxButton, &TopBarWidget::onUnsubscribeChannelSure);
}

void TopBarWidget::onUnsubscribeChannelSure() {
    // The profile is read and the request made before going back, because showBackFromStack may
    // change which profile is open. The box closes and the page goes back even when the peer is no
    // longer a channel.
    Xmpp::Peer *p = profileOf(this);
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (p && p->isChannel() && manager) (void)manager->unsubscribeChannel(p->name());
    closeLayer();
    if (MainWidget *m = main()) m->showBackFromStack();
}

void TopBarWidget::onUnsubscribeBot() {
    Xmpp::Peer *p = profileOf(this);
    // The same public-bot condition under which showChatButtons offers the button; it also covers
    // a null profile.
    if (!isPublicBot(p)) return;
    ask(lng_bot_sure_unsubscribe(lt_bot, quotedName(p)), lang(lng_bot_unsubscribe_btn),
        st::defaultBoxButton, &TopBarWidget::onUnsubscribeBotSure);
}

void TopBarWidget::onUnsubscribeBotSure() {
    Xmpp::Peer *p = profileOf(this);
    Xmpp::XmppManager *manager = Xmpp::manager();
    // isPublicBot is false for null, so p can be used here without a test of its own.
    if (isPublicBot(p) && manager) (void)manager->unsubscribeBot(p->name());
    closeLayer();
    if (MainWidget *m = main()) m->showBackFromStack();
}

void TopBarWidget::onDeleteAndExit() {
    Xmpp::Peer *p = profileOf(this);
    if (!p || !p->isGroup()) return;
    ask(lng_sure_delete_and_exit(lt_group, quotedName(p)), lang(lng_box_leave),
        st::attentionBoxButton, &TopBarWidget::onDeleteAndExitSure);
}

void TopBarWidget::onDeleteAndExitSure() {
    leaveProfileChat(this, &Xmpp::Peer::isGroup,
                     [](Xmpp::XmppManager *manager, const QString &name) {
                         (void)manager->leaveGroup(name, Xmpp::XmppCallBack::noCallback());
                     });
}

// Differs from leaving only in the question and in the manager call; both go through
// leaveProfileChat with the group check.
void TopBarWidget::onDisbandGroup() {
    Xmpp::Peer *p = profileOf(this);
    if (!p || !p->isGroup()) return;
    ask(lng_sure_disband_group(lt_group, quotedName(p)), lang(lng_box_disband),
        st::attentionBoxButton, &TopBarWidget::onDisbandGroupSure);
}

void TopBarWidget::onDisbandGroupSure() {
    leaveProfileChat(this, &Xmpp::Peer::isGroup,
                     [](Xmpp::XmppManager *manager, const QString &name) {
                         (void)manager->disbandGroup(name, Xmpp::XmppCallBack::noCallback());
                     });
}

void TopBarWidget::onTransferGroupOwner() {
    Xmpp::Peer *p = profileOf(this);
    if (!p || !p->isGroup()) return;
    Xmpp::Group *group = p->asGroup();
    // A copy, so taking the owner out of the choices leaves the group's member list as it is.
    QStringList members = group->members();
    members.removeAll(group->owner());
    MainFeatureBoxes *boxes = mainFeatureBoxes();
    LayeredWidget *box =
        boxes ? boxes->createSimpleListBox(members, 2, p, lang(lng_profile_transfer_group_owner))
              : nullptr;
    // Either there is no provider of feature boxes or it returned no list; the click then leaves
    // only a log line.
    if (!box) {
        LOG_W(QStringLiteral("The owner transfer list is not available in this version"));
        return;
    }
    showBox(box);
}
