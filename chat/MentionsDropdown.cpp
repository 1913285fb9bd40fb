#include "chat/MentionsDropdown.h"

#include "core/settings.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "session/registry/Topic.h"
#include "session/registry/TopicServer.h"
#include "ui/style/style_auto.h"
#include "ui/text/text.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

int rowHeight() { return int(st::mentionHeight); }

// Four rows and half of a fifth: the half row shows that the list scrolls.
int maxVisibleHeight() { return int(st::mentionHeight * 4.5); }

// Other users' names and subjects: plain text of the text engine, never rich-text markup.
void drawPart(Painter &p, const QString &text, int left, int top, int outerw) {
    if (text.isEmpty()) return;
    Text part(st::mentionFont, text);
    part.drawLeft(p, left, top, part.maxWidth(), outerw);
}

} // namespace

MentionsInner::MentionsInner(MentionsDropdown *parent, QList<Xmpp::User *> *memberRows,
                             QStringList *hashtagRows)
    : QWidget(parent), _parent(parent), _memberRows(memberRows), _hashtagRows(hashtagRows) {}

int MentionsInner::rowCount() const {
    return _memberRows->isEmpty() ? _hashtagRows->size() : _memberRows->size();
}

void MentionsInner::clearSel() {
    _mouseSel = false;
    setSel(rowCount() ? 0 : -1);
}

bool MentionsInner::moveSel(int delta) {
    _mouseSel = false;
    const int count = rowCount();
    if (_sel < 0 || _sel >= count) {
        if (!count) return false;
        setSel(delta < 0 ? count - 1 : 0, true);
        return true;
    }
    int next = _sel + delta;
    if (next >= count) next = -1;
    setSel(next, true);
    return true;
}

QString MentionsInner::getSelected() const {
    if (_sel < 0 || _sel >= rowCount()) return QString();
    if (!_memberRows->isEmpty()) {
        Xmpp::Peer *group = _parent->chat();
        if (!group) return QString();
        return QLatin1Char('@') +
               Xmpp::peerData()->groupMemberNick(group->name(), _memberRows->at(_sel)->name());
    }
    return QLatin1Char('#') + _hashtagRows->at(_sel);
}

QString MentionsInner::selectedData() const {
    if (!_memberRows->isEmpty()) return _memberRows->at(_sel)->name();
    return _hashtagRows->at(_sel);
}

bool MentionsInner::select() {
    const QString text = getSelected();
    if (text.isEmpty()) return false;
    emit chosen(text, selectedData());
    return true;
}

void MentionsInner::setSel(int index, bool scroll) {
    const int h = rowHeight();
    if (_sel >= 0) update(0, _sel * h, width(), h);
    _sel = index;
    if (_sel >= 0) update(0, _sel * h, width(), h);
    if (scroll && _sel >= 0 && _sel < rowCount()) emit mustScrollTo(_sel * h, (_sel + 1) * h);
}

void MentionsInner::onParentGeometryChanged() {
    if (rect().contains(mapFromGlobal(QCursor::pos()))) {
        setMouseTracking(true);
        onUpdateSelected(true);
    }
}

void MentionsInner::onUpdateSelected(bool force) {
    if (!_mouseSel) return;
    const QPoint mouse = mapFromGlobal(_mousePos);
    if (!force && !rect().contains(mouse)) return;
    // Above the first row is no row (integer division would give row 0).
    int index = mouse.y() < 0 ? -1 : mouse.y() / rowHeight();
    if (index >= rowCount()) index = -1;
    if (index != _sel) setSel(index);
}

void MentionsInner::mouseMoveEvent(QMouseEvent *e) {
    _mousePos = e->globalPos();
    _mouseSel = true;
    onUpdateSelected(true);
}

void MentionsInner::mousePressEvent(QMouseEvent *e) {
    _mousePos = e->globalPos();
    _mouseSel = true;
    onUpdateSelected(true);
    if (e->button() == Qt::LeftButton) select();
}

void MentionsInner::enterEvent(QEvent *) {
    setMouseTracking(true);
    _mousePos = QCursor::pos();
    onUpdateSelected(true);
}

void MentionsInner::leaveEvent(QEvent *) {
    setMouseTracking(false);
    if (_sel >= 0) setSel(-1);
}

void MentionsInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    const QRect r = e->rect();
    const int h = rowHeight();
    const int count = rowCount();
    const int from = qMax(r.top() / h, 0);
    const int till = qMin(r.bottom() / h + 1, count);
    const int n = _parent->filter().size();
    const bool members = !_memberRows->isEmpty();
    const QMargins &padding = st::mentionPadding;
    const int photoSize = int(st::mentionPhotoSize);
    const int top = int(st::mentionTop);
    Xmpp::Peer *group = _parent->chat();

    for (int i = from; i < till; ++i) {
        const int y = i * h;
        const bool selected = (i == _sel);
        if (selected) p.fillRect(0, y, width(), h, st::mentionBgOver->brush);

        QString name;
        if (members) {
            Xmpp::User *user = _memberRows->at(i);
            name =
                group ? Xmpp::peerData()->groupMemberNick(group->name(), user->name()) : QString();
        } else {
            name = _hashtagRows->at(i);
        }
        // The part that matches what was typed (the query less its start character).
        QString first = n > 1 ? name.left(n - 1) : QString();
        QString second = n > 1 ? name.mid(n - 1) : name;
        const style::Color &firstColor = selected ? st::mentionFgOverActive : st::mentionFgActive;
        const style::Color &secondColor = selected ? st::mentionFgOver : st::mentionFg;

        if (members) {
            Xmpp::User *user = _memberRows->at(i);
            if (Xmpp::PeerImage *photo = user->photo()) {
                if (!photo->loaded()) photo->load();
                p.drawPixmapLeft(padding.left(), y + padding.top(), width(),
                                 photo->pixCircled(photoSize, photoSize));
            }
            const int left = 2 * padding.left() + photoSize;
            p.setPen(firstColor);
            drawPart(p, first, left, y + top, width());
            p.setPen(secondColor);
            drawPart(p, second, left + st::mentionFont->width(first), y + top, width());
        } else {
            if (first.isEmpty()) {
                second.prepend(QLatin1Char('#'));
            } else {
                first.prepend(QLatin1Char('#'));
            }
            const int left = int(st::htagLeft);
            // Kept clear of the scroll bar.
            const int available = width() - padding.right() - left - int(st::mentionScroll.width);
            int firstWidth = st::mentionFont->width(first);
            const int secondWidth = st::mentionFont->width(second);
            if (firstWidth + secondWidth > available) {
                if (available < firstWidth + st::mentionFont->ellipsisWidth) {
                    first = st::mentionFont->elided(first + second, available);
                    second.clear();
                    firstWidth = st::mentionFont->width(first);
                } else {
                    second = st::mentionFont->elided(second, available - firstWidth);
                }
            }
            p.setPen(firstColor);
            drawPart(p, first, left, y + top, width());
            p.setPen(secondColor);
            drawPart(p, second, left + firstWidth, y + top, width());
        }
    }

    // The edges of the visible part.
    const int line = int(st::lineWidth);
    const int lineLeft = cWideMode() ? line : 0;
    p.fillRect(lineLeft, _parent->innerTop(), width() - lineLeft, line, st::shadowColor->brush);
    p.fillRect(lineLeft, _parent->innerBottom() - line, width() - lineLeft, line,
               st::shadowColor->brush);
}

MentionsDropdown::MentionsDropdown(QWidget *parent)
    : TWidget(parent),
      _scroll(new ScrollArea(this, st::mentionScroll, false)),
      _inner(new MentionsInner(this, &_memberRows, &_hashtagRows)),
      _fade(this, this, [this](bool shown) { _scroll->setVisible(shown); }) {
    _scroll->setWidget(_inner);
    _scroll->show();
    _inner->show();
    connect(_inner, &MentionsInner::chosen, this, &MentionsDropdown::chosen);
    connect(_inner, &MentionsInner::mustScrollTo, _scroll,
            [this](int top, int bottom) { _scroll->scrollToY(top, bottom); });
    connect(_scroll, &ScrollArea::geometryChanged, _inner, &MentionsInner::onParentGeometryChanged);
    connect(_scroll, &ScrollArea::scrolled, _inner, [this] { _inner->onUpdateSelected(); });
    setFocusPolicy(Qt::NoFocus);
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->viewport()->setFocusPolicy(Qt::NoFocus);
}

MentionsDropdown::~MentionsDropdown() {
    _scroll->takeWidget();
    delete _inner;
}

void MentionsDropdown::showFiltered(Xmpp::Peer *peer, QString query) {
    _chatGroup = peer ? peer->asGroup() : nullptr;
    query = query.toLower();
    const bool reset = (_filterText != query);
    _filterText = query;
    updateFiltered(reset);
}

void MentionsDropdown::setAtList(const QStringList &names) { _atList = names; }

void MentionsDropdown::setBoundings(QRect boundings) {
    _boundings = boundings;
    resize(_boundings.width(), height());
    _scroll->resize(size());
    _inner->resize(width(), _inner->height());
    recount(false);
}

