/*
 * Lets the user pick people from a list and starts a conference with them. Typing in the filter
 * field goes from the box to the list, which picks its matching rows and then signals back, so
 * that the box can answer from its cache or set a timer for a server search. Found users come back
 * through the manager's signal and are appended below the rows. Whether the filter is empty
 * decides which rows, found users and selection index are in use, so code that touches one of them
 * has to switch all three alike. Ticks live in shared records kept by name and therefore outlast
 * filter changes. A change of ticks is signalled to the box, which updates its counter and the
 * Create button.
 */
#include "boxes/ContactsBox.h"

#include "app/AppResources.h"
#include "app/appaccessors.h"
#include "app/apputils.h"
#include "app/window.h"
#include "core/textfold.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "main/mainwidget.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/PeerEnvironment.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>

#include <algorithm>
#include <utility>

namespace {

// Shared by every box in the process; null means that onCreate falls back to startInContent.
ContactsBox::ConferenceStarter chooserConferenceStarter = nullptr;

void startInContent(const QString &name, const QString &subject, const QStringList &members,
                    const QString &group) {
    // Without a main widget of this type nothing is started and the call ends silently.
    if (auto *content = qobject_cast<MainWidget *>(App::main()))
        content->onVoipConfSelectSure(name, subject, members, true, group);
}

// The list keeps names and looks the user up at each use, so a user who has left the registry
// gives null here instead of a stale pointer. Callers have to allow for null.
Xmpp::User *storedUser(const QString &name) {
    Xmpp::Peers *peers = Xmpp::peerData();
    return peers ? peers->user(name) : nullptr;
}

// Everything of `chars` from `from` up to and including the first `cut` goes (nothing when
// it does not occur); whether `next` is in the rest. `from` moves past the cut. The keys are
// a few letters long: a plain scan costs less than a library search per letter.
bool chooserStepMatches(const QString &chars, int &from, QChar cut, QChar next) {
    // With chars "zhangsan" and the filter "zsn", the first step cuts after the z (from becomes 1)
    // and finds s at 5; the second cuts after the s (from becomes 6) and finds n at 7, so the name
    // matches. The filter "zz" fails, because no second z is left after the cut.
    const QChar *data = chars.constData();
    const int size = chars.size();
    for (int i = from; i < size; ++i) {
        if (data[i] == cut) {
            from = i + 1;
            break;
        }
    }
    for (int i = from; i < size; ++i)
        if (data[i] == next) return true;
    return false;
}

} // namespace

// The candidates are collected here once and are not rebuilt later: contacts or members that
// arrive while the box is open do not become rows. The group pointer is only kept, not owned.
ContactsInner::ContactsInner(CreatingGroupType kind, Xmpp::Group *group, QWidget *parent)
    : TWidget(parent),
      _rowHeight(st::contactsPadding.top() + st::contactsPhotoSize + st::contactsPadding.bottom()),
      _kind(kind),
      _group(group) {
    Xmpp::Peers *peers = Xmpp::peerData();
    const QString self = Xmpp::selfName(), service = Xmpp::customerServer();
    const QStringList names =
        group ? group->members() : (peers ? peers->contacts() : QStringList());
    QSet<QString> seen;
    for (const QString &name : names) {
        if (name == self || name == service || seen.contains(name)) continue;
        Xmpp::User *user = storedUser(name);
        if (!user) continue; // nobody to show or to call
        seen.insert(name);
        // Below this point peers is used without a check: with no registry storedUser finds
        // nobody, and the skip above has already passed over the name. A member without a nick in
        // the group falls back to the user's own name and search characters.
        QString chars = group ? peers->groupMemberNickChars(group->name(), name) : QString();
        if (chars.isEmpty()) chars = user->displayNameChars();
        QString shown = group ? peers->groupMemberNick(group->name(), name) : QString();
        if (shown.isEmpty()) shown = user->displayName();
        _candidates.push_back({name, chars.toLower(), shown.toLower()});
    }
    // Sorting has to come before the letter lists are built, because these and _filtered store
    // positions in this vector. Reordering or removing candidates later would make them point at
    // the wrong people. Equal keys keep the order of the source list.
    std::stable_sort(_candidates.begin(), _candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.chars < b.chars; });
    for (int i = 0; i < int(_candidates.size()); ++i) {
        // The set enters a person once per different character: "anna" goes into the lists of a
        // and n, one entry each. As i only rises, each list is in sorted order too.
        QSet<QChar> letters;
        for (const QChar ch : _candidates[size_t(i)].chars) letters.insert(ch);
        for (const QChar ch : letters) _letterLists[ch].append(i);
    }
    if (TWindow *window = App::wnd())
        connect(window, &TWindow::imageLoaded, this, [this] { update(); });
    // Qt no longer clears the background for this widget, so paintEvent has to fill the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A placeholder that differs from the empty text: without it the call below would find the
    // filter unchanged and return before it had sized the list and begun to load photos.
    _filter = QStringLiteral("a");
    updateFilter(QString());
}

