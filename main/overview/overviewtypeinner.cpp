/*
 * Runs the category column: it draws the rows with an "add" row below them, and handles clicks,
 * the context menu and entries dropped on a category. Deleting and moving are requests to the
 * manager; the model changes when the result signal arrives, not when the user confirms. Creating
 * and renaming go through a name box whose callback changes the model. The owner takes part
 * through the callbacks in _screen, each tested before it is called. _current holds the chosen
 * category, while _hoverId and _contextId pick the highlighted rows.
 */
#include "main/overview/overviewtypeinner.h"

#include "app/AppResources.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "history/HistoryDragFormats.h"
#include "lang/lang.h"
#include "main/mainshell.h"
#include "protocol/wire/files.pb.h"
#include "session/login/XmppManager.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>

namespace {

int typeIconDivisor() { return cRetina() ? 2 : 1; }

QPixmap categoryIcon(unsigned long long id) {
    if (id == 1) return *App::overviewFavorIcon();
    if (id == 0) return *App::overviewDefaultIcon();
    return *App::overviewCustomerIcon();
}

} // namespace

// Connects to the results before doneShow sends the first query, so its answer cannot be missed.
// Without a manager the column stays empty but still paints.
OverViewTypeInner::OverViewTypeInner(Screen screen, qint64 category)
    : TWidget(nullptr),
      _screen(std::move(screen)),
      _current(category),
      _rowHeight(st::overviewTypeInnerHeight),
      _rowSkip(st::overviewTypeInnerItemSkip),
      _addText(0x7FFFFF) {
    _addText.setText(st::normalFont, lang(lng_overview_type_add_new), _textPlainOptions);
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::queryOrvoCloudCategoryResult, this,
                &OverViewTypeInner::onQueryAllCategory);
        connect(manager, &Xmpp::XmppManager::deleteOrvoCloudCategoryResult, this,
                &OverViewTypeInner::onDeleteCategory);
        connect(manager, &Xmpp::XmppManager::setOrvoCloudCategoryMsgResult, this,
                &OverViewTypeInner::onSetCategoryMsg);
    }
}

OverViewTypeInner::~OverViewTypeInner() = default;

void OverViewTypeInner::doneShow() {
    setAcceptDrops(true);
    // Without tracking, Qt sends move events only while a button is held, and the hover highlight
    // would not follow the mouse.
    setMouseTracking(true);
    queryAllCategory();
}

// The answer comes back through onQueryAllCategory.
void OverViewTypeInner::queryAllCategory() {
    if (Xmpp::XmppManager *manager = Xmpp::manager()) manager->queryOrvoCloudCategory();
}

int OverViewTypeInner::resizeToWidth(int width, int minHeight) {
    if (width != this->width() || minHeight != _minHeight) {
        _minHeight = minHeight;
        _model.refreshWidth(width);
        // The height can grow here but not shrink; refresh() sets it from the content. The widths
        // go to the model first because each row elides its name by its own width.
        resize(width, qMax(minHeight, height()));
        update();
    }
    return 0;
}

void OverViewTypeInner::refresh() {
    // Room for the rows, a gap and the "add" row, but no less than the minimum. Three rows of 40
    // with a gap of 10 need 170: a minimum of 150 gives 170, one of 500 gives 500.
    resize(width(), qMax(_minHeight, _model.contentHeight() + _rowSkip + _rowHeight));
    update();
}

// Width and height are set before the insertion because the model stacks the rows by height while
// inserting. The category may be deleted inside if its id is known, so it must not be used
// afterwards. Callers run refresh() themselves, once for a whole batch.
void OverViewTypeInner::addNewCategory(OverViewTypeCategory *category) {
    category->width = width();
    category->height = _rowHeight;
    _model.insertCategory(category);
}

void OverViewTypeInner::setCategoryMsgCount(qint64 id, quint64 count) {
    // A negative id names no category; cast to unsigned, -1 would turn into the all-ones id.
    if (id < 0) return;
    _model.setCategoryMsgCountById((unsigned long long)id, count);
    update();
}

void OverViewTypeInner::decreaseCategoryMsgCount(qint64 id, int n) {
    if (id < 0) return;
    _model.decreaseCategoryMsgCountById((unsigned long long)id, n);
    update();
}

// An exact, case-sensitive comparison with every row, the default and the favourites included.
bool OverViewTypeInner::nameTaken(const QString &name) const {
    for (const OverViewTypeCategory *category : _model.categorys())
        if (category && category->name() == name) return true;
    return false;
}

