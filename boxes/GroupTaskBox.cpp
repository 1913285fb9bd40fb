/*
 * Runs the window for one group's tasks: a list on the left, a scrolled detail pane on the right,
 * and a dim layer that lies under boxes and the create form. _kind supplies what differs between
 * sorts of task, such as texts, sizes, queries and the makers of pane and form. Answers arrive in
 * the take...() methods, which own the records handed to them and keep _records (ID to record),
 * _order (row to ID) and the rows of the list in step. The pane merely borrows a record, so it
 * gets another one or is cleared before the old one is deleted.
 */
#include "boxes/GroupTaskBox.h"

#include "app/AppResources.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "boxes/FlexWindowPlacement.h"
#include "boxes/GroupTaskPanes.h"
#include "boxes/GroupVoteInfo.h"
#include "boxes/VoteInformBox.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"
#include "storage/localstorage.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPaintEvent>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QToolTip>

#include <optional>
#include <utility>

namespace {

// The new-poll and new-review button: the flat button with the create icon at its left.
class CreateNewTaskButton : public FlatButton {
public:
    CreateNewTaskButton(QWidget *parent, const QString &text, double iconX)
        : FlatButton(parent, text, st::groupNewVoteButton), _iconX(iconX) {
        // The text is centred: room for the icon on both sides keeps them apart.
        const int iconRoom = int(2 * iconX) + App::voteCreateIcon()->width();
        // With iconX 10 and an icon 16 wide, each side gets 36, so the button is 72 wider than its
        // text.
        resize(st::groupNewVoteButton.font->width(text) + 2 * iconRoom, height());
    }

protected:
    // The base class paints first; the other way round its background would cover the icon.
    void paintEvent(QPaintEvent *e) override {
        FlatButton::paintEvent(e);
        const QPixmap &icon = *App::voteCreateIcon();
        // On a retina screen the pixmap holds twice the pixels, so half its height is used for
        // centring: 32 pixels count as 16, and in a button 40 high the icon starts at 12.
        const int iconHeight = cRetina() ? icon.height() / 2 : icon.height();
        QPainter p(this);
        p.drawPixmap(int(_iconX), (height() - iconHeight) / 2, icon);
    }

private:
    double _iconX;
};

// A pane shown anew takes the keyboard. While the dim layer shows, a box or the create form
// floats over the pane and keeps it (the submit's answer refreshes the pane under its
// "Submit success" box, and Enter or Escape would no longer answer the box).
class KeyboardStaysOver {
public:
    // Remembers the focused widget only while the dim layer shows. It must be a named local made
    // before the pane is reset or cleared, since the focus is given back when it goes out of
    // scope.
    KeyboardStaysOver(const QWidget *window, const QWidget *dimLayer)
        : _held(dimLayer->isHidden() ? nullptr : window->focusWidget()) {}
    ~KeyboardStaysOver() {
        // The guarded pointer covers a widget deleted in between, and one hidden meanwhile does
        // not get the focus back.
        if (_held && _held->isVisible() && _held->window()->focusWidget() != _held)
            _held->setFocus();
    }

private:
    QPointer<QWidget> _held;
};

Xmpp::Group *registryGroup(const QString &name) {
    Xmpp::Peers *peers = Xmpp::peerData();
    return peers ? peers->group(name) : nullptr;
}

} // namespace

