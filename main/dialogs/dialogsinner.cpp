/*
 * Shows the chat list or, while a filter or search is on, a stack of sections: filter results,
 * people, channels, bots and found messages. _state picks between the two, and the offset methods
 * place the sections for painting, hit testing, key scrolling and photo loading alike, so a layout
 * change belongs there. Data arrives through the received, create and remove methods, which change
 * the indexes and then call refresh to set the height and redraw. Histories keep maps of raw
 * pointers to the chat rows, so those maps must be emptied before the rows are freed.
 */
#include "main/dialogs/dialogsinner.h"

#include "app/AppResources.h"
#include "app/ItemRegistry.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/apputils.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/rtl.h"
#include "core/settings.h"
#include "core/textfold.h"
#include "history/History.h"
#include "history/HistoryItem.h"
#include "lang/lang.h"
#include "main/dialogs/dialogshost.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Dialog.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QCursor>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QSet>

namespace {

// Peers are matched by name, so two objects for the same peer count as equal. A null on either
// side gives false, even when both are null.
bool sameName(const Xmpp::Peer *a, const Xmpp::Peer *b) { return a && b && a->name() == b->name(); }

// The index inside a section of `size` rows starting at `offset` for y, or -1.
int indexAt(int y, int offset, int h, int size) {
    // The test against offset is needed because integer division rounds towards zero: with offset
    // 100 and 60-pixel rows, y 95 would give -5 / 60 = 0 and hit the first row.
    if (y < offset || h <= 0) return -1;
    const int index = (y - offset) / h;
    return index < size ? index : -1;
}

// Selections use -1 for none. The upper bound also catches an index left over from a section that
// has since become shorter, so callers test with this before indexing.
bool valid(int index, int size) { return index >= 0 && index < size; }

} // namespace

DialogsInner::DialogsInner(QWidget *parent, DialogsHost *main)
    : SplittedWidget(parent),
      _main(main),
      _startChatButton(new LinkButton(this, lang(lng_start_chat_button), st::btnDefLink)),
      _openSecurityButton(
          new LinkButton(this, lang(lng_start_chat_button_open_security), st::btnDefLink)),
      _cancelSearchInPeerButton(new IconedButton(this, st::btnCancelSearch)) {
    // The rows hang from the top: a list that grows or shrinks by rows at its end leaves the
    // ones on screen as they are (resizeEvent draws all again when the width changes).
    setAttribute(Qt::WA_StaticContents);
    // Without a manager at this moment none of these connections is made, and the constructor does
    // not try again later.
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::userAndGroupInform, this,
                [this] { SplittedWidget::update(); });
        connect(manager, &Xmpp::XmppManager::updateDialog, this, &DialogsInner::onUpdateDialog);
        connect(manager, &Xmpp::XmppManager::deleteDialog, this, &DialogsInner::onDeleteDialog);
        connect(manager, &Xmpp::XmppManager::msgAttentionChanged, this,
                &DialogsInner::onMsgAttentionChanged);
        connect(manager, &Xmpp::XmppManager::groupTopConfirmed, this,
                &DialogsInner::onGroupTopConfirmed);
    }
    if (TWindow *window = App::wnd()) {
        connect(window, &TWindow::imageLoaded, this, [this] { SplittedWidget::update(); });
    }
    // The source is known just as a QObject, so its signals are connected by their text signatures
    // and checked at run time. The && chain stops at the first failure, leaving the later signals
    // unconnected, and the log line tells of it.
    if (QObject *source = _main ? _main->dialogsSignals() : nullptr) {
        const bool followed =
            connect(source, SIGNAL(peerNameChanged(Xmpp::Peer *, const QString &, const QString &)),
                    this,
                    SLOT(onPeerNameChanged(Xmpp::Peer *, const QString &, const QString &))) &&
            connect(source, SIGNAL(peerPhotoChanged(Xmpp::Peer *)), this,
                    SLOT(onPeerPhotoChanged(Xmpp::Peer *))) &&
            connect(source, SIGNAL(dialogRowReplaced(DialogRow *, DialogRow *)), this,
                    SLOT(onDialogRowReplaced(DialogRow *, DialogRow *)));
        if (!followed) LOG_W(QStringLiteral("chat list: the main content lacks a signal"));
    }
    connect(_startChatButton, &LinkButton::clicked, this, &DialogsInner::onStartChat);
    connect(_openSecurityButton, &LinkButton::clicked, this,
            &DialogsInner::onStartChatOpenSecurity);
    connect(_cancelSearchInPeerButton, &IconedButton::clicked, this,
            &DialogsInner::cancelSearchInPeer);
    _cancelSearchInPeerButton->hide();
    // Gives the widget its first height and decides which of the start buttons shows while there
    // are no rows.
    refresh(false);
}

DialogsInner::~DialogsInner() {
    // The body runs before the members are destroyed, so the chat rows still exist when
    // forgetChatRows walks them, and the found rows are freed while their vector is alive.
    clearSearchResults(true);
    forgetChatRows();
}

int DialogsInner::rowHeight() const { return int(st::dlgHeight); }

// ---- Geometry

int DialogsInner::filteredOffset() const { return 0; }

// Gives the top of the first row; the section's header bar lies just above it. With 3 filter
// results, 60-pixel rows and a 30-pixel bar this is 3 * 60 + 30 = 210, and the bar is painted at
// 180. The bar's room is counted even with no people, because the next section that has rows then
// uses it.
int DialogsInner::peopleOffset() const {
    return int(filteredOffset() + _filtered.size() * st::dlgHeight + st::searchedBarHeight);
}

int DialogsInner::channelOffset() const {
    // An empty section takes no room, so the channels start where the people would have. Going on
    // from 210, two people add 2 * 60 + 30 = 150: the channels start at 360 with their bar at 330.
    const double section =
        _people.isEmpty() ? 0. : _people.size() * st::dlgHeight + st::searchedBarHeight;
    return int(peopleOffset() + section);
}

int DialogsInner::botOffset() const {
    const double section =
        _channels.isEmpty() ? 0. : _channels.size() * st::dlgHeight + st::searchedBarHeight;
    return int(channelOffset() + section);
}

int DialogsInner::searchedOffset() const {
    // The row naming the chat being searched goes between the last section and the found-messages
    // bar. With nothing else shown, 60-pixel rows and a 30-pixel bar, the offset is 30 + 60 = 90:
    // the chat's row is at 0, the bar at 60 and the first message at 90.
    const double section =
        _bots.isEmpty() ? 0. : _bots.size() * st::dlgHeight + st::searchedBarHeight;
    return int(botOffset() + section + (_searchPeer ? st::dlgHeight : 0.));
}

// Recomputes the height from the data, picks the start button and redraws everything. It has to
// follow a change in the number of rows of any section, since the height is not derived anywhere
// else but in refreshBelow.
void DialogsInner::refresh(bool toTop) {
    int h = 0;
    if (_state == ChatsState) {
        _skipShown = 0;
        h = int(_dialogs.list.count * st::dlgHeight);
        if (h) {
            // The bottom room is added under rows alone, not under the empty-list text. _skipShown
            // keeps what was really added, so that paintRegion fills exactly that strip.
            _skipShown = _bottomSkip;
            h += _bottomSkip;
            _startChatButton->hide();
            _openSecurityButton->hide();
        } else {
            h = int(st::noContactsHeight);
            // Until the contacts have come neither button is offered; after that the security mode
            // decides which one of the two shows.
            if (!cContactsReceived()) {
                _startChatButton->hide();
                _openSecurityButton->hide();
            } else if (cSecurityMode()) {
                _startChatButton->show();
                _openSecurityButton->hide();
            } else {
                _openSecurityButton->show();
                _startChatButton->hide();
            }
        }
    } else {
        // Without found messages and without a chat to search in, no found-messages header.
        const bool noHeader = _state == FilterState && _foundMessages.isEmpty() && !_searchPeer;
        // searchedOffset has the bar's height in it. With 3 filter results alone it gives 210, and
        // taking off the unused 30-pixel bar leaves 180, exactly the three rows.
        h = int(searchedOffset() + _foundMessages.size() * st::dlgHeight -
                (noHeader ? st::searchedBarHeight : 0.)) +
            _bottomSkip;
        _skipShown = _bottomSkip;
        _startChatButton->hide();
        _openSecurityButton->hide();
    }
    setHeight(h);
    // Going to the top also asks for the photos there, as rows the user has not scrolled to yet
    // come into view.
    if (toTop) {
        emit mustScrollTo(0, 0);
        loadPeerPhotos(0);
    }
    SplittedWidget::update();
}