ContactsInner::~ContactsInner() = default;

QStringList ContactsInner::rowNames() const {
    QStringList out;
    for (const Candidate &c : _candidates) out << c.name;
    return out;
}

QStringList ContactsInner::filteredNames() const {
    QStringList out;
    for (int i : _filtered) out << _candidates[size_t(i)].name;
    return out;
}

QStringList ContactsInner::shownResultNames() const {
    QStringList out;
    for (const Result &r : _shown) out << r.peer->name();
    return out;
}

QStringList ContactsInner::toggledResultNames() const {
    QStringList out;
    for (const Result &r : _toggled) out << r.peer->name();
    return out;
}

// Without a filter a row number is directly a candidate index; with one it has to go through
// _filtered first. Callers that turn a row into a person make the same distinction.
int ContactsInner::rowCount() const {
    return _filter.isEmpty() ? int(_candidates.size()) : _filtered.size();
}

// The ticked strangers and other found users kept for the empty filter, or the answers to the
// current filter. The reference changes its target with the filter, so it should not be held
// across updateFilter.
const std::vector<ContactsInner::Result> &ContactsInner::results() const {
    return _filter.isEmpty() ? _toggled : _shown;
}

bool ContactsInner::isRow(const QString &name) const {
    for (const Candidate &c : _candidates)
        if (c.name == name) return true;
    return false;
}

std::shared_ptr<ContactsInner::ContactData> ContactsInner::contactData(const QString &name) {
    // The reference is the map's own slot, so the assignment below also stores the new record.
    // Records are made on first use and never removed, which keeps a person's tick while the
    // filter hides the row.
    std::shared_ptr<ContactData> &data = _records[name];
    if (data) return data;
    data = std::make_shared<ContactData>();
    data->checked = _checkedNames.contains(name);
    Xmpp::User *user = storedUser(name);
    data->name.setText(st::contactsNameFont, user ? user->displayName() : name, _textNameOptions);
    data->status.setText(st::contactsStatusFont, user ? user->remark() : QString(),
                         _textNameOptions);
    return data;
}

std::shared_ptr<ContactsInner::ContactData>
ContactsInner::resultData(const QSharedPointer<Xmpp::Peer> &peer) {
    const QString name = peer->name();
    // A found user who is also a row gets the row's record, so a tick made in either place shows
    // in both and is counted once. Strangers are kept in a map of their own, which selected() does
    // not walk; it reaches them through _toggled.
    if (isRow(name)) return contactData(name);
    std::shared_ptr<ContactData> &data = _resultRecords[name];
    if (data) return data;
    data = std::make_shared<ContactData>();
    data->checked = _checkedNames.contains(name);
    data->name.setText(st::contactsNameFont, peer->displayName(), _textNameOptions);
    const Xmpp::User *user = storedUser(name);
    data->status.setText(st::contactsStatusFont, user ? user->remark() : QString(),
                         _textNameOptions);
    return data;
}