// The initialisers read _kind and not kind, whose contents have been moved away. Pane, layer and
// form are made in the body in that order, because siblings made later lie higher.
GroupTaskBox::GroupTaskBox(Kind kind, const QString &group, unsigned long long initialId)
    : _kind(std::move(kind)),
      _group(group),
      _initialId(initialId),
      _titleIcon(new ImageButton(this, *App::titleIcon())),
      _titleLabel(new QLabel(this)),
      _vline(new PlainShadow(this, st::shadowColor)),
      _hline(new PlainShadow(this, st::shadowColor)),
      _newButton(new CreateNewTaskButton(this, _kind.newText, _kind.skip)),
      _list(new ListView(this, this, this)),
      _emptyLabel(new QLabel(_kind.emptyText, this)),
      _detailArea(new ScrollArea(this, st::scrollDef, true)),
      _bg(nullptr) {
    _titleIcon->setCursor(Qt::ArrowCursor);
    QPalette titlePalette = _titleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    _titleLabel->setPalette(titlePalette);
    QPalette emptyPalette = _emptyLabel->palette();
    emptyPalette.setColor(QPalette::WindowText, st::mediaInColor->color);
    _emptyLabel->setPalette(emptyPalette);
    _emptyLabel->adjustSize();
    // The scroll area itself must not take the keyboard; it belongs to the pane inside.
    _detailArea->setFocusPolicy(Qt::NoFocus);
    if (_kind.makeDetail) _detail = _kind.makeDetail(this);
    if (_detail) _detailArea->setWidget(_detail);
    _bg = new QWidget(this);
    _bg->setAutoFillBackground(true);
    QPalette bgPalette = _bg->palette();
    bgPalette.setColor(QPalette::Window, QColor(0, 0, 0, 40));
    _bg->setPalette(bgPalette);
    if (_kind.makeForm) _form = _kind.makeForm(this);

    // An unknown group leaves the nickname empty, and the window still opens.
    const Xmpp::Group *peer = registryGroup(group);
    const QString nickname = peer ? peer->nickname() : QString();
    setWindowTitle(QString(lang(lng_app_title)) + QStringLiteral(" - ") + nickname);
    // Set before the text, so that a nickname containing markup shows as typed.
    _titleLabel->setTextFormat(Qt::PlainText);
    _titleLabel->setText(_kind.titleWord + QStringLiteral(" - ") + nickname);
    _titleLabel->adjustSize();

    // A widget not yet shown gets its resize event only when it is shown, so the layout is run by
    // hand here.
    resize(int(_kind.width), int(_kind.height));
    layout();
    _list->init();
    _list->hide();
    // The filter gets the mouse events of the list's inner widget, and the property set next lets
    // eventFilter() recognise that widget.
    _list->installInnerEventFilter(this);
    _list->setInnerProperty(_kind.listTag, _kind.listTagValue);
    _emptyLabel->show();
    _detailArea->hide();
    _bg->hide();
    if (_form) _form->hide();

    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Qt then fills no background, which leaves it to paintEvent() to do so.
    setAttribute(Qt::WA_TranslucentBackground);
    if (TWindow *window = App::wnd()) setWindowIcon(window->windowIcon());
    connect(_newButton, &Button::clicked, this, &GroupTaskBox::onCreate);
    if (_form) connect(_form, &GroupTaskCreateForm::closed, this, &GroupTaskBox::onCreateClosed);
    if (MainScreen *content = App::main()) {
        // The title strip takes its colour from the security mode, so a change needs a repaint.
        // With this as context the connection ends with the window.
        connect(content, &MainScreen::securityModeChange, this, [this] { update(); });
    }
    // Only the group's name goes with the timer: it may fire after the window has gone, and
    // the query then answers no window.
    QTimer::singleShot(1, [queryAll = _kind.queryAll, group] {
        Xmpp::XmppManager *manager = Xmpp::manager();
        if (queryAll && manager) (manager->*queryAll)(group);
    });
    // Only a first move to the stored place; showEvent() does the fitting to the screen.
    const TVoteWindowPos placed = _kind.placement();
    if (placed.init) move(placed.x, placed.y);
}

GroupTaskBox::~GroupTaskBox() {
    // The scroll area lets go of what it shows when it goes; the pane is the window's.
    delete _detail;
    // layout() tests this pointer, and a resize during the rest of the destruction must not reach
    // the deleted pane. The pane goes before the records because it points at one of them.
    _detail = nullptr;
    {
        QMutexLocker lock(&_mutex);
        for (GroupTaskInfo *record : std::as_const(_records)) record->deleteLater();
        _records.clear();
        _order.clear();
    }
    // A window closed kept its placement as it went, while it was still on the screen.
    if (!_placed || isVisible()) keepPlacementIfMoved();
    savePosition();
    LOG_I(QLatin1String(_kind.goneLine));
}