void OverViewTypeInner::onQueryAllCategory(bool ok, QVector<wire::TavokDirectory *> categories,
                                           QString text) {
    // A failed query leaves the rows already shown as they are.
    if (!ok) {
        LOG_E(QStringLiteral("onQueryAllCategory falied:%1").arg(text));
        return;
    }
    // The records live for this emission only: the rows copy what they keep.
    for (const wire::TavokDirectory *d : categories) {
        if (!d) continue;
        const unsigned long long id = d->directoryid();
        addNewCategory(new OverViewTypeCategory(categoryIcon(id), QString::fromStdString(d->name()),
                                                id, d->count()));
    }
    refresh();
}

void OverViewTypeInner::onDeleteCategory(bool ok, unsigned long long id, QString text) {
    if (!ok) {
        LOG_E(QStringLiteral("onDeleteCategory falied:%1").arg(text));
        return;
    }
    // Read before removeCategory frees the row; the count is needed to credit the default
    // category.
    const OverViewTypeCategory *deleted = _model.categoryById(id);
    if (!deleted) return; // not one of ours
    // The files of the deleted category pass to the default one: 5 there and 3 in the deleted give
    // 8. An empty category needs no move.
    if (_model.contains(0) && deleted->msgCount() > 0) {
        _model.setCategoryMsgCountById(0, _model.categoryById(0)->msgCount() + deleted->msgCount());
        if (_screen.moveCategoryMsgs) _screen.moveCategoryMsgs(QVector<int>(), 0, qint64(id));
    }
    _model.removeCategory(id);
    refresh();
    // Done after the removal, so the owner is asked to switch when the row is already gone and
    // _current is already 0. The repaint asked for by refresh() comes later, from the event loop,
    // and so shows the new choice.
    if (qint64(id) == _current) {
        _current = 0;
        if (_screen.switchCategory) _screen.switchCategory(0);
    }
}

void OverViewTypeInner::onSetCategoryMsg(bool ok, unsigned long long toId, QVector<int> seqNos,
                                         unsigned long long fromId, QString text) {
    if (!ok) {
        LOG_E(QStringLiteral("onSetCategoryMsg falied:%1").arg(text));
        return;
    }
    // Only categories the column holds are counted.
    const bool from = _model.contains(fromId), to = _model.contains(toId);
    // One known side is enough to go on, and only that side's count is changed. Moving 3 files
    // from a category with 10 to one with 4 leaves 7 in both.
    if (!from && !to) return;
    if (_screen.moveCategoryMsgs) _screen.moveCategoryMsgs(seqNos, qint64(toId), qint64(fromId));
    if (from) _model.decreaseCategoryMsgCountById(fromId, seqNos.size());
    if (to) {
        _model.setCategoryMsgCountById(toId, _model.categoryById(toId)->msgCount() +
                                                 (unsigned long long)seqNos.size());
    }
    update();
}

void OverViewTypeInner::createCategory() {
    MainEventBoxes *boxes = mainEventBoxes();
    if (!boxes) return;
    // The callbacks may run after the column is gone, so they hold a guarded pointer. The name
    // check then answers false, and the result is ignored.
    QPointer<OverViewTypeInner> self(this);
    LayeredWidget *box = boxes->createCategoryNameBox(
        QString(), 0, [self](QString name) { return self && !self->nameTaken(name); },
        [self](QMap<QString, QString> values) {
            if (!self) return;
            bool ok = false;
            const unsigned long long id = values.value("categoryId").toULongLong(&ok);
            // A missing or unreadable id adds no row, since the id is the row's key. A new
            // category starts with a count of 0.
            if (!ok) return;
            self->addNewCategory(new OverViewTypeCategory(*App::overviewCustomerIcon(),
                                                          values.value("categoryName"), id, 0));
            self->refresh();
        });
    if (TWindow *window = App::wnd(); window && box) window->showLayer(box, false, false, false);
}