// A cheaper refresh for rows appended to the chat list: the height grows, but drawing starts at
// fromY, the top of the first added row. Nothing above that line may have changed. A state other
// than the chat list, or a start at the very top, falls back to the full refresh.
void DialogsInner::refreshBelow(int fromY) {
    // An empty list shows a text (and maybe a button) in place of the rows: all of it goes.
    if (_state != ChatsState || !_dialogs.list.count || fromY <= 0) {
        refresh(false);
        return;
    }
    _skipShown = _bottomSkip;
    // The same sum as in refresh for a chat list with rows; the two must stay equal, or the height
    // would jump between a page of chats and the next full refresh.
    setHeight(int(_dialogs.list.count * st::dlgHeight) + _bottomSkip);
    // Only what is on screen is drawn: rows added below the visible ones draw nothing now.
    if (fromY < height()) SplittedWidget::update(0, fromY, fullWidth(), height() - fromY);
}

void DialogsInner::setBottomSkip(int skip) {
    if (skip == _bottomSkip) return;
    _bottomSkip = skip;
    refresh(false);
}

void DialogsInner::resizeEvent(QResizeEvent *e) {
    // The dates and badges are laid out from the right edge.
    if (e->oldSize().width() != e->size().width()) SplittedWidget::update();
    const int w = width();
    const int y = (int(st::noContactsHeight) + st::noContactsFont->height) / 2;
    _startChatButton->move((w - _startChatButton->width()) / 2, y);
    _openSecurityButton->move((w - _openSecurityButton->width()) / 2, y);
    // The button sits in the first row's band, which is where the searched chat's row is painted
    // as long as the sections above it are empty.
    _cancelSearchInPeerButton->move(int(w - st::dlgPaddingHor - _cancelSearchInPeerButton->width()),
                                    (rowHeight() - _cancelSearchInPeerButton->height()) / 2);
}

// ---- Painting

void DialogsInner::paintRegion(Painter &p, const QRegion &region, bool paintingOther) {
    if (TWindow *window = App::wnd()) {
        // In a right-to-left layout the content is shifted by the other part's width, as the
        // painter is below, so the region is moved back by the same amount before the test.
        const QRegion tested = rtl() ? region.translated(-otherWidth(), 0) : region;
        if (window->contentOverlapped(this, tested)) return;
    }
    if (!_main) return;
    // The scroll area's second part shows the backgrounds only.
    const bool onlyBackground = paintingOther;
    const QRect r = region.boundingRect();
    // The clip is set for the main part alone; the background pass paints across the full width of
    // both parts.
    if (!onlyBackground) p.setClipRect(r);
    // The backgrounds span both parts; the row contents (the date and the unread badge at the
    // right end among them) are laid out in the main part, since the scroll bar's strip
    // paints backgrounds only and would cut off whatever reached into it.
    const int w = onlyBackground ? fullWidth() : width();
    if (!onlyBackground && rtl()) p.translate(otherWidth(), 0);
    const int h = rowHeight();
    Xmpp::Peer *active = _main->activePeer();
    // The room kept below the last row shows the list's background, never what scrolled by.
    const int contentBottom = height() - _skipShown;
    // The strip is skipped when the update ends above it. With a height of 700 and 40 shown below
    // the rows, it starts at 660.
    if (_skipShown && r.bottom() >= contentBottom) {
        p.fillRect(QRect(0, contentBottom, w, _skipShown), st::dlgBG->brush);
    }

    if (_state == ChatsState) {
        if (_dialogs.list.count) {
            Xmpp::Peer *selected = _selectedRow ? _selectedRow->history->getPeer() : nullptr;
            p.save();
            // The list gets the vertical range to draw, so the cost follows the size of the update
            // and not the number of chats. The save and restore around it keep its painter changes
            // from reaching later drawing.
            _dialogs.list.paint(p, w, r.top(), r.top() + r.height(), active, selected,
                                onlyBackground);
            p.restore();
            // The flag keeps this to one log line for the widget's life, on the first pass that
            // draws row contents.
            if (!onlyBackground && !_rowsDrawnLogged) {
                _rowsDrawnLogged = true;
                LOG_I(QStringLiteral("chat list: first rows drawn, %1 chats")
                          .arg(_dialogs.list.count));
            }
            return;
        }
        p.fillRect(r, st::white->brush);
        if (onlyBackground) return;
        p.setFont(st::noContactsFont);
        p.setPen(st::noContactsColor);
        // With the chats in but none to show, just the security mode has a text; otherwise the
        // button that refresh chose stands alone. refresh goes by cContactsReceived, a different
        // flag, so the loading text and a button can depend on different arrivals.
        if (cDialogsReceived()) {
            if (cSecurityMode()) {
                p.drawText(QRect(0, 0, w, int(st::noContactsHeight) - st::noContactsFont->height),
                           lang(lng_no_chats), style::al_center);
            }
        } else {
            p.drawText(QRect(0, 0, w, int(st::noContactsHeight)), lang(lng_contacts_loading),
                       style::al_center);
        }
        return;
    }

    const QString activeUid = _main->activeMsgUid();
    // A peer result counts as active only while an active message id is known too; the chat list
    // above passes the active peer without that condition.
    const auto peerActive = [&](Xmpp::Peer *peer) {
        return active && peer && active->name() == peer->name() && !activeUid.isEmpty();
    };
    // Fills a section bar in both passes but writes its text in the main one, in the same way as
    // the row painters do.
    const auto bar = [&](int y, const QString &text) {
        p.fillRect(0, y, w, int(st::searchedBarHeight), st::searchedBarBG->brush);
        if (onlyBackground) return;
        p.setFont(st::searchedBarFont);
        p.setPen(st::searchedBarColor);
        p.drawText(QRect(0, y, w, int(st::searchedBarHeight)), text, style::al_center);
    };
    // The rows of a section the update rectangle reaches.
    const auto rows = [&](int offset, int count, const auto &paintRow) {
        const int from = floorclamp(r.top() - offset, h, 0, count);
        const int to = ceilclamp(r.top() + r.height() - offset, h, 0, count);
        for (int i = from; i < to; ++i) {
            p.save();
            // Row painters draw as if their row began at 0. Row 2 of a section at 210 with
            // 60-pixel rows has its origin moved to 330, and restore takes the move back before
            // the next row.
            p.translate(0, offset + i * h);
            paintRow(i);
            p.restore();
        }
    };
    const int barHeight = int(st::searchedBarHeight);

    if (!_filtered.isEmpty()) {
        rows(filteredOffset(), _filtered.size(), [&](int i) {
            peopleResultPaint(_filtered[i], p, w, peerActive(_filtered[i]), i == _filteredSelected,
                              onlyBackground);
        });
    }
    if (!_people.isEmpty()) {
        bar(peopleOffset() - barHeight, lang(lng_search_global_results));
        rows(peopleOffset(), _people.size(), [&](int i) {
            peopleResultPaint(_people[i], p, w, peerActive(_people[i]), i == _peopleSelected,
                              onlyBackground);
        });
    }
    if (!_channels.isEmpty()) {
        bar(channelOffset() - barHeight, lang(lng_search_global_channel_results));
        rows(channelOffset(), _channels.size(), [&](int i) {
            channelResultPaint(_channels[i], p, w, peerActive(_channels[i]), i == _channelSelected,
                               onlyBackground);
        });
    }
    if (!_bots.isEmpty()) {
        bar(botOffset() - barHeight, lang(lng_search_global_bot_results));
        rows(botOffset(), _bots.size(), [&](int i) {
            botResultPaint(_bots[i], p, w, peerActive(_bots[i]), i == _botSelected, onlyBackground);
        });
    }
    const int searchedTop = searchedOffset();
    if (_searchPeer) {
        // Undoes the row and the bar that searchedOffset counted, which gives the top of the
        // searched chat's own row.
        const int rowTop = searchedTop - h - barHeight;
        p.save();
        p.translate(0, rowTop);
        searchInPeerPaint(p, w, onlyBackground);
        p.restore();
        // Before an answer has come the bar's place holds a prompt. Once FoundState is set, the
        // block below draws the result count there instead.
        if (_state == FilterState && _foundMessages.isEmpty()) {
            bar(rowTop + h, lang(lng_dlg_search_for_messages));
        }
    }
    // In FoundState the bar is drawn even without a message, so that a search that found nothing
    // still shows its zero.
    if (_state == FoundState || !_foundMessages.isEmpty()) {
        // The count is the total that came with the first page, which can be larger than the
        // number of rows loaded so far.
        const int count = _foundMessages.isEmpty() ? 0 : _foundTotal;
        bar(searchedTop - barHeight, lng_search_found_results(lt_count, count));
        rows(searchedTop, _foundMessages.size(), [&](int i) {
            const FakeDialogRow *row = _foundMessages[i];
            History *history = row->item->history();
            // Several found rows can belong to one conversation, so the peer's name is not enough:
            // the row's own message must be the active one as well.
            const bool isActive = active && history && history->getPeer() &&
                                  history->getPeer()->name() == active->name() &&
                                  row->item->uuid() == activeUid;
            row->paint(p, w, isActive, i == _foundSelected, onlyBackground);
        });
    }
}