// The list column is as wide as _vline's x, and everything right of it belongs to the pane. Safe
// to repeat: each position is computed afresh from the window's size.
void GroupTaskBox::layout() {
    const int w = width(), h = height();
    const int line = int(st::lineWidth);
    _titleIcon->move(st::titleIconPos);
    _titleLabel->move(_titleIcon->x() + _titleIcon->width() + st::titleIconPos.x(),
                      (int(st::titleHeight) - _titleLabel->height()) / 2);
    _vline->setGeometry(int(_kind.listWidth), int(st::titleHeight), line,
                        h - int(st::boxTitleHeight));
    _hline->setGeometry(0, int(_kind.listTop), _vline->x(), line);
    _newButton->move(_hline->x() + (_hline->width() - _newButton->width()) / 2,
                     int(st::boxTitleHeight));
    _list->setGeometry(line, _hline->y() + 1, _hline->width() - 2 * line,
                       h - (_hline->y() + _hline->height()));
    _emptyLabel->move(_hline->x() + (_hline->width() - _emptyLabel->width()) / 2,
                      _hline->y() + _hline->height() + int(_kind.emptyGaps * _kind.skip));
    _detailArea->setGeometry(_vline->x(), _vline->y(), w - _hline->width(), _vline->height());
    if (_detail) {
        // The width leaves room for the scroll bar; the pane then works out its own height, which
        // may exceed the area and is scrolled.
        _detail->resize(_detailArea->width() - int(st::scrollDef.width), _detail->height());
        _detail->resizeHeight();
    }
    _bg->setGeometry(0, int(st::titleHeight), w, h - int(st::titleHeight));
    if (_form) {
        // Centred in the space below the title: with a window 600 high, a title of 40 and a form
        // of 300, the form starts at 170.
        _form->move((w - _form->width()) / 2,
                    int(st::titleHeight) + ((h - int(st::titleHeight)) - _form->height()) / 2);
    }
}

// ---- store ----

void GroupTaskBox::addTask(GroupTaskInfo *record) {
    // Takes over the record and appends its row. The ID must not be listed yet, or _order would
    // hold it twice; takeList() and takeSingle() check that beforehand.
    if (!record) return;
    QMutexLocker lock(&_mutex);
    if (_list->isHidden()) _list->show();
    if (!_emptyLabel->isHidden()) _emptyLabel->hide();
    // Taken before the append, so it is the index of the new row. Store and order are filled
    // before the list hears of the row, since the list gets its rows' contents from them.
    const int n = _order.size();
    _records.insert(record->taskID(), record);
    _order.append(record->taskID());
    _list->insertAt(n);
}

// Inserts before an existing row; an empty list or an index outside 0 to size - 1 means appending
// instead.
void GroupTaskBox::insertTask(GroupTaskInfo *record, int index) {
    if (!record) return;
    {
        QMutexLocker lock(&_mutex);
        if (!_order.isEmpty() && index >= 0 && index < _order.size()) {
            _list->show();
            _emptyLabel->hide();
            _records.insert(record->taskID(), record);
            _order.insert(index, record->taskID());
            _list->insertAt(index);
            return;
        }
    }
    // The lock is not recursive: the append takes it itself.
    addTask(record);
}

// Replaces the stored record and returns the one displaced, which the caller then has to delete.
// Null means that there was none or that the same object was passed again. It adds no row for a
// new ID; takeSingle() does that.
GroupTaskInfo *GroupTaskBox::updateTask(GroupTaskInfo *record) {
    if (!record) return nullptr;
    QMutexLocker lock(&_mutex);
    GroupTaskInfo *before = _records.value(record->taskID());
    _records.insert(record->taskID(), record);
    return before == record ? nullptr : before;
}

// Passes ownership to the caller and stops a running download first. The row in the list is not
// touched, so the caller has to remove it as well.
GroupTaskInfo *GroupTaskBox::removeTask(unsigned long long id) {
    const quint32 key = quint32(id);
    QMutexLocker lock(&_mutex);
    _order.removeAll(key);
    GroupTaskInfo *record = _records.take(key);
    if (record) record->cancelDownload();
    return record;
}

// ---- rows ----

int GroupTaskBox::listViewCount(ListView *) { return _order.size(); }

// All rows get the same height, on which eventFilter() and the scrolling depend when they convert
// between pixels and row numbers.
void GroupTaskBox::refreashDimensionByWidth(ListView *list, int index, int) {
    ListViewRow *row = list->rowByIndex(index);
    if (!row) return;
    row->setMargin(QMargins(_kind.rowSideMargin, 0, _kind.rowSideMargin, 0));
    row->setHeight(rowHeight());
}