void MentionsDropdown::updateFiltered(bool reset) {
    QList<Xmpp::User *> members;
    QStringList hashtags;
    const QString &f = _filterText;
    if (f.startsWith(QLatin1Char('@')) && _chatGroup) {
        const QString typed = f.mid(1);
        Xmpp::Peers *peers = Xmpp::peerData();
        const QString self = Xmpp::selfName();
        const QString groupName = _chatGroup->name();
        QStringList keys; // the sort keys of `members`, lower-cased
        for (const QString &name : _chatGroup->asGroup()->members()) {
            Xmpp::User *user = peers->user(name);
            if (!user || name == self) continue;
            const QString shown = peers->groupMemberNick(groupName, name);
            if (_atList.contains(shown)) continue;
            if (!typed.isEmpty()) {
                if (!shown.startsWith(typed, Qt::CaseInsensitive)) continue;
                // A member whose whole name is typed already is not offered.
                if (shown.size() == typed.size()) continue;
            }
            const QString key = user->displayNameChars().toLower();
            int at = 0;
            while (at < keys.size() && keys.at(at) < key) ++at;
            keys.insert(at, key);
            members.insert(at, user);
        }
    } else if (f.startsWith(QLatin1Char('#'))) {
        const QString typed = f.mid(1);
        TopicServer *topics = TopicServer::shareInstance();
        for (const QString &id : topics->orderedTopics()) {
            const QSharedPointer<Xmpp::Topic> topic = topics->topic(id);
            if (!topic) continue;
            const QString subject = topic->subject();
            if (subject.startsWith(typed, Qt::CaseInsensitive)) hashtags << subject;
        }
    }

    if (members.isEmpty() && hashtags.isEmpty()) {
        if (!isHidden()) hideStart();
        _memberRows.clear();
        _hashtagRows.clear();
        return;
    }
    _memberRows = members;
    _hashtagRows = hashtags;
    if (isHidden() || _fade.hiding()) {
        // Shown for a moment so that the layout can be measured.
        show();
        _scroll->show();
        recount(reset);
        hide();
        showStart();
    } else {
        recount(reset);
    }
}

void MentionsDropdown::recount(bool reset) {
    const int h = rowHeight();
    const int count = _memberRows.isEmpty() ? _hashtagRows.size() : _memberRows.size();
    const int full = count * h;
    if (_inner->height() != full) _inner->resize(width(), full);

    const int visible = qMin(qMin(full, _boundings.height()), maxVisibleHeight());
    const int top = _boundings.y() + _boundings.height() - visible;
    if (visible == height()) {
        if (y() != top || x() != _boundings.x()) move(_boundings.x(), top);
    } else {
        setGeometry(_boundings.x(), top, width(), visible);
        _scroll->resize(width(), visible);
    }

    if (reset) {
        if (_scroll->scrollTop()) _scroll->scrollToY(0);
        _inner->clearSel();
    }
    _inner->update();
}

QString MentionsDropdown::getSelected() const { return _inner->getSelected(); }

int MentionsDropdown::innerTop() const { return _scroll->scrollTop(); }

int MentionsDropdown::innerBottom() const { return _scroll->scrollTop() + _scroll->height(); }

bool MentionsDropdown::overlaps(const QRect &globalRect) const {
    if (isHidden() || animating()) return false;
    return rect().contains(QRect(mapFromGlobal(globalRect.topLeft()), globalRect.size()));
}

bool MentionsDropdown::eventFilter(QObject *, QEvent *e) {
    if (!isVisible() || e->type() != QEvent::KeyPress) return false;
    switch (static_cast<QKeyEvent *>(e)->key()) {
    case Qt::Key_Up: _inner->moveSel(-1); return true;
    case Qt::Key_Down: return _inner->moveSel(1);
    case Qt::Key_Enter:
    case Qt::Key_Return: return _inner->select();
    default: return false;
    }
}

void MentionsDropdown::showStart() {
    if (_fade.shownFully()) return;
    _fade.start(false);
    show();
}

void MentionsDropdown::hideStart() {
    if (_fade.hiding()) return;
    _fade.start(true);
}

void MentionsDropdown::hideFinish() {
    hide();
    _fade.clearHiding();
    // The next query always counts as new: it resets the scroll and the selection.
    _filterText = QStringLiteral("-");
    _inner->setSel(-1);
}

bool MentionsDropdown::animStep(double ms) {
    const bool goOn = _fade.step(ms);
    if (!goOn) {
        if (_fade.hiding()) {
            hideFinish();
        } else {
            _scroll->show();
            _inner->clearSel();
        }
    }
    update();
    return goOn;
}

void MentionsDropdown::paintEvent(QPaintEvent *e) {
    Painter p(this);
    if (_fade.paint(p)) return;
    p.fillRect(e->rect(), st::white->brush);
}
