/*
 * Lists the joined groups in two foldable sections, owned and others, and replaces them with
 * search results while the filter holds text. SimpleFoldListBox owns the sections and gives
 * FoldContentInner plain pointers to them; the inner widget paints, tracks the pointer and opens
 * groups. Groups are kept by name and looked up again at each use, so a group that has gone yields
 * null instead of a dangling pointer. A filter change searches the joined groups at once and then
 * asks the server, whose answer is matched by request id. Changes of content or mode end in a new
 * layout, because the list's height depends on both.
 */
#include "boxes/SimpleFoldListBox.h"

#include "app/AppResources.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "boxes/GroupBoxTargets.h"
#include "core/settings.h"
#include "core/textfold.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/PeerEnvironment.h"
#include "session/registry/Peers.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/text/text.h"
#include "ui/widgets/flatbutton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>

namespace {

// Section rows and search results share this height; the hit tests divide by it, so painting and
// pointer handling must use the same value.
int foldRowHeight() {
    return st::contactsPadding.top() + st::contactsPhotoSize + st::contactsPadding.bottom();
}

int foldBandHeight() { return st::boxTitleHeight / 2; }

// A group row: photo, display name, the security-group mark.
void paintFoldGroupRow(Painter &p, Xmpp::Peer *peer, bool hovered, int width, int height) {
    // The background comes before the null test, so a group that can no longer be found leaves an
    // empty row and not stale pixels.
    p.fillRect(0, 0, width, height, (hovered ? st::contactsBgOver : st::white)->brush);
    if (!peer) return;
    if (Xmpp::PeerImage *photo = peer->photo()) {
        // Only asks for the picture; the row is drawn in the same pass without waiting for it.
        if (!photo->loaded()) photo->load();
        p.drawPixmapLeft(st::contactsPadding.left(), st::contactsPadding.top(), width,
                         photo->pixCircled(st::contactsPhotoSize, st::contactsPhotoSize));
    }
    const int nameLeft =
        st::contactsPadding.left() + st::contactsPhotoSize + st::contactsPadding.left();
    // The room at the right edge is taken off for every row, marked or not, so a long name is
    // elided before it reaches the security mark.
    const int nameWidth = width - nameLeft - st::contactsPadding.right() -
                          (2 * st::contactsCheckPosition.x() + st::contactsCheckIcon.pxWidth()) -
                          20;
    Text name(st::contactsNameFont, peer->displayName(), _textNameOptions);
    name.drawLeftElided(p, nameLeft, st::contactsPadding.top() + st::contactsNameTop, nameWidth,
                        width);
    const auto *group = peer->isGroup() ? static_cast<Xmpp::Group *>(peer) : nullptr;
    if (group && group->security()) {
        if (const QPixmap *mark = App::velskIcon()) {
            // A pixmap's size counts device pixels while the painter uses logical ones: 40 pixels
            // at a ratio of 2 take up 20.
            const int markWidth = int(mark->width() / mark->devicePixelRatio());
            const int markHeight = int(mark->height() / mark->devicePixelRatio());
            p.drawPixmapLeft(width - st::contactsPadding.right() - st::contactsCheckPosition.x() -
                                 markWidth,
                             (height - markHeight) / 2, width, *mark);
        }
    }
}

Xmpp::Group *joinedGroup(const QString &name) {
    Xmpp::Peers *peers = Xmpp::peerData();
    return peers ? peers->group(name) : nullptr;
}

} // namespace

void FoldItem::paint(Painter &p) {
    paintFoldGroupRow(p, joinedGroup(_group), _hovered, _width, _height);
}

FoldTitle::FoldTitle(int id, const QString &text, int count, int bandHeight, int rowHeight,
                     int width)
    : _id(id),
      _text(text),
      _count(count),
      _bandHeight(bandHeight),
      _rowHeight(rowHeight),
      _width(width) {}

// The section sets the row's size, so all its rows have the one height that moveOn divides by.
void FoldTitle::addItem(std::unique_ptr<FoldItem> item) {
    item->setHeightAndWidth(_rowHeight, _width);
    _rows.push_back(std::move(item));
}

// With a band of 20 and rows of 50, a section of 3 rows is 170 high when open and 20 when closed.
// Painting, hit testing and the content height all add up this value, so they stay in step.
int FoldTitle::tilteHeight() const {
    return _bandHeight + (_open ? int(_rows.size()) * _rowHeight : 0);
}