// Reads _order and _records without locking: _mutex is not recursive, and painting set off by a
// method that holds it would block for good. A click state wins over hover.
void GroupTaskBox::paintItem(Painter &p, ListView *list, int index, int paintType) {
    if (index < 0 || index >= _order.size()) return;
    ListViewRow *row = list->rowByIndex(index);
    GroupTaskInfo *record = _records.value(_order.at(index));
    if (!row || !record) return;
    const bool selected = paintType & PaintClick;
    const QRect fill(0, 1, row->width(), row->height() - 1);
    if (selected) {
        p.fillRect(fill, st::contactsBgActive->brush);
    } else if (paintType & PaintHover) {
        p.fillRect(fill, st::contactsBgOver->brush);
    }
    const int left = int(_kind.marginLeft);
    const int textWidth = row->width() - left - int(st::contactsScroll.width) - row->marginRight();
    p.setFont(st::voteListSubjectFont->qfont);
    p.setPen(selected ? st::white->pen : st::linksDateColor->pen);
    // drawText() expects the baseline, hence the ascent: a top of 8 and an ascent of 12 put it at
    // 20.
    p.drawText(left, int(_kind.marginTop) + st::voteListSubjectFont->ascent,
               st::voteListSubjectFont->elided(record->subject, textWidth));
    p.setFont(st::voteListStatusFont->qfont);
    p.setPen(selected ? st::white->pen : st::contactsStatusFg->pen);
    p.drawText(left, int(_kind.statusTop) + st::voteListStatusFont->ascent,
               st::voteListStatusFont->elided(record->statusLine(), textWidth));
    p.setPen(st::boxScrollShadowBg->pen);
    const int y = row->height() - int(st::lineWidth);
    const int from = _kind.separatorFromMargin ? left : 10;
    p.drawLine(from, y, width() - int(st::contactsScroll.width) - row->marginRight(), y);
}

// Hover and other mouse events leave here at once; only a click changes the shown record and
// _currentIndex, from which the next and previous steps start.
void GroupTaskBox::mouseEventItemIndex(ListView *list, int index, MouseEventType type) {
    if (type != MouseClick || index < 0 || index >= _order.size()) return;
    if (!list->rowByIndex(index)) return;
    GroupTaskInfo *record = _records.value(_order.at(index));
    if (!record) return;
    if (_detail) {
        const KeyboardStaysOver keyboard(this, _bg);
        _detail->reset(record);
        if (_detailArea->isHidden()) _detailArea->show();
    }
    _currentIndex = index;
    update();
}

void GroupTaskBox::decorateCursorByItemIndex(ListView *, int index, MouseEventType,
                                             Qt::CursorShape &shape) {
    if (index >= 0 && index < _order.size()) shape = Qt::PointingHandCursor;
}

// Merely watches for the tooltip: it returns false on every path, so the list still handles its
// events. Class name and tag together single out the inner widget of this list.
bool GroupTaskBox::eventFilter(QObject *object, QEvent *event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::MouseMove && type != QEvent::Leave) ||
        !object->inherits("ListViewScrollInner") ||
        object->property(_kind.listTag.toUtf8().constData()).toInt() !=
            _list->innerProperty(_kind.listTag).toInt()) {
        return false;
    }
    if (type == QEvent::Leave) {
        QToolTip::hideText();
        return false;
    }
    auto *move = static_cast<QMouseEvent *>(event);
    const QPoint pos = move->pos();
    // The sign is tested first because integer division rounds towards zero: -5 / 60 would give
    // row 0. At a row height of 60, y = 130 falls in row 2, 10 pixels below its top.
    const int row = pos.y() >= 0 ? pos.y() / rowHeight() : -1;
    GroupTaskInfo *record =
        (row >= 0 && row < _order.size()) ? _records.value(_order.at(row)) : nullptr;
    if (!record) {
        QToolTip::hideText();
        return false;
    }
    const int dy = pos.y() - row * rowHeight();
    const int left = int(_kind.marginLeft), top = int(_kind.marginTop);
    // Only the subject line shows a tip, not the whole row: with a top margin of 8 and a font 16
    // high, offsets from 8 to 24 count.
    if (pos.x() >= left && pos.x() <= _list->width() - left && dy >= top &&
        dy <= top + st::voteListSubjectFont->height) {
        // Subjects are written by other members: shown as the characters they typed.
        QToolTip::showText(move->globalPos(),
                           QStringLiteral("<p>%1</p>").arg(record->subject.toHtmlEscaped()));
    } else {
        QToolTip::hideText();
    }
    return false;
}

