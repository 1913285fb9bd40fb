#include "boxes/OrganizationContactBox.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "boxes/OrganizationContactListView.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/boxes/ScrollableBox.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QLabel>

// ---- the search list ----

ContactListView::ContactListView(QWidget *parent)
    : TWidget(parent), _list(new ListView(this, this, this)), _noResult(new QLabel(this)) {
    _noResult->setText(lang(lng_no_public_contacts));
    QFont font = st::noContactsFont->qfont;
    font.setPixelSize(st::noContactsFont->qfont.pixelSize());
    _noResult->setFont(font);
    QPalette palette = _noResult->palette();
    palette.setColor(QPalette::WindowText, st::noContactsColor->color);
    _noResult->setPalette(palette);
    _noResult->adjustSize();
    _noResult->hide();
    _list->move(0, 0);
    _list->init();
    if (TWindow *window = App::wnd())
        connect(window, &TWindow::imageLoaded, this, [this] { update(); });
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        connect(manager, &Xmpp::XmppManager::publicUsersSearchReceived, this,
                &ContactListView::onPeersSearched);
}

ContactListView::~ContactListView() {
    qDeleteAll(_items);
    _items.clear();
}

void ContactListView::updateFilter(const QString &filter) {
    if (filter == _lastFilter) return;
    clear();
    _noResult->hide();
    _lastFilter = filter;
    if (filter.isEmpty()) return;
    if (Xmpp::XmppManager *manager = Xmpp::manager()) _pending = manager->searchPublicUsers(filter);
}

void ContactListView::clear() {
    _rows.clear();
    _list->init();
}

void ContactListView::addNewNode(OCContactItem *item) {
    if (!item) return;
    const QString name = item->peername();
    OCContactItem *earlier = _items.value(name);
    if (earlier && earlier != item) delete earlier;
    _items.insert(name, item);
    insert(_rows.size(), name);
}

void ContactListView::insert(int position, const QString &name) {
    if (position < 0 || position > _rows.size() || _rows.contains(name)) return;
    _rows.insert(position, name);
    _list->insertAt(position);
}

void ContactListView::remove(int index) {
    if (index < 0 || index >= _rows.size()) return;
    _rows.remove(index);
    _list->removeAt(index);
}

void ContactListView::updateRowAt(int index) { _list->updateAt(index); }

int ContactListView::listViewCount(ListView *) { return _rows.size(); }

void ContactListView::refreashDimensionByWidth(ListView *list, int index, int) {
    ListViewRow *row = list ? list->rowByIndex(index) : nullptr;
    if (!row) return;
    row->setMargin(QMargins(5, 0, 5, 0));
    row->setHeight(int(st::publicPeerBoxPeerHeight));
}

OCContactItem *ContactListView::rowItem(int index) const {
    if (index < 0 || index >= _rows.size()) return nullptr;
    return _items.value(_rows.at(index));
}

void ContactListView::paintItem(Painter &p, ListView *list, int index, int paintType) {
    ListViewRow *row = list ? list->rowByIndex(index) : nullptr;
    OCContactItem *item = rowItem(index);
    if (!row || !item) return;
    OrganizationContactBase::OCItemPaintOption options;
    options.withDepartment = true;
    if (paintType & PaintHover)
        p.fillRect(0, 1, row->width(), row->height() - 1, st::contactsBgOver->brush);
    p.save();
    item->paint(
        p, int(st::publicPeerBoxPeerMarginLeft + st::publicPeerBoxPeerDeepSkip * item->ocDep()),
        list->mousePos(), row, options);
    p.restore();
}

void ContactListView::mouseEventItemIndex(ListView *list, int index, MouseEventType type) {
    if (type != MouseClick || !list || !list->rowByIndex(index)) return;
    OCContactItem *item = rowItem(index);
    if (!item) return;
    if (Xmpp::User *user = Xmpp::peerData()->user(item->peername()))
        OrganizationContacts::closeAndOpenProfile(user);
}