void FoldTitle::paint(Painter &p) {
    p.fillRect(0, 0, _width, _bandHeight,
               (cSecurityMode() ? st::searchedBarBG : st::boxBlueTitleBg)->brush);
    p.setFont(st::noContactsFont);
    p.setPen(st::searchedBarColor);
    p.drawText(QRect(st::boxBlueTitlePosition.x(), 0, _width, _bandHeight),
               Qt::AlignLeft | Qt::AlignVCenter, _text + QStringLiteral(" (%1)").arg(_count));
    p.fillRect(0, _bandHeight - st::lineWidth, _width, st::lineWidth, st::boxScrollShadowBg->brush);
    if (!_open) return;
    // The caller moves on by tilteHeight itself, so the row offsets made here must be undone.
    p.save();
    p.translate(0, _bandHeight);
    for (const auto &row : _rows) {
        row->paint(p);
        p.translate(0, _rowHeight);
    }
    p.restore();
}

// Relies on the hover state that the last moveOn left: a hovered row opens its group, and with
// none hovered the press folds or unfolds the section. Unfolding changes the height, hence
// updateInner.
void FoldTitle::click(FoldContentInner *inner) {
    if (_hovered) {
        FoldContentInner::openGroup(joinedGroup(_hovered->itemName()));
        return;
    }
    _open = !_open;
    inner->updateInner();
}

// Here y counts from the top of the section. The old hover is dropped first, so a point on the
// band leaves no row hovered. With a band of 20 and rows of 50, y = 75 gives (75 - 20) / 50 = 1,
// the second row.
void FoldTitle::moveOn(FoldContentInner *inner, int y) {
    moveOff();
    if (!_open || y < _bandHeight) return;
    const int index = (y - _bandHeight) / _rowHeight;
    if (index < 0 || index >= int(_rows.size())) return;
    // Borrowed from _rows, which owns the row; it must not outlive that entry.
    _hovered = _rows[size_t(index)].get();
    _hovered->movedOn();
    inner->updateInner();
}

void FoldTitle::moveOff() {
    if (_hovered) _hovered->moveOff();
    _hovered = nullptr;
}

FoldContentInner::FoldContentInner(const QStringList &names, int peerType, QWidget *parent)
    : TWidget(parent), _rowHeight(foldRowHeight()) {
    Q_UNUSED(names);
    Q_UNUSED(peerType);
}

// The sections stay the caller's and must live until the next call. _current is reset because it
// may point into the old set, which init destroys right after passing an empty list.
void FoldContentInner::setSections(const std::vector<FoldTitle *> &sections) {
    _sections.clear();
    _current = nullptr;
    for (FoldTitle *section : sections) _sections.insert(section->titleId(), section);
    updateInner();
}

int FoldContentInner::contentHeight() const {
    if (_searching) {
        const int results = _localNames.size() + _serverNames.size();
        // With rows of 50 and a band of 20, 3 local and 2 server results take 270. The band is
        // counted even when the server found nothing, and no results at all leave two rows' height
        // for the message.
        return results > 0 ? results * _rowHeight + foldBandHeight() : 2 * _rowHeight;
    }
    int height = 0;
    for (const FoldTitle *section : _sections) height += section->tilteHeight();
    return height;
}

// To be called after anything that changes the content height; update repaints even when the size
// stays the same.
void FoldContentInner::updateInner() {
    resize(width(), contentHeight());
    update();
}

// A resize from outside may bring a different height, so the content height is set again. The
// comparison ends the recursion: the nested event finds the heights equal.
void FoldContentInner::resizeEvent(QResizeEvent *e) {
    TWidget::resizeEvent(e);
    const int h = contentHeight();
    if (height() != h) resize(width(), h);
}

void FoldContentInner::setSearchState(bool searching) {
    _searching = searching;
    // The index belongs to the results shown before and could point at another group, or past the
    // end, in the next ones.
    _hoveredResult = -1;
}

void FoldContentInner::clearLocalSearchResult() { _localNames.clear(); }

void FoldContentInner::clearServerSearchResult() { _serverNames.clear(); }

void FoldContentInner::addSearchResultFromLocal(Xmpp::Group *group) {
    if (group) _localNames.append(group->name());
}

void FoldContentInner::addSearchResultFromServer(Xmpp::Peer *group) {
    // Server results are general peers; those that are not groups are dropped before their name is
    // used.
    if (!group || !group->isGroup()) return;
    const QString name = group->name();
    // A group found both ways is shown once, among the local results. This works only if the local
    // results are filled in first.
    if (_localNames.contains(name) || _serverNames.contains(name)) return;
    _serverNames.append(name);
}