// ---- navigation and overlays ----

void GroupTaskBox::showNextTask() {
    // Does nothing without a current row, at the last row (index 4 of 5) or under the dim layer,
    // where the keys belong to the box on top. The list scrolls by one row only if the new one
    // lies below the visible part.
    if (_currentIndex == -1 || _currentIndex + 1 >= _order.size() || !_bg->isHidden()) return;
    _list->setClickAt(_currentIndex + 1);
    if (_currentIndex + 1 > _list->currentListBottomIndex())
        _list->scrollToY(_list->currentListViewTopPos() + rowHeight());
}

void GroupTaskBox::showPreviousTask() {
    // The lower limit of 1 covers both the first row and -1, the value for no row.
    if (_currentIndex < 1 || _currentIndex > _order.size() || !_bg->isHidden()) return;
    _list->setClickAt(_currentIndex - 1);
    if (_currentIndex - 1 < _list->currentListTopIndex())
        _list->scrollToY(_list->currentListViewTopPos() - rowHeight());
}

// Raised above everything already there, so a box or form has to be raised after this call to be
// usable.
void GroupTaskBox::showBG() {
    _bg->show();
    _bg->raise();
}

void GroupTaskBox::hideBG() { _bg->hide(); }

void GroupTaskBox::raiseUp() { raise(); }

void GroupTaskBox::showInformBox(const QString &text) {
    showBG();
    // Handed to the box and run when it is answered. The box is deleted later and not at once,
    // because it may still be executing the code that called this.
    auto hideAll = [this](QWidget *box) {
        box->hide();
        box->deleteLater();
        hideBG();
    };
    // The list's tag value selects the class of the box; arguments and handling are the same for
    // both.
    VoteInformBox *box =
        _kind.listTagValue == 10086
            ? new ReviewInformBox(this, text, lang(lng_box_ok), hideAll, QString(), nullptr)
            : new VoteInformBox(this, text, lang(lng_box_ok), hideAll, QString(), nullptr);
    box->move((width() - box->width()) / 2,
              int(st::titleHeight) + ((height() - int(st::titleHeight)) - box->height()) / 2);
    box->show();
    box->raise();
}

void GroupTaskBox::onCreate() {
    Xmpp::Group *group = registryGroup(_group);
    if (!group) return;
    const QString self = Xmpp::selfName();
    const bool decides = group->owner() == self || group->managers().contains(self);
    // The order counts: a forbidden state spares the owner and the managers, whereas the voice
    // state tested next stops them too. Only then does the security mode choose between the form
    // and a message.
    if (group->forbiddenState() && !decides) {
        showInformBox(_kind.silentText);
    } else if (group->voiceState()) {
        showInformBox(_kind.voiceText);
    } else if (cSecurityMode()) {
        // Without a form the layer would stay with nothing to close it.
        if (!_form) return;
        showBG();
        _form->show();
        _form->raise();
    } else {
        showInformBox(_kind.plainText);
    }
}

void GroupTaskBox::onCreateClosed() {
    hideBG();
    if (_form) _form->hide();
}

// ---- results ----

void GroupTaskBox::takeList(bool ok, const QString &group, const QList<GroupTaskInfo *> &records) {
    // Owns the records from here on, so those of a failed answer or another group are deleted.
    // Once onClosed() has emptied _group, lists for the real group end here as well. The list must
    // hold no null entries.
    if (!ok || group != _group) {
        qDeleteAll(records);
        return;
    }
    for (GroupTaskInfo *record : records) {
        // A repeated answer (of an earlier window's query) lists nothing twice.
        if (_order.contains(record->taskID())) {
            delete record;
            continue;
        }
        addTask(record);
    }
    if (!_order.isEmpty()) {
        int index = _order.indexOf(quint32(_initialId));
        // An ID above 32 bits would be cut and could match a foreign row, as 0x100000007 turns
        // into 7; it selects the first row, as an unlisted ID does.
        if (index < 0 || _initialId > 0xffffffffULL) index = 0;
        _list->setClickAt(index);
        // At a height of 500 and rows of 60 about 8.3 rows fit: index 8 is partly in view and
        // stays, index 9 scrolls to 540.
        if (index > double(_list->height()) / rowHeight()) _list->scrollToY(index * rowHeight());
    }
    // Used up by the first accepted answer, so a later one does not jump back to the record asked
    // for at opening.
    _initialId = kNoRecord;
}