void ContactsInner::updateFilter(QString filter) {
    filter = textSearchKey(filter);
    // Edits that give the same search key stop here, so they neither reset the selection nor ask
    // for another search.
    if (filter == _filter) return;
    ++_filterRuns;
    const QString previous = _filter;
    // Copied before _filtered is cleared, as the old matches are what a longer filter is tried on.
    QVector<int> pool = _filtered;
    _filter = filter;
    // Answers belong to the filter they were asked for. Ticked ones are not lost, since _toggled
    // holds them separately.
    _shown.clear();
    _resultSel = -1;
    if (_filter.isEmpty()) {
        _hovered = -1;
        refresh();
    } else {
        // A longer text matches a part of what its start matched: only that part is tried.
        const bool narrowing = !previous.isEmpty() && _filter.startsWith(previous);
        // Per candidate: 1 in the part to try, 2 once it matched.
        std::vector<char> state(_candidates.size(), narrowing ? 0 : 1);
        // With five candidates and a pool of 1 and 3 the states become 0, 1, 0, 1, 0, and both
        // passes below skip the zeros.
        if (narrowing) {
            for (int index : qAsConst(pool)) state[size_t(index)] = 1;
        }
        pool.clear();
        _filtered.clear();
        // The list already guarantees the first character, so a filter of one letter accepts each
        // of its candidates still in play, and the loop over further letters starts at 1.
        const auto letters = _letterLists.constFind(_filter.at(0));
        if (letters != _letterLists.cend()) {
            for (int index : letters.value()) {
                if (state[size_t(index)] != 1) continue;
                const QString &chars = _candidates[size_t(index)].chars;
                int from = 0;
                bool keep = true;
                for (int i = 1; keep && i < _filter.size(); ++i)
                    keep = chooserStepMatches(chars, from, _filter.at(i - 1), _filter.at(i));
                if (!keep) continue;
                _filtered.append(index);
                state[size_t(index)] = 2;
            }
        }
        const int count = int(_candidates.size());
        // The second pass adds matches by display name behind those by search characters.
        // Candidates marked 2 are passed over, so nobody is listed twice.
        for (int index = 0; index < count; ++index) {
            if (state[size_t(index)] != 1) continue;
            if (_candidates[size_t(index)].displayName.contains(_filter)) _filtered.append(index);
        }
        // The first match is preselected, so that Enter can tick it at once. With _mouseSel off, a
        // resting pointer does not take the selection away until it moves.
        _filteredSel = _filtered.isEmpty() ? -1 : 0;
        _mouseSel = false;
        refresh();
        // Emitted last, because the box may answer from its cache during this call and append to
        // _shown. Clearing or sizing the list afterwards would undo that.
        emit searchByUsername();
    }
    update();
    loadProfilePhotos(0);
}

// An answer adds to what is shown and replaces nothing. Null entries and peers that are not users
// are skipped, and each photo load starts here because loadProfilePhotos covers only the rows.
void ContactsInner::peersSearchedReceived(const QString &query, const Xmpp::PeerRefs &peers) {
    Q_UNUSED(query);
    const QString self = Xmpp::selfName();
    for (const auto &peer : peers) {
        if (!peer || !peer->isUser()) continue;
        const QString name = peer->name();
        // The own account and a user named twice are no new candidates.
        if (name == self) continue;
        bool known = false;
        for (const Result &r : _shown) known = known || r.peer->name() == name;
        if (known) continue;
        Result result{peer, resultData(peer)};
        if (Xmpp::PeerImage *photo = peer->photo()) {
            if (!photo->loaded()) photo->load();
        }
        _shown.push_back(std::move(result));
    }
    refresh();
}

void ContactsInner::refresh() {
    const int rows = rowCount();
    const int found = int(results().size());
    int h = 0;
    if (rows == 0 && found == 0) {
        h = st::noContactsHeight;
    } else {
        // Three rows and two found users give five row heights plus one bar. Painting, hit testing
        // and scrolling use the same layout, so a change here has to be made there as well.
        h = rows * _rowHeight + (found ? st::searchedBarHeight + found * _rowHeight : 0);
    }
    resize(width(), h);
    update();
}

void ContactsInner::loadProfilePhotos(int yFrom) {
    QWidget *area = parentWidget();
    const int visible = area ? area->height() : (App::wnd() ? App::wnd()->height() : height());
    // Loads ahead of the view: from 0 with a visible height of 400, rows that start above 2000 are
    // covered. A range that ends above the list loads nothing, and a negative start is moved to
    // the top.
    const int yTo = yFrom + 5 * visible;
    if (yTo < 0) return;
    if (yFrom < 0) yFrom = 0;
    const int rows = rowCount();
    for (int i = yFrom / _rowHeight; i < rows && i * _rowHeight < yTo; ++i) {
        const int index = _filter.isEmpty() ? i : _filtered.at(i);
        Xmpp::User *user = storedUser(_candidates[size_t(index)].name);
        if (Xmpp::PeerImage *photo = user ? user->photo() : nullptr) {
            if (!photo->loaded()) photo->load();
        }
    }
}

void ContactsInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    const QRect r = e->rect();
    p.setClipRect(r);
    p.fillRect(r, st::white->brush);
    const int rows = rowCount();
    const std::vector<Result> &found = results();
    // This text appears only while a filter is set; an empty list without one stays blank.
    if (!_filter.isEmpty() && rows == 0 && found.empty()) {
        p.setFont(st::noContactsFont);
        p.setPen(st::noContactsColor);
        p.drawText(QRect(0, 0, width(), st::noContactsHeight), lang(lng_contacts_not_found),
                   style::al_center);
        return;
    }
    const QString self = Xmpp::selfName();
    const int selectedRow = _filter.isEmpty() ? _hovered : _filteredSel;
    // Only rows that touch the exposed area are drawn, and their records are created by
    // contactData at that moment, so a long list does not lay out all its names at once.
    for (int i = qMax(0, r.top() / _rowHeight); i < rows && i * _rowHeight <= r.bottom(); ++i) {
        const int index = _filter.isEmpty() ? i : _filtered.at(i);
        const QString &name = _candidates[size_t(index)].name;
        if (name == self) continue;
        p.save();
        p.translate(0, i * _rowHeight);
        paintDialog(p, name, *contactData(name), i == selectedRow);
        p.restore();
    }
    if (found.empty()) return;
    const int barTop = rows * _rowHeight;
    p.fillRect(0, barTop, width(), st::searchedBarHeight, st::searchedBarBG->brush);
    p.setFont(st::searchedBarFont);
    p.setPen(st::searchedBarColor);
    p.drawText(QRect(0, barTop, width(), st::searchedBarHeight),
               lang(lng_search_global_users_results), style::al_center);
    const int top = barTop + st::searchedBarHeight;
    for (int j = 0; j < int(found.size()); ++j) {
        const int y = top + j * _rowHeight;
        if (y > r.bottom() || y + _rowHeight <= r.top()) continue;
        p.save();
        p.translate(0, y);
        paintResult(p, found[size_t(j)], j == _resultSel);
        p.restore();
    }
}

void ContactsInner::paintDialog(Painter &p, const QString &name, ContactData &data, bool selected) {
    const int w = width();
    // A tick outranks the hover: a ticked row looks the same with and without the pointer on it.
    if (data.checked) selected = false;
    // A ticked row takes the chat list's active colour: the security variant is white, on
    // which the white texts of a ticked row would vanish.
    p.fillRect(0, 0, w, _rowHeight,
               (data.checked ? st::dlgActiveBG
                : selected   ? st::contactsBgOver
                             : st::white)
                   ->brush);
    Xmpp::User *user = storedUser(name);
    if (Xmpp::PeerImage *photo = user ? user->photo() : nullptr) {
        p.drawPixmapLeft(st::contactsPadding.left(), st::contactsPadding.top(), w,
                         photo->pixCircled(st::contactsPhotoSize, st::contactsPhotoSize));
    }
    p.setPen(data.checked ? st::white : st::black);
    const int x = st::contactsPadding.left() + st::contactsPhotoSize + st::contactsPadding.left();
    // Room for the tick icon with its offset on both sides. It is taken off the name's width even
    // when no icon is drawn, so the text does not shift when the row is hovered or ticked.
    const int checkArea = 2 * st::contactsCheckPosition.x() + st::contactsCheckIcon.pxWidth();
    const int nameWidth = w - x - st::contactsPadding.right() - checkArea - 20;
    const QString prefix = user ? user->organizationPrefix() : QString();
    // The shortened name depends on the current width, so it is set again at each paint. The last
    // argument is the index of the prefix's final character: 3 for a prefix of four.
    if (!prefix.isEmpty()) {
        data.name.setText(st::contactsNameFont,
                          App::clipsStringToWidthWithEndIndex(user->displayName(), nameWidth,
                                                              st::dlgDateFont, prefix.size() - 1),
                          _textNameOptions);
    }
    // Without a status line the name is centred in the row.
    const bool withStatus = user && !data.status.isEmpty();
    const int nameTop = withStatus ? st::contactsPadding.top() + st::contactsNameTop
                                   : (_rowHeight - st::contactsNameFont->height) / 2;
    data.name.drawLeftElided(p, x, nameTop, nameWidth, w);
    if (selected || data.checked) {
        p.drawSpriteRight(st::contactsPadding.right() + st::contactsCheckPosition.x(),
                          st::contactsPadding.top() + st::contactsCheckPosition.y(), w,
                          data.checked ? st::contactsCheckActiveIcon : st::contactsCheckIcon);
    }
    if (!user) return;
    p.setFont(st::contactsStatusFont);
    p.setPen(data.checked ? st::white : st::contactsStatusFg);
    data.status.drawLeftElided(p, x, st::contactsPadding.top() + st::contactsStatusTop, nameWidth,
                               w);
}