void DialogsInner::peopleResultPaint(Xmpp::Peer *peer, Painter &p, int width, bool active,
                                     bool selected, bool onlyBackground) const {
    // Paints both filter results and people found by a search, at the painter's current origin. In
    // the background pass it ends after the fill, before anything that would need the peer.
    const QRect row(0, 0, width, rowHeight());
    p.fillRect(row, (active ? st::dlgActiveBG : selected ? st::dlgHoverBG : st::dlgBG)->brush);
    if (onlyBackground) return;
    DialogRowGeometry g(width);
    paintDialogAvatar(p, g, peer, false, false);
    if (peer->isGroup()) {
        // The group mark takes the name rectangle's present corner, and skipMark then adjusts the
        // geometry for the name. Swapping the two would move the mark along with the name.
        p.drawPixmap(g.name.topLeft() + st::dlgChatImgPos, App::sprite(),
                     active ? st::dlgActiveChatImg : st::dlgChatImg);
        g.skipMark();
    }

    p.setFont(st::dlgHistFont);
    const int lineWidth = g.name.width();
    const QString id = peer->orvoId();
    // Both sides are lower case for the comparison, while the text is cut from the id as written.
    // For id "Anna_K" and query "ann" the line reads "@Ann" in the system colour, then "a_K" in
    // the text colour.
    if (!active && !_peopleQuery.isEmpty() && id.toLower().startsWith(_peopleQuery)) {
        const QString matched = QLatin1Char('@') + id.left(_peopleQuery.size());
        const QString rest = id.mid(_peopleQuery.size());
        const int matchedWidth = st::dlgHistFont->width(matched);
        p.setPen(st::dlgSystemColor);
        // When the matched part alone fills the line, the rest of the id is dropped and the match
        // itself is shortened.
        if (matchedWidth < lineWidth) {
            p.drawText(g.name.left(), g.secondBaseline, matched);
            p.setPen(st::dlgTextColor);
            p.drawText(g.name.left() + matchedWidth, g.secondBaseline,
                       st::dlgHistFont->elided(rest, lineWidth - matchedWidth));
        } else {
            p.drawText(g.name.left(), g.secondBaseline,
                       st::dlgHistFont->elided(matched, lineWidth));
        }
    } else if (const Xmpp::User *user = peer->asUser()) {
        if (!user->remark().isEmpty()) {
            p.setPen(active ? st::dlgActiveColor : st::dlgSystemColor);
            p.drawText(g.name.left(), g.secondBaseline,
                       st::dlgHistFont->elided(user->remark(), lineWidth));
        }
    }

    QString label;
    // Tells the user that a request is already under way: an application for a group, a
    // subscription for other peers. Without a manager the label stays empty and takes no room.
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        if (peer->isGroup() ? manager->groupApplicationState(peer->name())
                            : manager->userSubscribed(peer->name())) {
            label = lang(peer->isGroup() ? lng_join_group_application_sent
                                         : lng_subscribe_user_application_sent);
        }
    }
    QRect name = g.name;
    paintDialogName(p, name, peer, active ? st::dlgActiveColor : st::dlgNameColor);
    if (!label.isEmpty()) {
        name.setWidth(name.width() - st::dlgDateFont->width(label) - int(st::dlgDateSkip));
        p.setFont(st::dlgDateFont);
        p.setPen(st::dlgDateColor);
        p.drawText(name.left() + name.width() + int(st::dlgDateSkip),
                   int((st::dlgHeight - st::dlgDateFont->height) / 2 + st::dlgDateFont->ascent),
                   label);
    }
}

void DialogsInner::paintDialogName(Painter &p, const QRect &rect, Xmpp::Peer *peer,
                                   const style::Color &color) const {
    p.setFont(st::msgNameFont);
    p.setPen(color);
    // In a narrow list the rectangle's width can fall below zero once other things have taken
    // their share, so the width for shortening is held at 0 or more.
    p.drawText(rect, style::al_left,
               st::msgNameFont->elided(dialogRowName(peer, rect.width(), st::msgNameFont),
                                       qMax(0, rect.width())));
}

void DialogsInner::channelOrBotResultPaint(Xmpp::Peer *peer, const QString &id, const QPixmap &icon,
                                           Painter &p, int width, bool active, bool selected,
                                           bool onlyBackground) const {
    p.fillRect(0, 0, width, rowHeight(),
               (active     ? st::dlgActBG
                : selected ? st::dlgHoverBG
                           : st::dlgBG)
                   ->brush);
    if (onlyBackground) return;
    DialogRowGeometry g(width);
    paintDialogAvatar(p, g, peer, false, false);
    // Without an id the name stands alone in the middle of the row.
    if (id.isEmpty()) g.name.moveTop(int((st::dlgHeight - st::dlgHistFont->height) / 2));
    // Placed before skipMark and after the possible move to the middle, so the icon follows the
    // name's final height but not its shift.
    p.drawPixmap(g.name.topLeft() + QPoint(st::dlgChatImgPos.x(), st::dlgChatImgPos.y() / 2), icon);
    g.skipMark();
    paintDialogName(p, g.name, peer, st::dlgNameColor);
    if (!id.isEmpty()) {
        p.setFont(st::dlgHistFont);
        p.setPen(st::dlgSystemColor);
        p.drawText(g.name.left(), g.secondBaseline,
                   App::clipsStringToWidth(id, g.name.width(), st::dlgHistFont));
    }
}

void DialogsInner::channelResultPaint(Xmpp::Peer *peer, Painter &p, int width, bool active,
                                      bool selected, bool onlyBackground) const {
    // A peer that is not a channel gives a null here; the id is then empty, and the shared painter
    // centres the name with no second line.
    const Xmpp::Channel *channel = peer->asChannel();
    channelOrBotResultPaint(peer, channel ? channel->orvoId() : QString(), *App::channelIcon(), p,
                            width, active, selected, onlyBackground);
}

void DialogsInner::botResultPaint(Xmpp::Peer *peer, Painter &p, int width, bool active,
                                  bool selected, bool onlyBackground) const {
    // Handled like the channel above: a null bot means an empty id and a name on its own.
    const Xmpp::Bot *bot = peer->asBot();
    channelOrBotResultPaint(peer, bot ? bot->orvoId() : QString(), *App::botIcon(), p, width,
                            active, selected, onlyBackground);
}

void DialogsInner::searchInPeerPaint(Painter &p, int width, bool onlyBackground) const {
    p.fillRect(0, 0, width, rowHeight(), st::dlgBG->brush);
    if (onlyBackground || !_searchPeer) return;
    DialogRowGeometry g(width);
    paintDialogAvatar(p, g, _searchPeer, true, false);
    // Leaves room at the right for the cancel button with padding on both sides. With width 300,
    // nameLeft 70, padding 10 and a 20-pixel button the name gets 300 - 70 - 20 - 20 = 190.
    g.name.setWidth(width - g.nameLeft - 2 * int(st::dlgPaddingHor) -
                    int(st::btnCancelSearch.width));
    if (_searchPeer->isGroup()) {
        p.drawPixmap(g.name.topLeft() + st::dlgChatImgPos, App::sprite(), st::dlgChatImg);
        g.skipMark();
    } else if (_searchPeer->isChannel() || _searchPeer->isBot()) {
        p.drawPixmap(g.name.topLeft() + QPoint(st::dlgChatImgPos.x(), st::dlgChatImgPos.y() / 2),
                     *(_searchPeer->isChannel() ? App::channelIcon() : App::botIcon()));
        g.skipMark();
    }
    p.setFont(st::dlgHistFont);
    p.setPen(st::dlgTextColor);
    // Starts from nameLeft and not from the name rectangle, so the hint keeps its column whether
    // or not a mark was drawn before the name.
    p.drawText(g.nameLeft, g.secondBaseline,
               st::dlgHistFont->elided(lang(lng_dlg_search_chat), g.name.width()));
    paintDialogName(p, g.name, _searchPeer, st::dlgNameColor);
}

// ---- Hover and mouse

