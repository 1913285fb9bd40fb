#pragma once

// The member picker: the people for a new group (CreateGroupPeerSelectBox) or to invite into
// a group (InviteToGroupPeerSelectBox). A filter field over three lists with ticks, one shown
// at a time: the contact tree, the search list and the organisation's public users (reached
// from the tree's "Discover Interesting Person" row); a blue title that counts the ticks; a
// footer with the submit button and the back button. The box copies the ticks from view to
// view whenever it changes the shown list; held names (the own user, the group's members)
// are never copied back.
//
// A creation waits for its own result: groupCreated reaches every listening box, and only
// the answer to this box's latest request (the pending id) is acted on.
//
// User-interface thread only.

#include "boxes/PeerSelectLists.h"
#include "boxes/PublicUserSelectListView.h"
#include "protocol/XmppResultHandler.h"
#include "ui/boxes/AbstractBox.h"

#include <QImage>
#include <QStringList>
#include <QTimer>

class IconedButton;
class InputField;
class OrganizationListBoxFoot;
class ScrollableBoxShadow;

class PeerSelectBox : public AbstractBox {
    Q_OBJECT

public:
    enum PeerSelectBoxType { CreateGroup = 0, InviteToGroup = 1 };
    struct FootText {
        QString submit;
        QString back;
    };
    static constexpr int kSearchDelay = 900;

    PeerSelectBox(PeerSelectBoxType type, const QStringList &heldPeers, const FootText &footText,
                  int width);

    void setHoldPeers(const QStringList &names) { _tree->setHoldPeers(names); }

    // The title and its counter for the list shown now.
    QString titleText() const;
    QString titleCounter() const;

    InputField *filter() const { return _filter; }
    PeerSelectListView *contactTree() const { return _tree; }
    PeerSelectFilterListView *filterList() const { return _filterList; }
    PublicUserSelectListView *publicUsers() const { return _publicUsers; }
    bool contactsMode() const { return _contactsMode; }
    OrganizationListBoxFoot *footer() const { return _footer; }
    const QTimer &searchTimer() const { return _timer; }

public slots:
    void onFilterUpdate();
    void onFilterCancel();
    void onAutoSearchContacts();
    void onBack();
    void onSubmit();
    void onSelectPublic();
    void onBackToContact();
    void onUpdateSelected(QString name);

protected:
    virtual void onSelectedPeers(QStringList selected, QStringList held) = 0;

    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override;

private:
    PeerSelectBoxType _type;
    FootText _footText;
    InputField *_filter;
    IconedButton *_filterCancel;
    ScrollableBoxShadow *_shadow;
    QTimer _timer;
    PeerSelectListView *_tree;
    PeerSelectFilterListView *_filterList;
    PublicUserSelectListView *_publicUsers;
    OrganizationListBoxFoot *_footer;
    bool _contactsMode = true;
    int _contentTop;
};

class CreateGroupPeerSelectBox : public PeerSelectBox {
    Q_OBJECT

public:
    // What a successful creation does besides closing the layer: close the settings page,
    // upload the chosen photo as the group's. Tests install their own; the setters return
    // the one they replace (null: the window's and the application's).
    using SettingsCloser = void (*)();
    using PhotoUploader = void (*)(const QImage &photo, const QString &group);
    static SettingsCloser setSettingsCloser(SettingsCloser closer);
    static PhotoUploader setPhotoUploader(PhotoUploader uploader);

    CreateGroupPeerSelectBox(const QString &groupName, const QString &title, const QImage &photo,
                             int width);

    const QString &pendingRequest() const { return _pending; }

public slots:
    void onGroupCreated(QString requestId, Xmpp::XmppResult result, QString info);

protected:
    void onSelectedPeers(QStringList selected, QStringList held) override;

private:
    QString _groupName;
    QString _title;
    QImage _photo;
    QString _pending;
};

class InviteToGroupPeerSelectBox : public PeerSelectBox {
    Q_OBJECT

public:
    static constexpr int kUnknownGroupCloseDelay = 10;

    InviteToGroupPeerSelectBox(const QString &groupName, int width);

    // The timer that closes the box when the group is unknown (owned by the box).
    const QTimer &closeTimer() const { return _closeTimer; }

protected:
    void onSelectedPeers(QStringList selected, QStringList held) override;

private:
    QString _groupName;
    QTimer _closeTimer;
};