void ContactsInner::paintResult(Painter &p, const Result &result, bool selected) {
    const QString name = result.peer->name();
    if (name == Xmpp::selfName()) return;
    paintDialog(p, name, *result.data, selected);
    // A stranger's row has its own photo and name from the answer.
    const int w = width();
    // paintDialog finds photos through the registry and so drew none for a stranger; the one from
    // the answer fills the gap.
    if (!storedUser(name)) {
        if (Xmpp::PeerImage *photo = result.peer->photo()) {
            p.drawPixmapLeft(st::contactsPadding.left(), st::contactsPadding.top(), w,
                             photo->pixCircled(st::contactsPhotoSize, st::contactsPhotoSize));
        }
    }
    const Xmpp::XmppManager *manager = Xmpp::manager();
    if (manager && manager->userSubscribed(name)) {
        const QString sent = lang(lng_subscribe_user_application_sent);
        p.setFont(st::dlgDateFont);
        p.setPen(st::dlgDateColor);
        const int textWidth = st::dlgDateFont->width(sent);
        p.drawTextRight(st::contactsPadding.right() + st::contactsCheckPosition.x() +
                            st::contactsCheckIcon.pxWidth() + 10,
                        (_rowHeight - st::dlgDateFont->height) / 2, w, sent, textWidth);
    }
}

// Works from the current indices, so it is called once before they change, for the old place, and
// once after, for the new one.
void ContactsInner::updateSelectedRow() {
    const int rows = rowCount();
    const int row = _filter.isEmpty() ? _hovered : _filteredSel;
    if (row >= 0) update(0, row * _rowHeight, width(), _rowHeight);
    if (_resultSel >= 0)
        update(0, rows * _rowHeight + st::searchedBarHeight + _resultSel * _rowHeight, width(),
               _rowHeight);
}

void ContactsInner::updateSel() {
    // Scrolling calls this too. While the keyboard leads, the rows that pass under a resting
    // pointer must not change the selection.
    if (!_mouseSel) return;
    const QPoint local = mapFromGlobal(_lastMousePos);
    QWidget *area = parentWidget();
    // The list can be taller than its view, so a point may lie on a row that is scrolled out of
    // sight; the check against the parent rules that out.
    const bool inside = !area || area->rect().contains(area->mapFromGlobal(_lastMousePos));
    const int y = local.y(), rows = rowCount();
    // With three rows 50 high and a bar of 30, y = 120 gives row 2, y = 160 lies on the bar and
    // gives nothing, and y = 240 gives found user 1, as (240 - 180) / 50 is 1.
    const int row = inside && y >= 0 && y < rows * _rowHeight ? y / _rowHeight : -1;
    const int resultTop = rows * _rowHeight + st::searchedBarHeight;
    int result = inside && y >= resultTop ? (y - resultTop) / _rowHeight : -1;
    if (result >= int(results().size())) result = -1;
    int &current = _filter.isEmpty() ? _hovered : _filteredSel;
    if (current == row && _resultSel == result) return;
    updateSelectedRow();
    current = row;
    _resultSel = result;
    updateSelectedRow();
}

void ContactsInner::mouseMoveEvent(QMouseEvent *e) {
    _mouseSel = true;
    _lastMousePos = e->globalPos();
    updateSel();
}

void ContactsInner::mousePressEvent(QMouseEvent *e) {
    _mouseSel = true;
    // The position is taken from the press itself, so a click picks what is under the pointer even
    // when no move came before it.
    _lastMousePos = e->globalPos();
    updateSel();
    if (e->button() == Qt::LeftButton) chooseParticipant();
}

// Without tracking, Qt reports moves only while a button is held, and there would be no hover.
void ContactsInner::enterEvent(QEvent *) { setMouseTracking(true); }

void ContactsInner::leaveEvent(QEvent *) {
    _mouseSel = false;
    setMouseTracking(false);
    // Has to come before the reset, as it reads the indices to know which rows to repaint. The
    // repaint itself is only scheduled and sees the cleared values.
    updateSelectedRow();
    _hovered = _filteredSel = _resultSel = -1;
}

void ContactsInner::scrollToSelection() {
    const int row = _filter.isEmpty() ? _hovered : _filteredSel;
    if (row >= 0) {
        emit mustScrollTo(row * _rowHeight, (row + 1) * _rowHeight);
    } else if (_resultSel >= 0) {
        const int top = rowCount() * _rowHeight + st::searchedBarHeight + _resultSel * _rowHeight;
        emit mustScrollTo(top, top + _rowHeight);
    }
    // The previous selection is not known here, so the whole list is repainted.
    update();
}

