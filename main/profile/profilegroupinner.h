#pragma once

// The profile page of a group: its photo, name, Orvo ID, member count, notice and cloud
// storage; the actions and the ten switches that fit the own account's role; then the join
// applications (owner and managers only) and the member list, whose rows offer the role
// actions on hover.
//
//   role           buttons                         switches                 links
//   owner          Add to Group, Share (+Video)    all ten                  all five
//   manager        Add to Group, Share (+Video)    all but Screenshot punish all five
//   plain member   Send Message, Share (+Video)    Notifications only       search, clear, QR
//   not a member   Join Group                      none shown               none
//
// The page keeps only names: the group's, and those of the rows under the mouse, pressed and
// awaiting confirmation, so a reload of the registry never leaves it holding freed peers.
// Visibility and enabling are decided again on every showAll(), so a member promoted to
// manager gets the switches with the group's next update.
//
// User-interface thread only.

#include "main/profile/profileinnerbase.h"
#include "protocol/XmppResultHandler.h"
#include "session/ops/PeerSearchIqs.h"
#include "session/peer/User.h"
#include "ui/text/text.h"

#include <QImage>
#include <QStringList>
#include <QVector>
#include <functional>

class FlatButton;
class FlatCheckbox;
class LinkButton;
class BoxButton;

namespace ProfileExport {
class HistoryExport;
}
class WaitingBox;

namespace Xmpp {
class Group;
class Message;
} // namespace Xmpp

class ProfileGroupInner : public ProfileInnerBase {
    Q_OBJECT

public:
    // The switches, in the order they are declared (and their slots listed).
    enum Switch {
        Notifications,
        ScreenshotPunish,
        RemoteDestroy,
        VoiceOnly,
        MembersMuted,
        Searchable,
        Public,
        MemberTopMessage,
        AutoAgree,
        MemberInvisible,
        SwitchCount
    };

    ProfileGroupInner(ProfileWidget *profile, ScrollArea *scroll, Xmpp::Peer *peer);
    ~ProfileGroupInner() override;

    Xmpp::Peer *peer() const override;
    int countMinHeight() override;
    void loadProfilePhotos(int yFrom) override;
    void reloadData() override;
    void showAll() override;
    void hideAll() override;
    void hideOrShowOrvoId();

    void reorderParticipants();
    void reorderApplications();
    // The search says the group does not exist: the page empties itself; the stored group is
    // left as it is (only this page takes it as dissolved).
    void clearGroupData();

    // The rename box's check: an empty or too long name gets `error` and false; otherwise the
    // request's result (false while the session is not connected).
    bool renameGroup(const QString &text, QString *error) const;
    // The Orvo ID box's check: refused texts get `error`; otherwise the request's result.
    bool setOrvoId(const QString &text, QString *error) const;
    // The picture chosen for the group photo: null or more elongated than 10:1 is refused.
    static bool photoAcceptable(const QImage &image);

    // The texts of the exports' gender and content columns.
    static QString getGenderZH(Xmpp::User::Gender gender);
    static QString getExportMsgShowContent(Xmpp::Message *msg);
    // The history export is running (its waiting box is up).
    bool exportingHistory() const;

    // What the page shows, for tests.
    bool isOwner() const { return _isOwner; }
    bool isManager() const { return _isManager; }
    bool isMember() const { return _isMember; }
    bool dissolved() const { return _dissolved; }
    const QString &orvoIdText() const { return _orvoIdText; }
    const QString &membersStatus() const { return _membersStatus; }
    const QString &capacityText() const { return _capacityText; }
    const QStringList &memberRows() const { return _memberRows; }
    const QStringList &applicantRows() const { return _applicantRows; }
    int rowHeight() const { return _rowHeight; }
    int removeLinkWidth() const { return _removeLinkWidth; }
    int managerLinkWidth() const { return _managerLinkWidth; }
    int hoveredMemberRow() const { return _hoveredMemberRow; }
    const QString &removeHover() const { return _removeHover; }
    const QString &managerHover() const { return _managerHover; }
    const QString &acceptHover() const { return _acceptHover; }
    const QString &rejectHover() const { return _rejectHover; }
    // The top of the first member row and of the first applicant row.
    int membersTop() const;
    int applicantsTop() const;
    FlatButton *sendButton() const { return _send; }
    FlatButton *shareButton() const { return _share; }
    FlatButton *addButton() const { return _add; }
    FlatButton *joinButton() const { return _join; }
    FlatButton *videoButton() const { return _video; }
    LinkButton *orvoIdLink() const { return _orvoIdLink; }
    FlatCheckbox *switchBox(Switch which) const { return _switches[which]; }
    LinkButton *searchLink() const { return _searchLink; }
    LinkButton *clearLink() const { return _clearLink; }
    LinkButton *exportMembersLink() const { return _exportMembersLink; }
    LinkButton *qrCodeLink() const { return _qrCodeLink; }
    LinkButton *exportHistoryLink() const { return _exportHistoryLink; }

public slots:
    void onGroupUpdated(Xmpp::Group *group);
    void onUserUpdated(Xmpp::User *user);
    void onPeerRemoved(Xmpp::Peer *peer);
    void onGroupApplicationRecordsUpdated();
    void onGroupsSearched(QString filter, Xmpp::XmppResult result, Xmpp::PeerRefs groups,
                          bool found);
    void onGroupPublicSwitchChanged(bool on);
    void onGroupOrvoIdSearchableChanged(bool on);
    void onGroupRemoteDestroyChange(bool on);
    void onCloudCapacityUpdate(bool ok, QString peerName, QString info);
    void onGroupOrvoIDSetResult(int code, QString info);

