#include "boxes/SubscribedPeerList.h"

#include "app/LinkTargets.h"
#include "app/appaccessors.h"
#include "app/apputils.h"
#include "app/window.h"
#include "core/settings.h"
#include "session/login/XmppManager.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/peer/PeerEnvironment.h"
#include "session/registry/Peers.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/ScrollableBox.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/text/text.h"
#include "ui/widgets/flatbutton.h"

#include <QPaintEvent>
#include <QTimerEvent>

namespace {

constexpr int kSubscribedSearchDots = 600;

bool isBots(SubscribedPeerKind kind) { return kind == SubscribedPeerKind::Bots; }

} // namespace

void SubscribedPeerItem::paint(Painter &p, Xmpp::Peer *peer, const ListViewRow *row,
                               bool withId) const {
    if (!peer) return;
    const int rowHeight = row->height();
    const int rowWidth = row->width();
    if (Xmpp::PeerImage *photo = peer->photo()) {
        if (!photo->loaded()) photo->load();
        p.drawPixmapLeft(st::contactsPadding.left(), (rowHeight - st::contactsPhotoSize) / 2,
                         rowWidth, photo->pixCircled(st::contactsPhotoSize, st::contactsPhotoSize));
    }
    const int x = 2 * st::contactsPadding.left() + st::contactsPhotoSize;
    const int w = rowWidth - x - st::contactsPadding.right() - int(st::organizationContactNameSkip);
    if (w <= 0) return;
    const Text nickname(st::contactsNameFont,
                        App::clipsStringToWidth(_nickname, w, st::contactsNameFont),
                        _textPlainOptions);
    p.setPen(st::black);
    if (!withId) {
        nickname.drawLeftElided(p, x, (rowHeight - nickname.minHeight()) / 2, w, rowWidth);
        return;
    }
    const Text id(st::contactsStatusFont,
                  App::clipsStringToWidth(_orvoId, w, st::contactsStatusFont), _textPlainOptions);
    const int gap = convertScale(3);
    const int top = (rowHeight - nickname.minHeight() - gap - id.minHeight()) / 2;
    nickname.drawLeftElided(p, x, top, w, rowWidth);
    p.setPen(st::contactsStatusFg);
    id.drawLeftElided(p, x, top + nickname.minHeight() + gap, w, rowWidth);
}

SubscribedPeerListView::SubscribedPeerListView(QWidget *parent, SubscribedPeerKind kind)
    : TWidget(parent), _kind(kind), _listView(this, this, this) {
    _searchingText = searchingBase() + (isBots(_kind) ? _searchingDots.at(2) : QString());
    _searchTimer.setSingleShot(true);
    _searchTimer.setInterval(_searchDelay);
    connect(&_searchTimer, &QTimer::timeout, this, [this] { onAutoSearch(); });
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager,
                isBots(_kind) ? &Xmpp::XmppManager::searchBotResult
                              : &Xmpp::XmppManager::searchChannelResult,
                this, &SubscribedPeerListView::onSearchResult);
    }
    if (TWindow *window = App::wnd()) {
        connect(window, &TWindow::imageLoaded, this, [this] { update(); });
    }
}

SubscribedPeerListView::~SubscribedPeerListView() {
    _subscribedNames.clear();
    _resultNames.clear();
    qDeleteAll(_items);
    _items.clear();
}

QString SubscribedPeerListView::searchingBase() const {
    return isBots(_kind) ? lang(lng_bot_filtering) : lang(lng_channel_filtering);
}

Xmpp::Peer *SubscribedPeerListView::findPeer(const QString &name) const {
    Xmpp::Peers *peers = Xmpp::peerData();
    if (!peers || name.isEmpty()) return nullptr;
    if (isBots(_kind)) return peers->bot(name);
    return peers->channel(name);
}

SubscribedPeerItem *SubscribedPeerListView::itemFromPeer(Xmpp::Peer *peer) const {
    if (!peer) return nullptr;
    auto *item = new SubscribedPeerItem(peer->name());
    if (auto *bot = qobject_cast<Xmpp::Bot *>(peer)) {
        item->setNickname(bot->nickname());
    } else if (auto *channel = qobject_cast<Xmpp::Channel *>(peer)) {
        item->setNickname(channel->nickname());
    }
    item->setOrvoID(peer->orvoId());
    return item;
}

void SubscribedPeerListView::init() {
    Xmpp::Peers *peers = Xmpp::peerData();
    const QStringList names =
        !peers ? QStringList()
               : (isBots(_kind) ? peers->subsribedBots() : peers->subsribedChannels());
    for (const QString &name : names) {
        SubscribedPeerItem *item = itemFromPeer(findPeer(name));
        if (!item) continue;
        _subscribedNames.removeAll(item->name());
        _subscribedNames.append(item->name());
        delete _items.value(item->name());
        _items.insert(item->name(), item);
    }
    _listView.move(0, 0);
    _listView.init();
}

