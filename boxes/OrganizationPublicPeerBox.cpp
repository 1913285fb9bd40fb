/*
 * Frames a peer list with a title, a filter field and a foot bar, and carries signals between
 * them. Typing in the field and clicks in the foot end in calls on _inner; the list answers with
 * signals that change the title, switch the kind shown or close the box. _topSkip and _bottomSkip
 * hold the room kept free above and below the list, and place() turns them into geometry, so they
 * must be current before it runs.
 */
#include "boxes/OrganizationPublicPeerBox.h"

#include "boxes/OrganizationPeerInner.h"
#include "lang/lang.h"
#include "session/login/Server.h"
#include "ui/boxes/ScrollableBox.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

organizationPeerBoxBottom::organizationPeerBoxBottom(QWidget *parent)
    : QWidget(parent),
      _shadow(new ScrollableBoxShadow(this)),
      _selectAll(new BoxButton(this, lang(lng_public_select_all), st::cancelBoxButton)),
      _addFriends(new BoxButton(this, lang(lng_public_add_friend), st::defaultBoxButton)) {
    resize(width(), int(st::publicPeerBoxFootHeight));
    connect(_selectAll, &BoxButton::clicked, this, &organizationPeerBoxBottom::selectAll);
    connect(_addFriends, &BoxButton::clicked, this, &organizationPeerBoxBottom::addFriends);
}

void organizationPeerBoxBottom::resizeEvent(QResizeEvent *) {
    _shadow->setGeometry(0, 0, width(), int(st::lineWidth));
    // Laid out from the right edge inwards: _selectAll takes its position from the x of
    // _addFriends, so _addFriends has to move first.
    const int y = (height() - _addFriends->height()) / 2;
    _addFriends->move(width() - st::boxButtonPadding.right() - _addFriends->width(), y);
    _selectAll->move(_addFriends->x() - st::boxButtonPadding.left() - _selectAll->width(), y);
}

OrganizationPublicPeerBox::OrganizationPublicPeerBox(int width)
    : AbstractBox(width),
      _inner(new OrganizationPeerInner(this)),
      _foot(new organizationPeerBoxBottom(this)),
      _filter(new InputField(this, st::boxSearchField, lang(lng_public_user_filter))),
      _filterCancel(new IconedButton(this, st::boxSearchCancel)),
      _shadow(new ScrollableBoxShadow(this)) {
    init();
    prepare();
}

bool OrganizationPublicPeerBox::footWanted() const {
    return _inner->innerType() == OrganizationPeerInner::OrganizationPeerInnerTypeContact &&
           !Xmpp::server().dynamicFunctionInfo.autoAddFriend;
}

void OrganizationPublicPeerBox::init() {
    setBlueTitle(true);
    setMaxHeight(int(st::boxMaxListHeight));
    _topSkip = int(st::boxTitleHeight) + _filter->height();
    // The foot's room is reserved from the start when the list opens on contacts; onSwitchType()
    // works it out again when the kind changes.
    _bottomSkip = int(st::boxScrollSkip) + (footWanted() ? int(st::publicPeerBoxFootHeight) : 0);
    _title = lang(lng_discover_interesting_person_title);
    connect(_inner, &OrganizationPeerInner::updateTitle, this,
            &OrganizationPublicPeerBox::onUpdateTitle);
    connect(_inner, &OrganizationPeerInner::switchType, this,
            &OrganizationPublicPeerBox::onSwitchType);
    connect(_inner, &OrganizationPeerInner::shouldClose, this, &AbstractBox::onClose);
    connect(_filter, &InputField::changed, this, &OrganizationPublicPeerBox::onFilterUpdate);
    connect(_filter, &InputField::submitted, this, &OrganizationPublicPeerBox::onFilterSubmit);
    connect(_filterCancel, &IconedButton::clicked, this,
            &OrganizationPublicPeerBox::onFilterCancel);
    connect(_foot, &organizationPeerBoxBottom::selectAll, this,
            &OrganizationPublicPeerBox::onSelectAllPeer);
    connect(_foot, &organizationPeerBoxBottom::addFriends, this,
            &OrganizationPublicPeerBox::onAddFriends);
    _filterCancel->setAttribute(Qt::WA_OpaquePaintEvent);
    _filterCancel->hide();
    place();
}

