/*
 * Builds and runs the profile page of one group: its header, news, switches, action links, join
 * applications and member list. The group is held by name and looked up in the registry at each
 * use, so a record that disappears shows up as a null group. reloadData copies the record into
 * roles, texts and ticks; showAll derives visibility and height from them, resizeEvent places the
 * widgets, and painting and hit-testing take the list positions from those widgets. A row action
 * runs from hover to press to release over the same link, then through a confirm box whose slot
 * sends the request. Switch clicks send a request built from the group's stored state, and session
 * signals bring the results back into the page.
 */
#include "main/profile/profilegroupinner.h"

#include "app/AppResources.h"
#include "app/ItemRegistry.h"
#include "app/MediaLinks.h"
#include "app/MediaRegistries.h"
#include "app/appaccessors.h"
#include "app/apputils.h"
#include "app/structs.h"
#include "app/window.h"
#include "core/imagereader.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "lang/mediatexts.h"
#include "main/mainpages.h"
#include "main/mainshell.h"
#include "main/mainwidget.h"
#include "main/profile/profilegroupexport.h"
#include "main/profile/profilegrouprules.h"
#include "main/profile/profileqrcode.h"
#include "main/profile/profilewidget.h"
#include "protocol/JidNames.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/boxes/LayeredWidget.h"
#include "ui/boxes/WaitingBox.h"
#include "ui/style/style_auto.h"
#include "ui/text/textentities.h"
#include "ui/text/textlinks.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"
#include "ui/widgets/scrollarea.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>

#include <algorithm>

namespace {

// Both skips are turned into whole pixels here, so layout, painting, hit-testing and the height
// count add the same integers and cannot drift apart by rounding.
int groupHeaderSkip() { return int(st::profileHeaderSkip); }
int groupLittleSkip() { return int(st::setLittleSkip); }

// The longest group name the server keeps, in UTF-16 units.
constexpr int kGroupNameMax = 15;

// The constructor calls this for each index from 0 up to SwitchCount, so a switch added to the
// enum needs a case here: without one its box gets an empty caption.
QString switchText(int which) {
    switch (which) {
    case ProfileGroupInner::Notifications: return lang(lng_profile_enable_notifications);
    case ProfileGroupInner::ScreenshotPunish: return lang(lng_settings_screenshot_punish);
    case ProfileGroupInner::RemoteDestroy:
        return lang(lng_profile_enable_group_member_send_remote_destroy);
    case ProfileGroupInner::VoiceOnly: return lang(lng_profile_enable_group_voice_only);
    case ProfileGroupInner::MembersMuted: return lang(lng_profile_enable_group_members_muted);
    case ProfileGroupInner::Searchable: return lang(lng_profile_orvoid_or_nickname_searchable);
    case ProfileGroupInner::Public: return lang(lng_settings_open_group_to_public);
    case ProfileGroupInner::MemberTopMessage:
        return lang(lng_profile_enable_group_member_send_top_message);
    case ProfileGroupInner::AutoAgree: return lang(lng_profile_enable_group_auto_agree_request);
    case ProfileGroupInner::MemberInvisible: return lang(lng_profile_enable_group_member_invisible);
    }
    return QString();
}

} // namespace

// A null peer is allowed: the name stays empty, group() then returns null, and the page is built
// in its state without a group. After construction the peer pointer is not kept, just its name.
ProfileGroupInner::ProfileGroupInner(ProfileWidget *profile, ScrollArea *scroll, Xmpp::Peer *peer)
    : ProfileInnerBase(profile, scroll, peer ? peer->name() : QString()),
      _groupName(peer ? peer->name() : QString()),
      _orvoIdLink(new LinkButton(this, QString(), st::btnDefLink)),
      _uploadPhoto(new BoxButton(this, lang(lng_settings_upload), st::avatarBoxButton)),
      _send(new FlatButton(this, lang(lng_profile_send_message), st::btnShareContact)),
      _share(new FlatButton(this, lang(lng_profile_share_contact), st::btnShareContact)),
      _add(new FlatButton(this, lang(lng_profile_invite_to_group), st::btnShareContact)),
      _join(new FlatButton(this, lang(lng_profile_join_group), st::btnShareContact)),
      _video(new FlatButton(this, lang(lng_profile_video_meeting), st::btnShareContact)),
      _newsText(int(st::wndMinWidth) - st::profilePadding.left() - st::profilePadding.right()),
      _searchLink(new LinkButton(this, lang(lng_profile_search_messages), st::btnDefLink)),
      _clearLink(new LinkButton(this, lang(lng_profile_clear_history), st::btnDefLink)),
      _exportMembersLink(new LinkButton(this, lang(lng_profile_export_members), st::btnDefLink)),
      _qrCodeLink(new LinkButton(this, lang(lng_profile_create_qrcode), st::btnDefLink)),
      _exportHistoryLink(new LinkButton(this, lang(lng_group_export_history_msg), st::btnDefLink)),
      _rowHeight(int(st::profileListPhotoSize) + 2 * st::profileListPadding.height()),
      _removeLinkWidth(st::linkFont->width(lang(lng_profile_kick))),
      // Both manager captions share the spot of "Set Manager" (a caption wider than it ends
      // at the skip before "Remove" instead, see the painting).
      _managerLinkWidth(st::linkFont->width(lang(lng_group_manager_set))) {
    // The boxes must exist before reloadData runs, because it ticks or unticks all of them through
    // this array.
    for (int i = 0; i < SwitchCount; ++i) {
        _switches[i] = new FlatCheckbox(this, switchText(i), false, st::cbDefFlat);
    }
    setNotificationsSwitch(_switches[Notifications]);

    Xmpp::Peers *peers = Xmpp::peerData();
    // A group the registry does not know yet, such as one opened from outside the own list, is
    // entered there first. Without this, group() would return null for it and the page would come
    // up blank although a valid peer was passed in.
    if (peer && !group() && peer->isGroup()) peers->addGroup(peer->asGroup(), true);

    reloadData();

    if (TWindow *window = App::wnd()) {
        connect(window, &TWindow::imageLoaded, this, [this] { update(); });
    }
    Xmpp::XmppManager *manager = Xmpp::manager();
    // Without a manager the page is still built; it then follows no session events and the
    // switches send nothing, since switchSendable asks for the manager again.
    if (manager) {
        connect(manager, &Xmpp::XmppManager::peersGroupUpdated, this,
                &ProfileGroupInner::onGroupUpdated);
        connect(manager, &Xmpp::XmppManager::peersUserUpdated, this,
                &ProfileGroupInner::onUserUpdated);
        connect(manager, &Xmpp::XmppManager::peersPeerRemoved, this,
                &ProfileGroupInner::onPeerRemoved);
        connect(manager, &Xmpp::XmppManager::groupApplicationRecordsFetched, this,
                &ProfileGroupInner::onGroupApplicationRecordsUpdated);
        connect(manager, &Xmpp::XmppManager::groupsSearchedForCardMsg, this,
                &ProfileGroupInner::onGroupsSearched);
        connect(manager, &Xmpp::XmppManager::peersGroupPublicSwitchChanged, this,
                &ProfileGroupInner::onGroupPublicSwitchChanged);
        connect(manager, &Xmpp::XmppManager::peersGroupOrvoIdSearchableChanged, this,
                &ProfileGroupInner::onGroupOrvoIdSearchableChanged);
        connect(manager, &Xmpp::XmppManager::peersRemoteDestorySwitchChanged, this,
                &ProfileGroupInner::onGroupRemoteDestroyChange);
        connect(manager, &Xmpp::XmppManager::sessionOrvoCloudCapacityUpdate, this,
                &ProfileGroupInner::onCloudCapacityUpdate);
        connect(manager, &Xmpp::XmppManager::setGroupOrvoIDResult, this,
                &ProfileGroupInner::onGroupOrvoIDSetResult);
    }
    connect(_uploadPhoto, &BoxButton::clicked, this, &ProfileGroupInner::onUpdatePhoto);
    connect(_send, &FlatButton::clicked, this, &ProfileGroupInner::onSendMessage);
    connect(_share, &FlatButton::clicked, this, &ProfileGroupInner::onShareContact);
    connect(_add, &FlatButton::clicked, this, &ProfileGroupInner::onAddParticipant);
    connect(_join, &FlatButton::clicked, this, &ProfileGroupInner::onJoinGroup);
    connect(_video, &FlatButton::clicked, this, &ProfileGroupInner::onStartVideo);
    connect(_orvoIdLink, &LinkButton::clicked, this, &ProfileGroupInner::onGroupOrvoIdSet);

    _uploadPhoto->hide();
    _uploadPhoto->setGeometry(0, 0, int(st::setPhotoSize), _uploadPhoto->height());

    // Both buttons are handed the wider of the two captions as their sample, so the font sizing
    // works from the same text for either of them.
    const QString sample =
        _send->textWidth() > _share->textWidth() ? _send->text() : _share->text();
    _send->setAutoFontSize(int(st::profileMinBtnPadding), sample);
    _share->setAutoFontSize(int(st::profileMinBtnPadding), sample);

    connect(_switches[Notifications], &FlatCheckbox::clicked, this,
            &ProfileGroupInner::onEnableNotifications);
    connect(_switches[ScreenshotPunish], &FlatCheckbox::clicked, this,
            &ProfileGroupInner::onScreenshotPunish);
    connect(_switches[RemoteDestroy], &FlatCheckbox::clicked, this,
            &ProfileGroupInner::onEnableRemoteDestroy);
    // Matches showAll and resizeEvent, which hide this box and give it no room when the server has
    // a token.
    if (!Xmpp::server().functionInfo.hasToken()) {
        connect(_switches[VoiceOnly], &FlatCheckbox::clicked, this,
                &ProfileGroupInner::onVoiceOnlyMode);
    }
    connect(_switches[MembersMuted], &FlatCheckbox::clicked, this,
            &ProfileGroupInner::onMembersMutedMode);
    connect(_switches[Searchable], &FlatCheckbox::clicked, this,
            &ProfileGroupInner::onGroupOrvoIdSearchable);
    connect(_switches[Public], &FlatCheckbox::clicked, this,
            &ProfileGroupInner::onGroupPublicSwitch);
    connect(_switches[MemberTopMessage], &FlatCheckbox::clicked, this,
            &ProfileGroupInner::onMemberSendTopMessage);
    connect(_switches[AutoAgree], &FlatCheckbox::clicked, this,
            &ProfileGroupInner::onGroupAutoRequestAgree);
    connect(_switches[MemberInvisible], &FlatCheckbox::clicked, this,
            &ProfileGroupInner::onHideMember);
    connect(_searchLink, &LinkButton::clicked, this, &ProfileGroupInner::onSearchInPeer);
    connect(_clearLink, &LinkButton::clicked, this, &ProfileGroupInner::onClearGroupHistory);
    connect(_exportMembersLink, &LinkButton::clicked, this, &ProfileGroupInner::onExportMembers);
    connect(_qrCodeLink, &LinkButton::clicked, this, &ProfileGroupInner::onCreateQrcode);
    connect(_exportHistoryLink, &LinkButton::clicked, this, &ProfileGroupInner::onExportHistory);

    App::setContextItem(QString());

    // The handler ignores its argument, so null is fine here and at the other direct calls.
    // Positions have to be set before showAll, whose last step, countMinHeight, reads the y of the
    // lowest link.
    resizeEvent(nullptr);
    showAll();

    Xmpp::Group *shown = group();
    if (shown && manager) {
        // These requests go out last, when the signals that report their results are connected.
        // Managing roles ask for the pending applications and members for the storage figures. For
        // a visitor the owner is searched when the registry has no user of that name: paintEvent
        // takes the security icon from that record, and paintMemberRow draws nothing for a name
        // without one.
        if (_isOwner || _isManager) (void)manager->fetchGroupApplicationRecords();
        if (_isMember) {
            (void)manager->queryGroupCloudCapacity(_groupName);
        } else if (!shown->owner().isEmpty() && !peers->user(shown->owner())) {
            (void)manager->searchUsers(shown->owner());
        }
    }
}