void DialogsInner::onUpdateSelected(bool force) {
    const QPoint pos = mapFromGlobal(_mouseGlobalPos);
    // While the keyboard has the selection, _mouseSelection is off and a pointer at rest must not
    // take it back. A forced call skips just the test that the pointer is inside the widget; then
    // a position outside the rows clears the selection.
    if (!_mouseSelection || (!force && !rect().contains(pos))) return;
    const int h = rowHeight();
    bool changed = false;
    if (_state == ChatsState) {
        DialogRow *row = _dialogs.list.rowAtY(pos.y(), h);
        if (row != _selectedRow) {
            // Called on both sides of the change because it redraws whatever row is selected at
            // that moment: first the one losing the highlight, then the one getting it.
            updateSelectedRow();
            _selectedRow = row;
            updateSelectedRow();
            changed = true;
        }
    } else {
        // Each section is asked in turn and gets -1 when the pointer is elsewhere. Moving from a
        // filter result to a person therefore clears the first section's index in one call and
        // sets the second's in the next, leaving one selection.
        const auto follow = [&](int &selected, int size, int offset) {
            if (!size) return;
            const int index = indexAt(pos.y(), offset, h, size);
            if (index == selected) return;
            updateSelectedRow();
            selected = index;
            updateSelectedRow();
            changed = true;
        };
        follow(_filteredSelected, _filtered.size(), filteredOffset());
        follow(_peopleSelected, _people.size(), peopleOffset());
        follow(_channelSelected, _channels.size(), channelOffset());
        follow(_botSelected, _bots.size(), botOffset());
        // After the filter text changes, messages of the previous search can still be on screen in
        // FilterState. They take no hover until the next answer sets FoundState.
        if (_state == FoundState) {
            follow(_foundSelected, _foundMessages.size(), searchedOffset());
        }
    }
    if (changed) setCursor(anySelected() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void DialogsInner::mouseMoveEvent(QMouseEvent *e) {
    _mouseGlobalPos = e->globalPos();
    _mouseSelection = true;
    onUpdateSelected(true);
}

void DialogsInner::mousePressEvent(QMouseEvent *e) {
    _mouseGlobalPos = e->globalPos();
    _mouseSelection = true;
    // The row is looked up again at the press itself, so the click goes to what is under the
    // pointer now and not to an earlier keyboard selection.
    onUpdateSelected(true);
    if (e->button() == Qt::LeftButton) choosePeer();
}

void DialogsInner::enterEvent(QEvent *) {
    setMouseTracking(true);
    _mouseGlobalPos = QCursor::pos();
    // This has no effect while _mouseSelection is off, and leaveEvent turns it off. On coming back
    // the highlight thus normally waits for the first real mouse move.
    onUpdateSelected(true);
}

void DialogsInner::leaveEvent(QEvent *) {
    setMouseTracking(false);
    _mouseSelection = false;
    if (anySelected()) {
        // Must come before clearSelection, since afterwards there is no selected row left whose
        // band could be redrawn.
        updateSelectedRow();
        clearSelection();
        setCursor(Qt::ArrowCursor);
    }
}

void DialogsInner::onParentGeometryChanged() {
    // When the surroundings scroll or change size, another row can come under a pointer that has
    // not moved and sends no event, so the position is read afresh.
    _mouseGlobalPos = QCursor::pos();
    if (rect().contains(mapFromGlobal(_mouseGlobalPos))) {
        setMouseTracking(true);
        onUpdateSelected(true);
    }
}

void DialogsInner::setMouseSel(bool msel, bool toTop) {
    _mouseSelection = msel;
    // Turning the mouse on leaves the selection as it is, and so does turning it off without
    // toTop. Otherwise the chat list goes to its first row, while search results start with none
    // selected, so that the next arrow key lands on the first.
    if (msel || !toTop) return;
    if (_state == ChatsState) {
        // An empty list gives null here; its first is the end marker, which stands for no
        // conversation.
        _selectedRow = _dialogs.list.count ? _dialogs.list.first : nullptr;
    } else {
        _filteredSelected = _peopleSelected = _channelSelected = _botSelected = _foundSelected = -1;
        setCursor(Qt::ArrowCursor);
    }
}

// Moves the highlight along with something dragged over the list and answers the peer under it, or
// null between rows. It turns mouse selection on, as drag events arrive without mouseMoveEvent. A
// found message answers the peer of its conversation.
Xmpp::Peer *DialogsInner::updateFromParentDrag(QPoint globalPos) {
    _mouseGlobalPos = globalPos;
    _mouseSelection = true;
    onUpdateSelected(true);
    if (_state == ChatsState) return _selectedRow ? _selectedRow->history->getPeer() : nullptr;
    if (valid(_filteredSelected, _filtered.size())) return _filtered[_filteredSelected];
    if (valid(_peopleSelected, _people.size())) return _people[_peopleSelected];
    if (valid(_channelSelected, _channels.size())) return _channels[_channelSelected];
    if (valid(_botSelected, _bots.size())) return _bots[_botSelected];
    if (valid(_foundSelected, _foundMessages.size())) {
        History *history = _foundMessages[_foundSelected]->item->history();
        return history ? history->getPeer() : nullptr;
    }
    return nullptr;
}

bool DialogsInner::anySelected() const {
    if (_state == ChatsState) return _selectedRow;
    return valid(_filteredSelected, _filtered.size()) || valid(_peopleSelected, _people.size()) ||
           valid(_channelSelected, _channels.size()) || valid(_botSelected, _bots.size()) ||
           valid(_foundSelected, _foundMessages.size());
}

void DialogsInner::clearSelection() {
    _selectedRow = nullptr;
    _filteredSelected = _peopleSelected = _channelSelected = _botSelected = _foundSelected = -1;
}

void DialogsInner::updateBand(int y) {
    // A negative y means that there is no such row, which is what selectedTop answers without a
    // selection, so callers can pass its result on untested.
    if (y >= 0) SplittedWidget::update(0, y, fullWidth(), rowHeight());
}

int DialogsInner::selectedTop() const {
    const int h = rowHeight();
    // The sections are tried from top to bottom and the first valid index wins; the chat list's
    // own selection is a row pointer and is not looked at here.
    if (valid(_filteredSelected, _filtered.size())) return filteredOffset() + _filteredSelected * h;
    if (valid(_peopleSelected, _people.size())) return peopleOffset() + _peopleSelected * h;
    if (valid(_channelSelected, _channels.size())) return channelOffset() + _channelSelected * h;
    if (valid(_botSelected, _bots.size())) return botOffset() + _botSelected * h;
    if (valid(_foundSelected, _foundMessages.size())) return searchedOffset() + _foundSelected * h;
    return -1;
}

// With a peer it redraws that peer's row, without one the selected row. In the search states a
// given peer is looked for among the filter results alone.
void DialogsInner::updateSelectedRow(Xmpp::Peer *peer) {
    const int h = rowHeight();
    if (_state == ChatsState) {
        if (peer) {
            History *history = App::historyLoaded(peer->name());
            // The key QChar(0) is the row in the main list; the other keys are rows in letter
            // lists, whose index says nothing about the place on screen.
            DialogRow *row = history ? history->getDialogs().value(QChar(0)) : nullptr;
            if (row) updateBand(row->index * h);
        } else if (_selectedRow) {
            updateBand(_selectedRow->index * h);
        }
        return;
    }
    if (peer) {
        for (int i = 0; i < _filtered.size(); ++i) {
            if (sameName(_filtered[i], peer)) {
                updateBand(filteredOffset() + i * h);
                break;
            }
        }
    } else {
        updateBand(selectedTop());
    }
}

// ---- Choosing

bool DialogsInner::choosePeer() {
    // Turns the selection into an action and answers whether there was one. Chats, filter results
    // and found messages open the conversation, the last at the message; people, channels and bots
    // from a search open a profile first.
    History *history = nullptr;
    QString msgUid;
    Xmpp::Peer *profilePeer = nullptr;
    if (_state == ChatsState) {
        if (_selectedRow) history = _selectedRow->history;
    } else if (valid(_filteredSelected, _filtered.size())) {
        history = App::history(_filtered[_filteredSelected]->name());
    } else if (valid(_peopleSelected, _people.size())) {
        profilePeer = _people[_peopleSelected];
    } else if (valid(_channelSelected, _channels.size())) {
        profilePeer = _channels[_channelSelected];
    } else if (valid(_botSelected, _bots.size())) {
        profilePeer = _bots[_botSelected];
    } else if (valid(_foundSelected, _foundMessages.size())) {
        HistoryItem *item = _foundMessages[_foundSelected]->item;
        history = item->history();
        msgUid = item->uuid();
    }
    if (profilePeer) history = App::history(profilePeer->name());
    if (!history) return false;

    // Worked out before the calls to _main, so that a change of state or selection they bring
    // about cannot alter the answer. Choosing a filter result counts unless _main is selecting a
    // peer at the time; rows of the other sections do not.
    const bool resultChosen = !(_main && _main->selectingPeer(true)) && _state != ChatsState &&
                              valid(_filteredSelected, _filtered.size());
    if (_main) {
        if (profilePeer) {
            // Goes back out of the stacked screens first, so the profile is not opened on top of
            // them.
            if (!_main->navigationStackEmpty()) _main->showBackFromStack();
            _main->showPeerProfile(profilePeer, false, -1, false);
        } else {
            _main->choosePeer(history->peerName(), msgUid);
        }
    }
    if (!profilePeer && history->peerName() == Xmpp::selfName()) {
        if (Xmpp::XmppManager *manager = Xmpp::manager()) manager->queryOrvoCloudCapacity();
    }
    if (resultChosen) emit searchResultChosen();
    // Once more the band is redrawn while the selection still says where it is. A slot or a call
    // above may have emptied it already, and then nothing is drawn.
    updateSelectedRow();
    clearSelection();
    return true;
}

// ---- Keys

QVector<DialogsInner::Entry> DialogsInner::shownEntries() const {
    // Flattens the sections into one sequence in screen order, the order selectedInSequence and
    // selectInSequence count in; a section added to one must be added to the others at the same
    // place. The last member is true for found messages, which lets neighbour tell a message from
    // a peer's own row.
    QVector<Entry> entries;
    const auto peers = [&entries](const QVector<Xmpp::Peer *> &list) {
        for (Xmpp::Peer *peer : list) entries.push_back({peer, peer->firstUnreadMessage(), false});
    };
    peers(_filtered);
    peers(_people);
    peers(_channels);
    peers(_bots);
    for (const FakeDialogRow *row : _foundMessages) {
        History *history = row->item->history();
        // A message without a history still gets an entry, with a null peer, so that positions
        // keep matching the rows on screen.
        entries.push_back({history ? history->getPeer() : nullptr, row->item->uuid(), true});
    }
    return entries;
}

int DialogsInner::selectedInSequence() const {
    int base = 0;
    // Adds up section sizes as it goes, so each call must be made in screen order and exactly once
    // per section.
    const auto at = [&base](int selected, int size) {
        const int position = valid(selected, size) ? base + selected : -1;
        base += size;
        return position;
    };
    // A braced list is evaluated from left to right, which the running base relies on. With 3
    // filter results and person 1 selected, the first call gives -1 and raises base to 3, the
    // second gives 3 + 1 = 4.
    for (const int position :
         {at(_filteredSelected, _filtered.size()), at(_peopleSelected, _people.size()),
          at(_channelSelected, _channels.size()), at(_botSelected, _bots.size()),
          at(_foundSelected, _foundMessages.size())}) {
        if (position >= 0) return position;
    }
    return -1;
}

void DialogsInner::selectInSequence(int position) {
    // The reverse of selectedInSequence. For position 4 with 3 filter results and 2 people, the
    // first call sets -1 and leaves 1, the second selects person 1 and leaves -1, and a negative
    // position gives -1 in the remaining sections.
    const auto take = [&position](int &selected, int size) {
        selected = position >= 0 && position < size ? position : -1;
        position -= size;
    };
    take(_filteredSelected, _filtered.size());
    take(_peopleSelected, _people.size());
    take(_channelSelected, _channels.size());
    take(_botSelected, _bots.size());
    take(_foundSelected, _foundMessages.size());
}

void DialogsInner::selectSkip(int direction) {
    const int h = rowHeight();
    if (_state == ChatsState) {
        if (!_selectedRow) {
            // With nothing selected an upward step does nothing in the chat list; a downward one
            // takes the first row without going further.
            if (direction <= 0 || !_dialogs.list.count) return;
            _selectedRow = _dialogs.list.first;
        } else if (direction > 0) {
            // The last row's next is the end marker and the first row's prev is null. The
            // selection stays put at either end and does not wrap round.
            if (_selectedRow->next != _dialogs.list.end) _selectedRow = _selectedRow->next;
        } else if (_selectedRow->prev) {
            _selectedRow = _selectedRow->prev;
        }
        const int y = _selectedRow->index * h;
        emit mustScrollTo(y, y + h);
        SplittedWidget::update();
        return;
    }
    const int total =
        _filtered.size() + _people.size() + _channels.size() + _bots.size() + _foundMessages.size();
    if (!total) return;
    const int current = selectedInSequence();
    // Without a selection a step in either direction lands on the first entry. Otherwise the move
    // is held inside the list: with 5 entries, going down from 4 gives 5 and is cut back to 4.
    selectInSequence(current < 0 ? 0 : qBound(0, current + direction, total - 1));
    const int top = selectedTop();
    emit mustScrollTo(top, top + h);
    SplittedWidget::update();
}

void DialogsInner::selectSkipPage(int pixels, int direction) {
    const int h = rowHeight();
    // Whole rows that fit the page: 250 pixels with 60-pixel rows give 4. A page lower than one
    // row gives 0, and the selection does not move.
    const int n = h > 0 ? pixels / h : 0;
    if (_state != ChatsState) {
        // One jump is enough here, since selectSkip keeps the position within bounds even when a
        // page reaches past the end.
        selectSkip(direction * n);
        return;
    }
    if (!_selectedRow) {
        if (direction <= 0 || !_dialogs.list.count) return;
        _selectedRow = _dialogs.list.first;
    }
    // The chat list is linked, so the page is walked row by row and ends early at either end. When
    // the first row was just taken above, the walk still goes on from it.
    for (int i = 0; i < n; ++i) {
        if (direction > 0) {
            if (_selectedRow->next == _dialogs.list.end) break;
            _selectedRow = _selectedRow->next;
        } else {
            if (!_selectedRow->prev) break;
            _selectedRow = _selectedRow->prev;
        }
    }
    const int y = _selectedRow->index * h;
    emit mustScrollTo(y, y + h);
    SplittedWidget::update();
}

void DialogsInner::scrollToPeer(const QString &peerName, const QString &msgId) {
    const int h = rowHeight();
    int y = -1;
    if (_state == ChatsState) {
        if (DialogRow *row = _dialogs.list.rowByName.value(peerName)) y = row->index * h;
    } else {
        // A message id asks for that message's row first. If it is not among those loaded, the
        // filter result of the same peer is used, and without either nothing scrolls.
        if (!msgId.isEmpty()) {
            for (int i = 0; i < _foundMessages.size(); ++i) {
                HistoryItem *item = _foundMessages[i]->item;
                History *history = item->history();
                if (history && history->peerName() == peerName && item->uuid() == msgId) {
                    y = searchedOffset() + i * h;
                    break;
                }
            }
        }
        if (y < 0) {
            for (int i = 0; i < _filtered.size(); ++i) {
                if (_filtered[i]->name() == peerName) {
                    y = filteredOffset() + i * h;
                    break;
                }
            }
        }
    }
    if (y >= 0) emit mustScrollTo(y, y + h);
}

void DialogsInner::neighbour(const Xmpp::Peer *inPeer, const QString &inMsgId, int direction,
                             Xmpp::Peer *&outPeer, QString &outMsgId) const {
    // The outputs are emptied before the first return, so a null peer and an empty id mean that
    // there is no neighbour.
    outPeer = nullptr;
    outMsgId.clear();
    if (!inPeer) return;
    if (_state == ChatsState) {
        DialogRow *row = _dialogs.list.rowByName.value(inPeer->name());
        if (!row) return;
        DialogRow *other = direction < 0 ? row->prev : row->next;
        // Before the first row lies null, after the last the end marker; neither has a
        // conversation to offer.
        if (!other || other == _dialogs.list.end) return;
        outPeer = other->history->getPeer();
        if (outPeer) outMsgId = outPeer->firstUnreadMessage();
        return;
    }
    const QVector<Entry> entries = shownEntries();
    int current = -1;
    // The exact message is tried first, because one peer can have many found rows. If it is not
    // there, the search below falls back to the peer's own row.
    if (!inMsgId.isEmpty()) {
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].found && sameName(entries[i].peer, inPeer) &&
                entries[i].msgId == inMsgId) {
                current = i;
                break;
            }
        }
    }
    if (current < 0) {
        // Bots, channels, people, then filter results: the later sections first.
        const int peerEntries = _filtered.size() + _people.size() + _channels.size() + _bots.size();
        // First entry of each section, last section first. With 3 filter results, 2 people, 1
        // channel and 1 bot these are 6, 5, 3 and 0, so the loop goes over 6, then 5, then 3 to 4,
        // then 0 to 2.
        const int starts[] = {_filtered.size() + _people.size() + _channels.size(),
                              _filtered.size() + _people.size(), _filtered.size(), 0};
        int sectionEnd = peerEntries;
        for (const int start : starts) {
            for (int i = start; i < sectionEnd && current < 0; ++i) {
                if (sameName(entries[i].peer, inPeer)) current = i;
            }
            sectionEnd = start;
            if (current >= 0) break;
        }
    }
    if (current < 0) return;
    const int other = current + (direction < 0 ? -1 : 1);
    if (other < 0 || other >= entries.size()) return;
    outPeer = entries[other].peer;
    outMsgId = entries[other].msgId;
}

