/*
 * Lets the user tick peers in one of three lists that share the same area: the contact list, the
 * public users and the filter results. When one list gives way to another, its ticks are copied to
 * the one that takes over, so the selection survives the change; _contactsMode remembers which
 * main list lies behind the filter. onSubmit() hands the ticks of the list on show to
 * onSelectedPeers(), which the subclasses turn into a new group or into invitations.
 */
#include "boxes/PeerSelectBox.h"

#include "app/appaccessors.h"
#include "app/application.h"
#include "app/window.h"
#include "boxes/OrganizationListBoxFoot.h"
#include "core/logs.h"
#include "lang/lang.h"
#include "main/mainwidget.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"
#include "session/sync/UserSettings.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/boxes/ScrollableBox.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <utility>

namespace {

// Replacements for the two default functions below, shared by all boxes; while one is null,
// onGroupCreated() uses the default.
CreateGroupPeerSelectBox::SettingsCloser pickerSettingsCloser = nullptr;
CreateGroupPeerSelectBox::PhotoUploader pickerPhotoUploader = nullptr;

void pickerCloseSettings() {
    if (TWindow *window = App::wnd()) window->hideSettings(false);
}

void pickerUploadPhoto(const QImage &photo, const QString &group) {
    if (Application *application = Application::app())
        application->uploadProfilePhoto(photo, group);
}

} // namespace

PeerSelectBox::PeerSelectBox(PeerSelectBoxType type, const QStringList &heldPeers,
                             const FootText &footText, int width)
    : AbstractBox(width),
      _type(type),
      _footText(footText),
      _filter(new InputField(this, st::boxSearchField, lang(lng_participant_filter))),
      _filterCancel(new IconedButton(this, st::boxSearchCancel)),
      _shadow(new ScrollableBoxShadow(this)),
      _tree(new PeerSelectListView(heldPeers, this)),
      _filterList(new PeerSelectFilterListView(this)),
      _publicUsers(new PublicUserSelectListView(this)),
      _footer(new OrganizationListBoxFoot(this, footText.submit, footText.back)),
      _contentTop(int(st::boxTitleHeight) + _filter->height()) {
    _filterCancel->setAttribute(Qt::WA_OpaquePaintEvent);
    _filterCancel->hide();
    // Each start() restarts the timer, so quick typing leads to one search, kSearchDelay after the
    // last key.
    _timer.setSingleShot(true);
    setBlueTitle(true);
    setMaxHeight(int(st::boxMaxListHeight));
    // Opening the public users is a signal of its own. The tick signals of the three lists all end
    // in onUpdateSelected(), which repaints the counter in the title.
    connect(_tree, &PeerSelectListView::selectedPublic, this, &PeerSelectBox::onSelectPublic);
    connect(_tree, &PeerSelectListView::selectedPeer, this, &PeerSelectBox::onUpdateSelected);
    connect(_tree, &PeerSelectListView::unSelectedPeer, this, &PeerSelectBox::onUpdateSelected);
    connect(_filterList, &PeerSelectFilterListView::selectedPeer, this,
            &PeerSelectBox::onUpdateSelected);
    connect(_filterList, &PeerSelectFilterListView::unSelectedPeer, this,
            &PeerSelectBox::onUpdateSelected);
    connect(_publicUsers, &PublicUserSelectListView::selectedPeer, this,
            &PeerSelectBox::onUpdateSelected);
    connect(_publicUsers, &PublicUserSelectListView::unSelectedPeer, this,
            &PeerSelectBox::onUpdateSelected);
    const int listTop = _contentTop + int(st::lineWidth);
    _tree->move(0, listTop);
    _tree->show();
    _filterList->move(0, listTop);
    _filterList->hide();
    _publicUsers->move(0, listTop);
    _publicUsers->hide();
    connect(_filter, &InputField::changed, this, &PeerSelectBox::onFilterUpdate);
    connect(_filterCancel, &IconedButton::clicked, this, &PeerSelectBox::onFilterCancel);
    connect(&_timer, &QTimer::timeout, this, &PeerSelectBox::onAutoSearchContacts);
    connect(_footer->cancelButton, &BoxButton::clicked, this, &PeerSelectBox::onBack);
    connect(_footer->submitButton, &BoxButton::clicked, this, &PeerSelectBox::onSubmit);
    prepare();
}

