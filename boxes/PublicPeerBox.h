#pragma once

// The boxes over the public people and groups lists: publicPeerBox, the base with the two
// lists in two areas (people first), the filter field that searches the shown list 900 ms
// after the last change, and the host operations the lists call back;
// publicPeerScanBox, the title bar's discovery box, which opens the profile of the peer
// clicked; and publicUserSelectBox, which ticks public people for a new group or an
// invitation into a group.
//
// User-interface thread only.

#include "boxes/PublicPeerBoxInner.h"
#include "protocol/XmppResultHandler.h"
#include "ui/boxes/ScrollableBox.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QTimer>

class BoxButton;
class IconedButton;
class InputField;
class ScrollableBoxShadow;

namespace Xmpp {
class Group;
class Peer;
} // namespace Xmpp

class TwoTagItemListBox : public TwoTagScrollableBox {
    Q_OBJECT

public:
    TwoTagItemListBox(const style::flatScroll &scroll, int width);
};

class publicPeerBox : public TwoTagItemListBox {
    Q_OBJECT

public:
    static constexpr int kSearchDelay = 900;
    // What a click on a peer opens; tests install their own. The setter returns the one it
    // replaces (null: the main content's profile page).
    using ProfileOpener = void (*)(Xmpp::Peer *peer);
    static ProfileOpener setProfileOpener(ProfileOpener opener);
    // Opens the peer's profile through the installed opener.
    static void openPeerProfile(Xmpp::Peer *peer) { openProfile(peer); }

    publicPeerBox();

    virtual void changeInner();
    virtual void choosePeer(publicPeerBoxInner::PublicPeerData *record) = 0;
    virtual bool shouldKeepChecked(const QString &name) { return false; }
    virtual int topOffset() { return 0; }
    virtual int bottomOffset() { return 0; }
    void updateTitle();
    void setGroup(Xmpp::Group *group);

    publicUserBoxInner *userList() const { return _userList; }
    publicGroupBoxInner *groupList() const { return _groupList; }
    InputField *filter() const { return _filter; }
    IconedButton *filterCancel() const { return _filterCancel; }
    const QTimer &searchTimer() const { return _timer; }
    bool showsUsers() const;

public slots:
    virtual void onFilterUpdate();
    void onFilterCancel();
    void onChosenChanged() { update(); }
    void onAScroll() {}
    void onBScroll() {}
    virtual void onAutoSearchByPeername();

protected:
    void init();
    static void openProfile(Xmpp::Peer *peer);

    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override;

    // Owned by the two areas once init() has put them there.
    publicUserBoxInner *_userList;
    publicGroupBoxInner *_groupList;
    InputField *_filter;
    IconedButton *_filterCancel;
    ScrollableBoxShadow *_filterShadow;
    QTimer _timer;
};

class publicPeerScanBox : public publicPeerBox {
    Q_OBJECT

public:
    publicPeerScanBox();

    QString titleText() const;
    QString titleCounter() const;
    void choosePeer(publicPeerBoxInner::PublicPeerData *record) override;

protected:
    void paintEvent(QPaintEvent *e) override;
};

class publicUserSelectBox : public publicPeerBox {
    Q_OBJECT

public:
    enum PublicUserSelectBoxType { CreateGroup = 1, InviteToGroup = 2 };

    explicit publicUserSelectBox(PublicUserSelectBoxType type);

    void setSelected(const QStringList &names) { _kept = names; }
    void setCreationName(const QString &name) { _creationName = name; }
    void setCreationSubject(const QString &subject) { _creationSubject = subject; }
    void setCreationPhoto(const QImage &photo) { _creationPhoto = photo; }
    int selectedNumber() const { return _kept.size() + _new.size(); }
    const QStringList &newPeers() const { return _new; }
    const QString &createRequest() const { return _createRequest; }
    QString titleCounter() const;
    BoxButton *confirmButton() const { return _confirm; }
    BoxButton *backButton() const { return _back; }

    bool shouldKeepChecked(const QString &name) override;
    int bottomOffset() override { return _bottomOffset; }
    void choosePeer(publicPeerBoxInner::PublicPeerData *record) override;

public slots:
    void onCreate();
    void onGroupCreated(QString requestId, Xmpp::XmppResult result, QString info);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    PublicUserSelectBoxType _type;
    BoxButton *_confirm;
    BoxButton *_back;
    QStringList _kept;
    QStringList _new;
    int _bottomOffset;
    ScrollableBoxShadow *_buttonShadow;
    QString _createRequest;
    QString _creationName;
    QString _creationSubject;
    QImage _creationPhoto;
};
