#include "main/dialogs/dialogrow.h"

#include "app/AppResources.h"
#include "app/apputils.h"
#include "core/settings.h"
#include "core/types.h"
#include "history/History.h"
#include "history/HistoryItem.h"
#include "lang/datewords.h"
#include "lang/lang.h"
#include "main/dialogs/dialogpreview.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/GroupTopManager.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

DialogRowGeometry::DialogRowGeometry(int width)
    : avatar(int(st::dlgPaddingHor), int(st::dlgPaddingVer)),
      nameLeft(int(st::dlgPaddingHor + st::dlgPhotoSize + st::dlgPhotoPadding)),
      name(nameLeft, int(st::dlgPaddingVer + st::dlgNameTop),
           width - nameLeft - int(st::dlgPaddingHor), st::msgNameFont->height),
      secondTop(int(st::dlgPaddingVer + st::dlgFont->height + st::dlgSep)),
      secondBaseline(secondTop + st::dlgFont->ascent),
      width(width) {}

void DialogRowGeometry::skipMark() { name.setLeft(name.left() + int(st::dlgImgSkip)); }

QString dialogDateText(const QDateTime &date, const QDate &today, bool monthDayStep) {
    const QDate day = date.date();
    if (day == today) return langTimeText(date.time());
    // The ISO week belongs to a week-based year: at New Year the same week spans two
    // calendar years, and week 1 of one year is not week 1 of another.
    int dayWeekYear = 0, todayWeekYear = 0;
    const int dayWeek = day.weekNumber(&dayWeekYear);
    const int todayWeek = today.weekNumber(&todayWeekYear);
    if (dayWeekYear == todayWeekYear && dayWeek == todayWeek) {
        return langDayOfWeek(day);
    }
    if (monthDayStep && day.year() == today.year()) return langDayOfMonth(day);
    return date.toString(lang(lng_date_format));
}

void paintDialogAvatar(Painter &p, const DialogRowGeometry &g, Xmpp::Peer *peer, bool ownCloud,
                       bool load) {
    const int size = int(st::dlgPhotoSize);
    if (ownCloud && peer->isSelf()) {
        p.drawPixmap(g.avatar, *App::orvoCloud());
        return;
    }
    Xmpp::PeerImage *photo = peer->photo();
    if (!photo) return;
    if (load && !photo->loaded()) photo->load();
    p.drawPixmap(g.avatar, photo->pixCircled(size, size));
}

QString dialogRowName(Xmpp::Peer *peer, int width, const style::Font &font) {
    if (peer->isSelf()) return lang(lng_my_orvo_cloud);
    const QString name = peer->displayName();
    if (const Xmpp::User *user = peer->asUser()) {
        const QString prefix = user->organizationPrefix();
        if (!prefix.isEmpty()) {
            // Measured in the font it is drawn in, so the person's own name survives whole.
            return App::clipsStringToWidthWithEndIndex(name, width, font, prefix.size() - 1);
        }
    }
    return name;
}