void FoldContentInner::paintItem(Painter &p, Xmpp::Peer *group, bool hovered, int width) {
    paintFoldGroupRow(p, group, hovered, width, _rowHeight);
}

// Everything is drawn from a moving origin: each section or row paints at 0 and the painter then
// moves down by its height. In search mode the order is local rows, band, server rows, which
// hoverAt and pressAt assume too.
void FoldContentInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    p.fillRect(e->rect(), st::white->brush);
    if (!_searching) {
        for (FoldTitle *section : _sections) {
            section->paint(p);
            p.translate(0, section->tilteHeight());
        }
        return;
    }
    if (_localNames.isEmpty() && _serverNames.isEmpty()) {
        p.setFont(st::noContactsFont);
        p.setPen(st::noContactsColor);
        p.drawText(QRect(0, 0, width(), st::noContactsHeight), lang(lng_groups_not_found),
                   style::al_center);
        return;
    }
    // Runs on through both lists without a restart, since _hoveredResult numbers local and server
    // rows as one sequence.
    int index = 0;
    for (const QString &name : _localNames) {
        p.setPen(st::black);
        paintItem(p, joinedGroup(name), index == _hoveredResult, width());
        p.translate(0, _rowHeight);
        ++index;
    }
    if (_serverNames.isEmpty()) return;
    p.fillRect(0, 0, width(), foldBandHeight(), st::searchedBarBG->brush);
    p.setFont(st::searchedBarFont);
    p.setPen(st::searchedBarColor);
    p.drawText(QRect(0, 0, width(), foldBandHeight()), lang(lng_search_global_groups_results),
               style::al_center);
    p.translate(0, foldBandHeight());
    for (const QString &name : _serverNames) {
        p.setPen(st::searchedBarColor);
        paintItem(p, joinedGroup(name), index == _hoveredResult, width());
        p.translate(0, _rowHeight);
        ++index;
    }
}

void FoldContentInner::hoverAt(const QPoint &local) {
    const int y = local.y();
    if (_searching) {
        const int locals = _localNames.size();
        // Below the local rows the band is taken off first. With 2 local rows of 50 and a band of
        // 20, y = 130 gives (130 - 20) / 50 = 2, the first server row.
        int row = y > locals * _rowHeight ? (y - foldBandHeight()) / _rowHeight : y / _rowHeight;
        // Negative y needs its own test because integer division rounds towards zero: -10 / 50 is
        // 0, which would hover the first row.
        if (y < 0 || row >= locals + _serverNames.size()) row = -1;
        _hoveredResult = row;
    } else {
        // Walks down the sections, adding up their heights until one contains y, and passes it the
        // offset within itself. The section left behind is told first, so two sections never show
        // a hovered row together.
        int top = 0;
        for (FoldTitle *section : _sections) {
            const int h = section->tilteHeight();
            if (top <= y && y < top + h) {
                if (_current && _current != section) _current->moveOff();
                _current = section;
                section->moveOn(this, y - top);
                break;
            }
            top += h;
        }
    }
    update();
}

void FoldContentInner::mouseMoveEvent(QMouseEvent *e) {
    _lastMousePos = e->globalPos();
    QWidget *area = parentWidget();
    // While a button is held, moves keep coming from outside the widget, and the list can be
    // taller than the parent that shows it. Points beyond the visible part must not hover hidden
    // rows.
    if (area && !area->rect().contains(area->mapFromGlobal(_lastMousePos))) return;
    hoverAt(mapFromGlobal(_lastMousePos));
}

void FoldContentInner::enterEvent(QEvent *) { setMouseTracking(true); }

void FoldContentInner::leaveEvent(QEvent *) {
    setMouseTracking(false);
    if (_searching) _hoveredResult = -1;
    else if (_current) _current->moveOff();
    update();
}

void FoldContentInner::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton) return;
    pressAt(e->pos());
}

void FoldContentInner::pressAt(const QPoint &local) {
    // The hover state decides what a press hits, so it is brought up to this point first, even if
    // no move event came before.
    hoverAt(local);
    if (!_searching) {
        if (_current) _current->click(this);
        return;
    }
    const int row = _hoveredResult;
    if (row < 0) return;
    if (row < _localNames.size()) {
        openGroup(joinedGroup(_localNames.at(row)));
    } else if (row - _localNames.size() < _serverNames.size()) {
        // Server rows follow the local ones in the numbering: with 2 local results, row 3 is
        // server entry 1.
        openGroup(joinedGroup(_serverNames.at(row - _localNames.size())));
    }
}