void OverViewTypeInner::onContextRenameCategory() {
    // _contextId is the row the menu was opened on; it may have been removed meanwhile, in which
    // case nothing is asked.
    const OverViewTypeCategory *category = _model.categoryById(_contextId);
    MainEventBoxes *boxes = mainEventBoxes();
    if (!category || !boxes) return;
    QPointer<OverViewTypeInner> self(this);
    LayeredWidget *box = boxes->createCategoryNameBox(
        category->name(), category->id(),
        [self](QString name) { return self && !self->nameTaken(name); },
        [self](QMap<QString, QString> values) {
            if (!self) return;
            bool ok = false;
            // The id comes from the box's values, not from _contextId, which is reset as soon as
            // the menu is destroyed and may be empty when the box is answered.
            const unsigned long long id = values.value("categoryId").toULongLong(&ok);
            if (!ok) return;
            self->_model.setCategoryNameById(id, values.value("categoryName"));
            self->update();
        });
    if (TWindow *window = App::wnd(); window && box) window->showLayer(box, false, false, false);
}

void OverViewTypeInner::onContextDeleteCategory() {
    const OverViewTypeCategory *category = _model.categoryById(_contextId);
    if (!category) return;
    // Copied for the callback, because the row may be deleted while the box is open. Confirming
    // just sends the request; the row goes in onDeleteCategory once the result is good.
    const unsigned long long id = category->id();
    auto *box = new ConfirmBox(
        lng_overview_type_delete_category_comfirm(lt_name, category->name()),
        [id](const QMap<QString, QString> &) {
            // The default and the favourites, and every id up to 99, cannot be deleted.
            if (id > 99) {
                if (Xmpp::XmppManager *manager = Xmpp::manager())
                    manager->deleteOrvoCloudCategory(id);
            }
        },
        [](const QMap<QString, QString> &) {});
    if (TWindow *window = App::wnd()) {
        window->showLayer(box, false, false, false);
    } else {
        // With no window to show it, nobody else takes the box, so it is deleted here. dropEvent's
        // question is handled the same way.
        delete box;
    }
}

void OverViewTypeInner::onMenuDestroy(QObject *menu) {
    if (menu == _menu) _menu = nullptr;
    _contextId = kNone;
    update();
}

void OverViewTypeInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    p.setClipRect(e->rect());
    p.fillRect(0, 0, width(), height(), st::dlgBG->brush);
    // Ends as the bottom of the last row, where the line and the "add" row go. Three rows of 40
    // give y = 120 and the line at 119.
    int y = 0;
    for (int i = 0; i < _model.count(); ++i) {
        const OverViewTypeCategory *row = _model.categoryByIndex(i);
        if (!row) continue;
        p.save();
        // Rows paint themselves at (0, 0), so the painter is moved to each top and restored
        // afterwards.
        p.translate(0, row->top);
        // The row whose menu is open stays highlighted although the mouse has moved on to the
        // menu.
        row->paint(p, row->id() == _hoverId || row->id() == _contextId,
                   qint64(row->id()) == _current);
        p.restore();
        y = row->top + row->height;
    }
    p.setPen(st::dlgActBG);
    p.drawLine(0, y - 1, width(), y - 1);
    // Stored for the mouse handlers, so hover and clicks on "add" go by the position last painted.
    _addRect = QRect(0, y, width() - 1, _rowHeight);
    if (_addHover) p.fillRect(_addRect, st::dlgHoverBG->brush);
    const QPixmap *icon = App::overviewAddtypeIcon();
    const int k = typeIconDivisor();
    p.drawPixmap(st::overviewTypeInnerMarginLeft, y + (_rowHeight - icon->height() / k) / 2, *icon);
    p.setFont(st::normalFont->qfont);
    p.setPen(st::mediaInColor);
    const int x =
        st::overviewTypeInnerMarginLeft + icon->width() / k + st::overviewTypeInnerMarginRight;
    _addText.drawLeftElided(
        p, x, y + (_rowHeight - _addText.minHeight()) / 2,
        qMax(0, width() - (icon->width() / k + 10 + int(st::overviewTypeInnerMarginRight))),
        width());
}

void OverViewTypeInner::mouseMoveEvent(QMouseEvent *e) {
    const OverViewTypeCategory *row = _model.categoryByPoint(e->pos());
    const unsigned long long hover = row ? row->id() : kNone;
    const bool add = _addRect.contains(e->pos());
    setCursor((row || add) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Repaints only when the highlight changes, not on each move. kNone stands for no row under
    // the mouse.
    if (hover != _hoverId || add != _addHover) {
        _hoverId = hover;
        _addHover = add;
        update();
    }
}

void OverViewTypeInner::leaveEvent(QEvent *) {
    setCursor(Qt::ArrowCursor);
    if (_hoverId != kNone || _addHover) {
        _hoverId = kNone;
        _addHover = false;
        update();
    }
}

void OverViewTypeInner::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton) return;
    if (const OverViewTypeCategory *row = _model.categoryByPoint(e->pos())) {
        const qint64 id = qint64(row->id());
        // A click on the chosen category is swallowed without a switch. Otherwise _current is set
        // before the owner is told.
        if (id != _current) {
            _current = id;
            if (_screen.switchCategory) _screen.switchCategory(id);
            update();
        }
        return;
    }
    if (_addRect.contains(e->pos())) createCategory();
}