bool SubscribedPeerListView::filterSet() const { return !_filter.isEmpty(); }

const QStringList &SubscribedPeerListView::shownList() const {
    return filterSet() ? _resultNames : _subscribedNames;
}

QStringList SubscribedPeerListView::shownNames() const { return shownList(); }

SubscribedPeerItem *SubscribedPeerListView::shownItem(int index) const {
    const QStringList &names = shownList();
    if (index < 0 || index >= names.size()) return nullptr;
    return _items.value(names.at(index));
}

void SubscribedPeerListView::rebuild() {
    _listView.init();
    update();
}

void SubscribedPeerListView::clearFilterResult() {
    _searchRequestId.clear();
    _resultNames.clear();
    _searching = false;
    _searchFinished = true;
}

void SubscribedPeerListView::updateFilter(const QString &text) {
    if (text == _filter) return;
    const bool wasSet = filterSet();
    _filter = text;
    clearFilterResult();
    if (!wasSet && filterSet()) rebuild();
    if (filterSet()) {
        _searchFinished = false;
        onAutoSearch(true);
        _searchTimer.start();
    } else {
        rebuild();
    }
}

void SubscribedPeerListView::onAutoSearch(bool local) {
    if (!filterSet()) {
        _searchFinished = true;
        return;
    }
    if (local) {
        rebuild();
        return;
    }
    if (_filter.size() < 2) return;
    Xmpp::XmppManager *manager = Xmpp::manager();
    _searchRequestId = !manager ? QString()
                                : (isBots(_kind) ? manager->searchBotByKey(_filter, false)
                                                 : manager->searchChannelByKey(_filter, false));
    if (!_searchRequestId.isEmpty()) {
        _searching = true;
        if (isBots(_kind) && !_dotsTimer) _dotsTimer = startTimer(kSubscribedSearchDots);
    }
    update();
}

void SubscribedPeerListView::onSearchResult(QString id, QString key, QStringList resultIDs,
                                            int errorcode, QString info) {
    Q_UNUSED(info);
    if (id.isEmpty() || id != _searchRequestId || key != _filter) return;
    _searching = false;
    _searchFinished = true;
    _searchRequestId.clear();
    if (errorcode != 0) {
        update();
        return;
    }
    for (const QString &name : resultIDs) {
        if (name.isEmpty()) continue;
        SubscribedPeerItem *item = itemFromPeer(findPeer(name));
        if (!item) continue;
        _resultNames.removeAll(name);
        _resultNames.append(name);
        if (_items.contains(name)) {
            // A subscribed peer found again keeps the row it had when the box opened.
            delete item;
        } else {
            _items.insert(name, item);
        }
    }
    rebuild();
}

void SubscribedPeerListView::stopDots() {
    if (_dotsTimer) killTimer(_dotsTimer);
    _dotsTimer = 0;
    _dotIndex = 2;
    _searchingText = searchingBase() + _searchingDots.at(_dotIndex);
}

void SubscribedPeerListView::timerEvent(QTimerEvent *e) {
    if (e->timerId() != _dotsTimer) {
        TWidget::timerEvent(e);
        return;
    }
    if (isHidden() || !_searching) {
        stopDots();
    } else {
        _dotIndex = (_dotIndex + 1) % 3;
        _searchingText = searchingBase() + _searchingDots.at(_dotIndex);
    }
    update();
}

SubscribedPeerListView::State SubscribedPeerListView::state() const {
    if (!filterSet()) return State::Browse;
    if (_searching) return State::Searching;
    if (_searchFinished) return State::Result;
    return State::Waiting;
}

QString SubscribedPeerListView::emptyText() const {
    if (filterSet()) {
        if (_searching) return _searchingText;
        if (_searchFinished && _resultNames.isEmpty()) {
            return isBots(_kind) ? lang(lng_bot_filter_no_bot)
                                 : lang(lng_channel_filter_no_channel);
        }
        return QString();
    }
    if (_subscribedNames.isEmpty()) {
        return isBots(_kind) ? lang(lng_bot_no_subscribed) : lang(lng_channel_no_subscribed);
    }
    return QString();
}

int SubscribedPeerListView::listViewCount(ListView *) { return shownList().size(); }

void SubscribedPeerListView::refreashDimensionByWidth(ListView *list, int index, int) {
    ListViewRow *row = list->rowByIndex(index);
    if (!row) return;
    row->setMargin(QMargins(5, 0, 5, 0));
    row->setHeight(st::contactsPadding.top() + st::contactsPhotoSize +
                   st::contactsPadding.bottom());
}

void SubscribedPeerListView::paintItem(Painter &p, ListView *list, int index, int paintType) {
    ListViewRow *row = list->rowByIndex(index);
    SubscribedPeerItem *item = shownItem(index);
    if (!row || !item) return;
    if (paintType & PaintHover) {
        p.fillRect(0, 1, row->width(), row->height() - 1, st::contactsBgOver->brush);
    }
    Xmpp::Peer *peer = findPeer(item->name());
    item->paint(p, peer, row, filterSet());
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::NoBrush);
    p.setPen(st::boxScrollShadowBg);
    const int y = row->height() - 1;
    p.drawLine(row->marginLeft(), y, row->width() - st::contactsScroll.width - row->marginRight(),
               y);
}