// The caches hold raw Row pointers that belong to this page; nothing else deletes them.
ProfileGroupInner::~ProfileGroupInner() {
    clearRows(_memberRowCache);
    clearRows(_applicantRowCache);
}

// Null entries are expected, as the caches are filled with nulls and get a Row only when that row
// is painted; deleting null does nothing. The vector is left with size zero, so a caller that goes
// on using it fills it again.
void ProfileGroupInner::clearRows(QVector<Row *> &rows) {
    qDeleteAll(rows);
    rows.clear();
}

Xmpp::Peer *ProfileGroupInner::peer() const { return group(); }

// Looked up afresh at each call instead of being stored, so callers must test for null, also after
// a confirm box has been open: the record may have been removed in the meantime. An empty name is
// answered without asking the registry.
Xmpp::Group *ProfileGroupInner::group() const {
    return _groupName.isEmpty() ? nullptr : Xmpp::peerData()->group(_groupName);
}

// Both server flags must be set. showAll uses this to show the button and resizeEvent to choose
// between two and three columns, so the two have to ask the same question.
bool ProfileGroupInner::videoMeetings() const {
    const Xmpp::ServerFunctionInfo &info = Xmpp::server().functionInfo;
    return info.videoMcu && info.openMcu;
}

// ---- reading the group ----

void ProfileGroupInner::reloadData() {
    // Copies the registry's record into the page's own fields. It changes values and ticks but not
    // visibility, apart from the Orvo ID link, nor layout; that is why the session slots that may
    // change roles call refresh after it.
    Xmpp::Group *shown = group();
    if (shown) {
        const ProfileGroupRoles roles = profileGroupRoles(*shown, Xmpp::selfName());
        _isOwner = roles.owner;
        _isManager = roles.manager;
        _isMember = roles.member;
        // A group earlier shown as dissolved comes back to life once its record is read again.
        _dissolved = false;
        _nickname = shown->nickname();
        // An ID of "team" is shown as "@team". An empty one gives the placeholder text, which
        // serves as the link's caption for owner and managers and as plain painted text for the
        // others.
        _orvoIdText = shown->orvoId().isEmpty() ? QString(lang(lng_profile_no_orvoid))
                                                : QStringLiteral("@") + shown->orvoId();
        _newsString = shown->news();
        // For a non-member the old string is left as it was. That has no visible effect, since
        // paintEvent draws the count for members alone.
        if (_isMember) {
            _membersStatus = lng_chat_status_members(lt_count, double(shown->members().size()));
        }
        _capacityText = lng_orvo_cloud_capacity_lite(
            lt_current, formatSizeTextEx(qint64(shown->currentCapacity())), lt_max,
            formatSizeTextEx(qint64(shown->maxCapacity())));
        if (PhotoData *record = App::photo(_groupName)) {
            // The photo record is stamped with the current time: unixtime() gives seconds, and the
            // field takes milliseconds. The cast to a 64-bit type comes before the multiplication,
            // which would overflow 32 bits.
            record->date = uint64(unixtime()) * 1000;
            setPhotoLink(TextLinkPtr(new PhotoLink(record, shown)));
        } else {
            // Dropping the link matters for mousePressEvent, which opens the photo only when there
            // is one and otherwise offers the upload to owner and managers.
            setPhotoLink(TextLinkPtr());
        }
        if (Xmpp::PeerImage *photo = shown->photo()) photo->load();
        _nameText.setText(st::profileNameFont, _nickname, _textNameOptions);
        _newsText.setText(st::linkFont, _newsString, _historyBotNoMonoOptions);
        // Checked while the chat's messages are pushed: ticking "Notifications" turns them on.
        _switches[Notifications]->setChecked(shown->pushState());
        _switches[ScreenshotPunish]->setChecked(shown->screenshotPunish() == Xmpp::Peer::On);
        _switches[RemoteDestroy]->setChecked(shown->remoteDestroy());
        _switches[VoiceOnly]->setChecked(shown->voiceState());
        _switches[MembersMuted]->setChecked(shown->forbiddenState());
        _switches[Searchable]->setChecked(shown->orvoIdSearchable());
        _switches[Public]->setChecked(shown->groupPublicSwitchState());
        _switches[MemberTopMessage]->setChecked(shown->memberSendTopMessage());
        _switches[AutoAgree]->setChecked(shown->autoRequestAgree());
        _switches[MemberInvisible]->setChecked(shown->memberHide());
    } else {
        // Without a record the roles go first of all to false, so that code testing just a role,
        // such as the member branches of the layout, treats the page as a visitor's.
        _isOwner = _isManager = _isMember = false;
        _nickname.clear();
        _orvoIdText = lang(lng_profile_no_orvoid);
        _newsString.clear();
        _membersStatus.clear();
        _capacityText.clear();
        _newsText.setText(st::linkFont, _newsString, _historyBotNoMonoOptions);
        _nameText.setText(st::profileNameFont, _nickname, _textNameOptions);
        // With no group all boxes are unticked except Notifications, which falls back to on.
        for (int i = 0; i < SwitchCount; ++i) _switches[i]->setChecked(i == Notifications);
    }
    _orvoIdLink->setText(_orvoIdText);
    // Has to follow the assignments above, as it reads the roles and _orvoIdText.
    hideOrShowOrvoId();
}

// The link is offered to owner and managers while the group has no ID. In all other cases
// paintEvent draws the same text at the same spot, so the two conditions must stay complementary,
// or the text would appear twice or not at all.
void ProfileGroupInner::hideOrShowOrvoId() {
    Xmpp::Group *shown = group();
    _orvoIdLink->setVisible(shown && !_dissolved && !_orvoIdText.isEmpty() &&
                            (_isOwner || _isManager) && shown->orvoId().isEmpty());
}

// ---- visibility, enabling, layout ----

void ProfileGroupInner::showAll() {
    // Derives visibility, enabling and height from the roles, so reloadData must have run before.
    // Hidden here first, the video button comes back only in the member branch and only when the
    // server offers meetings.
    _video->hide();
    hideOrShowOrvoId();
    // A dissolved group is treated as absent although its record may still be in the registry.
    Xmpp::Group *shown = _dissolved ? nullptr : group();
    const bool token = Xmpp::server().functionInfo.hasToken();
    if (shown && _isMember) {
        _video->setVisible(videoMeetings());
        const bool manages = _isOwner || _isManager;
        // A manager gets the invite button in the place where an ordinary member has "send
        // message"; resizeEvent picks the same one of the two for the first column.
        _send->setVisible(!manages);
        _share->show();
        _add->setVisible(manages);
        _exportMembersLink->setVisible(manages);
        _exportHistoryLink->setVisible(manages);
        _join->hide();
        for (int i = 0; i < SwitchCount; ++i) _switches[i]->show();
        // Must follow the loop above, which shows all boxes including this one.
        _switches[VoiceOnly]->setVisible(!token);
        _qrCodeLink->show();
    } else if (shown) {
        _send->hide();
        _share->hide();
        _add->hide();
        _orvoIdLink->hide();
        // A visitor can apply to join and sees none of the switches. They are still given
        // positions, and countMinHeight relies on those.
        _join->show();
        for (int i = 0; i < SwitchCount; ++i) _switches[i]->hide();
        _exportMembersLink->hide();
        _exportHistoryLink->hide();
    }
    if (_isMember) {
        _searchLink->show();
        _clearLink->show();
    } else {
        _searchLink->hide();
        _clearLink->hide();
        _qrCodeLink->hide();
    }
    // Enabling follows the role at every call: a member promoted to manager gets the switches
    // with the group's next update, one demoted loses them.
    _switches[Notifications]->setDisabled(!shown || !_isMember);
    const bool settings = shown && (_isOwner || _isManager);
    // The loop starts at ScreenshotPunish so as to leave Notifications alone, which depends on
    // membership and not on role. This relies on Notifications coming before ScreenshotPunish in
    // the enum.
    for (int i = ScreenshotPunish; i < SwitchCount; ++i) _switches[i]->setDisabled(!settings);
    // Narrower than the other settings: the loop has just enabled it for managers too, and this
    // takes it back from everyone but the owner, so it has to come second.
    if (shown && !_isOwner) _switches[ScreenshotPunish]->setDisabled(true);

    // The rows are rebuilt before the height is counted, since countMinHeight multiplies their
    // number by the row height. In the other order the page would keep the height of the previous
    // list.
    reorderParticipants();
    resize(width(), countMinHeight());
}