// Members go to the conversation at its first unread message, others see the group's profile; both
// ways close the layer. Null and peers that are not groups are ignored, so callers may pass a
// failed lookup.
void FoldContentInner::openGroup(Xmpp::Peer *peer) {
    if (!peer || !peer->isGroup()) return;
    auto *group = static_cast<Xmpp::Group *>(peer);
    GroupBoxTargets *targets = groupBoxTargets();
    if (group->containsMember(Xmpp::selfName())) {
        const QString name = group->name();
        targets->choosePeer(name, group->firstUnreadMessage());
        Ui::hideLayer(false);
        return;
    }
    targets->showPeerProfile(group);
    Ui::hideLayer(false);
}

SimpleFoldListBox::SimpleFoldListBox(const QStringList &names, int peerType)
    : ItemListBox(st::boxScroll, st::boxWideWidth),
      _names(names),
      _inner(new FoldContentInner(names, peerType, this)),
      _filter(new InputField(this, st::boxSearchField, lang(lng_group_filter))),
      _link(new LinkButton(this, lang(lng_create_group_button), st::btnDefLink)),
      _cancel(new IconedButton(this, st::boxSearchCancel)) {
    // Qualified because this class has an init of its own, which fills the sections and is called
    // at the end of the constructor.
    ItemListBox::init(_inner, st::boxScrollSkip,
                      st::boxTitleHeight + _filter->height() + st::boxTitleHeight / 2);
    prepare();
    _cancel->hide();
    connect(_filter, &InputField::changed, this, &SimpleFoldListBox::onFilterUpdate);
    connect(_cancel, &IconedButton::clicked, this, &SimpleFoldListBox::onFilterCancel);
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::publicGroupsSearchReceived, this,
                &SimpleFoldListBox::onSearchServerResult);
        connect(manager, &Xmpp::XmppManager::peersGroupAdded, this,
                &SimpleFoldListBox::onGroupsUpdated);
        connect(manager, &Xmpp::XmppManager::peersPeerRemoved, this,
                &SimpleFoldListBox::onGroupsUpdated4Delect);
    }
    connect(_link, &LinkButton::clicked, this, [] {
        if (TWindow *window = App::wnd()) window->onShowNewGroup();
    });
    init();
}

// The scroll area gives its content back when it goes: the box frees it.
SimpleFoldListBox::~SimpleFoldListBox() { delete _inner; }

QString SimpleFoldListBox::titleText() const {
    QString title = lang(lng_group_list);
    if (!_names.isEmpty()) title += QStringLiteral(" (%1)").arg(_names.size());
    return title;
}

// Builds both sections from _names and may be run again after a change. Names that no longer
// resolve are skipped, so the two section counts can add up to less than the number in the title.
// With no names there are no sections, and paintEvent shows a text instead.
void SimpleFoldListBox::init() {
    // Sections are made again from nothing: the inner list forgets the old ones first.
    _inner->setSections({});
    _titles.clear();
    if (_names.isEmpty()) return;
    std::vector<std::unique_ptr<FoldItem>> mine, others;
    const QString self = Xmpp::selfName();
    for (const QString &name : _names) {
        Xmpp::Group *group = joinedGroup(name);
        if (!group) continue;
        (group->owner() == self ? mine : others).push_back(std::make_unique<FoldItem>(name));
    }
    const int bandHeight = foldBandHeight(), rowHeight = foldRowHeight();
    _titles.push_back(std::make_unique<FoldTitle>(1, lang(lng_group_list_owned), int(mine.size()),
                                                  bandHeight, rowHeight, width()));
    _titles.push_back(std::make_unique<FoldTitle>(2, lang(lng_group_list_in), int(others.size()),
                                                  bandHeight, rowHeight, width()));
    for (auto &row : mine) _titles[0]->addItem(std::move(row));
    for (auto &row : others) _titles[1]->addItem(std::move(row));
    // Plain pointers for the inner widget; _titles keeps the ownership.
    std::vector<FoldTitle *> sections;
    for (const auto &title : _titles) sections.push_back(title.get());
    _inner->setSections(sections);
}

