#pragma once

// What the profile pages of the peers one subscribes to (main/profile/profilechannelinner.h,
// main/profile/profilebotinner.h) share: the name, the ID line under it, Enter or Subscribe
// beside Share, the description, search and clear history while subscribed, the QR code link
// last; the subscription's answers and the searches, each taken only when it names the
// page's peer. The pages decide what shows and add their own parts between.
//
// User-interface thread only.

#include "main/profile/profileinnerbase.h"
#include "ui/text/text.h"

#include <QString>
#include <QStringList>

class FlatButton;
class LinkButton;
class Painter;

namespace Xmpp {
class Peer;
}

class ProfileSubscriptionInner : public ProfileInnerBase {
    Q_OBJECT

public:
    // The texts of the page's buttons.
    struct Buttons {
        QString enter;
        QString subscribe;
        QString share;
    };

    int countMinHeight() override;
    void hideAll() override;

    // What the page shows, for tests.
    bool subscribed() const { return _subscribed; }
    const QString &idLine() const { return _idLine; }
    int descriptionHeight() const { return _descriptionHeight; }
    FlatButton *enterButton() const { return _enter; }
    FlatButton *subscribeButton() const { return _subscribe; }
    FlatButton *shareButton() const { return _share; }
    LinkButton *searchLink() const { return _searchLink; }
    LinkButton *clearLink() const { return _clearLink; }
    LinkButton *qrCodeLink() const { return _qrCodeLink; }

protected:
    ProfileSubscriptionInner(ProfileWidget *profile, ScrollArea *scroll, Xmpp::Peer *peer,
                             const Buttons &buttons);

    // The width the page's texts are first laid out at.
    static int textWidth();
    // The height of a text laid out at `width` with the options it is drawn with (0 if empty).
    static int textHeight(const QString &text, const TextParseOptions &options, int width);

    // Takes the shown peer's card: name, description, ID line and the photo's link; a null
    // peer clears them. Then sets the name and description texts.
    void takeCard(Xmpp::Peer *shown, const QString &nickname, const QString &description,
                  const QString &idLine);
    void setCardTexts();
    // Places the buttons; the y below them.
    int layoutButtons();
    // Measures the description (drawn with its options) and adds its height; the y below. A
    // description of blanks only lays out to nothing; `blankGap` keeps its gap all the same.
    int layoutDescription(int y, bool blankGap);
    // Places search and clear history while subscribed, then the QR code link.
    void layoutLinks(int y);
    // Paints the ID line; the y below the buttons.
    int paintIdLine(Painter &p);
    // Paints the description under its section title when there is one.
    void paintDescription(Painter &p, int &y, const QString &title);

    // Reads the peer again, lays out and asks the top bar to decide its buttons again.
    void refreshWithTopBar();
    // The subscription's answer for the page's peer: refreshed on success, `failure` in a box
    // on a refusal (code above 0).
    void takeSubscribeResult(int code, const QString &failure);
    // A search whose first result is the page's peer refreshes the page.
    void takeSearchResult(int code, const QStringList &names);

    bool _subscribed = false;
    Text _nameText{0};
    QString _nickname, _description, _idLine;
    FlatButton *_enter;
    FlatButton *_subscribe;
    FlatButton *_share;
    Text _descriptionText;
    int _descriptionHeight = 0;
    LinkButton *_searchLink;
    LinkButton *_clearLink;
    LinkButton *_qrCodeLink;
};