void DialogsInner::peerBefore(const Xmpp::Peer *inPeer, const QString &inMsgId,
                              Xmpp::Peer *&outPeer, QString &outMsgId) const {
    neighbour(inPeer, inMsgId, -1, outPeer, outMsgId);
}

void DialogsInner::peerAfter(const Xmpp::Peer *inPeer, const QString &inMsgId, Xmpp::Peer *&outPeer,
                             QString &outMsgId) const {
    neighbour(inPeer, inMsgId, 1, outPeer, outMsgId);
}

void DialogsInner::loadPeerPhotos(int yFrom) {
    const int h = rowHeight();
    if (h <= 0) return;
    const int parentHeight = parentWidget() ? parentWidget()->height() : height();
    // Photos are asked for over five parent heights from yFrom on, so those a short scroll away
    // can be there in time. Without a parent the widget's own height is the measure.
    const int yEnd = yFrom + 5 * parentHeight;
    const auto load = [](Xmpp::Peer *peer) {
        if (!peer) return;
        if (Xmpp::PeerImage *photo = peer->photo()) photo->load();
    };
    if (_state == ChatsState) {
        if (!_dialogs.list.count || yFrom >= _dialogs.list.count * h) return;
        // Sets the list's current row for yFrom, so the walk starts there and not at the top of a
        // long list.
        _dialogs.list.adjustCurrent(yFrom, h);
        for (DialogRow *row = _dialogs.list.current;
             row != _dialogs.list.end && row->index * h < yEnd; row = row->next) {
            load(row->history->getPeer());
        }
        return;
    }
    const auto range = [&](int offset, int size, const auto &peerAt) {
        const int from = yFrom <= offset ? 0 : (yFrom - offset) / h;
        // The test for a section that begins below the range is needed: with yEnd 200 and offset
        // 210, -10 / 60 would round to 0 and load the first row. A range that starts past the
        // section's last row is stopped by the loop's size test.
        const int to = yEnd < offset ? -1 : (yEnd - offset) / h;
        for (int i = from; i <= to && i < size; ++i) load(peerAt(i));
    };
    const auto fromList = [](const QVector<Xmpp::Peer *> &list) {
        // The returned lambda refers to the member vector itself and not to a copy, so it can be
        // used after fromList has returned.
        return [&list](int i) { return list[i]; };
    };
    range(filteredOffset(), _filtered.size(), fromList(_filtered));
    range(peopleOffset(), _people.size(), fromList(_people));
    range(channelOffset(), _channels.size(), fromList(_channels));
    range(botOffset(), _bots.size(), fromList(_bots));
    range(searchedOffset(), _foundMessages.size(), [this](int i) -> Xmpp::Peer * {
        History *history = _foundMessages[i]->item->history();
        return history ? history->getPeer() : nullptr;
    });
}