// Moves the ticks into the filter list when a filter begins and back when it ends. With Ann ticked
// among the contacts, typing "bo" gives the filter list Ann; ticking Bob there and clearing the
// field gives the contact list Ann and Bob.
void PeerSelectBox::onFilterUpdate() {
    const QString &text = _filter->getLastText();
    if (text.isEmpty()) {
        _filterCancel->hide();
        // Only a shown filter list holds the ticks: an empty one hidden must not untick the
        // main list.
        const bool filtering = !_filterList->isHidden();
        if (_contactsMode) {
            if (filtering) _tree->setSelectedPeers(_filterList->selectedPeers());
            if (_tree->isHidden()) _tree->show();
            _footer->setButtonText(_footText.submit, _footText.back);
        } else {
            if (filtering) _publicUsers->setSelectedPeers(_filterList->selectedPeers());
            if (_publicUsers->isHidden()) _publicUsers->show();
            _footer->setButtonText(_footText.submit, lang(lng_create_group_back));
        }
        // Emptied only after the main list has taken the ticks above; the other way round the
        // selection would be lost.
        if (filtering) {
            _filterList->hide();
            _filterList->setHoldPeers({});
            _filterList->setSelectedPeers({});
        }
        // The empty filter is applied on the next pass of the event loop, and the restart replaces
        // a search still waiting for its delay.
        _timer.start(0);
    } else {
        _filterCancel->show();
        if (!_tree->isHidden()) _tree->hide();
        if (!_publicUsers->isHidden()) _publicUsers->hide();
        // Copied only when the filter list first appears. Doing it at each key would overwrite
        // ticks made among the results with the older ones of the main list.
        if (_filterList->isHidden()) {
            _filterList->setSelectedPeers(_contactsMode ? _tree->selectedPeers()
                                                        : _publicUsers->selectedPeers());
            _filterList->setHoldPeers(_contactsMode ? _tree->holdPeers()
                                                    : _publicUsers->holdPeers());
            _filterList->show();
        }
        _footer->setButtonText(_footText.submit, lang(lng_create_group_back));
        _timer.start(kSearchDelay);
    }
    update();
}

void PeerSelectBox::onFilterCancel() { _filter->setText(QString()); }

// Reads the field when the timer fires, not when the key was pressed. Spaces around the text are
// dropped: " bo " searches for "bo", and spaces alone pass an empty filter while the filter list
// stays on show.
void PeerSelectBox::onAutoSearchContacts() {
    _filterList->updateFilter(_filter->getLastText().trimmed());
}

// Goes back one step at a time: first the filter is cleared, then the public users give way to the
// contacts, and only from there does the box close. With a filter typed over the public users that
// takes three presses.
void PeerSelectBox::onBack() {
    if (!_filter->getLastText().isEmpty()) {
        onFilterCancel();
    } else if (_publicUsers->isHidden()) {
        onClose();
    } else {
        onBackToContact();
    }
}

void PeerSelectBox::onBackToContact() {
    // Taken over before the public list is emptied below. Held peers need no copying back, as
    // onSelectPublic() copied them from the contact list and left them there.
    _tree->setSelectedPeers(_publicUsers->selectedPeers());
    _contactsMode = true;
    if (_tree->isHidden()) _tree->show();
    if (!_publicUsers->isHidden()) _publicUsers->hide();
    _publicUsers->setHoldPeers({});
    _publicUsers->setSelectedPeers({});
    _footer->setButtonText(_footText.submit, _footText.back);
    update();
}

// Asks isHidden(), a list's own state, in the same order as titleText() and titleCounter(), so
// what is submitted is what the title counts.
void PeerSelectBox::onSubmit() {
    if (!_tree->isHidden()) {
        onSelectedPeers(_tree->selectedPeers(), _tree->holdPeers());
    } else if (!_filterList->isHidden()) {
        onSelectedPeers(_filterList->selectedPeers(), _filterList->holdPeers());
    } else if (!_publicUsers->isHidden()) {
        onSelectedPeers(_publicUsers->selectedPeers(), _publicUsers->holdPeers());
    } else {
        onSelectedPeers({}, {});
    }
}