namespace {

void paintName(Painter &p, const QRect &rect, const QString &name, const style::Color &color) {
    p.setFont(st::contactsNameFont);
    p.setPen(color);
    const QString shown = st::contactsNameFont->elided(name, qMax(0, rect.width()));
    p.drawText(rect, style::al_left, shown);
}

void paintSprite(Painter &p, const QPoint &at, const style::sprite &sprite) {
    p.drawPixmap(at, App::sprite(), sprite);
}

// The unread badge at the right end of the name line; the name narrows by it.
void paintUnreadBadge(Painter &p, DialogRowGeometry &g, int unread, bool active) {
    if (!unread) return;
    const QString text = QString::number(unread);
    const int badgeWidth = st::dlgUnreadFont->width(text) + 2 * int(st::dlgUnreadPaddingHor);
    const int badgeHeight = st::dlgUnreadFont->height + 2 * int(st::dlgUnreadPaddingVer);
    const int left = g.width - int(st::dlgPaddingHor) - badgeWidth;
    const int top = g.name.top();
    g.name.setWidth(g.name.width() - badgeWidth - int(st::dlgPaddingHor));

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(active ? st::dlgActiveUnreadBG : st::dlgUnreadBG);
    p.drawRoundedRect(QRectF(left, top, badgeWidth, badgeHeight), st::dlgUnreadRadius,
                      st::dlgUnreadRadius);
    p.restore();
    p.setFont(st::dlgUnreadFont);
    p.setPen(active ? st::dlgActiveUnreadColor : st::dlgUnreadColor);
    p.drawText(left + int(st::dlgUnreadPaddingHor),
               top + int(st::dlgUnreadPaddingVer) + st::dlgUnreadFont->ascent, text);
}

QDate today() { return QDateTime::fromSecsSinceEpoch(unixtime()).date(); }

// The marks before a chat row's name (each moves the name right).
void paintChatMarks(Painter &p, DialogRowGeometry &g, Xmpp::Peer *peer) {
    const QPoint small(st::dlgChatImgPos.x(), st::dlgChatImgPos.y() / 2);
    const auto mark = [&](const QPixmap *pix, const QPoint &at) {
        p.drawPixmap(g.name.topLeft() + at, *pix);
        g.skipMark();
    };
    Xmpp::Group *group = peer->asGroup();
    if (group) {
        if (group->forbiddenState()) {
            mark(App::silentBlackIcon(), small);
        } else if (group->voiceState()) {
            mark(App::voiceOnlyBlackIcon(), small);
        }
    }
    if (!peer->isSelf() && !peer->pushState()) mark(App::dlgMuteIcon(), small);
    if (group) {
        const QString top = GroupTopManager::shareInstance()->getGroupTopMsgs(peer->name());
        Xmpp::Message *message = top.isEmpty() ? nullptr : Xmpp::messageData()->message(top);
        if (message) {
            if (message->attention()) {
                mark(App::attentionMsgIcon(), st::dlgChatImgPos);
            } else if (message->AT()) {
                mark(App::unreadAt(), st::dlgChatImgPos);
            } else if (message->getReplyState()) {
                mark(App::unreadReply(), st::dlgChatImgPos);
            }
        }
        paintSprite(p, g.name.topLeft() + st::dlgChatImgPos, st::dlgChatImg);
        g.skipMark();
    } else if (peer->isChannel()) {
        mark(App::channelIcon(), small);
    } else if (peer->isBot()) {
        mark(App::botIcon(), small);
    } else if (peer->isCustomerServer()) {
        paintSprite(p, g.name.topLeft() + st::dlgChannelImgPos, st::dlgChannelImg);
        g.skipMark();
    }
}

// The draft a chat row shows: the history's, else the stored one, which the history then
// keeps whole for the chat screen.
QString draftOf(History *history) {
    history->takeStoredDraft();
    return history->getDraft();
}

// The item's one-line preview in `r`, never in the active colours (the row's fill shows
// that): a registered drawer's, else the item's own.
void drawPreview(Painter &p, const QRect &r, HistoryItem *item, const HistoryItem *&cacheFor,
                 Text &cache) {
    if (DialogPreview *drawer = dialogPreview()) {
        drawer->drawInDialog(p, r, item, false, cacheFor, cache);
    } else {
        item->drawInDialog(p, r, false, cacheFor, cache);
    }
}

} // namespace