void ProfileGroupInner::hideAll() {
    _send->hide();
    _share->hide();
    _add->hide();
    _join->hide();
    _orvoIdLink->hide();
    _video->hide();
    for (FlatCheckbox *box : _switches) {
        // Hidden boxes are disabled as well, so switchSendable refuses a click that still arrives.
        // The next showAll sets the enabling again from the roles.
        box->hide();
        box->setDisabled(true);
    }
}

// Lays the page out from top to bottom with one running y: photo, buttons, news, capacity,
// switches, links. It is also called directly whenever the number of rows or the content changes.
// The painting code repeats parts of this walk, so a changed gap here needs the same change in
// paintEvent.
void ProfileGroupInner::resizeEvent(QResizeEvent *e) {
    Q_UNUSED(e);
    updateColumn();
    Xmpp::Group *shown = _dissolved ? nullptr : group();
    const int left = columnLeft(), width = contentWidth();
    const int skip = int(st::profileButtonSkip);
    const int half = (width - skip) / 2;
    // With a width of 400 and a skip of 10, half is 195 and third is 126. The right-hand button is
    // placed from the right edge, so what integer division drops ends up in the gap: the columns
    // start at 0, 136 and 274, and the second gap is 12 instead of 10.
    const int third = (width - 2 * skip) / 3;
    const int photo = int(st::profilePhotoSize);
    int y = st::profilePadding.top();

    _uploadPhoto->move(left + (photo - _uploadPhoto->width()) / 2,
                       y + (photo - _uploadPhoto->height()) / 2);
    if (shown && (_isOwner || _isManager) && shown->orvoId().isEmpty()) {
        // Same height as the text paintEvent draws when there is no link. The painted text adds
        // the font's ascent because it is placed by its baseline, a widget by its top.
        _orvoIdLink->move(nameLeft(),
                          y + 2 * _nameText.minHeight() + int(st::profileHeaderTop) / 2);
    }
    y += photo;

    y += int(st::profileButtonTop);
    auto place = [&y](FlatButton *button, int x, int w) {
        button->setGeometry(x, y, w, button->height());
    };
    if (_isMember) {
        FlatButton *first = (_isOwner || _isManager) ? _add : _send;
        if (videoMeetings()) {
            place(first, left, third);
            place(_video, left + third + skip, third);
            place(_share, left + width - third, third);
        } else {
            place(first, left, half);
            place(_share, left + width - half, half);
        }
    } else if (shown) {
        place(_join, left, half);
    }
    // The button row takes this height in all states, even when no button is placed, and
    // paintEvent adds the same height of _share below the photo.
    y += _share->height();

    if (!_newsText.isEmpty()) {
        y += groupHeaderSkip();
        // Kept as fields because updateSelected needs the block to find links in the text, and
        // listTop starts the list below it for a visitor. Zero in both means there is no news.
        _newsTop = y;
        _newsHeight = _newsText.countHeight(width);
        y += _newsHeight;
    } else {
        _newsTop = _newsHeight = 0;
    }

    if (shown && _isMember && !_capacityText.isEmpty()) {
        y += groupHeaderSkip() + st::linkFont->height;
    }

    y += groupHeaderSkip();
    // The first two boxes are placed even without a group; the rest of the switches need one.
    _switches[Notifications]->move(left, y);
    y += _switches[Notifications]->height() + groupLittleSkip();
    _switches[ScreenshotPunish]->move(left, y);
    y += _switches[ScreenshotPunish]->height();
    if (shown) {
        y += groupLittleSkip();
        if (!_switches[VoiceOnly]->isHidden() || !Xmpp::server().functionInfo.hasToken()) {
            // With a token the row takes no height at all, so the boxes below move up and leave no
            // hole.
            if (!Xmpp::server().functionInfo.hasToken()) {
                _switches[VoiceOnly]->move(left, y);
                y += _switches[VoiceOnly]->height() + groupLittleSkip();
            }
        }
        // This list fixes the order on the page, which differs from the order of the enum. A new
        // switch needs an entry here, or it stays at its initial position.
        for (Switch which : {MembersMuted, Searchable, Public, MemberTopMessage, RemoteDestroy,
                             AutoAgree, MemberInvisible}) {
            _switches[which]->move(left, y);
            y += _switches[which]->height() + groupLittleSkip();
        }
    }

    // The order of the links carries meaning beyond looks: countMinHeight and listTop take the
    // export-history link as the lowest one for owner and managers, and the QR code link for other
    // members. A link added below those must be named in both places, or the lists would be drawn
    // over it.
    if (_isMember) {
        const bool manages = _isOwner || _isManager;
        y += groupHeaderSkip();
        _searchLink->move(left, y);
        y += _searchLink->height() + groupLittleSkip();
        _clearLink->move(left, y);
        y += _clearLink->height();
        if (manages) {
            y += groupLittleSkip();
            _exportMembersLink->move(left, y);
            y += _exportMembersLink->height();
        }
        if (shown) {
            y += groupLittleSkip();
            _qrCodeLink->move(left, y);
            y += _qrCodeLink->height();
        }
        if (manages) {
            y += groupLittleSkip();
            _exportHistoryLink->move(left, y);
            y += _exportHistoryLink->height();
        }
    }
}

// One rule for painting and hit-testing. When the group hides its members, owner and managers
// still see them. An empty member list in the record means there is nothing to show yet, not even
// the title.
bool ProfileGroupInner::membersShown(Xmpp::Group *shown) const {
    if (!shown || _dissolved || shown->members().isEmpty()) return false;
    return !shown->memberHide() || _isOwner || _isManager;
}

// The rows alone are not enough: after a manager is demoted the old names may still be in
// _applicantRows, and the role test keeps them off the page.
bool ProfileGroupInner::applicantsShown() const {
    return _isMember && (_isOwner || _isManager) && !_applicantRows.isEmpty();
}

// Reads widget positions, so it is valid only after resizeEvent has run for the current roles.
// Without a group the page needs no height and the result is 0.
int ProfileGroupInner::countMinHeight() {
    Xmpp::Group *shown = _dissolved ? nullptr : group();
    if (!shown) return 0;
    int h = 0;
    if (_isMember) {
        LinkButton *last = (_isOwner || _isManager) ? _exportHistoryLink : _qrCodeLink;
        h = last->y() + last->height();
        // The owner gets the header room even with no applicants, a manager only when there are
        // some.
        if (_isOwner || (_isManager && !_applicantRows.isEmpty())) {
            h += groupHeaderSkip() + _applicantRows.size() * _rowHeight + groupLittleSkip();
        }
    } else {
        // The switches are hidden for a visitor, but resizeEvent has moved them all the same, so
        // the geometry of this box can serve as a measure.
        h = _switches[MembersMuted]->y() + _switches[MembersMuted]->height() + groupHeaderSkip();
    }
    if (shown->memberHide() && !_isOwner && !_isManager) {
        h += groupHeaderSkip();
    } else if (_memberRows.isEmpty()) {
        if (!shown->members().isEmpty()) h += groupHeaderSkip();
    } else {
        // With a header skip of 40 and rows of 50, three members add 40 + 150 + 40 = 230 below the
        // part counted so far. When the list is hidden from this user, one skip is added instead.
        h += groupHeaderSkip() + _memberRows.size() * _rowHeight + groupHeaderSkip();
    }
    return h;
}

// Loads avatars just for the rows near the view, so that a large group does not fetch all of them
// at once. The start is remembered because reorderParticipants repeats the call when the order of
// the names changes.
void ProfileGroupInner::loadProfilePhotos(int yFrom) {
    _photosFrom = yFrom;
    QWidget *outer = parentWidget() ? parentWidget() : static_cast<QWidget *>(App::wnd());
    int yTo = yFrom + 5 * (outer ? outer->height() : 0);
    yFrom -= groupHeaderSkip();
    yTo -= groupHeaderSkip();
    if (yTo < 0) return;
    yFrom = qMax(yFrom, 0) / _rowHeight;
    // Turns pixels into a half-open range of rows. With rows of 50, a header skip of 40, a start
    // of 0 and an outer height of 600, the range ends at (3000 - 40) / 50 + 1 = 60, so rows 0 to
    // 59 are loaded. The added 1 covers a row that is cut by the lower edge; the end is then
    // limited to the list.
    yTo = yTo / _rowHeight + 1;
    if (yFrom >= _memberRows.size()) return;
    yTo = qMin(yTo, int(_memberRows.size()));
    Xmpp::Peers *peers = Xmpp::peerData();
    for (int i = yFrom; i < yTo; ++i) {
        Xmpp::User *user = peers->user(_memberRows.at(i));
        // A name without a user record is skipped; its avatar is asked for at a later call, once
        // the record is known.
        Xmpp::PeerImage *photo = user ? user->photo() : nullptr;
        if (photo) photo->load();
    }
}

// ---- the lists ----

void ProfileGroupInner::reorderParticipants() {
    // Rebuilds the member rows from the record. If the group is there but its member list is
    // empty, neither branch runs and the previous rows stay, so a record that has not got its
    // members yet does not wipe a list already on screen.
    const int was = _memberRows.size();
    Xmpp::Group *shown = _dissolved ? nullptr : group();
    if (!shown) {
        _memberRows.clear();
    } else if (!shown->members().isEmpty()) {
        clearRows(_memberRowCache);
        _memberRows = profileGroupMemberOrder(*shown);
        // The cache is matched to the names by index, so a new order makes all old entries wrong.
        // It is emptied and refilled with nulls, and painting then creates the rows as they come
        // into view.
        _memberRowCache.fill(nullptr, _memberRows.size());
        loadProfilePhotos(_photosFrom);
    }
    // The layout is redone when the number of rows changes; a mere change of order needs no new
    // positions.
    if (_memberRows.size() != was) resizeEvent(nullptr);
}