void PeerSelectBox::onSelectPublic() {
    // With the public switch off the picker gives way to an explanation, and no list is changed.
    if (!Xmpp::userSettings(Xmpp::userSettingsName()).publicSwitch) {
        Ui::replaceLayer(new InformBox(lang(lng_discovery_about), QString(), st::defaultBoxButton));
        return;
    }
    // Cleared while _contactsMode still has its old value: coming from the contacts,
    // onFilterUpdate() then returns the ticks to the contact list, from where they are copied
    // below.
    if (!_filter->getLastText().isEmpty()) _filter->setText(QString());
    _tree->hide();
    _contactsMode = false;
    // A public list already on show keeps its own ticks, which may be newer than those of the
    // contact list.
    if (_publicUsers->isHidden()) {
        _publicUsers->setSelectedPeers(_tree->selectedPeers());
        _publicUsers->setHoldPeers(_tree->holdPeers());
        // Called once the list has both its ticks and its held peers, and before it is shown.
        _publicUsers->readyToShow();
        _publicUsers->show();
    }
    _footer->setButtonText(_footText.submit, lang(lng_create_group_back));
    update();
}

void PeerSelectBox::onUpdateSelected(QString) { update(); }

QString PeerSelectBox::titleText() const {
    if (!_tree->isHidden() || !_filterList->isHidden()) return lang(lng_profile_add_participant);
    if (!_publicUsers->isHidden()) return lang(lng_discover_interesting_person);
    return lang(lng_contacts_header);
}

QString PeerSelectBox::titleCounter() const {
    int select = 0, hold = 0;
    if (!_tree->isHidden()) {
        select = _tree->selectCount();
        hold = _tree->holdCount();
    } else if (!_filterList->isHidden()) {
        select = _filterList->selectCount();
        hold = _filterList->holdCount();
    } else if (!_publicUsers->isHidden()) {
        select = _publicUsers->selectCount();
        hold = _publicUsers->holdCount();
    } else {
        return QString();
    }
    // A new group holds the user as a fixed member, who is left out of the count: three ticked and
    // one held give 3 + 1 - 1 = 3. qMax() keeps an empty list from showing -1.
    if (_type == CreateGroup) return QString::number(qMax(0, select + hold - 1));
    // An invitation shows both numbers: two ticked for a group with ten held members gives 2 and
    // 10.
    return lng_group_invite_select_and_total(lt_new_select, QString::number(select),
                                             lt_total_members, QString::number(hold));
}

void PeerSelectBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, titleText(), titleCounter());
}

void PeerSelectBox::resizeEvent(QResizeEvent *e) {
    AbstractBox::resizeEvent(e);
    const int top = int(st::boxTitleHeight);
    _filter->setGeometry(0, top, width(), _filter->height());
    _filterCancel->move(width() - _filterCancel->width(), top);
    _shadow->setGeometry(0, top + _filter->height(), width(), int(st::lineWidth));
    const int listTop = _contentTop + int(st::lineWidth);
    // What remains between the filter and the footer, less the scroll skip. With a height of 500,
    // a list top of 101, a skip of 10 and a footer of 60, it is 329. All three lists get the same
    // rectangle, so switching between them needs no new layout.
    const int listHeight = qMax(0, height() - listTop - int(st::boxScrollSkip) - _footer->height());
    _tree->setGeometry(0, listTop, width(), listHeight);
    _filterList->setGeometry(0, listTop, width(), listHeight);
    _publicUsers->setGeometry(0, listTop, width(), listHeight);
    _footer->setGeometry(0, height() - _footer->height(), width(), _footer->height());
}

void PeerSelectBox::hideAll() {
    _tree->hide();
    _filterList->hide();
    _publicUsers->hide();
    _filterCancel->hide();
    _filter->hide();
    _shadow->hide();
    _footer->hide();
    AbstractBox::hideAll();
}

void PeerSelectBox::showAll() {
    // With an empty filter one main list comes back, chosen by _contactsMode, because hideAll()
    // has hidden both and their own state no longer tells which was on show.
    if (_filter->getLastText().isEmpty()) {
        _tree->setVisible(_contactsMode);
        _publicUsers->setVisible(!_contactsMode);
    }
    _filter->show();
    _shadow->show();
    _filterCancel->setVisible(!_filter->getLastText().isEmpty());
    _footer->show();
    AbstractBox::showAll();
}

void PeerSelectBox::showDone() { _filter->setFocus(); }

// ---- creating a group ----

CreateGroupPeerSelectBox::SettingsCloser
CreateGroupPeerSelectBox::setSettingsCloser(SettingsCloser closer) {
    // Returns the previous function so that the caller can put it back; setting null brings back
    // the default.
    return std::exchange(pickerSettingsCloser, closer);
}