void ContactsInner::selectSkip(int dir) {
    // The scrolling that follows would otherwise trigger updateSel and hand the selection back to
    // the row under the resting pointer.
    _mouseSel = false;
    const int n = rowCount(), k = int(results().size());
    int &row = _filter.isEmpty() ? _hovered : _filteredSel;
    // Rows and found users count as one sequence. With three rows and two found users, Down on row
    // 2 gives position 3, which is found user 0; Up from there gives 2, the last row. With nothing
    // selected the position is -1, so Down goes to the first entry.
    int pos = row >= 0 ? row : (_resultSel >= 0 ? n + _resultSel : -1);
    pos += dir;
    // Movement stops at the top; when there are no rows, the first found user is the top.
    if (pos <= 0) {
        row = n > 0 ? 0 : -1;
        _resultSel = (n == 0 && k > 0) ? 0 : -1;
    } else if (pos < n) {
        row = pos;
        _resultSel = -1;
    } else if (k == 0 && _filter.isEmpty()) {
        row = n > 0 ? n - 1 : -1;
        _resultSel = -1;
    } else {
        row = -1;
        // Further down, the last found user is the limit, also for page jumps.
        _resultSel = k > 0 ? qMin(pos - n, k - 1) : -1;
    }
    scrollToSelection();
}

void ContactsInner::selectSkipPage(int pixels, int dir) {
    // Only whole rows count: 400 pixels with rows of 60 move by 6. A height below one row moves
    // nothing.
    const int rows = pixels / _rowHeight;
    if (rows != 0) selectSkip(rows * dir);
}

// The record's flag, the name set and the counter have to change together; ticks should not be
// altered anywhere else. The signal comes last, because the box reads the new count in its
// handler. No upper limit is applied here.
void ContactsInner::changeCheckState(ContactData &data, const QString &name) {
    if (data.checked) {
        data.checked = false;
        _checkedNames.remove(name);
        --_checkedCount;
    } else {
        data.checked = true;
        _checkedNames.insert(name);
        ++_checkedCount;
    }
    emit chosenChanged();
}

void ContactsInner::chooseParticipant() {
    const int n = rowCount();
    std::vector<Result> &found = _filter.isEmpty() ? _toggled : _shown;
    if (_resultSel >= 0 && _resultSel < int(found.size())) {
        // A copy keeps the peer and its record alive through the signal, whatever happens to the
        // vector meanwhile.
        const Result result = found[size_t(_resultSel)];
        changeCheckState(*result.data, result.peer->name());
        if (!_filter.isEmpty()) {
            bool toggled = false;
            // There is one record per person, so comparing the pointers is enough to recognise
            // somebody already listed. Entries stay after they are unticked and can then be ticked
            // again under the empty filter; selected() goes by the flag.
            for (const Result &r : _toggled) toggled = toggled || r.data == result.data;
            if (!toggled) _toggled.push_back(result);
        }
    } else {
        const int row = _filter.isEmpty() ? _hovered : _filteredSel;
        if (row < 0 || row >= n) return;
        const int index = _filter.isEmpty() ? row : _filtered.at(row);
        const QString &name = _candidates[size_t(index)].name;
        changeCheckState(*contactData(name), name);
    }
    // With the filter text selected, the next letter typed replaces it and begins the search for
    // another person.
    if (!_filter.isEmpty()) emit selectAllQuery();
    refresh();
}

QStringList ContactsInner::selected() const {
    QStringList out;
    for (auto it = _records.cbegin(); it != _records.cend(); ++it) {
        if (!it.value()->checked || !Xmpp::Peer::checkNameIsUser(it.key())) continue;
        // A ticked member who left the registry since is no longer called.
        if (const Xmpp::User *user = storedUser(it.key())) out << user->name();
    }
    for (const Result &r : _toggled) {
        if (!r.data->checked || !r.peer->isUser()) continue;
        // A found user who is also a row shares the row's record and was already added by the loop
        // above.
        if (!out.contains(r.peer->name())) out << r.peer->name();
    }
    return out;
}

// Passing null brings back the default start. The returned value lets a caller restore what was
// set before.
ContactsBox::ConferenceStarter ContactsBox::setConferenceStarter(ConferenceStarter starter) {
    return std::exchange(chooserConferenceStarter, starter);
}