void SubscribedPeerListView::mouseEventItemIndex(ListView *, int index, MouseEventType type) {
    if (type != MouseClick) return;
    SubscribedPeerItem *item = shownItem(index);
    Xmpp::Peer *peer = item ? findPeer(item->name()) : nullptr;
    if (!peer) return;
    // The layer deletes this list with its box: everything needed is taken first.
    const QString name = item->name();
    Xmpp::Peers *peers = Xmpp::peerData();
    const bool subscribed =
        peers && (isBots(_kind) ? peers->isBotSubsribed(name) : peers->isChannelSubsribed(name));
    Ui::hideLayer(false);
    if (TWindow *window = App::wnd()) window->hideSettings(true);
    if (subscribed) {
        if (App::MainContentTargets *content = App::mainContentTargets()) {
            content->showPeerHistory(name, QString(), false);
        }
    } else if (App::MainContentTargets *content = App::mainContentTargets()) {
        // The content shows the peer's profile page (not going back, from the top).
        content->showPeerProfileSignal(name);
    }
}

void SubscribedPeerListView::decorateCursorByItemIndex(ListView *, int index, MouseEventType,
                                                       Qt::CursorShape &shape) {
    if (index >= 0 && index < shownList().size()) shape = Qt::PointingHandCursor;
}

void SubscribedPeerListView::paintEvent(QPaintEvent *) {
    const QString text = emptyText();
    if (text.isEmpty()) return;
    Painter p(this);
    p.setFont(st::noContactsFont);
    p.setPen(st::noContactsColor);
    p.drawText(QRect(0, 0, width(), st::noContactsHeight), style::al_center, text);
}

void SubscribedPeerListView::resizeEvent(QResizeEvent *) { _listView.setGeometry(rect()); }

SubscribedPeerBox::SubscribedPeerBox(SubscribedPeerKind kind, int width)
    : AbstractBox(width, false),
      _kind(kind),
      _list(new SubscribedPeerListView(this, kind)),
      _filterInput(new InputField(this, st::boxSearchField,
                                  isBots(kind) ? lang(lng_bot_filter) : lang(lng_channel_filter))),
      _filterCancel(new IconedButton(this, st::boxSearchCancel)),
      _filterShadow(new ScrollableBoxShadow(this)),
      _listTop(st::boxTitleHeight) {
    setBlueTitle(true);
    setMaxHeight(st::boxMaxListHeight);
    _listTop = st::boxTitleHeight + _filterInput->height();
    _list->init();
    _list->move(0, _listTop);
    _filterCancel->hide();
    connect(_filterInput, &InputField::changed, this, &SubscribedPeerBox::onFilterUpdate);
    connect(_filterCancel, &Button::clicked, this, &SubscribedPeerBox::onFilterCancel);
    prepare();
}

SubscribedPeerBox::~SubscribedPeerBox() = default;

QString SubscribedPeerBox::titleText() const {
    Xmpp::Peers *peers = Xmpp::peerData();
    const int count =
        !peers ? 0
               : (isBots(_kind) ? peers->subsribedBotsCount() : peers->subsribedChannelsCount());
    const QString title = isBots(_kind) ? lang(lng_bot_box_title) : lang(lng_channel_box_title);
    return count >= 1 ? title + QStringLiteral(" (%1)").arg(count) : title;
}

void SubscribedPeerBox::onFilterUpdate() {
    const QString text = _filterInput->getLastText();
    _filterCancel->setVisible(!text.isEmpty());
    _list->updateFilter(text);
}

void SubscribedPeerBox::onFilterCancel() { _filterInput->clear(); }

void SubscribedPeerBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, titleText());
}

void SubscribedPeerBox::resizeEvent(QResizeEvent *e) {
    AbstractBox::resizeEvent(e);
    _filterInput->setGeometry(0, st::boxTitleHeight, width(), _filterInput->height());
    _filterCancel->move(width() - _filterCancel->width(), st::boxTitleHeight);
    _filterShadow->setGeometry(0, st::boxTitleHeight + _filterInput->height(), width(),
                               st::lineWidth);
    _list->setGeometry(0, _listTop, width(), height() - _listTop - st::boxScrollSkip);
}

void SubscribedPeerBox::hideAll() {
    _filterInput->hide();
    _filterCancel->hide();
    _filterShadow->hide();
    _list->hide();
    AbstractBox::hideAll();
}

void SubscribedPeerBox::showAll() {
    _filterInput->show();
    _filterCancel->setVisible(!_filterInput->getLastText().isEmpty());
    _filterShadow->show();
    _list->show();
    AbstractBox::showAll();
}

void SubscribedPeerBox::showDone() { _filterInput->setFocus(); }