CreateGroupPeerSelectBox::PhotoUploader
CreateGroupPeerSelectBox::setPhotoUploader(PhotoUploader uploader) {
    return std::exchange(pickerPhotoUploader, uploader);
}

// The user goes in as a held peer, which is what the -1 in titleCounter() counts on.
CreateGroupPeerSelectBox::CreateGroupPeerSelectBox(const QString &groupName, const QString &title,
                                                   const QImage &photo, int width)
    : PeerSelectBox(CreateGroup, QStringList(Xmpp::selfName()),
                    FootText{lang(lng_create_group_create), lang(lng_create_group_back)}, width),
      _groupName(groupName),
      _title(title),
      _photo(photo) {
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        connect(manager, &Xmpp::XmppManager::groupCreated, this,
                &CreateGroupPeerSelectBox::onGroupCreated);
}

void CreateGroupPeerSelectBox::onSelectedPeers(QStringList selected, QStringList) {
    // The user comes first, and a name already in the list is skipped: ticks of Ann, Ann and the
    // user give the user and Ann. The held peers are ignored, as the user is the one peer held
    // here.
    QStringList members(Xmpp::selfName());
    for (const QString &name : selected)
        if (!members.contains(name)) members << name;
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) return;
    // The box stays open until onGroupCreated() receives the answer with this id.
    _pending = manager->createGroup(_groupName, members, _title, QString(), false);
}

void CreateGroupPeerSelectBox::onGroupCreated(QString requestId, Xmpp::XmppResult result, QString) {
    // The signal reports other requests too, so the id decides. The test for an empty _pending
    // keeps an answer with an empty id from matching while nothing is awaited.
    if (_pending.isEmpty() || requestId != _pending) return;
    _pending.clear();
    if (result != Xmpp::XmppResultSuccess) {
        update();
        Ui::showLayer(
            new InformBox(lang(lng_create_group_fail_dialog), QString(), st::defaultBoxButton));
        return;
    }
    // Copied before the layer is hidden, and no member is read afterwards, so the rest works even
    // if hiding the layer deletes the box.
    const QString group = _groupName;
    const QImage photo = _photo;
    Ui::hideLayer(false);
    (pickerSettingsCloser ? pickerSettingsCloser : pickerCloseSettings)();
    // A null image means that no photo was chosen. The upload has to wait until here because it
    // needs a group that exists.
    if (!photo.isNull())
        (pickerPhotoUploader ? pickerPhotoUploader : pickerUploadPhoto)(photo, group);
}

// ---- inviting into a group ----

InviteToGroupPeerSelectBox::InviteToGroupPeerSelectBox(const QString &groupName, int width)
    : PeerSelectBox(InviteToGroup, QStringList(),
                    FootText{lang(lng_participant_invite), lang(lng_cancel)}, width),
      _groupName(groupName) {
    // Members of a known group are held, so the title can count them beside the new ticks. For an
    // unknown group the box closes itself, through a timer, because onClose() should not run while
    // the constructor is still at work.
    if (Xmpp::Group *group = Xmpp::peerData()->group(groupName)) {
        setHoldPeers(group->members());
    } else {
        _closeTimer.setSingleShot(true);
        connect(&_closeTimer, &QTimer::timeout, this, &AbstractBox::onClose);
        _closeTimer.start(kUnknownGroupCloseDelay);
    }
}

void InviteToGroupPeerSelectBox::onSelectedPeers(QStringList selected, QStringList) {
    // Looked up again, since the group may have gone while the box was open. Without a group or a
    // tick nothing is sent and the box stays.
    Xmpp::Group *group = Xmpp::peerData()->group(_groupName);
    if (selected.isEmpty() || !group) return;
    QStringList invited;
    // Checked against the members of this moment: whoever joined after the box opened is not
    // invited again.
    for (const QString &name : selected)
        if (!group->containsMember(name)) invited << name;
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        manager->inviteMembersToGroup(_groupName, invited);
    // Copied for the same reason as in onGroupCreated(): the member is not touched once the layer
    // is hidden.
    const QString name = _groupName;
    Ui::hideLayer(false);
    // qobject_cast gives null when there is no main widget of this type, and the group's history
    // is then not opened.
    if (auto *content = qobject_cast<MainWidget *>(App::main()))
        content->showPeerHistory(name, QString(), false);
}