ContactsBox::ContactsBox(const QString &name, const QString &subject, const QImage &photo,
                         CreatingGroupType kind, Xmpp::Group *group)
    : ItemListBox(st::boxScroll, st::boxWideWidth),
      _inner(new ContactsInner(kind, group, this)),
      _filter(new InputField(this, st::boxSearchField, lang(lng_participant_filter))),
      _filterCancel(new IconedButton(this, st::boxSearchCancel)),
      _create(new BoxButton(this, lang(lng_create_group_create), st::defaultBoxButton)),
      _topShadow(new ScrollableBoxShadow(this)),
      _bottomShadow(nullptr),
      _name(name),
      _subject(subject),
      _photo(photo) {
    // The two sums reserve room for the button at the bottom and for the title with the filter at
    // the top. resizeEvent places the widgets by the same measures, so both have to be changed
    // together.
    ItemListBox::init(
        _inner, st::boxButtonPadding.top() + _create->height() + st::boxButtonPadding.bottom(),
        st::boxTitleHeight + _filter->height());
    connect(_inner, &ContactsInner::chosenChanged, this, &ContactsBox::onChosenChanged);
    connect(_create, &Button::clicked, this, &ContactsBox::onCreate);
    _bottomShadow = new ScrollableBoxShadow(this);
    connect(scrollArea(), &ScrollArea::scrolled, _inner, &ContactsInner::updateSel);
    connect(scrollArea(), &ScrollArea::scrolled, this, &ContactsBox::onScroll);
    connect(_filter, &InputField::changed, this, &ContactsBox::onFilterUpdate);
    connect(_filter, &InputField::submitted, _inner, [this](bool) { _inner->chooseParticipant(); });
    connect(_filterCancel, &IconedButton::clicked, this, &ContactsBox::onFilterCancel);
    connect(_inner, &ContactsInner::mustScrollTo, scrollArea(),
            [this](int ymin, int ymax) { scrollArea()->scrollToY(ymin, ymax); });
    connect(_inner, &ContactsInner::selectAllQuery, _filter, &InputField::selectAll);
    connect(_inner, &ContactsInner::searchByUsername, this, &ContactsBox::onNeedSearchByUsername);
    // Without a manager the box still offers its rows and filters them; it just gets no search
    // answers or contact updates.
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::peersContactsUpdated, this,
                &ContactsBox::onContactsUpdated);
        connect(manager, &Xmpp::XmppManager::publicUsersSearchReceived, this,
                &ContactsBox::onPeersSearched);
    }
    _filterCancel->setAttribute(Qt::WA_OpaquePaintEvent);
    _searchTimer.setSingleShot(true);
    // The call uses the default argument, so a timeout goes to the server and does not look in the
    // cache again.
    connect(&_searchTimer, &QTimer::timeout, this, [this] { onSearchByUsername(); });
    prepare();
}

// The scroll area gives its content back when it goes: the box frees it.
ContactsBox::~ContactsBox() { delete _inner; }

QString ContactsBox::titleText() const { return lang(lng_voip_conference_invitation); }

QString ContactsBox::titleCounter() const { return QString::number(_inner->selectedCount()); }

void ContactsBox::setInnerFocus() { _filter->setFocus(); }

void ContactsBox::showDone() { _filter->setFocus(); }

void ContactsBox::hideAll() {
    _filter->hide();
    _filterCancel->hide();
    _create->hide();
    _topShadow->hide();
    _bottomShadow->hide();
    ItemListBox::hideAll();
}

void ContactsBox::showAll() {
    _filter->show();
    // The cancel and Create buttons depend on the current state; showing them unconditionally
    // would bring back a Create button with nobody ticked.
    _filterCancel->setVisible(!_filter->getLastText().isEmpty());
    const int chosen = _inner->selectedCount();
    _create->setVisible(chosen >= 1 && chosen <= kMaxChosen);
    _topShadow->show();
    _bottomShadow->show();
    ItemListBox::showAll();
}

void ContactsBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, titleText(), titleCounter());
}

void ContactsBox::resizeEvent(QResizeEvent *e) {
    ItemListBox::resizeEvent(e);
    _filter->setGeometry(0, st::boxTitleHeight, width(), _filter->height());
    _filterCancel->move(width() - _filterCancel->width(), st::boxTitleHeight);
    // Only the width follows the box. The height belongs to the list, which sets it in refresh().
    _inner->resize(width(), _inner->height());
    _create->moveToRight(st::boxButtonPadding.right(),
                         height() - st::boxButtonPadding.bottom() - _create->height(), width());
    _topShadow->setGeometry(0, st::boxTitleHeight + _filter->height(), width(), st::lineWidth);
    _bottomShadow->setGeometry(0,
                               height() - st::boxButtonPadding.bottom() - _create->height() -
                                   st::boxButtonPadding.top() - st::lineWidth,
                               width(), st::lineWidth);
}

void ContactsBox::keyPressEvent(QKeyEvent *e) {
    // The arrow and page keys move the selection in the list while the focus stays in the filter,
    // so typing can go on at any time.
    if (_filter->hasFocus()) {
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: _inner->chooseParticipant(); return;
        case Qt::Key_Down: _inner->selectSkip(1); return;
        case Qt::Key_Up: _inner->selectSkip(-1); return;
        case Qt::Key_PageDown: _inner->selectSkipPage(scrollArea()->height(), 1); return;
        case Qt::Key_PageUp: _inner->selectSkipPage(scrollArea()->height(), -1); return;
        default: break;
        }
    }
    ItemListBox::keyPressEvent(e);
}