// Owns the record and serves both new and refreshed tasks: the store is updated first, then the
// ID's place in _order tells whether a row exists. A rejected record is deleted, null included,
// which delete permits.
void GroupTaskBox::takeSingle(bool ok, const QString &group, GroupTaskInfo *record) {
    if (!ok || group != _group || !record) {
        delete record;
        return;
    }
    GroupTaskInfo *previous = updateTask(record);
    const int row = _order.indexOf(record->taskID());
    if (row < 0) {
        // A task not listed before goes to the top and is selected; in an empty list the append
        // lands in row 0 too.
        insertTask(record, 0);
        _list->setClickAt(0);
    } else {
        _list->updateAt(row);
    }
    if (previous) {
        const KeyboardStaysOver keyboard(this, _bg);
        // A record that is not on show can be replaced without touching the pane. For the shown
        // one the pane must switch before the deletion, as its pointer would otherwise dangle.
        if (_detail && _detail->shownTask() == previous) {
            _detail->reset(record);
            // A pane that refused the fresh copy (its originator is not a known user now)
            // shows nothing rather than the record that goes.
            if (_detail->shownTask() == previous) _detail->clear();
        }
        previous->deleteLater();
    }
}

// The message appears only if the pane still shows the task it concerns; after a change of task it
// is dropped. An empty text is replaced by a general server error.
void GroupTaskBox::showDetailFailure(unsigned long long id, const QString &info) {
    if (!_detail || _detail->currentTaskID() != qint64(quint32(id))) return;
    _detail->showError(validString(info) ? info : lang(lng_orvo_error_server_error));
}

// Asks for a fresh copy of one record. Without a query function in _kind or without a manager
// nothing happens.
void GroupTaskBox::queryRecord(const QString &group, unsigned long long id) {
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (_kind.queryOne && manager) (manager->*_kind.queryOne)(group, quint32(id));
}

void GroupTaskBox::takeSubmit(bool ok, const QString &group, unsigned long long id,
                              const QString &info) {
    if (!ok) {
        showDetailFailure(id, info);
    } else if (group == _group) {
        // The box opens before the query, so the dim layer is already up when the fresh record
        // resets the pane, and the keyboard stays with the box.
        showInformBox(_kind.submitDone);
        queryRecord(group, id);
    }
}

void GroupTaskBox::takeClose(bool ok, const QString &group, unsigned long long id,
                             const QString &info) {
    if (!ok) {
        showDetailFailure(id, info);
    } else if (group == _group) {
        // No box here: the refreshed record shows the new state by itself.
        queryRecord(group, id);
    }
}

void GroupTaskBox::takeDelete(bool ok, const QString &group, unsigned long long id,
                              const QString &info) {
    if (!ok) {
        showDetailFailure(id, info);
        return;
    }
    if (group != _group) return;
    // Looked up before removeTask(), which takes the ID out of _order; the index is needed again
    // to choose the next row.
    const int index = _order.indexOf(quint32(id));
    if (index >= 0) _list->removeAt(index);
    GroupTaskInfo *record = removeTask(id);
    // Stays in force to the end of the method and so also covers the selection of the next row.
    const KeyboardStaysOver keyboard(this, _bg);
    // Before the record goes, since the pane still points at it.
    if (_detail && _detail->currentTaskID() == qint64(quint32(id))) _detail->clear();
    if (record) record->deleteLater();
    if (!_order.isEmpty()) {
        // _order is already one shorter. Of five rows, deleting index 1 selects index 1 again, the
        // row that moved up; deleting index 4 selects 3, and an ID that was not listed selects 0.
        _list->setClickAt(qMin(qMax(0, index), _order.size() - 1));
    } else {
        // Back to the state of an empty window, which addTask() reverses for the list and its
        // label.
        _currentIndex = -1;
        _detailArea->hide();
        _list->hide();
        _emptyLabel->show();
    }
}

// ---- window ----

void GroupTaskBox::mousePressEvent(QMouseEvent *e) {
    if (e->buttons() & Qt::LeftButton) {
        // Measured from the frame's corner, because move() places the frame. Pressed at (130, 110)
        // with the frame at (100, 100), the offset is (30, 10), and the cursor at (200, 150) moves
        // the window to (170, 140).
        _dragOffset = e->globalPos() - frameGeometry().topLeft();
        _dragging = true;
        e->accept();
    }
}

