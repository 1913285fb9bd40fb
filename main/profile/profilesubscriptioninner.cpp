/*
 * Builds, places and paints the parts of a profile page that has a subscription: its buttons, ID
 * line, description and links. takeCard stores the card's texts and photo link, and setCardTexts
 * turns the nickname and description into drawable text. The layout methods pass a y downwards,
 * and the paint methods must advance by the same amounts. layoutDescription also measures the
 * height that paintDescription uses, so layout has to come before painting. Subscription and
 * search results lead to a reload followed by a new layout.
 */
#include "main/profile/profilesubscriptioninner.h"

#include "app/ItemRegistry.h"
#include "app/MediaLinks.h"
#include "app/MediaRegistries.h"
#include "app/appaccessors.h"
#include "app/structs.h"
#include "app/window.h"
#include "core/settings.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "main/mainpages.h"
#include "main/mainshell.h"
#include "main/mainwidget.h"
#include "session/peer/Peer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

// A null peer is accepted and leaves the page with an empty name. The buttons and links are
// children of the page, so Qt deletes them with it.
ProfileSubscriptionInner::ProfileSubscriptionInner(ProfileWidget *profile, ScrollArea *scroll,
                                                   Xmpp::Peer *peer, const Buttons &buttons)
    : ProfileInnerBase(profile, scroll, peer ? peer->name() : QString()),
      _enter(new FlatButton(this, buttons.enter, st::btnShareContact)),
      _subscribe(new FlatButton(this, buttons.subscribe, st::btnShareContact)),
      _share(new FlatButton(this, buttons.share, st::btnShareContact)),
      _descriptionText(textWidth()),
      _searchLink(new LinkButton(this, lang(lng_profile_search_messages), st::btnDefLink)),
      _clearLink(new LinkButton(this, lang(lng_profile_clear_history), st::btnDefLink)),
      _qrCodeLink(new LinkButton(this, lang(lng_profile_create_qrcode), st::btnDefLink)) {
    if (TWindow *window = App::wnd()) {
        // The header can be painted before its photo has loaded, so the page repaints whenever the
        // window reports an image.
        connect(window, &TWindow::imageLoaded, this, [this] { update(); });
    }
    connect(_enter, &FlatButton::clicked, this, &ProfileSubscriptionInner::onSendMessage);
    connect(_share, &FlatButton::clicked, this, &ProfileSubscriptionInner::onShareContact);
    // The sample follows the wider of two captions: with the enter text 80 wide and the share text
    // 100, the share wording is taken. All three buttons get the same sample, so none is fitted to
    // a text of its own.
    const QString sample = _enter->textWidth() <= _share->textWidth()
                               ? lang(lng_profile_share_contact)
                               : lang(lng_profile_send_message);
    for (FlatButton *button : {_enter, _subscribe, _share}) {
        button->setAutoFontSize(int(st::profileMinBtnPadding), sample);
    }
    connect(_searchLink, &LinkButton::clicked, this, &ProfileSubscriptionInner::onSearchInPeer);
    connect(_clearLink, &LinkButton::clicked, this, &ProfileSubscriptionInner::onClearHistory);
}

// Uses style values only, so the constructor can call it before the page has a size.
int ProfileSubscriptionInner::textWidth() {
    return int(st::wndMinWidth) - st::profilePadding.left() - st::profilePadding.right();
}

int ProfileSubscriptionInner::textHeight(const QString &text, const TextParseOptions &options,
                                         int width) {
    if (text.isEmpty()) return 0;
    // A separate text object is laid out for measuring, which leaves the one being painted
    // untouched.
    Text scratch(width);
    scratch.setText(st::linkFont, text, options);
    return scratch.countHeight(width);
}

void ProfileSubscriptionInner::takeCard(Xmpp::Peer *shown, const QString &nickname,
                                        const QString &description, const QString &idLine) {
    // Only the raw strings are stored here, so setCardTexts has to follow before a new nickname or
    // description is painted; the ID line is drawn straight from its string. A null peer empties
    // the whole card.
    if (shown) {
        _nickname = nickname;
        _description = description;
        _idLine = idLine;
        if (Xmpp::PeerImage *photo = shown->photo()) photo->load();
        if (PhotoData *record = App::photo(peerName())) {
            // The date is in milliseconds. The cast comes before the multiplication because the
            // product needs 64 bits: 1700000000 seconds become 1700000000000.
            record->date = uint64(unixtime()) * 1000;
            setPhotoLink(TextLinkPtr(new PhotoLink(record, shown)));
        } else {
            // Without a link the base class paints the placeholder with its hover fade instead of
            // the photo.
            setPhotoLink(TextLinkPtr());
        }
    } else {
        _nickname.clear();
        _description.clear();
        _idLine.clear();
        setPhotoLink(TextLinkPtr());
    }
}