void ContactsBox::onFilterUpdate() {
    // Scrolled up first, since updateFilter selects the first match and loads photos from the top.
    scrollArea()->scrollToY(0);
    _filterCancel->setVisible(!_filter->getLastText().isEmpty());
    _inner->updateFilter(_filter->getLastText());
}

void ContactsBox::onFilterCancel() { _filter->setText(QString()); }

void ContactsBox::onChosenChanged() {
    const int chosen = _inner->selectedCount();
    // With 32 ticked the button disappears, and unticking one brings it back. The counter in the
    // title shows the number in either case.
    _create->setVisible(chosen >= 1 && chosen <= kMaxChosen);
    update();
}

void ContactsBox::onScroll() { _inner->loadProfilePhotos(scrollArea()->scrollTop()); }

void ContactsBox::onCreate() {
    // The own name comes first in the list, and the check below keeps it from being added a second
    // time.
    QStringList members{Xmpp::selfName()};
    for (const QString &name : _inner->selected())
        if (!members.contains(name)) members << name;
    const QString group = _inner->inGroup() ? _inner->inGroup()->name() : QString();
    const QString name = _name, subject = _subject;
    // The starter is a plain function pointer, so it depends on nothing in the box and can still
    // be called once the box is gone.
    ConferenceStarter start = chooserConferenceStarter ? chooserConferenceStarter : startInContent;
    // The layer deletes the box once it has faded: what the start needs is copied first.
    Ui::hideLayer(false);
    start(name, subject, members, group);
}

void ContactsBox::onNeedSearchByUsername() {
    // A text answered from the cache needs no search later either.
    if (onSearchByUsername(true)) {
        _searchTimer.stop();
    } else {
        // Starting a running timer sets it back, so a burst of typing leads to one search. A
        // single letter also starts it, but the timeout then sends nothing.
        _searchTimer.start(kSearchDelay);
    }
}

// True tells the caller that no later search is needed: the text is empty or was answered from the
// cache. The server path returns false even when a request went out.
bool ContactsBox::onSearchByUsername(bool searchCache) {
    const QString q = _filter->getLastText().trimmed();
    if (q.isEmpty()) {
        _pending.clear();
        return true;
    }
    if (q.size() < 2) return false;
    if (searchCache) {
        const auto cachedAnswer = _searchCache.constFind(q);
        if (cachedAnswer == _searchCache.cend()) return false;
        // The text counts as asked, so it is not sent again right after. Clearing _pending stops a
        // late answer to an earlier text from being added under this one.
        _lastQuery = q;
        _pending.clear();
        _inner->peersSearchedReceived(q, cachedAnswer.value());
        return true;
    }
    Xmpp::XmppManager *manager = Xmpp::manager();
    // _lastQuery is set only when a request is made, so a text that could not be sent in this
    // state can be tried again later.
    if (q != _lastQuery && manager && manager->state() == 2) {
        _lastQuery = q;
        _pending = manager->searchPublicUsers(q);
        // Older requests stay in the map when a new one replaces _pending, which lets their
        // answers still be cached under the right text.
        if (!_pending.isEmpty()) _requestQueries.insert(_pending, q);
    }
    return false;
}

void ContactsBox::onPeersSearched(QString id, Xmpp::XmppResult result, Xmpp::PeerRefs peers) {
    if (result == Xmpp::XmppResultSuccess) {
        peersSearchedReceived(peers, id);
    } else if (!id.isEmpty() && id == _pending) {
        // The manager's signal also brings the failures of other searches; only the one waited for
        // ends the wait.
        _pending.clear();
    }
}

void ContactsBox::peersSearchedReceived(const Xmpp::PeerRefs &peers, const QString &id) {
    QString query = _lastQuery;
    const auto asked = _requestQueries.constFind(id);
    if (asked == _requestQueries.cend()) return; // another window's search
    // Copied out before the entry is removed, as the iterator is no longer valid after that.
    query = asked.value();
    _searchCache.insert(query, peers);
    _requestQueries.remove(id);
    // If "an" was asked first and "ann" after it, the answer for "an" is cached and stops here,
    // while the one for "ann" goes on to the list.
    if (id != _pending) return;
    _inner->peersSearchedReceived(query, peers);
    _pending.clear();
    // The new entries may lie under a resting pointer, so the hover is worked out again without
    // waiting for a move.
    _inner->updateSel();
    onScroll();
}

// Sizes and repaints the existing rows; photos and the registry's current data are looked up again
// as they are painted.
void ContactsBox::onContactsUpdated() {
    _inner->refresh();
    update();
}