void ContactListView::onPeersSearched(QString requestId, Xmpp::XmppResult,
                                      QVector<QSharedPointer<Xmpp::Peer>> peers) {
    if (requestId != _pending) return;
    _pending.clear();
    Xmpp::Peers *registry = Xmpp::peerData();
    for (const QSharedPointer<Xmpp::Peer> &peer : peers) {
        Xmpp::User *found = peer ? peer->asUser() : nullptr;
        if (!found || found->isSelf()) continue;
        const QString name = found->name();
        if (Xmpp::User *known = registry->user(name)) {
            known->parse(found);
        } else {
            registry->addUser(found, true);
        }
        addNewNode(new OCContactItem(name, 0));
    }
    _noResult->setVisible(_rows.isEmpty());
}

void ContactListView::resizeEvent(QResizeEvent *e) {
    TWidget::resizeEvent(e);
    _list->setGeometry(0, 0, width(), height());
    _noResult->move((width() - _noResult->width()) / 2, int(st::organizationContactFilterHeight));
}

// ---- the box ----

OrganizationContactBox::OrganizationContactBox(int width)
    : AbstractBox(width),
      _filter(new InputField(this, st::boxSearchField, lang(lng_participant_filter))),
      _filterCancel(new IconedButton(this, st::boxSearchCancel)),
      _shadow(new ScrollableBoxShadow(this)),
      _tree(new OrganizationContactListView(this, false, true)),
      _search(new ContactListView(this)),
      _contentTop(int(st::boxTitleHeight) + _filter->height()) {
    _filterCancel->setAttribute(Qt::WA_OpaquePaintEvent);
    _timer.setSingleShot(true);
    setBlueTitle(true);
    setMaxHeight(int(st::boxMaxListHeight));
    const int listTop = _contentTop + int(st::lineWidth);
    _tree->move(0, listTop);
    _tree->show();
    _search->move(0, listTop);
    _search->hide();
    connect(_filter, &InputField::changed, this, &OrganizationContactBox::onFilterUpdate);
    connect(_filterCancel, &IconedButton::clicked, this, &OrganizationContactBox::onFilterCancel);
    connect(&_timer, &QTimer::timeout, this, &OrganizationContactBox::onAutoSearchContacts);
    prepare();
}

QString OrganizationContactBox::titleText() {
    const int count = Xmpp::peerData()->contactsCount();
    QString title = lang(lng_contacts_header);
    if (count >= 1) title += QStringLiteral(" (%1)").arg(count);
    return title;
}

void OrganizationContactBox::onFilterUpdate() {
    const QString &text = _filter->getLastText();
    if (text.isEmpty()) {
        _filterCancel->hide();
        if (_tree->isHidden()) _tree->show();
        if (!_search->isHidden()) _search->hide();
        _timer.start(0);
    } else {
        _filterCancel->show();
        if (!_tree->isHidden()) _tree->hide();
        if (_search->isHidden()) _search->show();
        _timer.start(kSearchDelay);
    }
    update();
}

void OrganizationContactBox::onFilterCancel() { _filter->setText(QString()); }

void OrganizationContactBox::onAutoSearchContacts() {
    _search->updateFilter(_filter->getLastText().trimmed());
}

void OrganizationContactBox::paintEvent(QPaintEvent *e) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, titleText(), QString());
    Q_UNUSED(e);
}

void OrganizationContactBox::resizeEvent(QResizeEvent *e) {
    AbstractBox::resizeEvent(e);
    const int top = int(st::boxTitleHeight);
    _filter->setGeometry(0, top, width(), _filter->height());
    _filterCancel->move(width() - _filterCancel->width(), top);
    _shadow->setGeometry(0, top + _filter->height(), width(), int(st::lineWidth));
    const int listTop = _contentTop + int(st::lineWidth);
    const int listHeight = qMax(0, height() - listTop - int(st::boxScrollSkip));
    _tree->setGeometry(0, listTop, width(), listHeight);
    _search->setGeometry(0, listTop, width(), listHeight);
}

void OrganizationContactBox::hideAll() {
    _tree->hide();
    _search->hide();
    _filterCancel->hide();
    _filter->hide();
    _shadow->hide();
    AbstractBox::hideAll();
}

void OrganizationContactBox::showAll() {
    // The tree only in the tree view: shown over the search list it would hide the results.
    if (_filter->getLastText().isEmpty()) _tree->show();
    _filter->show();
    _shadow->show();
    _filterCancel->setVisible(!_filter->getLastText().isEmpty());
    AbstractBox::showAll();
}

void OrganizationContactBox::showDone() { _filter->setFocus(); }