void GroupTaskBox::mouseMoveEvent(QMouseEvent *e) {
    // Ends a drag whose release never reached this window.
    if (!(e->buttons() & Qt::LeftButton)) {
        _dragging = false;
        return;
    }
    if (!_dragging) return;
    // A maximised window is restored first and the offset taken anew; the move itself starts with
    // the next event.
    if (isMaximized()) {
        setWindowState(windowState() & ~Qt::WindowMaximized);
        _dragOffset = e->globalPos() - frameGeometry().topLeft();
        return;
    }
    move(e->globalPos() - _dragOffset);
    updatePosition();
}

void GroupTaskBox::mouseReleaseEvent(QMouseEvent *) { _dragging = false; }

void GroupTaskBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    const int w = width(), h = height();
    p.fillRect(0, 0, w, int(st::boxTitleHeight),
               cSecurityMode() ? st::boxBlueTitleSecBg->brush : st::boxBlueTitleBg->brush);
    p.fillRect(0, int(st::titleHeight), w, h - int(st::titleHeight), Qt::white);
    // With no pane on show, its place is filled with a picture.
    if (_detailArea->isHidden()) {
        p.drawPixmap(QRect(_vline->x(), _vline->y(), w - _hline->width(), _vline->height()),
                     *App::voteBGIcon());
    }
    p.setPen(st::shadowColor->pen);
    p.setBrush(Qt::NoBrush);
    // An outline one pixel wide reaches one pixel past the given size, so w - 1 and h - 1 keep the
    // right and bottom lines inside.
    p.drawRect(0, 0, w - 1, h - 1);
}

void GroupTaskBox::resizeEvent(QResizeEvent *) { layout(); }

// Before the system shows it: the window, frame included, lies on the main window's screen,
// centred over the main window unless it was left somewhere before; a screen too small for
// it gets it smaller (the layout follows every resize). Left to the window manager, it opened
// wherever the manager put it, down to below the screen's edge.
void GroupTaskBox::showEvent(QShowEvent *e) {
    // Once per window: shown again later, it stays where the user left it.
    if (!_placed) {
        _placed = true;
        const TVoteWindowPos placed = _kind.placement();
        FlexWindowPlacement::place(this, App::wnd(),
                                   placed.init ? std::optional<QPoint>(QPoint(placed.x, placed.y))
                                               : std::nullopt);
    }
    QWidget::showEvent(e);
}

// Escape closes the window only if no dim layer is up, so it cannot take an open box or form down
// with it.
void GroupTaskBox::keyPressEvent(QKeyEvent *e) {
    if (e->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(e);
        return;
    }
    if (_bg->isHidden()) close();
}

// The placement is read first, while the window is still on the screen and its frame can be
// measured.
void GroupTaskBox::closeEvent(QCloseEvent *e) {
    keepPlacementIfMoved();
    QWidget::closeEvent(e);
    e->accept();
    onClosed();
}

void GroupTaskBox::onClosed() {
    // The empty name also marks a window already closing: close() below can lead back here through
    // closeEvent(), and the second call stops at this line.
    if (_group.isEmpty()) return;
    // Emptied first: the opener never reuses a window that is closing.
    _group.clear();
    if (TWindow *window = App::wnd()) window->activate();
    close();
    deleteLater();
}

// A place the window was merely given is not stored as if the user had chosen it.
void GroupTaskBox::keepPlacementIfMoved() {
    if (FlexWindowPlacement::movedSincePlaced(this)) updatePosition();
}

void GroupTaskBox::updatePosition() {
    // The frame as the window system has it: the widget's copy of its margins is whatever it
    // was when the window last moved or changed size.
    const QPoint at = FlexWindowPlacement::frameRect(this).topLeft();
    TVoteWindowPos placed = _kind.placement();
    // Stored only on a real change, as this runs at every step of a drag. Setting init makes
    // showEvent() of the next window use the place instead of centring.
    if (placed.x != at.x() || placed.y != at.y()) {
        placed.x = at.x();
        placed.y = at.y();
        placed.init = true;
        _kind.setPlacement(placed);
    }
}

// Writes the settings out as a whole; the destructor calls it after the last placement update, so
// a drag causes no writing.
void GroupTaskBox::savePosition() { Local::writeSettings(); }