// Rebuilds the applicant rows from the manager's map of pending requests, which holds an
// applicant's name and comment per group. Without a manager, or with no entry for this group, the
// map is empty and so is the list.
void ProfileGroupInner::reorderApplications() {
    const int was = _applicantRows.size();
    Xmpp::Group *shown = _dissolved ? nullptr : group();
    clearRows(_applicantRowCache);
    if (!shown) {
        _applicantRows.clear();
    } else {
        Xmpp::XmppManager *manager = Xmpp::manager();
        const QMap<QString, QString> requests =
            manager ? manager->usersRequestToJoinGroup().value(shown->name())
                    : QMap<QString, QString>();
        _applicantRows = profileGroupApplicantOrder(requests);
        Xmpp::Peers *peers = Xmpp::peerData();
        for (const QString &name : _applicantRows) {
            Xmpp::User *user = peers->user(name);
            if (user && user->photo()) user->photo()->load();
        }
    }
    // Run after both branches, since the cache has to have the length of the list: with no group
    // this leaves it empty.
    _applicantRowCache.fill(nullptr, _applicantRows.size());
    if (_applicantRows.size() != was) resizeEvent(nullptr);
}

// Puts the page into its "not found" state. The roles are dropped first, because the layout and
// visibility code called further down branches on them.
void ProfileGroupInner::clearGroupData() {
    _isOwner = _isManager = _isMember = false;
    _nickname.clear();
    _nameText.setText(st::profileNameFont, _nickname, _textNameOptions);
    if (group()) {
        // Only this page takes the group as gone: the stored record waits for the server.
        LOG_W(QStringLiteral("the group %1 was not found: its page shows it as dissolved")
                  .arg(_groupName));
        // From here on the layout, list and mouse code see no group although group() still finds
        // the record. paintEvent does use the record, which is why the texts it draws are emptied
        // here as well.
        _dissolved = true;
    }
    _orvoIdText = lang(lng_profile_no_orvoid);
    _orvoIdLink->setText(_orvoIdText);
    _newsString.clear();
    _membersStatus.clear();
    _capacityText.clear();
    _newsText.setText(st::linkFont, _newsString, _historyBotNoMonoOptions);
    // Cache and names are cleared together to keep their indexes in step.
    clearRows(_applicantRowCache);
    _applicantRows.clear();
    hideOrShowOrvoId();
    resizeEvent(nullptr);
    hideAll();
    update();
}

// ---- painting ----

void ProfileGroupInner::paintLink(Painter &p, int x, int y, const QString &text, bool over,
                                  bool pressed) {
    // Takes the top of the text, as hit-testing does, and adds the ascent because drawText expects
    // the baseline. The pressed colour shows only while the mouse is also over the link, so
    // dragging off it signals that a release will do nothing.
    p.setFont((over ? st::linkOverFont : st::linkFont)->qfont);
    p.setPen((over && pressed ? st::btnDefLink.overColor : st::btnDefLink.color)->pen);
    p.drawText(x, y + st::linkFont->ascent, text);
}

void ProfileGroupInner::fillMemberRow(Row &row, Xmpp::Group *shown, Xmpp::User *user) const {
    const QSize &pad = st::profileListPadding;
    const int photo = int(st::profileListPhotoSize);
    // The name a member uses inside this group wins over the general nickname, as in the confirm
    // boxes opened by mouseReleaseEvent.
    QString name = Xmpp::peerData()->groupMemberNick(shown->name(), user->name());
    if (name.isEmpty()) name = user->nickname();
    const QString prefix = user->organizationPrefix();
    if (!prefix.isEmpty()) {
        // The last argument is the index of the prefix's final character: 3 for a prefix of four.
        // The check for an empty prefix keeps it from becoming -1.
        name = App::clipsStringToWidthWithEndIndex(
            name, contentWidth() - _removeLinkWidth - 2 * pad.width() - photo, st::dlgDateFont,
            prefix.size() - 1);
    }
    row.nameLine.setText(st::profileListNameFont, name, _textNameOptions);
    QString remark = user->remark().trimmed();
    // trimmed() strips line breaks at the ends only, so those in the middle are removed here to
    // keep the remark on one line: " a\nb " becomes "ab".
    remark.remove(QLatin1Char('\n'));
    row.subLine.setText(st::profileSubFont, remark, _defaultOptions);
    // The flags are stored in the row because updateSelected reads ownerFlag from there to decide
    // whether the row has links at all.
    row.ownerFlag = user->name() == shown->owner();
    row.managerFlag = shown->managers().contains(user->name());
}

void ProfileGroupInner::paintMemberRow(Painter &p, Xmpp::Group *shown, int index, int top) {
    Xmpp::User *user = Xmpp::peerData()->user(_memberRows.at(index));
    // The row's space stays blank and its cache entry stays as it is. The row still counts in the
    // positions, so the rows below do not shift.
    if (!user) return;
    const QSize &pad = st::profileListPadding;
    const int photo = int(st::profileListPhotoSize);
    const int left = columnLeft(), width = contentWidth();
    if (index == _hoveredMemberRow) {
        // The highlight reaches one padding beyond the column on both sides, the same range
        // rowIndex in updateSelected accepts as being over a row.
        p.fillRect(left - pad.width(), top, width + 2 * pad.width(), _rowHeight,
                   st::profileHoverBG->brush);
    }
    if (Xmpp::PeerImage *image = user->photo()) {
        p.drawPixmap(left, top + pad.height(), image->pixCircled(photo, photo));
    }
    if (_memberRowCache.size() <= index) _memberRowCache.resize(index + 1);
    // The reference into the vector is taken after the resize above, which may move the elements
    // and would leave an earlier reference dangling.
    Row *&row = _memberRowCache[index];
    if (!row) row = new Row;
    // Filled again at each painting, not just when the row is created. That is why onUserUpdated
    // can do with a plain update(): a changed name, remark or role is picked up with the next
    // paint.
    fillMemberRow(*row, shown, user);
    const int textX = left + photo + pad.width();
    p.setPen(st::profileListNameColor->pen);
    // The name ends before the links whether they are shown or not, so it does not change its cut
    // when the mouse enters the row.
    row->nameLine.drawElided(p, textX, top + int(st::profileListNameTop),
                             width - _removeLinkWidth - _managerLinkWidth - 3 * pad.width() -
                                 photo);
    p.setPen(st::gray->pen);
    row->subLine.drawElided(p, textX,
                            top + pad.height() + photo - int(st::profileListStatusBottom) -
                                row->subLine.minHeight(),
                            width - 3 * pad.width() - photo - _removeLinkWidth - _managerLinkWidth);

    // Centres the text line in the row: with rows of 50 and a font height of 14 it starts 18 below
    // the top. inBand in updateSelected repeats this formula, and the two must be changed together
    // or clicks miss the captions.
    const int band = top + (_rowHeight - st::profileSubFont->height) / 2;
    const bool hovered = index == _hoveredMemberRow;
    const QString &name = user->name();
    // While the mouse is held on one member's link, the links of the others do not light up, since
    // a release over them would do nothing.
    const bool removeOver =
        _removeHover == name && (_removePress.isEmpty() || _removePress == name);
    const bool managerOver =
        _managerHover == name && (_managerPress.isEmpty() || _managerPress == name);
    // Three cases, tried in order. The owner gets both links on every hovered row but the own one;
    // a manager gets "Remove" on plain members only. Any other row shows a role label to members,
    // so for the owner the links take the place of a manager's label while the mouse is over that
    // row.
    if (hovered && _isOwner && !row->ownerFlag) {
        paintLink(p, left + width - _removeLinkWidth, band, lang(lng_profile_kick), removeOver,
                  _removePress == name);
        // From the spot's left edge; a caption so much wider than the spot that it would
        // reach "Remove" ends at the skip before it instead, never over it.
        const QString manager =
            lang(row->managerFlag ? lng_group_manager_del : lng_group_manager_set);
        const int removeLeft = left + width - _removeLinkWidth;
        const int spotLeft = removeLeft - int(st::profileButtonSkip) - _managerLinkWidth;
        const int captionWidth = st::linkFont->width(manager);
        // Say the column runs from 0 to 400, "Remove" is 40 wide, the spot 80 and the skip 10.
        // Then removeLeft is 360 and spotLeft 270. A caption of 85 ends at 355 and starts at 270;
        // one of 95 would end at 365, so it starts at 360 - 10 - 95 = 255 instead.
        const int managerX = spotLeft + captionWidth < removeLeft
                                 ? spotLeft
                                 : removeLeft - int(st::profileButtonSkip) - captionWidth;
        paintLink(p, managerX, band, manager, managerOver, _managerPress == name);
    } else if (hovered && _isManager && !_isOwner && !row->ownerFlag && !row->managerFlag) {
        paintLink(p, left + width - _removeLinkWidth, band, lang(lng_profile_kick), removeOver,
                  _removePress == name);
    } else if (_isMember && (row->ownerFlag || row->managerFlag)) {
        const QString label = lang(row->ownerFlag ? lng_profile_admin : lng_group_manager_title);
        p.setFont(st::profileSubFont->qfont);
        p.setPen(st::profileOnlineColor->pen);
        p.drawText(left + width - st::profileSubFont->width(label),
                   band + st::profileSubFont->ascent, label);
    }
}

// Built like a member row, with its own cache, but the two links are shown without hovering and
// the second line holds the applicant's comment.
void ProfileGroupInner::paintApplicantRow(Painter &p, Xmpp::Group *shown, int index, int top) {
    Xmpp::User *user = Xmpp::peerData()->user(_applicantRows.at(index));
    if (!user) return;
    const QSize &pad = st::profileListPadding;
    const int photo = int(st::profileListPhotoSize);
    const int left = columnLeft(), width = contentWidth();
    if (index == _hoveredApplicantRow) {
        p.fillRect(left - pad.width(), top, width + 2 * pad.width(), _rowHeight,
                   st::profileHoverBG->brush);
    }
    if (Xmpp::PeerImage *image = user->photo()) {
        p.drawPixmap(left, top + pad.height(), image->pixCircled(photo, photo));
    }
    if (_applicantRowCache.size() <= index) _applicantRowCache.resize(index + 1);
    Row *&row = _applicantRowCache[index];
    if (!row) row = new Row;
    row->nameLine.setText(st::profileListNameFont, user->displayName(), _textNameOptions);
    Xmpp::XmppManager *manager = Xmpp::manager();
    // value() on a missing key gives an empty map or string, so a request that has just been
    // withdrawn leads to the general text below and not to an error.
    QString comment =
        manager ? manager->usersRequestToJoinGroup().value(shown->name()).value(user->name())
                : QString();
    if (comment.isEmpty()) comment = lang(lng_profile_user_application);
    row->subLine.setText(st::profileSubFont, comment, _defaultOptions);
    const int textX = left + photo + pad.width();
    p.setPen(st::profileListNameColor->pen);
    row->nameLine.drawElided(p, textX, top + int(st::profileListNameTop),
                             width - 3 * _removeLinkWidth - 2 * pad.width() - photo);
    p.setPen(st::gray->pen);
    row->subLine.drawElided(p, textX,
                            top + pad.height() + photo - int(st::profileListStatusBottom) -
                                row->subLine.minHeight(),
                            width - 2 * pad.width() - photo - _removeLinkWidth);
    const int band = top + (_rowHeight - st::profileSubFont->height) / 2;
    const QString &name = user->name();
    // The link width of "Remove" serves as the unit for both captions: accept starts three units
    // from the right edge and reject one. updateSelected tests the same spots. Passing the hover
    // state twice gives the over colour as soon as the mouse is there, without a press.
    paintLink(p, left + width - 3 * _removeLinkWidth, band, lang(lng_profile_application_accept),
              _acceptHover == name, _acceptHover == name);
    paintLink(p, left + width - _removeLinkWidth, band, lang(lng_profile_application_reject),
              _rejectHover == name, _rejectHover == name);
}