void OrganizationPublicPeerBox::onSelectAllPeer() { _inner->selectAllPeer(); }

void OrganizationPublicPeerBox::onAddFriends() { _inner->addSelectedFriend(); }

void OrganizationPublicPeerBox::onFilterUpdate() {
    const QString &text = _filter->getLastText();
    if (text.isEmpty()) {
        _filterCancel->hide();
        _inner->updateFilter(QString());
        return;
    }
    _filterCancel->show();
    // A single character shows the cancel button but leaves the list's filter as it was.
    if (text.size() > 1) _inner->updateFilter(text);
}

// Unlike onFilterUpdate() this has no minimum length, so a name of one character can be searched
// for with Enter.
void OrganizationPublicPeerBox::onFilterSubmit() {
    const QString &text = _filter->getLastText();
    if (text.isEmpty()) {
        _filterCancel->hide();
        _inner->updateFilter(QString());
        return;
    }
    _filterCancel->show();
    _inner->updateFilter(text);
}

// Only empties the field; the button and the list's filter are reset by onFilterUpdate(), on the
// field's changed signal.
void OrganizationPublicPeerBox::onFilterCancel() { _filter->setText(QString()); }

void OrganizationPublicPeerBox::onUpdateTitle(QString title, QString subtitle) {
    _title = title;
    _subtitle = subtitle;
    update();
}

void OrganizationPublicPeerBox::onSwitchType() {
    // Starts again from the bare skip instead of adjusting the old value, so a repeated signal for
    // the same kind cannot add the foot's height twice.
    _bottomSkip = int(st::boxScrollSkip);
    if (footWanted()) {
        _bottomSkip += int(st::publicPeerBoxFootHeight);
        _foot->show();
    } else {
        _foot->hide();
    }
    const bool groups =
        _inner->innerType() == OrganizationPeerInner::OrganizationPeerInnerTypeGroup;
    _filter->setPlaceholder(groups ? lang(lng_public_group_filter) : lang(lng_public_user_filter));
    place();
}

void OrganizationPublicPeerBox::place() {
    const int top = int(st::boxTitleHeight);
    _filter->setGeometry(0, top, width(), _filter->height());
    _filterCancel->move(width() - _filterCancel->width(), top);
    _shadow->setGeometry(0, top + _filter->height(), width(), int(st::lineWidth));
    _inner->setGeometry(0, _topSkip, width(), qMax(0, height() - _topSkip - _bottomSkip));
    // The foot starts one line width above the list's end, so that its own shadow lies over the
    // list's last line. With a height of 500, skips of 100 and 60, a foot of 50 and a line of 1,
    // the list spans 100 to 440 and the foot 439 to 489.
    _foot->setGeometry(0, height() - _bottomSkip - int(st::lineWidth), width(),
                       int(st::publicPeerBoxFootHeight));
}

void OrganizationPublicPeerBox::resizeEvent(QResizeEvent *e) {
    AbstractBox::resizeEvent(e);
    place();
}

void OrganizationPublicPeerBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, _title, _subtitle);
}

void OrganizationPublicPeerBox::hideAll() {
    _filterCancel->hide();
    _filter->hide();
    _inner->hide();
    _foot->hide();
    AbstractBox::hideAll();
}

void OrganizationPublicPeerBox::showAll() {
    _filter->show();
    // hideAll() hid these widgets whatever their state, so the conditions for the cancel button
    // and the foot are applied afresh here.
    _filterCancel->setVisible(!_filter->getLastText().isEmpty());
    _inner->show();
    _foot->setVisible(footWanted());
    AbstractBox::showAll();
}

void OrganizationPublicPeerBox::showDone() { _filter->setFocus(); }
