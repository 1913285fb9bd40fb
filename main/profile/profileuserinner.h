#pragma once

// The profile page of a user and of the customer-service account: who the user is (photo,
// name with duty, gender, security-key kind, alias, Orvo ID, labels, signature, phone and
// location), the actions that fit the relation to the own account (chat, share, video call,
// add, accept or ignore a contact request, the alias, the customer service's guide page) and,
// for contacts, the notifications and screenshot-punish switches and the search and
// clear-history links.
//
//   relation                                   buttons                     switches, links
//   contact, customer service                  Send Message, guide (online) none
//   contact, video meetings on                 Send Message, Video, Share   both, alias, links
//   contact                                    Send Message, Share          both, alias, links
//   stranger, server adds contacts at once     Send Message, Share          none
//   stranger, opened from a contact request    Accept, Ignore               none
//   stranger                                   Add to Contacts              none
//
// The page is rebuilt from the registry whenever the user changes (an update of this user, a
// successful user search, a contact added); visibility and enabling are decided again each
// time, so a stranger who becomes a contact gets a Notifications switch that works.
//
// User-interface thread only.

#include "main/profile/profileinnerbase.h"
#include "protocol/XmppResultHandler.h"
#include "ui/text/text.h"
#include "ui/widgets/popupmenu.h"

#include <QList>
#include <QStringList>
#include <QVector>

class FlatButton;
class FlatCheckbox;
class LinkButton;

namespace Xmpp {
class User;
}

class ProfileUserInner : public ProfileInnerBase {
    Q_OBJECT

public:
    ProfileUserInner(ProfileWidget *profile, ScrollArea *scroll, Xmpp::Peer *peer,
                     bool fromSubscription);
    ~ProfileUserInner() override;

    Xmpp::Peer *peer() const override;
    int countMinHeight() override;
    void reloadData() override;
    void showAll() override;
    void hideAll() override;

    // What the page shows, for tests.
    bool isContact() const { return _isContact; }
    bool fromSubscription() const { return _fromSubscription; }
    const QString &nameWithDuty() const { return _nameWithDuty; }
    const QString &phone() const { return _phone; }
    const QString &orvoIdLine() const { return _orvoIdLine; }
    const QString &location() const { return _location; }
    const QString &signature() const { return _signature; }
    const QStringList &labels() const { return _labels; }
    const QList<int> &labelXs() const { return _labelX; }
    const QList<int> &labelYs() const { return _labelY; }
    // The left edge of the phone and location values.
    int valueColumnLeft() const;
    int signatureTop() const { return _signatureTop; }
    bool openChatWhenAdded() const { return _openChatWhenAdded; }
    FlatButton *sendButton() const { return _send; }
    FlatButton *shareButton() const { return _share; }
    FlatButton *addButton() const { return _add; }
    FlatButton *ignoreButton() const { return _ignore; }
    FlatButton *guideButton() const { return _guide; }
    FlatButton *videoButton() const { return _video; }
    LinkButton *aliasLink() const { return _aliasLink; }
    FlatCheckbox *notificationsBox() const { return _notificationsBox; }
    FlatCheckbox *screenshotBox() const { return _screenshotBox; }
    LinkButton *searchLink() const { return _searchLink; }
    LinkButton *clearLink() const { return _clearLink; }
    PopupMenu *menu() const { return _menu; }
    // The y of each section title painted last, by title.
    const QList<QPair<QString, int>> &paintedSections() const { return _paintedSections; }

    // The guide page the button opens: the server's https address, else the guide path on
    // the deployment's host; empty when neither is usable.
    static QString guideAddress();

public slots:
    void onSendMessage() override;
    void onAddToContacts();
    void onIgnoreContact();
    void onPlayTessaly();
    void onStartVideo();
    void onScreenshotPunish();
    void onMenuDestroy(QObject *object);
    void onCopyPhone();
    void onCopyUsername();
    void onAlias();
    void onNewContactAdded(QString name);
    void onUserUpdated(Xmpp::User *user);
    void onUsersSearched(QString id, Xmpp::XmppResult result, QVector<Xmpp::Peer *> peers);
    void onSetUserAliasResult(bool flag, QString username, QString alias);
    void onServerParamAutoAddFriendChange(bool status);
    void onInternetStateChange(bool isAvailable);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    Xmpp::User *user() const;
    QString aliasText(const Xmpp::User *user) const;
    void goBack();
    bool videoMeetings() const;

    bool _fromSubscription;
    bool _isContact = false;
    Text _name;
    QString _nameWithDuty, _phone, _orvoIdLine, _location, _signature;
    QList<int> _labelX, _labelY;
    QStringList _labels;
    FlatButton *_send;
    FlatButton *_share;
    FlatButton *_add;
    FlatButton *_ignore;
    FlatButton *_guide;
    FlatButton *_video;
    LinkButton *_aliasLink;
    Text _signatureText;
    int _signatureTop = 0;
    int _signatureHeight = 0;
    FlatCheckbox *_notificationsBox;
    FlatCheckbox *_screenshotBox;
    LinkButton *_searchLink;
    LinkButton *_clearLink;
    // The open copy menu, and the same object as it is told apart while it is destroyed (a
    // menu in its destructor is no longer a PopupMenu).
    PopupMenu *_menu = nullptr;
    QObject *_menuObject = nullptr;
    bool _openChatWhenAdded = false;
    QList<QPair<QString, int>> _paintedSections;
};