void OverViewTypeInner::contextMenuEvent(QContextMenuEvent *e) {
    const QPoint pos = mapFromGlobal(e->globalPos());
    if (!rect().contains(pos)) return;
    const OverViewTypeCategory *row = _model.categoryByPoint(pos);
    if (!row) return;
    if (_menu) {
        _menu->deleteLater();
        _menu = nullptr;
    }
    auto *menu = new PopupMenu(st::defaultPopupMenu);
    // False means the default, the favourites or the all-ones id, which have no actions; the menu
    // is then dropped without being shown. _menu and _contextId are set only past this point.
    if (!row->decorateContextMenu(menu, pos, this)) {
        menu->deleteLater();
        return;
    }
    _menu = menu;
    _contextId = row->id();
    connect(menu, &QObject::destroyed, this, &OverViewTypeInner::onMenuDestroy);
    menu->popup(e->globalPos());
    e->accept();
}

namespace {

// Looks at the format alone; what is moved is taken from the owner's selection in fileDroppedAt,
// not from the drag data.
bool movesToCloud(const QMimeData *data) {
    return data && data->hasFormat(QLatin1String(HistoryDrag::kMoveToOrvoCloud));
}

} // namespace

// The position is not checked yet. The enter event has to be accepted for Qt to deliver the moves,
// and dragMoveEvent then decides row by row.
void OverViewTypeInner::dragEnterEvent(QDragEnterEvent *e) {
    // Only the list's own entries are filed here; files from outside are refused.
    if (movesToCloud(e->mimeData())) {
        e->acceptProposedAction();
    } else {
        e->ignore();
    }
}

void OverViewTypeInner::dragMoveEvent(QDragMoveEvent *e) {
    const OverViewTypeCategory *row = _model.categoryByPoint(e->pos());
    if (!row || !movesToCloud(e->mimeData())) {
        e->ignore();
        return;
    }
    // Ordinary mouse moves do not arrive during a drag, so the highlight is kept up to date here.
    if (row->id() != _hoverId) {
        _hoverId = row->id();
        update();
    }
    // The entries already lie in the chosen category, so dropping them on it is refused, though
    // the row is still highlighted.
    if (qint64(row->id()) == _current) {
        e->ignore();
    } else {
        e->acceptProposedAction();
    }
}

void OverViewTypeInner::dropEvent(QDropEvent *e) {
    if (movesToCloud(e->mimeData()) && fileDroppedAt(e->pos())) e->acceptProposedAction();
}

bool OverViewTypeInner::fileDroppedAt(QPoint pos) {
    const OverViewTypeCategory *row = _model.categoryByPoint(pos);
    // The source is the chosen category, so there must be one: a negative _current has nothing to
    // move from.
    if (!row || qint64(row->id()) == _current || _current < 0) return false;
    // The selection is read at the moment of the drop and copied into the callback along with both
    // ids, so changes made while the question is open do not alter what is moved.
    const QVector<int> seqNos = _screen.selectedSeqNos ? _screen.selectedSeqNos() : QVector<int>();
    if (seqNos.isEmpty()) return false;
    const unsigned long long to = row->id();
    const unsigned long long from = (unsigned long long)_current;
    auto *box = new ConfirmBox(
        lng_overview_type_move_to_category(lt_name, row->name()),
        [to, seqNos, from](const QMap<QString, QString> &) {
            // Only sends the request; the counts change in onSetCategoryMsg when the result
            // arrives.
            if (Xmpp::XmppManager *manager = Xmpp::manager())
                manager->setOrvoCloudCategoryMsg(to, seqNos, from);
        },
        [](const QMap<QString, QString> &) {});
    if (TWindow *window = App::wnd()) {
        window->showLayer(box, false, false, false);
    } else {
        delete box;
    }
    // Does not wait for the answer: the drop counts as accepted before the user has confirmed the
    // move.
    return true;
}