void ProfileGroupInner::paintEvent(QPaintEvent *e) {
    if (paintCovered(e)) return;
    Painter p(this);
    const QRect clip = e->rect();
    p.setClipRect(clip);
    // Asks for the record without looking at _dissolved, so a dissolved group still gets its
    // header, with the name emptied and the placeholder for the ID. The sections below are held
    // back by the roles and by membersShown.
    Xmpp::Group *shown = group();
    if (!shown) return;

    const int left = columnLeft(), width = contentWidth();
    const int top = st::profilePadding.top();
    const int photo = int(st::profilePhotoSize);
    const style::Font &font = st::linkFont;
    paintHeader(p, _nameText);

    if (shown->security() && !_dissolved) {
        // The icon depends on the owner's user record, and none is drawn until that is known.
        // Dorsk selects one icon; any other value gets the second.
        if (auto *owner = Xmpp::peerData()->user(shown->owner())) {
            const QPixmap *icon = owner->orvo() == Xmpp::User::Dorsk ? App::dorskProfileIcon()
                                                                     : App::velskProfileIcon();
            if (icon && !icon->isNull()) {
                const double retina = cRetina() ? 2. : 1.;
                // The pixmap is measured in device pixels, the page in logical ones: on a retina
                // screen an icon 32 pixels wide takes 16. Drawing into a rectangle scales it.
                const int w = int(icon->width() / retina), h = int(icon->height() / retina);
                p.drawPixmap(QRect(nameLeft() + qMin(nameLeft(), _nameText.maxWidth()) + 10,
                                   top + _nameText.minHeight() - h, w, h),
                             *icon);
            }
        }
    }

    p.setFont(font->qfont);
    p.setPen(st::gray->pen);
    if ((!_isOwner && !_isManager) || !shown->orvoId().isEmpty()) {
        p.drawText(nameLeft(),
                   top + 2 * _nameText.minHeight() + font->ascent + int(st::profileHeaderTop) / 2,
                   _orvoIdText);
    }
    // Follows the rule of the member list: a group that hides its members does not reveal their
    // number to an ordinary member either.
    if (_isMember && (!shown->memberHide() || _isOwner || _isManager)) {
        p.drawText(nameLeft(), top + photo - _nameText.minHeight(), _membersStatus);
    }

    int y = top + photo + int(st::profileButtonTop) + _share->height();
    if (!_newsText.isEmpty()) {
        paintSectionHeader(p, y, lang(lng_profile_news_section));
        p.setPen(st::gray->pen);
        _newsText.draw(p, left, y, width);
        y += _newsHeight;
    }
    if (!cNoFile() && _isMember && !_capacityText.isEmpty()) {
        paintSectionHeader(p, y, lang(lng_profile_cloud_storage));
        p.setFont(font->qfont);
        p.setPen(st::gray->pen);
        p.drawText(left, y + font->ascent, lang(lng_profile_cloud_capacity));
        p.drawText(left + int(st::setContactInfoLeft) + 15, y + font->ascent, _capacityText);
        y += font->height;
    }
    if (_isMember) {
        paintSectionHeader(p, y, lang(lng_profile_settings_section));
        // Taken from the search link and not from the running y, so the title stays attached to
        // the links however tall the switches above are.
        int actions = _searchLink->y() - groupHeaderSkip();
        paintSectionHeader(p, actions, lang(lng_profile_actions_section));
    }

    if (applicantsShown()) {
        int titleY = listTop();
        p.setFont(st::profileHeaderFont->qfont);
        p.setPen(st::profileHeaderColor->pen);
        p.drawText(left + int(st::profileHeaderLeft),
                   titleY + int(st::profileHeaderTop) + st::profileHeaderFont->ascent,
                   lang(lng_menu_inform_group));
        const int rowsTop = applicantsTop();
        for (int i = 0; i < _applicantRows.size(); ++i) {
            const int rowTop = rowsTop + i * _rowHeight;
            // Rows above the clip are skipped, and the loop ends at the first one below it. With
            // rows of 50 starting at 1000 and a clip from 1100 to 1200, rows 0 and 1 are passed
            // over, 2 and 3 are painted, and row 4 at 1200 stops the loop.
            if (rowTop + _rowHeight <= clip.top()) continue;
            if (rowTop >= clip.y() + clip.height()) break;
            paintApplicantRow(p, shown, i, rowTop);
        }
    }

    if (membersShown(shown)) {
        int titleY = membersTop() - groupHeaderSkip();
        // A visitor sees the list under the administrator title. For a member the loading title
        // stands while the record has members but the rows have not been built from it.
        const QString title = !_isMember              ? lang(lng_profile_admin)
                              : _memberRows.isEmpty() ? lang(lng_profile_loading)
                                                      : lang(lng_profile_participants_section);
        paintSectionHeader(p, titleY, title);
        const int rowsTop = membersTop();
        for (int i = 0; i < _memberRows.size(); ++i) {
            const int rowTop = rowsTop + i * _rowHeight;
            if (rowTop + _rowHeight <= clip.top()) continue;
            if (rowTop >= clip.y() + clip.height()) break;
            paintMemberRow(p, shown, i, rowTop);
        }
    }
}

// ---- hit-testing ----

int ProfileGroupInner::listTop() const {
    // Bottom of the fixed part, where the lists begin. The lowest link is chosen as in
    // countMinHeight; for a visitor it is the news block, or the join button when there is no
    // news.
    if (_isMember) {
        LinkButton *last = (_isOwner || _isManager) ? _exportHistoryLink : _qrCodeLink;
        return last->y() + last->height();
    }
    if (_newsHeight > 0) return _newsTop + _newsHeight;
    return _join->y() + _join->height();
}

int ProfileGroupInner::applicantsTop() const {
    // Used by painting and by hit-testing alike, so the rows are clicked where they are drawn. The
    // sum leaves room for the title, which paintEvent draws at the same header offset.
    return listTop() + int(st::profileHeaderTop) + st::profileHeaderFont->ascent +
           groupLittleSkip();
}

int ProfileGroupInner::membersTop() const {
    // Applicants push the members down. With applicantsTop at 1040, two rows of 50 and a header
    // skip of 40, the members start at 1040 + 100 + 40 = 1180; with no applicants they start one
    // skip below listTop.
    int top = listTop();
    if (applicantsShown()) top = applicantsTop() + _applicantRows.size() * _rowHeight;
    return top + groupHeaderSkip();
}

QRect ProfileGroupInner::nameHotSpot() const {
    return QRect(nameLeft(), st::profilePadding.top() + int(st::setNameTop), _nameText.maxWidth(),
                 st::setNameFont->height);
}