    void onUpdatePhoto();
    void onAddParticipant();
    void onJoinGroup();
    void onStartVideo();
    void onGroupOrvoIdSet();
    void onExportMembers();
    void onCreateQrcode();
    void onExportHistory();
    void onClearGroupHistory();

    void onScreenshotPunish();
    void onEnableRemoteDestroy();
    void onVoiceOnlyMode();
    void onMembersMutedMode();
    void onGroupOrvoIdSearchable();
    void onGroupPublicSwitch();
    void onMemberSendTopMessage();
    void onGroupAutoRequestAgree();
    void onHideMember();

    void onKickConfirm();
    void onSetManagerConfirm();
    void onDelManagerConfirm();
    void onAcceptConfirm();
    void onRejectConfirm();

    void updateSelected();

protected:
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void leaveToChildEvent(QEvent *e) override;
    void enterFromChildEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    struct Row {
        Text nameLine{0x7fffff};
        Text subLine{0x7fffff};
        bool ownerFlag = false;
        bool managerFlag = false;
    };

    Xmpp::Group *group() const;
    bool videoMeetings() const;
    bool membersShown(Xmpp::Group *group) const;
    bool applicantsShown() const;
    int listTop() const;
    QRect nameHotSpot() const;
    // Sends one switch: nothing while it is disabled or the group is unknown.
    bool switchSendable(Switch which) const;
    void fillMemberRow(Row &row, Xmpp::Group *group, Xmpp::User *user) const;
    void paintMemberRow(Painter &p, Xmpp::Group *group, int index, int top);
    void paintApplicantRow(Painter &p, Xmpp::Group *group, int index, int top);
    void paintLink(Painter &p, int x, int y, const QString &text, bool over, bool pressed);
    void openConfirm(const QString &text, const QString &confirm,
                     void (ProfileGroupInner::*slot)());
    void clearRows(QVector<Row *> &rows);
    // The photo button shows while the pointer is over the photo of a group the account manages.
    void updateUploadButton(const QPoint &pos);
    // Asks for the file of an export; empty when the dialog was cancelled.
    QString exportPath(const QString &prefix) const;
    void exportHistoryFinished(bool ok, const QString &path, const QString &error);
    void showExportResult(bool ok, const QString &path, const QString &error, bool history);

    QString _groupName;
    bool _isOwner = false;
    bool _isManager = false;
    bool _isMember = false;
    bool _dissolved = false;
    Text _nameText{0};
    QString _nickname, _orvoIdText, _newsString, _membersStatus, _capacityText;
    LinkButton *_orvoIdLink;
    BoxButton *_uploadPhoto;
    FlatButton *_send;
    FlatButton *_share;
    FlatButton *_add;
    FlatButton *_join;
    FlatButton *_video;
    Text _newsText;
    int _newsTop = 0;
    int _newsHeight = 0;
    FlatCheckbox *_switches[SwitchCount];
    // A switch answer counts only while this page asked (the answers carry no group name).
    bool _pending[SwitchCount] = {};
    LinkButton *_searchLink;
    LinkButton *_clearLink;
    LinkButton *_exportMembersLink;
    LinkButton *_qrCodeLink;
    LinkButton *_exportHistoryLink;

    int _rowHeight;
    int _removeLinkWidth;
    int _managerLinkWidth;
    int _hoveredMemberRow = -1;
    int _hoveredApplicantRow = -1;
    int _photosFrom = 0;
    QStringList _memberRows, _applicantRows;
    QVector<Row *> _memberRowCache, _applicantRowCache;
    QString _removeHover, _removePress, _removeTarget;
    QString _managerHover, _managerPress, _managerTarget;
    QString _acceptHover, _acceptPress, _acceptTarget;
    QString _rejectHover, _rejectPress, _rejectTarget;
    QPoint _lastMousePos;
    bool _overName = false;
    QPointer<ProfileExport::HistoryExport> _historyExport;
    QPointer<WaitingBox> _exportWaiting;
};