void ProfileSubscriptionInner::setCardTexts() {
    _descriptionText.setText(st::linkFont, _description, _historyBotNoMonoOptions);
    _nameText.setText(st::profileNameFont, _nickname, _textNameOptions);
}

void ProfileSubscriptionInner::hideAll() {
    _enter->hide();
    _share->hide();
}

// Holds only after layoutLinks has run: the QR link is placed last, so its lower edge is the end
// of the content.
int ProfileSubscriptionInner::countMinHeight() {
    // The QR link's place counts also while it is hidden.
    return _qrCodeLink->y() + _qrCodeLink->height() + int(st::profileHeaderSkip);
}

int ProfileSubscriptionInner::layoutButtons() {
    const int left = columnLeft(), width = contentWidth();
    // Halves are rounded down and the rest goes to the gap. With a width of 405 and a skip of 10
    // each button is 197 wide and the gap is 11.
    const int half = int((width - int(st::profileButtonSkip)) / 2.);
    const int y = st::profilePadding.top() + int(st::profilePhotoSize) + int(st::profileButtonTop);
    _enter->setGeometry(left, y, half, _enter->height());
    // This is the same place as the enter button's, so the two would cover each other if both were
    // shown.
    _subscribe->setGeometry(left, y, half, _subscribe->height());
    _share->setGeometry(left + width - half, y, half, _share->height());
    return y + _share->height();
}

int ProfileSubscriptionInner::layoutDescription(int y, bool blankGap) {
    // Measured with the options the description is drawn with, so nothing overlaps.
    _descriptionHeight = textHeight(_description, _historyBotNoMonoOptions, contentWidth());
    // The header skip is the room for the section title. A measured height of 40 moves y by the
    // skip plus 40, and an empty description leaves y alone. A description that is not empty but
    // measures 0 gets the bare skip only when blankGap is set.
    if (_descriptionHeight || (blankGap && !_description.isEmpty()))
        y += int(st::profileHeaderSkip) + _descriptionHeight;
    return y;
}

void ProfileSubscriptionInner::layoutLinks(int y) {
    const int left = columnLeft(), little = int(st::setLittleSkip);
    // The search and clear links take up room only when subscribed; otherwise the QR link moves up
    // into the first place.
    if (_subscribed) {
        _searchLink->move(left, y);
        y += _searchLink->height() + little;
        _clearLink->move(left, y);
        y += _clearLink->height() + little;
    }
    _qrCodeLink->move(left, y);
}

int ProfileSubscriptionInner::paintIdLine(Painter &p) {
    const style::Font &font = st::linkFont;
    const int y = st::profilePadding.top();
    p.setFont(font->qfont);
    p.setPen(st::gray->pen);
    // The baseline lies one ascent above the photo's lower edge.
    p.drawText(nameLeft(), y + int(st::profilePhotoSize) - font->ascent, _idLine);
    // This must stay the same sum that layoutButtons returns, or the painted sections would drift
    // away from the widgets laid out below the buttons.
    return y + int(st::profilePhotoSize) + int(st::profileButtonTop) + _share->height();
}

void ProfileSubscriptionInner::paintDescription(Painter &p, int &y, const QString &title) {
    if (_descriptionText.isEmpty()) return;
    paintSectionHeader(p, y, title);
    p.setPen(st::gray->pen);
    _descriptionText.draw(p, columnLeft(), y, contentWidth());
    // Together with the title's skip this is the distance layoutDescription added, so whatever is
    // painted next lines up with the layout.
    y += _descriptionHeight;
}

void ProfileSubscriptionInner::refreshWithTopBar() {
    // The peer is read again before the layout, which measures the stored texts. The top bar is
    // brought up to date last and is skipped when there is no content.
    reloadData();
    refresh();
    if (MainWidget *main = content()) main->topBar()->showAll();
}

void ProfileSubscriptionInner::takeSubscribeResult(int code, const QString &failure) {
    // Zero reloads the page and a positive code shows the failure text. A negative code changes
    // nothing and shows no message.
    if (code == 0) {
        refreshWithTopBar();
    } else if (code > 0) {
        mainShell()->showLayer(new InformBox(failure), false, false);
    }
}

void ProfileSubscriptionInner::takeSearchResult(int code, const QStringList &names) {
    Xmpp::Peer *shown = peer();
    // Only the first name found is compared, so a result that starts with another peer is ignored
    // even if this one comes later in the list.
    if (!shown || code != 0 || names.isEmpty() || names.first() != shown->name()) return;
    reloadData();
    refresh();
}