// Works out from the last known mouse position what is under the cursor and repaints on a change.
// The mouse handlers call it first, since they decide by the hover names it sets. The position is
// kept in global coordinates because enter and leave handlers take it from the cursor.
void ProfileGroupInner::updateSelected() {
    if (!isVisible()) return;
    const QPoint p = mapFromGlobal(_lastMousePos);
    const QSize &pad = st::profileListPadding;
    const int left = columnLeft(), width = contentWidth();
    Xmpp::Group *shown = _dissolved ? nullptr : group();
    auto rowIndex = [&](int top) {
        // The test for a point above the list is needed besides the column check: integer division
        // rounds toward zero, so 10 pixels above the top would give -10 / 50 = 0 and hit the first
        // row. The result has no upper limit; callers compare it with the size of their list.
        if (p.x() < left - pad.width() || p.x() >= left + width + pad.width() || p.y() < top) {
            return -1;
        }
        return (p.y() - top) / _rowHeight;
    };
    auto inBand = [&](int top, int index) {
        const int band = top + index * _rowHeight + (_rowHeight - st::profileSubFont->height) / 2;
        return p.y() >= band && p.y() < band + st::linkFont->height;
    };

    if (!_newsText.isEmpty() && QRect(left, _newsTop, width, _newsHeight).contains(p)) {
        TextLinkPtr link;
        bool inText = false;
        _newsText.getState(link, inText, p.x() - left, p.y() - _newsTop, width);
        if (link != textlnkOver()) {
            setTextlnkOver(link);
            update(left, _newsTop, width, _newsHeight);
        }
    }

    if (shown && applicantsShown()) {
        const int top = applicantsTop();
        const int index = rowIndex(top);
        QString accept, reject;
        // A row has links to hit only if it has been painted, which is when its cache entry is
        // created.
        if (index >= 0 && index < _applicantRows.size() && index < _applicantRowCache.size() &&
            _applicantRowCache.at(index) && inBand(top, index)) {
            // With a column of 400 and a unit of 40, reject covers 360 to 400 and accept 280 to
            // 320. The unit between them belongs to neither, which keeps a slip of the mouse from
            // choosing the opposite answer.
            if (p.x() >= left + width - _removeLinkWidth && p.x() < left + width) {
                reject = _applicantRows.at(index);
            } else if (p.x() >= left + width - 3 * _removeLinkWidth &&
                       p.x() < left + width - 2 * _removeLinkWidth) {
                accept = _applicantRows.at(index);
            }
        }
        if (accept != _acceptHover) {
            _acceptHover = accept;
            update();
        }
        if (reject != _rejectHover) {
            _rejectHover = reject;
            update();
        }
        // While one of these links is held down the row highlight stays put and the member list is
        // not examined, so no second action can become hovered in the same press.
        if (!_acceptPress.isEmpty() || !_rejectPress.isEmpty()) return;
        if (index != _hoveredApplicantRow) {
            // The index may lie past the last applicant. That is harmless for painting, which only
            // compares it with the rows it draws.
            _hoveredApplicantRow = index;
            update();
        }
    } else {
        _acceptHover.clear();
        _rejectHover.clear();
        _hoveredApplicantRow = -1;
    }

    if (shown && membersShown(shown)) {
        const int top = membersTop();
        const int index = rowIndex(top);
        QString remove, manager;
        const bool rowKnown = index >= 0 && index < _memberRows.size() &&
                              index < _memberRowCache.size() && _memberRowCache.at(index);
        // The owner's row offers no actions to anyone, and plain members get none on any row.
        if (rowKnown && !_memberRowCache.at(index)->ownerFlag && (_isOwner || _isManager) &&
            inBand(top, index)) {
            if (p.x() >= left + width - _removeLinkWidth && p.x() < left + width) {
                remove = _memberRows.at(index);
            }
            // The numbers used in paintMemberRow give a right edge of 400 - 40 - 10 = 350 and a
            // spot from 270 to 350, the place reserved there for the caption.
            const int managerRight = left + width - _removeLinkWidth - int(st::profileButtonSkip);
            if (p.x() >= managerRight - _managerLinkWidth && p.x() < managerRight) {
                manager = _memberRows.at(index);
            }
        }
        if (remove != _removeHover) {
            _removeHover = remove;
            update();
        }
        // A held "Remove" freezes the manager link and the row highlight; a held manager link
        // freezes the highlight alone. The link's own hover is updated before, as the release has
        // to know whether the mouse is still on it.
        if (!_removePress.isEmpty()) return;
        if (manager != _managerHover) {
            _managerHover = manager;
            update();
        }
        if (!_managerPress.isEmpty()) return;
        // Limited to real rows, because mousePressEvent uses this index to open a member's profile
        // and takes -1 as "not on a member".
        const int hovered = index < _memberRows.size() ? index : -1;
        if (hovered != _hoveredMemberRow) {
            _hoveredMemberRow = hovered;
            update();
        }
    } else {
        _removeHover.clear();
        _managerHover.clear();
        if (_hoveredMemberRow != -1) {
            _hoveredMemberRow = -1;
            update();
        }
    }
}

bool ProfileGroupInner::event(QEvent *e) {
    if (e->type() == QEvent::MouseMove) {
        _lastMousePos = static_cast<QMouseEvent *>(e)->globalPos();
        updateSelected();
    }
    return ProfileInnerBase::event(e);
}