// ---- Start-chat buttons

void DialogsInner::onStartChat() {
    if (_main) _main->showStartChatBox();
}

void DialogsInner::onStartChatOpenSecurity() {
    if (TWindow *window = App::wnd()) {
        if (TitleBar *title = window->getTitle()) title->onOrvoClicked();
    }
}

// ---- Rows from data

void DialogsInner::dialogsReceived(const QMap<QString, Xmpp::Dialog *> &dialogs) {
    LOG_I(QStringLiteral("recv %1 dialogs").arg(dialogs.size()));
    // A page's rows are added after the ones there: those above stay as they were drawn.
    const bool hadRows = _state == ChatsState && _dialogs.list.count > 0;
    // Measured before anything is added: with 20 chats and 60-pixel rows the first new row starts
    // at 1200, and refreshBelow draws from there.
    const int firstAdded = _dialogs.list.count * rowHeight();
    // The map is sorted by key and walked from its end, so the highest key is appended first.
    // cend() is not an element, hence the step back before each read.
    for (auto i = dialogs.cend(); i != dialogs.cbegin();) {
        --i;
        const Xmpp::Dialog *dialog = i.value();
        const int unread = dialog ? int(dialog->unreadCount) : 0;
        History *history = App::historyFromDialog(i.key(), unread);
        if (!history || !history->getPeer()) continue;
        // The history must keep the map, as createDialog and updatePeer find its row there. For a
        // chat already listed, addToEnd gives back the stored map, so a repeated entry changes
        // nothing.
        history->setDialogs(_dialogs.addToEnd(history));
    }
    if (TWindow *window = App::wnd()) window->updateCounter();
    if (!_selectedRow && _dialogs.list.count) _selectedRow = _dialogs.list.first;
    if (hadRows) refreshBelow(firstAdded);
    else refresh(false);
}

void DialogsInner::createDialog(History *history) {
    if (!history || !history->getPeer()) return;
    const int h = rowHeight();
    // An empty row map is the sign that the conversation has no row yet. This is why whatever
    // frees chat rows also has to empty the maps.
    const bool created = history->getDialogs().isEmpty();
    if (created) history->setDialogs(_dialogs.addToEnd(history));
    DialogRow *row = history->getDialogs().value(QChar(0));
    if (!row) return;
    // The index changes in adjustByPos, so the old place has to be taken before it and the new one
    // after it.
    const int movedFrom = row->index * h;
    _dialogs.adjustByPos(history->getDialogs());
    const int movedTo = row->index * h;
    emit dialogMoved(movedFrom, movedTo);
    // While refreshes are held, a new row just leaves a note, and many new chats in a row end in
    // one refresh when releaseRefresh is called.
    if (created && _refreshHeld) {
        _refreshPending = true;
    } else if (created) {
        refresh(false);
    } else if (_state == ChatsState && movedFrom != movedTo) {
        // The rows between the two places all shift by one, so the whole span is redrawn. A move
        // from 300 to 60 with 60-pixel rows covers 60 to 360: 240 between the tops plus the height
        // of one row.
        SplittedWidget::update(0, qMin(movedFrom, movedTo), fullWidth(),
                               qAbs(movedFrom - movedTo) + h);
    }
}

void DialogsInner::releaseRefresh() {
    // The hold ends even when nothing was waiting, so rows created from now on refresh at once
    // again.
    _refreshHeld = false;
    if (!_refreshPending) return;
    _refreshPending = false;
    refresh(false);
}

void DialogsInner::removeDialog(Xmpp::Peer *peer) {
    if (!peer) return;
    // Done before the rows are deleted; the selection is a raw pointer and would otherwise point
    // to freed memory.
    if (_selectedRow && sameName(_selectedRow->history->getPeer(), peer)) _selectedRow = nullptr;
    History *history = App::history(peer->name());
    _dialogs.del(peer, nullptr);
    _contacts.del(peer, nullptr);
    _groups.del(peer, nullptr);
    // The history lives on without its row. An empty map lets createDialog make a new one if a
    // message arrives later.
    if (history) history->setDialogs({});
    if (TWindow *window = App::wnd()) window->notifyClear(history);
    if (_main) _main->dialogsUpdated();
    refresh(false);
}

void DialogsInner::removePeer(Xmpp::Peer *peer) {
    if (!peer) return;
    if (_selectedRow && sameName(_selectedRow->history->getPeer(), peer)) _selectedRow = nullptr;
    // Takes the peer out of the contacts or the groups, but not out of _dialogs: its conversation
    // keeps its row, unlike in removeDialog.
    if (peer->isUser()) {
        _contacts.del(peer, nullptr);
    } else {
        _groups.del(peer, nullptr);
    }
    refresh(false);
}

// Prepares a peer's history for the contact and group lists, or answers null with the reason in
// *refusal. On success *refusal still holds kNoSuchPeer, so callers have to test the pointer and
// not the code.
History *DialogsInner::peerHistory(Xmpp::Peer *peer, int *refusal) {
    *refusal = kNoSuchPeer;
    if (!peer || !Xmpp::peerData()->peer(peer->name())) return nullptr;
    History *history = App::history(peer->name());
    if (!history) return nullptr;
    // The history is pointed at this peer object, since the index reads names and characters
    // through getPeer().
    if (history->getPeer() != peer) history->setPeer(peer);
    history->setMute(!peer->pushState());
    // A group counts as joined when the own name is among its members. Users, and peers for which
    // asGroup gives null, pass without this test.
    if (Xmpp::Group *group = peer->isUser() ? nullptr : peer->asGroup()) {
        if (!group->members().contains(Xmpp::selfName())) {
            *refusal = kNotJoined;
            return nullptr;
        }
    }
    return history;
}