void DialogRow::paint(Painter &p, int width, bool active, bool selected,
                      bool onlyBackground) const {
    Xmpp::Peer *peer = history ? history->getPeer() : nullptr;
    if (!peer) return;
    const QRect row(0, 0, width, int(st::dlgHeight));
    p.fillRect(row, (active ? st::dlgActBG : selected ? st::dlgHoverBG : st::dlgBG)->brush);
    if (!active && !selected && Xmpp::peerData()->getDialogTopOrder(peer->name()) > 0) {
        p.fillRect(row, st::stickBG->brush);
    }
    if (onlyBackground) return;

    DialogRowGeometry g(width);
    paintDialogAvatar(p, g, peer, true, true);
    paintChatMarks(p, g, peer);

    const QString draft = draftOf(history);
    if (!draft.isEmpty() && !active) {
        paintUnreadBadge(p, g, history->getUnreadCount(), active);
        p.setFont(st::dlgHistFont);
        p.setPen(QColor(Qt::red));
        const QString label = lang(lng_in_dlg_draft);
        p.drawText(g.nameLeft, g.secondBaseline, label);
        const int labelRight = g.nameLeft + App::stringWidthByFont(label, st::dlgHistFont);
        p.setPen(st::dlgTextColor);
        p.drawText(labelRight, g.secondBaseline,
                   App::clipsStringToWidthTail(draft, width - int(st::dlgPaddingHor) - labelRight,
                                               st::dlgHistFont));
    } else if (HistoryItem *last = history->getLastMsg()) {
        const QString date = dialogDateText(last->date(), today(), true);
        const int dateWidth = st::dlgDateFont->width(date);
        paintUnreadBadge(p, g, history->getUnreadCount(), active);
        // The second line spans the row whatever the marks and the badge took of the name line,
        // so every row's date ends at the same right margin.
        const int lineWidth = width - g.nameLeft - int(st::dlgPaddingHor);
        const QRect previewRect(g.nameLeft, g.secondTop,
                                lineWidth - dateWidth - int(st::dlgDateSkip), st::dlgFont->height);
        if (!preview) preview = std::make_unique<Text>(int(st::dlgRichMinWidth));
        if (previewVersion != history->lastMsgVersion()) {
            previewVersion = history->lastMsgVersion();
            previewFor = nullptr;
        }
        drawPreview(p, previewRect, last, previewFor, *preview);
        p.setFont(st::dlgDateFont);
        p.setPen(st::dlgDateColor);
        p.drawText(previewRect.left() + previewRect.width() + int(st::dlgDateSkip),
                   previewRect.top() + st::msgNameFont->height - st::msgDateFont->descent, date);
    } else {
        p.setFont(st::dlgHistFont);
        p.setPen(st::dlgSystemColor);
        p.drawText(g.nameLeft, g.secondBaseline, lang(lng_empty_history));
    }

    paintName(p, g.name, dialogRowName(peer, g.name.width(), st::contactsNameFont),
              st::dlgNameColor);
}

FakeDialogRow::FakeDialogRow(HistoryItem *item) : item(item), cache(int(st::dlgRichMinWidth)) {}

void FakeDialogRow::paint(Painter &p, int width, bool active, bool selected,
                          bool onlyBackground) const {
    const QRect row(0, 0, width, int(st::dlgHeight));
    p.fillRect(row, (active ? st::dlgActBG : selected ? st::dlgHoverBG : st::dlgBG)->brush);
    if (onlyBackground) return;
    History *history = item ? item->history() : nullptr;
    Xmpp::Peer *peer = history ? history->getPeer() : nullptr;
    if (!peer) return;

    DialogRowGeometry g(width);
    paintDialogAvatar(p, g, peer, true, false);
    if (peer->isGroup()) {
        paintSprite(p, g.name.topLeft() + st::dlgChatImgPos, st::dlgChatImg);
        g.skipMark();
    } else if (peer->name() == Xmpp::customerServer()) {
        paintSprite(p, g.name.topLeft() + st::dlgChannelImgPos, st::dlgChannelImg);
        g.skipMark();
    }

    const QString date = dialogDateText(item->date(), today(), false);
    const int dateWidth = st::dlgDateFont->width(date);
    g.name.setWidth(g.name.width() - dateWidth - int(st::dlgDateSkip));
    p.setFont(st::dlgDateFont);
    p.setPen(st::dlgDateColor);
    p.drawText(g.name.left() + g.name.width() + int(st::dlgDateSkip),
               g.name.top() + st::msgNameFont->height - st::msgDateFont->descent, date);

    drawPreview(p, QRect(g.nameLeft, g.secondTop, g.name.width(), st::dlgFont->height), item,
                cacheFor, cache);
    paintName(p, g.name, dialogRowName(peer, g.name.width(), st::contactsNameFont),
              st::dlgNameColor);
}