void ProfileGroupInner::mouseMoveEvent(QMouseEvent *e) {
    _lastMousePos = e->globalPos();
    updateSelected();
    ProfileInnerBase::mouseMoveEvent(e);
    Xmpp::Group *shown = _dissolved ? nullptr : group();
    const QPoint pos = e->pos();
    const bool overPhoto =
        QRect(columnLeft(), st::profilePadding.top(), int(st::setPhotoSize), int(st::setPhotoSize))
            .contains(pos);
    // A pressed link keeps the hand even when the mouse has been dragged off it.
    bool hand = !_removeHover.isEmpty() || !_removePress.isEmpty() || !_acceptHover.isEmpty() ||
                !_acceptPress.isEmpty() || !_rejectHover.isEmpty() || !_rejectPress.isEmpty() ||
                !_managerHover.isEmpty() || overPhoto || bool(textlnkOver());
    updateUploadButton(pos);
    if (shown && (_isOwner || _isManager)) {
        _overName = nameHotSpot().contains(pos);
        hand = hand || _overName;
    }
    setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// The button lies over the photo, so it appears just while the mouse is there and only for those
// who may change it. Showing it puts a child under the cursor, and the enter and leave handlers
// therefore call this again.
void ProfileGroupInner::updateUploadButton(const QPoint &pos) {
    Xmpp::Group *shown = _dissolved ? nullptr : group();
    const QRect photo(columnLeft(), st::profilePadding.top(), int(st::setPhotoSize),
                      int(st::setPhotoSize));
    _uploadPhoto->setVisible(shown && (_isOwner || _isManager) && photo.contains(pos));
}

void ProfileGroupInner::mousePressEvent(QMouseEvent *e) {
    _lastMousePos = e->globalPos();
    // The hover names must fit the point of this press, not that of the last move, because the
    // branches below act on them.
    updateSelected();
    if (e->button() != Qt::LeftButton) return;
    Xmpp::Group *shown = _dissolved ? nullptr : group();
    if (!_removeHover.isEmpty()) {
        // A manager cannot remove another manager. paintMemberRow draws no link there, but the
        // hover test does not look at managerFlag, so the press is refused here.
        if (_isManager && !_isOwner && shown && shown->managers().contains(_removeHover)) return;
        _removePress = _removeHover;
        update();
    } else if (!_acceptHover.isEmpty()) {
        _acceptPress = _acceptHover;
        update();
    } else if (!_rejectHover.isEmpty()) {
        _rejectPress = _rejectHover;
        update();
    } else if (!_managerHover.isEmpty()) {
        // Only the owner makes and unmakes managers.
        if (!_isOwner) return;
        _managerPress = _managerHover;
        update();
    } else if (_hoveredMemberRow < 0 || _hoveredMemberRow >= _memberRows.size()) {
        const QRect photo(columnLeft(), st::profilePadding.top(), int(st::setPhotoSize),
                          int(st::setPhotoSize));
        if (photo.contains(e->pos())) {
            // An existing photo is opened, even for the owner; the press leads to the upload only
            // when there is none to open.
            if (photoLink() && shown && shown->photo() && !shown->photo()->isNull()) {
                photoLink()->onClick(e->button());
            } else if (shown && (_isOwner || _isManager)) {
                onUpdatePhoto();
            }
        }
    } else if (_isMember) {
        Xmpp::User *user = Xmpp::peerData()->user(_memberRows.at(_hoveredMemberRow));
        if (user) {
            if (MainWidget *main = content()) main->showPeerProfile(user, false, -1, false);
            // Leaves before the text link is armed below, so opening a profile does not also start
            // a link press.
            return;
        }
    }
    // Remembers the link under the mouse, or none; mouseReleaseEvent follows it only if it is
    // released over the same one.
    textlnkDown(textlnkOver());
}

// The slot takes no arguments, so the caller stores the name in the matching target field before
// this call. The press fields cannot serve for that: they are cleared at the end of the release,
// long before the user answers the box.
void ProfileGroupInner::openConfirm(const QString &text, const QString &confirm,
                                    void (ProfileGroupInner::*slot)()) {
    auto *box = new ConfirmBox(text, confirm, st::defaultBoxButton, QString(), st::cancelBoxButton);
    connect(box, &ConfirmBox::confirmed, this, slot);
    mainShell()->showLayer(box, false, false);
}

void ProfileGroupInner::mouseReleaseEvent(QMouseEvent *e) {
    _lastMousePos = e->globalPos();
    updateSelected();
    Xmpp::Group *shown = _dissolved ? nullptr : group();
    Xmpp::Peers *peers = Xmpp::peerData();
    if (shown) {
        auto memberName = [&](const QString &name) {
            // Falls back from the name within the group to the nickname and then to the bare
            // account name, so the question has a name in it even for an unknown user.
            const QString nick = peers->groupMemberNick(_groupName, name);
            if (!nick.isEmpty()) return nick;
            Xmpp::User *user = peers->user(name);
            return user ? user->nickname() : name;
        };
        // Applicants are not members yet and have no name within the group, hence the separate
        // lookup.
        auto displayName = [&](const QString &name) {
            Xmpp::User *user = peers->user(name);
            return user ? user->displayName() : name;
        };
        // An action needs press and hover to name the same member: releasing elsewhere, or over
        // the link of another row, cancels it. At most one of the four branches runs.
        if (!_removePress.isEmpty() && _removePress == _removeHover) {
            _removeTarget = _removePress;
            openConfirm(lng_profile_sure_kick(lt_user, memberName(_removeTarget)),
                        lang(lng_box_remove), &ProfileGroupInner::onKickConfirm);
        } else if (!_managerPress.isEmpty() && _managerPress == _managerHover) {
            _managerTarget = _managerPress;
            if (shown->managers().contains(_managerTarget)) {
                openConfirm(lng_profile_sure_manager_del(lt_user, memberName(_managerTarget)),
                            lang(lng_group_manager_del), &ProfileGroupInner::onDelManagerConfirm);
            } else {
                openConfirm(lng_profile_sure_manager_set(lt_user, memberName(_managerTarget)),
                            lang(lng_group_manager_set), &ProfileGroupInner::onSetManagerConfirm);
            }
        } else if (!_acceptPress.isEmpty() && _acceptPress == _acceptHover) {
            _acceptTarget = _acceptPress;
            openConfirm(lng_profile_sure_accept(lt_user, displayName(_acceptTarget)),
                        lang(lng_profile_application_accept), &ProfileGroupInner::onAcceptConfirm);
        } else if (!_rejectPress.isEmpty() && _rejectPress == _rejectHover) {
            _rejectTarget = _rejectPress;
            openConfirm(lng_profile_sure_reject(lt_user, displayName(_rejectTarget)),
                        lang(lng_profile_application_reject), &ProfileGroupInner::onRejectConfirm);
        }
        // Separate from the chain above: a release over the name by owner or manager opens the
        // rename box, wherever the button was pressed.
        if ((_isOwner || _isManager) && nameHotSpot().contains(e->pos())) {
            MainFeatureBoxes *boxes = mainFeatureBoxes();
            const QString name = _groupName;
            // The box may outlive this page, for instance when the page is closed beneath it. The
            // guarded pointer then reads as null, and the callback answers false instead of
            // calling into a deleted object.
            QPointer<ProfileGroupInner> self(this);
            LayeredWidget *box =
                boxes
                    ? boxes->createPropertySetBox(lang(lng_set_groupname_title),
                                                  lang(lng_set_groupname_ph), shown->nickname(),
                                                  [self](const QString &text, QString *error) {
                                                      return self && self->renameGroup(text, error);
                                                  })
                    : nullptr;
            if (box) {
                mainShell()->showLayer(box, false, false);
            } else {
                LOG_W(QStringLiteral("the property box is not built yet: %1 keeps its name")
                          .arg(name));
            }
        }
    }
    if (textlnkDown()) {
        // Copied before the global is reset, as the comparison and the click below still need the
        // link.
        const TextLinkPtr pressed = textlnkDown();
        textlnkDown(TextLinkPtr());
        if (pressed == textlnkOver()) {
            // For a bot command the group's chat is opened first, and the link is followed after
            // that.
            if (reBotCommand().match(pressed->encoded()).hasMatch()) {
                if (MainWidget *main = content())
                    main->showPeerHistory(_groupName, QString(), false);
            }
            pressed->onClick(e->button());
        }
    }
    // Cleared on every release, including one that triggered nothing; a press left behind would
    // keep updateSelected from following the mouse.
    _removePress.clear();
    _acceptPress.clear();
    _rejectPress.clear();
    _managerPress.clear();
    update();
}

void ProfileGroupInner::enterEvent(QEvent *e) {
    // This event type carries no position, so the cursor is asked directly.
    _lastMousePos = QCursor::pos();
    updateSelected();
    ProfileInnerBase::enterEvent(e);
}

void ProfileGroupInner::leaveEvent(QEvent *e) {
    _lastMousePos = QCursor::pos();
    updateSelected();
    // Left for the photo button itself (its own leave comes back here) or for elsewhere.
    updateUploadButton(mapFromGlobal(_lastMousePos));
    ProfileInnerBase::leaveEvent(e);
}

void ProfileGroupInner::enterFromChildEvent(QEvent *) {
    // Coming back from a child widget, the page makes sure it still gets moves without a button
    // held, which the hover logic depends on.
    setMouseTracking(true);
    _lastMousePos = QCursor::pos();
    updateSelected();
    updateUploadButton(mapFromGlobal(_lastMousePos));
}

void ProfileGroupInner::leaveToChildEvent(QEvent *) {
    _lastMousePos = QCursor::pos();
    updateSelected();
}

// ---- the confirmed row actions ----

void ProfileGroupInner::onKickConfirm() {
    // Group and main widget are looked up again here, as either may have gone while the box was
    // open. The accept and reject slots do the same.
    Xmpp::Group *shown = group();
    MainWidget *main = content();
    if (shown && main && !_removeTarget.isEmpty()) main->kickParticipant(shown, _removeTarget);
}

void ProfileGroupInner::onSetManagerConfirm() {
    // Read at confirmation from the registry's current record: managers added meanwhile by
    // someone else stay in the list sent.
    Xmpp::Group *shown = group();
    MainWidget *main = content();
    if (!shown || !main || _managerTarget.isEmpty()) return;
    // The request carries the complete list, not the one change: with managers a and b and the
    // target c it sends a, b, c. If c has become a manager meanwhile, nothing is sent.
    QStringList names = shown->managers().keys();
    if (names.contains(_managerTarget)) return;
    names.append(_managerTarget);
    main->manageManager(shown, names);
}

void ProfileGroupInner::onDelManagerConfirm() {
    Xmpp::Group *shown = group();
    MainWidget *main = content();
    if (!shown || !main || _managerTarget.isEmpty()) return;
    // The counterpart with the remaining names: a, b, c without b sends a, c. A target that is no
    // longer a manager needs no request.
    QStringList names = shown->managers().keys();
    if (!names.contains(_managerTarget)) return;
    names.removeAll(_managerTarget);
    main->manageManager(shown, names);
}

void ProfileGroupInner::onAcceptConfirm() {
    Xmpp::Group *shown = group();
    MainWidget *main = content();
    if (shown && main && !_acceptTarget.isEmpty()) {
        main->acceptJoinApplication(shown, _acceptTarget);
    }
}

void ProfileGroupInner::onRejectConfirm() {
    Xmpp::Group *shown = group();
    MainWidget *main = content();
    if (shown && main && !_rejectTarget.isEmpty()) {
        main->rejectJoinApplication(shown, _rejectTarget);
    }
}

bool ProfileGroupInner::renameGroup(const QString &text, QString *error) const {
    if (text.isEmpty()) {
        if (error) *error = lang(lng_set_groupname_empty);
        return false;
    }
    // Length counts UTF-16 units, so 15 plain letters pass and 16 fail, while a character outside
    // the basic plane counts twice: eight such emoji are already 16.
    if (text.size() > kGroupNameMax) {
        if (error) *error = lang(lng_set_groupname_too_long);
        return false;
    }
    // The name as it stands changes nothing: the box closes without a request, which would
    // put a "changed the group name" tip in every member's window.
    const Xmpp::Group *shown = group();
    if (shown && text == shown->nickname()) return true;
    Xmpp::XmppManager *manager = Xmpp::manager();
    // Without a manager the result is false with no error text set.
    return manager && manager->setGroupName(_groupName, text);
}

// ---- the Orvo ID ----

bool ProfileGroupInner::setOrvoId(const QString &text, QString *error) const {
    // The format is checked locally first, and that check fills in the error text. A true result
    // only says the request was taken; the server's verdict arrives in onGroupOrvoIDSetResult.
    if (!profileGroupOrvoIdValid(text, error)) return false;
    Xmpp::XmppManager *manager = Xmpp::manager();
    return manager && manager->setOrvoID(_groupName, text);
}

void ProfileGroupInner::onGroupOrvoIdSet() {
    Xmpp::Group *shown = group();
    // An ID is set once from here: a group that has got one meanwhile, perhaps through another
    // manager, opens no box.
    if (!shown || !shown->orvoId().isEmpty()) return;
    MainFeatureBoxes *boxes = mainFeatureBoxes();
    QPointer<ProfileGroupInner> self(this);
    LayeredWidget *box =
        boxes ? boxes->createPropertySetBox(lang(lng_set_grouporvoid_title),
                                            lang(lng_set_grouporvoid_ph), QString(),
                                            [self](const QString &text, QString *error) {
                                                return self && self->setOrvoId(text, error);
                                            })
              : nullptr;
    if (!box) {
        LOG_W(QStringLiteral("the property box is not built yet: %1 gets no Orvo ID")
                  .arg(_groupName));
        return;
    }
    mainShell()->showLayer(box, false, false);
}

void ProfileGroupInner::onGroupOrvoIDSetResult(int code, QString info) {
    // Zero means success and stays silent; any other code opens the box.
    if (code == 0) return;
    // The server's reason, when it gives one, stands on a line of its own.
    QString text = lang(lng_set_grouporvoid_failed);
    if (!info.isEmpty()) text += QLatin1Char('\n') + info;
    auto *box = new InformBox(text, QString(), st::defaultBoxButton);
    mainShell()->showLayer(box, false, false);
}

// ---- the photo ----

bool ProfileGroupInner::photoAcceptable(const QImage &image) {
    // Needed ahead of the ratio test, which a null image of 0 by 0 would pass.
    if (image.isNull()) return false;
    // Neither side may be more than ten times the other: 1000 by 100 is accepted, 1001 by 100 is
    // not. Multiplying instead of dividing avoids rounding, which would let 1001 by 100 through as
    // 10.
    return image.width() <= 10 * image.height() && image.height() <= 10 * image.width();
}

void ProfileGroupInner::onUpdatePhoto() {
    // Removes the message of an earlier attempt, so it does not stand beside a new choice.
    saveError(QString());
    QString file;
    QByteArray content;
    // For a list of ".jpg" and ".png" this gives "Image files (*.jpg *.png)", followed by the
    // filter for all files.
    const QString filter = QStringLiteral("Image files (*") +
                           cImgExtensions().join(QStringLiteral(" *")) + QStringLiteral(");;") +
                           cFileFilterAll();
    if (!filedialogGetOpenFile(file, content, lang(lng_choose_images), filter)) return;
    QImage image;
    // The dialog may return the data itself or a path; data takes precedence. With neither, the
    // image stays null and is refused below like an unreadable file.
    if (!content.isEmpty()) {
        image = App::readImage(content);
    } else if (!file.isEmpty()) {
        image = App::readImage(file);
    }
    if (!photoAcceptable(image)) {
        saveError(lang(lng_bad_photo));
        return;
    }
    MainFeatureBoxes *boxes = mainFeatureBoxes();
    LayeredWidget *box = boxes ? boxes->createPhotoCropBox(image, _groupName) : nullptr;
    if (!box) {
        LOG_W(QStringLiteral("the photo crop box is not built yet: %1 keeps its photo")
                  .arg(_groupName));
        return;
    }
    // Tied to the closing of the box, whichever way it is closed, and connected before the box is
    // shown.
    connect(box, &LayeredWidget::closed, this, &ProfileGroupInner::onPhotoUpdateStart);
    mainShell()->showLayer(box, false, false);
}

// ---- the actions ----

void ProfileGroupInner::onStartVideo() {
    Xmpp::Group *shown = group();
    MainWidget *main = content();
    if (shown && main) main->onVoipConfSelect(true, shown);
}

void ProfileGroupInner::onAddParticipant() {
    if (!group()) return;
    MainFeatureBoxes *boxes = mainFeatureBoxes();
    LayeredWidget *box =
        boxes ? boxes->createInviteToGroupBox(_groupName, int(st::boxWideWidth)) : nullptr;
    if (!box) {
        LOG_W(QStringLiteral("the member picker is not built yet: nobody invited to %1")
                  .arg(_groupName));
        return;
    }
    mainShell()->showLayer(box, false, false);
}

void ProfileGroupInner::onJoinGroup() {
    Xmpp::Group *shown = group();
    if (!shown) return;
    MainFeatureBoxes *boxes = mainFeatureBoxes();
    LayeredWidget *box = boxes ? boxes->createJoinGroupBox(shown) : nullptr;
    if (!box) {
        LOG_W(
            QStringLiteral("the join box is not built yet: no application to %1").arg(_groupName));
        return;
    }
    mainShell()->showLayer(box, false, false);
}

QString ProfileGroupInner::getGenderZH(Xmpp::User::Gender gender) {
    return ProfileExport::genderText(gender);
}

QString ProfileGroupInner::getExportMsgShowContent(Xmpp::Message *msg) {
    return ProfileExport::messageContent(msg);
}

// An empty result means the user cancelled the dialog; both callers then stop without a message.
QString ProfileGroupInner::exportPath(const QString &prefix) const {
    QString path;
    const QString suggested =
        filedialogDefaultName(prefix, QStringLiteral(".csv"), QString(), false);
    if (!filedialogGetSaveFile(path, lang(lng_save_file), ProfileExport::fileFilter(), suggested)) {
        return QString();
    }
    return path;
}

void ProfileGroupInner::showExportResult(bool ok, const QString &path, const QString &error,
                                         bool history) {
    QString text;
    if (ok) {
        // The history box has a space before the line break, as it always had.
        text = QString(lang(lng_group_export_members_tip_title)) + QLatin1Char('\n') +
               QString(lang(lng_goup_export_members_tip_saved_at)) +
               (history ? QStringLiteral(" \r\n") : QStringLiteral("\r\n")) + path;
    } else {
        text = lng_group_export_failed(lt_error, error);
    }
    mainShell()->showLayer(new InformBox(text), false, false);
}

void ProfileGroupInner::onExportMembers() {
    if (!group()) return;
    const QString path = exportPath(QStringLiteral("members"));
    if (path.isEmpty()) return;
    QString error;
    // Exports the names in the order of the rows on the page, not in that of the record.
    const bool ok = App::writeCSVFile(path, ProfileExport::memberRows(_memberRows), &error);
    if (!ok) LOG_W(QStringLiteral("the member list was not exported: %1").arg(error));
    showExportResult(ok, path, error, false);
}

void ProfileGroupInner::onCreateQrcode() {
    if (Xmpp::Group *shown = group()) requestProfileQrCode(QStringLiteral("groupinfo"), shown);
}

void ProfileGroupInner::onExportHistory() {
    Xmpp::Group *shown = group();
    // One export at a time: the field stays set from here until exportHistoryFinished clears it.
    if (!shown || _historyExport) return;
    if (!cSecurityMode()) {
        mainShell()->showLayer(new InformBox(lang(lng_profile_export_history_error_in_plain_mode)),
                               false, false);
        return;
    }
    const QString path = exportPath(QStringLiteral("history"));
    if (path.isEmpty()) return;
    auto *waiting = new WaitingBox(this);
    _exportWaiting = waiting;
    // The waiting box goes up only after a path has been chosen, so a cancelled dialog leaves
    // nothing to close.
    mainShell()->showLayer(waiting, true, false);
    // The page's child: closing the page cancels it.
    _historyExport = new ProfileExport::HistoryExport(
        this, _groupName, shown->nickname(), path, [this](bool ok, QString written, QString error) {
            exportHistoryFinished(ok, written, error);
        });
    // Started after the field is set, because the finishing callback reads that field to dispose
    // of the export.
    _historyExport->start();
}

bool ProfileGroupInner::exportingHistory() const {
    return _historyExport && _historyExport->running();
}

void ProfileGroupInner::exportHistoryFinished(bool ok, const QString &path, const QString &error) {
    // Called by the export itself: it goes once that call has returned.
    if (ProfileExport::HistoryExport *done = _historyExport) done->deleteLater();
    // Cleared before the boxes are handled, which allows the next export to begin.
    _historyExport = nullptr;
    if (!ok) LOG_W(QStringLiteral("the history was not exported: %1").arg(error));
    // Tells the waiting box the work is over, on failure as well, before the result is shown.
    if (_exportWaiting) emit _exportWaiting->exportHistoryFinish();
    showExportResult(ok, path, error, true);
}

void ProfileGroupInner::onClearGroupHistory() {
    Xmpp::Group *shown = group();
    if (!shown) return;
    auto *box = new ConfirmBox(lng_sure_delete_group_history(lt_group, shown->displayName()),
                               lang(lng_box_delete), st::attentionBoxButton, QString(),
                               st::cancelBoxButton);
    connect(box, &ConfirmBox::confirmed, this, &ProfileGroupInner::onClearHistorySure);
    mainShell()->showLayer(box, false, false);
}

// ---- the switches ----

bool ProfileGroupInner::switchSendable(Switch which) const {
    // The gate for all the switch slots below. When it returns true the group and the manager
    // exist, and the slots use both without further tests. A disabled box is refused here even if
    // its click signal gets through.
    if (_switches[which]->getState() & Button::FlagDisabled) return false;
    return group() && Xmpp::manager();
}

void ProfileGroupInner::onScreenshotPunish() {
    // Like the other slots, this negates the value in the group's record and not the tick of the
    // box, which the click may have changed already. The tick is put right when reloadData reads
    // the record again.
    if (!switchSendable(ScreenshotPunish)) return;
    (void)Xmpp::manager()->setScreenshotPunish(_groupName,
                                               group()->screenshotPunish() != Xmpp::Peer::On);
}

void ProfileGroupInner::onEnableRemoteDestroy() {
    if (!switchSendable(RemoteDestroy)) return;
    // A non-empty return value means the request went out. The flag matters because the answering
    // signal carries just the new state and no group name: without it the page could not tell its
    // own request from one made elsewhere.
    _pending[RemoteDestroy] =
        !Xmpp::manager()->setRemoteDestroySwitch(_groupName, !group()->remoteDestroy()).isEmpty();
}

void ProfileGroupInner::onVoiceOnlyMode() {
    if (!switchSendable(VoiceOnly)) return;
    (void)Xmpp::manager()->setGroupVoiceOnlyMode(_groupName, !group()->voiceState());
}

void ProfileGroupInner::onMembersMutedMode() {
    if (!switchSendable(MembersMuted)) return;
    (void)Xmpp::manager()->setMembersMutedMode(_groupName, !group()->forbiddenState());
}

void ProfileGroupInner::onGroupOrvoIdSearchable() {
    if (!switchSendable(Searchable)) return;
    _pending[Searchable] = !Xmpp::manager()
                                ->setGroupOrvoIdSearchable(_groupName, !group()->orvoIdSearchable())
                                .isEmpty();
}

void ProfileGroupInner::onGroupPublicSwitch() {
    if (!switchSendable(Public)) return;
    _pending[Public] = !Xmpp::manager()
                            ->setGroupPublicSwitch(_groupName, !group()->groupPublicSwitchState())
                            .isEmpty();
}

void ProfileGroupInner::onMemberSendTopMessage() {
    if (!switchSendable(MemberTopMessage)) return;
    (void)Xmpp::manager()->setGroupMemberSendTopMessage(_groupName,
                                                        !group()->memberSendTopMessage());
}

void ProfileGroupInner::onGroupAutoRequestAgree() {
    if (!switchSendable(AutoAgree)) return;
    (void)Xmpp::manager()->setGroupAutoRequestAgree(_groupName, !group()->autoRequestAgree());
}

void ProfileGroupInner::onHideMember() {
    // Checks the role on its own besides the box being enabled.
    if (!switchSendable(MemberInvisible) || (!_isOwner && !_isManager)) return;
    (void)Xmpp::manager()->setGroupMemberHide(_groupName, !group()->memberHide());
}

// ---- session events ----

void ProfileGroupInner::onGroupUpdated(Xmpp::Group *updated) {
    if (!updated || updated->name() != _groupName) return;
    reloadData();
    refresh();
}

void ProfileGroupInner::onUserUpdated(Xmpp::User *user) {
    // Repainting is enough, since rows are refilled as they are painted. Users outside the list
    // cause no work.
    if (user && _memberRows.contains(user->name())) update();
}

void ProfileGroupInner::onPeerRemoved(Xmpp::Peer *removed) {
    if (!removed || removed->name() != _groupName) return;
    Xmpp::Group *shown = group();
    // If the record is gone, or the user owned the group, the page has nothing left to show and
    // steps back. Otherwise, as after leaving someone else's group, it stays open and reloads with
    // the visitor's roles.
    if (!shown || shown->owner() == Xmpp::selfName()) {
        if (MainWidget *main = content()) main->showBackFromStack();
        return;
    }
    reloadData();
    refresh();
}

void ProfileGroupInner::onGroupApplicationRecordsUpdated() {
    if (!_isOwner && !_isManager) return;
    // The list is rebuilt before refresh, because its length goes into the page height.
    reorderApplications();
    refresh();
}

void ProfileGroupInner::onGroupsSearched(QString filter, Xmpp::XmppResult result,
                                         Xmpp::PeerRefs groups, bool found) {
    if (result != Xmpp::XmppResultSuccess) return;
    // A successful search with no match for this group's name is what marks it as dissolved; a
    // failed request returns above and proves nothing. When something was found the record is just
    // read again.
    if (found) {
        if (groups.isEmpty()) return;
        reloadData();
        refresh();
    } else if (filter == _groupName) {
        clearGroupData();
        if (MainWidget *main = content()) main->showGroupNotFoundLayer();
    }
}

void ProfileGroupInner::onGroupPublicSwitchChanged(bool on) {
    // Answers that this page did not ask for are ignored. The flag is cleared at the first one, so
    // a single request accepts a single answer; the searchable and remote-destroy slots work the
    // same way.
    if (!_pending[Public]) return;
    _pending[Public] = false;
    _switches[Public]->setChecked(on);
    update();
}

void ProfileGroupInner::onGroupOrvoIdSearchableChanged(bool on) {
    if (!_pending[Searchable]) return;
    _pending[Searchable] = false;
    _switches[Searchable]->setChecked(on);
    update();
}

void ProfileGroupInner::onGroupRemoteDestroyChange(bool on) {
    if (!_pending[RemoteDestroy]) return;
    _pending[RemoteDestroy] = false;
    _switches[RemoteDestroy]->setChecked(on);
    update();
}

void ProfileGroupInner::onCloudCapacityUpdate(bool ok, QString peerName, QString) {
    // The signal is shared by all peers, so the name is compared first. The figures themselves are
    // read from the group's record.
    if (ok && peerName == _groupName) reloadData();
}