// Applies the layout without a change of size. The null event tells resizeEvent to skip the base
// class handler, which needs a real one.
void SimpleFoldListBox::relayout() {
    resizeEvent(nullptr);
    _inner->updateInner();
    update();
}

void SimpleFoldListBox::paintEvent(QPaintEvent *e) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, titleText());
    // The strip between the filter and the list holds the create link.
    const int y = st::boxTitleHeight + _filter->height();
    // While searching there is no strip, just a line under the filter. Otherwise the strip shows
    // the icon beside the link, or, with no groups, the message stands where the list would be.
    if (_searching) {
        p.fillRect(0, y - st::lineWidth, width(), st::lineWidth, st::boxScrollShadowBg->brush);
    } else if (!_names.isEmpty()) {
        p.drawSpriteLeft(st::contactsNewItemIconPosition.x(),
                         y + (st::boxTitleHeight / 2 - st::contactsNewItemIcon.pxHeight()) / 2,
                         width(), st::contactsNewItemIcon);
    } else {
        p.setFont(st::noContactsFont);
        p.setPen(st::noContactsColor);
        p.drawText(QRect(0, 2 * st::boxTitleHeight, width(), st::noContactsHeight),
                   lang(lng_no_groups), style::al_center);
    }
    Q_UNUSED(e);
}

// Places the filter, the buttons and the top of the list for the current mode. Searching hides the
// create link, so the list moves up by the strip's height, half a title.
void SimpleFoldListBox::resizeEvent(QResizeEvent *e) {
    if (e) ItemListBox::resizeEvent(e);
    _filter->setGeometry(0, st::boxTitleHeight, width(), _filter->height());
    _cancel->move(width() - _cancel->width(), st::boxTitleHeight);
    if (_searching) {
        setTopSkip(st::boxTitleHeight + _filter->height());
    } else {
        setTopSkip(st::boxTitleHeight + _filter->height() + st::boxTitleHeight / 2);
        // The filter is lower than a title: the link is centred in the strip under it, so
        // that it never reaches into the first section.
        const int strip = st::boxTitleHeight + _filter->height();
        if (!_names.isEmpty()) {
            // The same sum as the name offset in paintFoldGroupRow, so the link lines up with the
            // group names.
            _link->moveToLeft(st::contactsPadding.left() + st::contactsPhotoSize +
                                  st::contactsPadding.left(),
                              strip + (st::boxTitleHeight / 2 - _link->height()) / 2, width());
        } else {
            _link->move((width() - _link->width()) / 2, 2 * st::boxTitleHeight +
                                                            st::noContactsHeight / 2 +
                                                            st::noContactsFont->height);
        }
    }
    // Height comes from the content and not from the box, as the scroll area shows the part that
    // fits.
    _inner->resize(width(), _inner->contentHeight());
}

void SimpleFoldListBox::keyPressEvent(QKeyEvent *e) { ItemListBox::keyPressEvent(e); }

void SimpleFoldListBox::hideAll() {
    _filter->hide();
    _link->hide();
    _cancel->hide();
    ItemListBox::hideAll();
}

// The link and the cancel button exclude each other, so the mode decides which one comes back
// after hideAll.
void SimpleFoldListBox::showAll() {
    _filter->show();
    _link->setVisible(!_searching);
    _cancel->setVisible(_searching);
    ItemListBox::showAll();
}

void SimpleFoldListBox::showDone() { _filter->setFocus(); }

// Switches between the sections and the search results as the text becomes empty or not. The mode
// is set before any layout, because both resizeEvent and contentHeight depend on it.
void SimpleFoldListBox::onFilterUpdate() {
    const QString text = _filter->getLastText();
    if (text.isEmpty()) {
        _cancel->hide();
        _link->show();
        _searching = false;
        _inner->setSearchState(false);
        _inner->clearLocalSearchResult();
        _inner->clearServerSearchResult();
        // An answer to a search of the text just removed no longer has a place.
        _pendingSearch.clear();
        relayout();
        return;
    }
    _cancel->show();
    _link->hide();
    _searching = true;
    _inner->setSearchState(true);
    // What the earlier text found on the server no longer answers this one; a search of this
    // text (two characters on) brings its own.
    _inner->clearServerSearchResult();
    _pendingSearch.clear();
    // searchLocal lays out again when it is done; this call fits the list to the cleared server
    // results first.
    _inner->updateInner();
    searchLocal(text);
}

// Resets the mode itself, so the sections return whether or not setText reports a change.
void SimpleFoldListBox::onFilterCancel() {
    _filter->setText(QString());
    _cancel->hide();
    _link->show();
    _searching = false;
    _inner->setSearchState(false);
    relayout();
}