int DialogsInner::addNewPeer(Xmpp::Peer *peer, bool select) {
    int refusal = kNoSuchPeer;
    History *history = peerHistory(peer, &refusal);
    if (!history) return refusal;
    if (peer->isUser()) {
        _contacts.addByName(history);
    } else if (peer->asGroup()) {
        _groups.addByName(history);
    }
    // Adding to the contacts or groups makes no chat row. When the conversation has one, its top
    // is returned for scrolling; otherwise a code says that the peer was taken but has no row.
    DialogRow *row = _dialogs.list.rowByName.value(peer->name());
    if (!row) return kNoChatRow;
    if (select) _selectedRow = row;
    return row->index * rowHeight();
}

int DialogsInner::addNewContact(Xmpp::User *user, bool select) {
    if (!user || !Xmpp::peerData()->user(user->name())) return kNoSuchPeer;
    History *history = App::history(user->name());
    if (!history) return kNoSuchPeer;
    // Does for a user what addNewPeer does, but without setting the history's peer again.
    history->setMute(!user->pushState());
    _contacts.addByName(history);
    DialogRow *row = _dialogs.list.rowByName.value(user->name());
    if (!row) return kNoChatRow;
    if (select) _selectedRow = row;
    return row->index * rowHeight();
}

void DialogsInner::peerReceived(Xmpp::Peer *peer) {
    addNewPeer(peer, false);
    refresh(false);
}

void DialogsInner::multiPeersReceived(const QVector<Xmpp::Peer *> &peers) {
    // addNewPeer for each, with each list sorted once: an organisation's contacts come ten
    // thousand at a time, at every start.
    QVector<History *> contacts, groups;
    for (Xmpp::Peer *peer : peers) {
        int refusal = kNoSuchPeer;
        History *history = peerHistory(peer, &refusal);
        if (!history) continue;
        if (peer->isUser()) {
            contacts.append(history);
        } else if (peer->asGroup()) {
            groups.append(history);
        }
    }
    // Each peer was sorted into one of the two vectors above, so each index is told once and the
    // widget is refreshed once for the whole batch.
    _contacts.addManyByName(contacts);
    _groups.addManyByName(groups);
    refresh(false);
}

void DialogsInner::dlgUpdated(DialogRow *row) {
    const int h = rowHeight();
    // In the chat list the row's own index gives the place. During a search that index means
    // nothing on screen, so the peer is looked for among the filter results.
    if (_state == ChatsState) {
        if (row) updateBand(row->index * h);
        return;
    }
    if (!row || !row->history) return;
    for (int i = 0; i < _filtered.size(); ++i) {
        if (sameName(_filtered[i], row->history->getPeer())) {
            updateBand(filteredOffset() + i * h);
            break;
        }
    }
}

void DialogsInner::dlgUpdatedByUid(History *history, const QString &uid) {
    if (!history || !history->getPeer()) return;
    Xmpp::Peer *peer = history->getPeer();
    const int h = rowHeight();
    if (_state == ChatsState) {
        if (DialogRow *row = _dialogs.list.rowByName.value(peer->name()))
            updateBand(row->index * h);
        return;
    }
    for (int i = 0; i < _filtered.size(); ++i) {
        if (sameName(_filtered[i], peer)) {
            updateBand(filteredOffset() + i * h);
            break;
        }
    }
    // These sections are searched by pointer, while the filter results above are matched by name.
    // A peer can be in more than one section, so all of them are tried.
    const auto same = [&](const QVector<Xmpp::Peer *> &list, int offset) {
        const int i = list.indexOf(peer);
        if (i >= 0) updateBand(offset + i * h);
    };
    same(_people, peopleOffset());
    same(_channels, channelOffset());
    same(_bots, botOffset());
    // Without a message id just the peer's rows are redrawn; with one, the found row of that same
    // message follows.
    if (uid.isEmpty()) return;
    for (int i = 0; i < _foundMessages.size(); ++i) {
        HistoryItem *item = _foundMessages[i]->item;
        if (item->history() == history && item->uuid() == uid) {
            updateBand(searchedOffset() + i * h);
            break;
        }
    }
}

void DialogsInner::updatePeer(const QString &peerName) {
    if (peerName.isEmpty()) return;
    History *history = App::historyLoaded(peerName);
    DialogRow *row = history ? history->getDialogs().value(QChar(0)) : nullptr;
    if (row) updateBand(row->index * rowHeight());
}

void DialogsInner::onUpdateDialog(QString) {
    if (TWindow *window = App::wnd()) window->updateCounter();
}

void DialogsInner::onDeleteDialog(QString peerName) {
    Xmpp::Peer *peer = Xmpp::peerData()->peer(peerName);
    // A conversation with a customer server is left in place, as is one whose peer is not known.
    // The rest goes through _main and not straight to removeDialog.
    if (!peer || peer->isCustomerServer()) return;
    if (_main) _main->deleteConversation(peer, true, false);
}

void DialogsInner::onMsgAttentionChanged(QString groupname, QString) {
    if (Xmpp::peerData()->peer(groupname)) updatePeer(groupname);
}

void DialogsInner::onGroupTopConfirmed(QString groupname) {
    if (Xmpp::peerData()->peer(groupname)) updatePeer(groupname);
}

void DialogsInner::onPeerNameChanged(Xmpp::Peer *peer, const QString &oldDN,
                                     const QString &oldDNChars) {
    // An index returns early for a peer it does not hold, so all three can be told without asking
    // which of them has it.
    _dialogs.peerNameChanged(peer, oldDN, oldDNChars);
    _contacts.peerNameChanged(peer, oldDN, oldDNChars);
    _groups.peerNameChanged(peer, oldDN, oldDNChars);
    // The chat list shows a name in its row alone (its order goes by date): the stored
    // contacts read at a start rename thousands that have no row, or none on screen.
    if (_state == ChatsState) {
        if (peer) {
            if (DialogRow *row = _dialogs.list.rowByName.value(peer->name()))
                updateBand(row->index * rowHeight());
        }
        return;
    }
    SplittedWidget::update();
}

void DialogsInner::onPeerPhotoChanged(Xmpp::Peer *) { SplittedWidget::update(); }

void DialogsInner::onDialogRowReplaced(DialogRow *oldRow, DialogRow *newRow) {
    // Keeps the highlight on the same conversation when its row object is exchanged, and keeps
    // _selectedRow from pointing to the row that goes.
    if (_selectedRow == oldRow) _selectedRow = newRow;
}

void DialogsInner::freeFoundMessages() {
    // The rows are made with new in searchReceived and belong to this vector, so they are deleted
    // before the vector is emptied.
    qDeleteAll(_foundMessages);
    _foundMessages.clear();
}

void DialogsInner::clearSearchResults(bool clearPeople) {
    // Of the peer sections this empties the people alone; channels and bots are replaced by their
    // own answers or emptied in clearFilter.
    if (clearPeople) _people.clear();
    if (!_foundMessages.isEmpty()) {
        freeFoundMessages();
        _foundTotal = 0;
    }
    _lastFoundId.clear();
}

// ---- Filter and search results

void DialogsInner::onFilterUpdate(QString newFilter, bool force) {
    // Normalised whole before the comparison: a text that differs from the filter only by
    // separators or spaces is the same filter, and changes nothing.
    QStringList words;
    for (const QString &piece : textSearchKey(newFilter).split(cWordSplit(), Qt::SkipEmptyParts)) {
        const QString word = piece.trimmed();
        if (!word.isEmpty()) words << word;
    }
    const QString text = words.join(QLatin1Char(' '));
    // A forced call runs the filter again for the same text, which setState uses to rebuild the
    // results after a change of mode.
    if (text != _filter || force) {
        _filter = text;
        if (!_searchPeer && _filter.isEmpty()) {
            _state = ChatsState;
            _filtered.clear();
            clearPeersSearchedResult();
            freeFoundMessages();
            _lastFoundId.clear();
        } else {
            // Also leaves FoundState: the text has changed, so the messages shown belong to the
            // old one until the next answer arrives.
            _state = FilterState;
            _filtered.clear();
            // Inside one chat an empty filter asks for a text again: what the last text found
            // goes with it.
            if (_searchPeer && _filter.isEmpty()) clearSearchResults(true);
            // Inside one chat the text looks for messages, so no peers are listed. Without words
            // there is nothing to match either.
            if (!_searchPeer && !words.isEmpty()) {
                Xmpp::Peers *peers = Xmpp::peerData();
                const auto results = peers->filterPeerByKey(_filter);
                QSet<Xmpp::Peer *> taken; // a hash, not a walk of the list per result
                taken.reserve(results.size());
                _filtered.reserve(results.size());
                for (const auto &result : results) {
                    if (!result) continue;
                    // The filter's results are turned into registered peers by name. Those without
                    // one are dropped, and a peer found by several results is listed once, at its
                    // first place.
                    Xmpp::Peer *peer = peers->peer(result->name);
                    if (peer && !taken.contains(peer)) {
                        taken.insert(peer);
                        _filtered.push_back(peer);
                    }
                }
            }
        }
        refresh(true);
        // The new list has other rows, so the old selection is dropped and a resting mouse does
        // not select until it moves.
        setMouseSel(false, true);
    }
    // Stands outside the comparison, so a message search is asked for even when the text is
    // unchanged, as long as the chat list itself is not showing.
    if (_state != ChatsState) emit searchMessages();
}

