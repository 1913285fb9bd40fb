/*
 * Draws the category rows held by a model and tracks the hovered and the chosen one by id. Rows
 * come either from the opener's map in the constructor or from the server through
 * onQueryAllCategory; both ways end in refresh, which fits the widget to its content. Pointer
 * events change the two ids and request repaints, and paintEvent derives each row's look from
 * them.
 */
#include "boxes/SelectCategoryInner.h"

#include "app/AppResources.h"
#include "boxes/SelectCategoryBox.h"
#include "core/QMapTraveler.h"
#include "core/logs.h"
#include "protocol/wire/files.pb.h"
#include "session/login/XmppManager.h"
#include "ui/style/style_auto.h"

#include <QMouseEvent>

#include <algorithm>

namespace {

// A null result is a working state: the methods that use the model test it first, and the list has
// height 0.
std::unique_ptr<CloudCategoryRowModel> makeModel() {
    const CloudCategoryRows *rows = cloudCategoryRows();
    if (!rows) {
        LOG_W(QStringLiteral("no category rows registered: the category list stays empty"));
        return nullptr;
    }
    return rows->makeModel();
}

} // namespace

SelectCategoryInner::SelectCategoryInner(SelectCategoryBox *box,
                                         QMap<quint64, CloudCategoryRow *> &categories)
    : TWidget(nullptr), _box(box), _model(makeModel()), _rowHeight(st::overviewTypeInnerHeight) {
    if (_model) {
        Utils::QMapTraveler(categories, [this](const quint64 &, CloudCategoryRow *&row) {
            // The model gets a clone because it takes over the row it is given, while the original
            // stays in the opener's map.
            if (row) _model->insertCategory(row->clone());
            return false;
        });
    }
    refresh();
}

SelectCategoryInner::SelectCategoryInner(SelectCategoryBox *box)
    : TWidget(nullptr), _box(box), _model(makeModel()), _rowHeight(st::overviewTypeInnerHeight) {
    // Connected before the request goes out, so that its answer finds the slot in place.
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::queryOrvoCloudCategoryResult, this,
                &SelectCategoryInner::onQueryAllCategory);
        // Any list result fills the list, so the request's id is not kept.
        (void)manager->queryOrvoCloudCategory();
    }
}

SelectCategoryInner::~SelectCategoryInner() = default;

void SelectCategoryInner::onQueryAllCategory(bool ok, QVector<wire::TavokDirectory *> directories,
                                             QString text) {
    if (!ok) {
        LOG_E(QStringLiteral("onQueryAllCategory falied:%1").arg(text));
        return;
    }
    const CloudCategoryRows *rows = cloudCategoryRows();
    if (!rows || !_model) return;
    for (const wire::TavokDirectory *directory : directories) {
        if (!directory) continue;
        const quint64 id = directory->directoryid();
        // Ids 0 and 1 have icons of their own; another id, such as 7, gets the customer icon.
        const QPixmap *icon = (id == 1)   ? App::overviewFavorIcon()
                              : (id == 0) ? App::overviewDefaultIcon()
                                          : App::overviewCustomerIcon();
        addNewCategory(rows->makeRow(*icon, QString::fromStdString(directory->name()), id,
                                     directory->count()));
    }
    refresh();
}

// Ownership passes in with the call, so without a model the row is deleted here rather than
// leaked. The caller runs refresh once after its last row.
void SelectCategoryInner::addNewCategory(CloudCategoryRow *row) {
    if (!row) return;
    if (!_model) {
        delete row;
        return;
    }
    row->setWidth(width());
    row->setHeight(_rowHeight);
    _model->insertCategory(row);
}

void SelectCategoryInner::refresh() {
    const int contentHeight = _model ? _model->contentHeight() : 0;
    if (_model) _model->refreshWidth(width());
    resize(width(), contentHeight);
    // Needed besides resize, which repaints nothing when the size stays the same although rows may
    // have changed.
    update();
}

// Repaints just the strip of one row. Null is accepted so that callers can pass the result of a
// lookup directly.
void SelectCategoryInner::updateNode(const CloudCategoryRow *row) {
    if (row) update(0, row->top(), width(), row->height());
}

void SelectCategoryInner::updateHover(const QPoint &point) {
    if (!_model) return;
    // The old row is looked up before its id is dropped, otherwise its highlight would stay on
    // screen. The idle value -1 becomes 18446744073709551615 in the cast, which must not be the id
    // of a real row.
    updateNode(_model->categoryById(quint64(_hoveredId)));
    _hoveredId = -1;
    if (const CloudCategoryRow *row = _model->categoryByPoint(point)) {
        _hoveredId = qint64(row->id());
        updateNode(row);
    }
}

// A press first drops the old choice and then takes the row under the point, so pressing beside
// the rows leaves nothing chosen and the label empty. Pressing the chosen row again keeps it
// chosen.
void SelectCategoryInner::updateClick(const QPoint &point) {
    if (!_model) return;
    if (_selectedId >= 0) {
        updateNode(_model->categoryById(quint64(_selectedId)));
        _box->setSelectedName(QString());
    }
    _selectedId = -1;
    if (const CloudCategoryRow *row = _model->categoryByPoint(point)) {
        _selectedId = qint64(row->id());
        updateNode(row);
        _box->setSelectedName(row->name());
    }
    update();
}

void SelectCategoryInner::mousePressEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) updateClick(e->pos());
}

void SelectCategoryInner::mouseMoveEvent(QMouseEvent *e) { updateHover(e->pos()); }

void SelectCategoryInner::enterEvent(QEvent *e) {
    // Tracking delivers moves without a held button; it is on only while the pointer is inside.
    setMouseTracking(true);
    TWidget::enterEvent(e);
}

void SelectCategoryInner::leaveEvent(QEvent *e) {
    setMouseTracking(false);
    if (_model) updateNode(_model->categoryById(quint64(_hoveredId)));
    _hoveredId = -1;
    TWidget::leaveEvent(e);
}

void SelectCategoryInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    const QRect r = e->rect();
    p.setClipRect(r);
    p.fillRect(r, st::white->brush);
    if (!_model || !_model->count()) return;
    // Only rows touching the dirty rectangle are painted. A negative index at its top is raised to
    // 0, and one at its bottom means the rectangle reaches past the rows: with 3 rows, last
    // becomes 2.
    const int first = std::max(0, _model->indexOfCategory(_model->categoryByPoint(r.topLeft())));
    int last = _model->indexOfCategory(_model->categoryByPoint(r.bottomLeft()));
    if (last < 0) last = _model->count() - 1;
    last = std::min(last, _model->count() - 1);
    const CloudCategoryRow *firstRow = _model->categoryByIndex(first);
    // Rows paint from their own origin, so the painter starts at the first visible row and moves
    // down by each row's height.
    if (first > 0 && firstRow) p.translate(0, firstRow->top());
    for (int i = first; i <= last; ++i) {
        const CloudCategoryRow *row = _model->categoryByIndex(i);
        if (!row) continue;
        // The sign is tested before the cast, so that -1 is never compared as a huge id.
        row->paint(p, _hoveredId >= 0 && quint64(_hoveredId) == row->id(),
                   _selectedId >= 0 && quint64(_selectedId) == row->id());
        p.translate(0, row->height());
    }
}