// Finds joined groups whose search form holds the key's characters in order, not necessarily side
// by side, then adds those whose display name contains the key as a whole. A key of one character
// skips the narrowing loop, so each group with that character in its name is a result.
void SimpleFoldListBox::searchLocal(const QString &text) {
    if (text.isEmpty()) return;
    // A text that finds nothing shows nothing: the results of the earlier text go.
    _inner->clearLocalSearchResult();
    const QString key = textSearchKey(text);
    if (key.isEmpty()) {
        relayout();
        return;
    }
    // The key is lower case and its first character must stand in the display name as it is
    // written ("Zoo" is not found by "z"); the rest is matched in the lower-cased search form.
    QList<Xmpp::Group *> candidates, preselection;
    // matchStrings runs parallel to candidates, entry for entry, and the two must be filtered
    // together. preselection keeps the full first selection for the second pass.
    QStringList matchStrings;
    for (const QString &name : _names) {
        Xmpp::Group *group = joinedGroup(name);
        if (!group || !group->displayName().contains(key.at(0))) continue;
        candidates << group;
        preselection << group;
        matchStrings << group->displayNameChars().toLower();
    }
    // Each round cuts the string behind the previous character and looks for the next one in the
    // rest. For the key "dev", "daily event" becomes "aily event", which has an "e", then "vent",
    // which has a "v", so it stays. "video" becomes "eo", then "o", and is dropped.
    for (int i = 1; i < key.size(); ++i) {
        QList<Xmpp::Group *> kept;
        QStringList keptStrings;
        for (int c = 0; c < candidates.size(); ++c) {
            QString rest = matchStrings.at(c);
            const int at = rest.indexOf(key.at(i - 1));
            // The first character was checked in the display name and may be absent from the
            // search form; then nothing is cut.
            if (at >= 0) rest = rest.mid(at + 1);
            if (!rest.contains(key.at(i))) continue;
            kept << candidates.at(c);
            keptStrings << rest;
        }
        candidates = kept;
        matchStrings = keptStrings;
    }
    for (Xmpp::Group *group : preselection) {
        // Brings back groups the loop dropped, such as one whose search form differs from its
        // written name. The contains test keeps a group from being listed twice, and these
        // additions come after the in-order matches.
        if (group->displayName().toLower().contains(key) && !candidates.contains(group))
            candidates << group;
    }
    for (Xmpp::Group *group : candidates) _inner->addSearchResultFromLocal(group);
    relayout();
    // Comes after the layout, so local results show without waiting for the server. The length
    // that counts is the key's, not that of the typed text.
    if (key.size() >= 2) searchServer(key);
}

void SimpleFoldListBox::searchServer(const QString &key) {
    Xmpp::XmppManager *manager = Xmpp::manager();
    // Without a manager the id is empty, and onSearchServerResult ignores an empty id, so no
    // result is awaited.
    _pendingSearch = manager ? manager->searchPublicGroups(key) : QString();
}

void SimpleFoldListBox::onSearchServerResult(QString id, Xmpp::XmppResult result,
                                             QVector<Xmpp::Peer *> groups) {
    // Only the answer to the search sent last: an earlier one would show groups of a text
    // no longer in the filter.
    if (id.isEmpty() || id != _pendingSearch) return;
    // Cleared before the outcome is looked at, so a failure ends the wait as well and a repeated
    // answer is ignored.
    _pendingSearch.clear();
    // A failed search leaves the shown results as they were.
    if (result != Xmpp::XmppResultSuccess) return;
    _inner->clearServerSearchResult();
    // The local results are already in place at this point, which lets the inner list leave out
    // groups it shows there.
    for (Xmpp::Peer *group : groups) _inner->addSearchResultFromServer(group);
    relayout();
}

// Reads the whole list of joined groups again instead of applying one change, so the argument is
// not needed. The sections are made anew and lose their fold state; search results on screen are
// not searched again.
void SimpleFoldListBox::onGroupsUpdated(Xmpp::Group *) {
    _names = Xmpp::peerData()->joinedGroups();
    init();
    relayout();
}

void SimpleFoldListBox::onGroupsUpdated4Delect(Xmpp::Peer *) {
    // The removed peer is not looked at: it may be gone by the time the queued signal
    // arrives, and a rebuild for a removed user costs little.
    onGroupsUpdated(nullptr);
}