void DialogsInner::clearFilter() {
    if (_state != FilterState && _state != FoundState) return;
    // While a chat is being searched, clearing the text keeps the search view open, with its chat
    // row and no results.
    _state = _searchPeer ? FilterState : ChatsState;
    _filtered.clear();
    _people.clear();
    _channels.clear();
    _bots.clear();
    freeFoundMessages();
    _lastFoundId.clear();
    _filter.clear();
    refresh(true);
}

void DialogsInner::searchInPeer(Xmpp::Peer *peer) {
    // Sets just the chat and its cancel button. The offsets count the extra row from now on, so a
    // refresh or a state change has to follow for the height to fit.
    _searchPeer = peer;
    _cancelSearchInPeerButton->setVisible(peer != nullptr);
}

void DialogsInner::setState(State state) {
    _state = state;
    if (state == ChatsState) {
        clearSearchResults(true);
        _filteredSelected = _peopleSelected = _channelSelected = _botSelected = _foundSelected = -1;
    } else if (state == FoundState) {
        _filtered.clear();
        _filteredSelected = -1;
    }
    // The forced update chooses the state anew from _filter and _searchPeer: with both empty it
    // becomes ChatsState, otherwise FilterState. What was set above governs the clearing before
    // it.
    onFilterUpdate(_filter, true);
    refresh(true);
}

void DialogsInner::searchReceived(const QVector<Xmpp::Message *> &messages, bool fromStart,
                                  int fullCount) {
    // The first page replaces the earlier messages and brings the total; later pages are appended
    // and leave the total as it was. People found by the same search stay.
    if (fromStart) {
        clearSearchResults(false);
        _foundTotal = fullCount;
    }
    auto *histories = dynamic_cast<Histories *>(App::historyRegistry());
    for (Xmpp::Message *message : messages) {
        // Messages become history items through the registry, since a found row shows a
        // HistoryItem. Without a registry of the expected type, or without an item, the message
        // gets no row.
        HistoryItem *item =
            histories && message ? histories->addNewMessage(message, NewMessageExisting) : nullptr;
        if (!item) continue;
        _foundMessages.push_back(new FakeDialogRow(item));
        // Moves on with each message that got a row, so after the loop it names the last one
        // shown.
        _lastFoundId = message->uniqueId();
    }
    // An empty answer switches to FoundState too, which brings up the bar with a zero count. An
    // answer that comes after the filter was cleared leaves the chat list showing.
    if (_state == FilterState) _state = FoundState;
    refresh(false);
}

bool DialogsInner::hasChatRow(const QString &peerName) {
    // An empty row map means that no row exists. The search sections use this to leave out peers
    // that already have a conversation in the list.
    History *history = App::historyLoaded(peerName);
    return history && !history->getDialogs().isEmpty();
}

void DialogsInner::peersSearchedReceived(const QString &query, const QVector<Xmpp::Peer *> &peers,
                                         bool clearFirst) {
    // Kept in lower case and trimmed, the form peopleResultPaint needs for comparing it with the
    // start of an id.
    _peopleQuery = query.toLower().trimmed();
    if (clearFirst) _people.clear();
    bool groupTaken = false;
    for (Xmpp::Peer *peer : peers) {
        if (!peer || hasChatRow(peer->name()) || peer->isSelf()) continue;
        // The filter results hold registered peer objects, while the answer may carry others, so
        // the registered one is looked up before the comparison.
        Xmpp::Peer *known = Xmpp::peerData()->peer(peer->name());
        if (known && _filtered.contains(known)) continue;
        if (peer->isGroup()) groupTaken = true;
        if (!_people.contains(peer)) _people.push_back(peer);
    }
    // Group rows can carry the label for an application already sent, so those records are
    // fetched, once per answer and only when it held a group.
    if (groupTaken) {
        if (Xmpp::XmppManager *manager = Xmpp::manager()) manager->fetchGroupApplicationRecords();
    }
    refresh(false);
}

// Shared by the channel and bot answers: the section is replaced as a whole, and ids with a chat
// row, without a peer or seen before are left out. lookup is a plain function pointer, so the
// lambdas given to it cannot capture anything.
void DialogsInner::takeSearched(QString &query, QVector<Xmpp::Peer *> &section,
                                const QString &answeredFor, const QStringList &ids,
                                Xmpp::Peer *(*lookup)(const QString &)) {
    query = answeredFor.toLower().trimmed();
    section.clear();
    for (const QString &id : ids) {
        if (hasChatRow(id)) continue;
        Xmpp::Peer *peer = lookup(id);
        if (peer && !section.contains(peer)) section.push_back(peer);
    }
    refresh(false);
}

void DialogsInner::channelsSearchedReceived(const QString &query, const QStringList &ids) {
    takeSearched(_channelQuery, _channels, query, ids,
                 [](const QString &id) -> Xmpp::Peer * { return Xmpp::peerData()->channel(id); });
}

void DialogsInner::botsSearchedReceived(const QString &query, const QStringList &ids) {
    takeSearched(_botQuery, _bots, query, ids,
                 [](const QString &id) -> Xmpp::Peer * { return Xmpp::peerData()->bot(id); });
}

void DialogsInner::itemReplaced(HistoryItem *oldItem, HistoryItem *newItem) {
    for (FakeDialogRow *row : _foundMessages) {
        // The loop goes on after a match, so each row holding the old item is changed over.
        if (row->item != oldItem) continue;
        row->item = newItem;
        // The preview was laid out for the old item, which may be freed and its address
        // taken by another: lay it out anew.
        row->cacheFor = nullptr;
    }
}

void DialogsInner::previewsChanged() {
    // A null marks the stored preview as belonging to no item, which makes the row lay its text
    // out again when it is next painted; rows off screen cost nothing until then.
    for (DialogRow *row = _dialogs.list.first; row != _dialogs.list.end; row = row->next)
        row->previewFor = nullptr;
    for (FakeDialogRow *row : _foundMessages) row->cacheFor = nullptr;
    update();
}

void DialogsInner::itemRemoved(HistoryItem *item) {
    const int before = _foundMessages.size();
    // The index moves on only when nothing was removed, since the next row slides into the freed
    // place. With rows A, X, X, B both X go: the second is met at index 1 again.
    for (int i = 0; i < _foundMessages.size();) {
        if (_foundMessages[i]->item == item) {
            delete _foundMessages[i];
            _foundMessages.remove(i);
            // Keeps the count in the bar in step with the rows, without letting it fall below
            // zero.
            if (_foundTotal > 0) --_foundTotal;
        } else {
            ++i;
        }
    }
    if (_foundMessages.size() != before) refresh(false);
}

void DialogsInner::forgetChatRows() {
    // The histories outlive the list: their row maps must not point into freed rows, or the
    // next createDialog would take a freed row for the history's own.
    for (DialogRow *row = _dialogs.list.first; row != _dialogs.list.end; row = row->next) {
        // Just the rows of _dialogs are in these maps: the contact and group lists are filled by
        // addByName, whose rows are not stored in the history.
        row->history->setDialogs({});
    }
}

void DialogsInner::destroyData() {
    // The selection points into rows that are freed further down, so it goes first.
    _selectedRow = nullptr;
    _filteredSelected = _peopleSelected = _foundSelected = _channelSelected = _botSelected = -1;
    _filtered.clear();
    _filter.clear();
    clearSearchResults(true);
    _contacts.clear();
    _groups.clear();
    // Has to come before _dialogs.clear(): it reaches the histories by walking the rows, which are
    // gone after that.
    forgetChatRows();
    _dialogs.clear();
}
