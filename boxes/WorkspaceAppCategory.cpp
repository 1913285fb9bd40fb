#include "boxes/WorkspaceAppCategory.h"

#include "app/AppResources.h"
#include "app/LinkTargets.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "ui/style/style_auto.h"

#include <QMouseEvent>
#include <QPaintEvent>

namespace {

constexpr quint64 kNoWorkspaceId = ~quint64(0);

} // namespace

WorkspaceAppCategory::WorkspaceAppCategory(QWidget *parent)
    : QWidget(parent),
      _icon(*App::workspaceCategoryIcon()),
      _selectedIcon(*App::workspaceCategorySelectIcon()),
      _rowHeight(st::workspaceCategoryItemHeight),
      _iconPos(int(st::workspaceCategoryItemLeft),
               (_rowHeight - int(st::workspaceCategoryItemIconSize)) / 2),
      _namePos(int(st::workspaceCategoryItemLeft) + int(st::workspaceCategoryItemIconSize) +
                   int(st::workspaceCategoryItemSkip),
               (_rowHeight - st::msgNameFont->height) / 2) {
    setCursor(Qt::ArrowCursor);
    connect(this, &WorkspaceAppCategory::reset, this, &WorkspaceAppCategory::_onReset);
}

void WorkspaceAppCategory::addAppCategoryData(const QSharedPointer<CategoryData> &category) {
    if (!category) return;
    _categories.insert(category->id, category);
    int at = 0;
    for (; at < _order.size(); ++at) {
        const QSharedPointer<CategoryData> placed = _categories.value(_order.at(at));
        if (placed && placed->priority > category->priority) break;
    }
    _order.insert(at, category->id);
}

QSharedPointer<CategoryData> WorkspaceAppCategory::categoryDataByID(quint64 id) const {
    return _categories.value(id);
}

quint64 WorkspaceAppCategory::firstCategory() const {
    return _order.isEmpty() ? kNoWorkspaceId : _order.first();
}

void WorkspaceAppCategory::setCategorySelect(quint64 id) {
    if (id == kNoWorkspaceId || id == _selected) return;
    _selected = id;
    emit selectAppCategory(id);
    update();
}

void WorkspaceAppCategory::_onReset() {
    _order.clear();
    _categories.clear();
    _hovered = kNoWorkspaceId;
    _selected = kNoWorkspaceId;
}

// Rows have no animated hover: nothing starts this animation.
bool WorkspaceAppCategory::animStep(double) { return false; }

quint64 WorkspaceAppCategory::rowAt(const QPoint &pos) const {
    if (!rect().contains(pos) || _rowHeight <= 0 || pos.y() < 0) return kNoWorkspaceId;
    const int row = pos.y() / _rowHeight;
    return row < _order.size() ? _order.at(row) : kNoWorkspaceId;
}

void WorkspaceAppCategory::mousePressEvent(QMouseEvent *) {}

void WorkspaceAppCategory::mouseReleaseEvent(QMouseEvent *e) {
    const quint64 id = rowAt(e->pos());
    if (id != kNoWorkspaceId) setCategorySelect(id);
}

void WorkspaceAppCategory::mouseMoveEvent(QMouseEvent *e) {
    if (_order.isEmpty()) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    const quint64 id = rowAt(e->pos());
    setCursor(id != kNoWorkspaceId ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (id != _hovered) {
        _hovered = id;
        update();
    }
}

void WorkspaceAppCategory::enterEvent(QEvent *) { setMouseTracking(true); }

void WorkspaceAppCategory::leaveEvent(QEvent *) {
    setMouseTracking(false);
    _hovered = kNoWorkspaceId;
    update();
}

void WorkspaceAppCategory::paintEvent(QPaintEvent *) {
    Painter p(this);
    p.fillRect(rect(), st::workspaceBoxBG->brush);
    int top = 0;
    for (const quint64 id : qAsConst(_order)) {
        const QSharedPointer<CategoryData> category = _categories.value(id);
        const bool selected = id == _selected;
        p.fillRect(0, top, width(), _rowHeight,
                   selected ? st::workspaceCategoryItemBgColor->brush : st::white->brush);
        p.drawPixmap(_iconPos + QPoint(0, top), selected ? _selectedIcon : _icon);
        if (category) {
            p.setPen(st::workspaceCategoryFontColor);
            category->nameText.drawLeft(p, _namePos.x(), top + _namePos.y(), width() - _namePos.x(),
                                        width(), style::al_left);
        }
        top += _rowHeight;
        if (top >= height()) break;
    }
}

WorkspaceApp::WorkspaceApp(QWidget *parent)
    : TWidget(parent),
      _listView(this, this, this),
      _namePos(int(st::workspaceAppHorizonMargin) + int(st::workspaceAppIconSize) +
                   int(st::workspaceAppIconSkip),
               (int(st::workspaceAppItemHeight) - int(st::workspaceAppIconSize)) / 2),
      _openSize(st::workspaceAppOpenSize) {
    _descriptionPos = QPoint(_namePos.x(), _namePos.y() + int(st::workspaceAppIconSize) - 1 -
                                               st::msgDateFont->height);
    _openText.setText(st::msgFont, lang(lng_workspace_open_app), _textPlainOptions);
    _openTextTop = (_openSize.height() - _openText.minHeight()) / 2;
}

void WorkspaceApp::resetApps(const QList<QSharedPointer<AppData>> &apps) {
    clear();
    for (const QSharedPointer<AppData> &app : apps) {
        if (!app) continue;
        _order.removeAll(app->id);
        _order.append(app->id);
        _apps.insert(app->id, app);
    }
    _listView.init();
}

void WorkspaceApp::clear() {
    _order.clear();
    _apps.clear();
    _listView.init();
}

QRect WorkspaceApp::openBox(int rowWidth, int rowHeight) const {
    return QRect(rowWidth - int(st::workspaceAppHorizonMargin) - _openSize.width(),
                 (rowHeight - _openSize.height()) / 2, _openSize.width(), _openSize.height());
}

int WorkspaceApp::listViewCount(ListView *) { return _order.size(); }

void WorkspaceApp::refreashDimensionByWidth(ListView *list, int index, int) {
    if (ListViewRow *row = list->rowByIndex(index)) row->setHeight(st::workspaceAppItemHeight);
}

void WorkspaceApp::paintItem(Painter &p, ListView *list, int index, int) {
    ListViewRow *row = list->rowByIndex(index);
    if (!row) return;
    const int rowWidth = row->width(), rowHeight = row->height();
    p.fillRect(0, 0, rowWidth, rowHeight, st::white->brush);
    if (index < 0 || index >= _order.size()) return;
    const QSharedPointer<AppData> app = _apps.value(_order.at(index));
    if (!app) return;

    const int size = int(st::workspaceAppIconSize);
    const QRect iconBox(int(st::workspaceAppHorizonMargin), (rowHeight - size) / 2, size, size);
    Image *icon = app->icon.get();
    if (icon && icon->loaded() && icon->width() > 1) {
        p.drawPixmap(iconBox.topLeft(), icon->pixSingle(size, size, size, size));
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(iconBox, *App::workspaceDefaultAppIcon());
    }

    const int textWidth =
        rowWidth - _namePos.x() - _openSize.width() - 2 * int(st::workspaceAppHorizonMargin);
    if (textWidth > 0) {
        p.setPen(st::msgColor);
        app->nameText.drawLeftElided(p, _namePos.x(), _namePos.y(), textWidth, textWidth);
        p.setPen(st::msgInDateColor);
        app->descriptionText.drawLeftElided(p, _descriptionPos.x(), _descriptionPos.y(), textWidth,
                                            textWidth);
    }

    const QRect open = openBox(rowWidth, rowHeight);
    p.setPen(st::workspaceAppOpenColor);
    p.setBrush(Qt::NoBrush);
    p.drawRect(open.adjusted(0, 0, -1, -1));
    _openText.draw(p, open.x(), open.y() + _openTextTop, open.width(), style::al_center);

    p.setPen(st::shadowColor);
    const int lineY = int(st::workspaceAppItemHeight) - convertScale(1);
    p.drawLine(int(st::workspaceAppLineMargin), lineY, rowWidth - int(st::workspaceAppLineMargin),
               lineY);
}

QSharedPointer<AppData> WorkspaceApp::openAt(ListView *list, int index) const {
    if (index < 0 || index >= _order.size()) return {};
    ListViewRow *row = list->rowByIndex(index);
    if (!row) return {};
    const QPoint pos = list->mousePos() - QPoint(0, row->y());
    if (!openBox(row->width(), row->height()).contains(pos)) return {};
    return _apps.value(_order.at(index));
}

void WorkspaceApp::mouseEventItemIndex(ListView *list, int index, MouseEventType type) {
    if (type != MouseClick) return;
    const QSharedPointer<AppData> app = openAt(list, index);
    if (!app) return;
    if (App::MainContentTargets *content = App::mainContentTargets()) {
        content->openUrl(app->appurl, true);
    }
}

void WorkspaceApp::decorateCursorByItemIndex(ListView *list, int index, MouseEventType,
                                             Qt::CursorShape &shape) {
    if (openAt(list, index)) shape = Qt::PointingHandCursor;
}

void WorkspaceApp::paintEvent(QPaintEvent *) {
    Painter p(this);
    p.fillRect(rect(), st::topArticleBoxBG->brush);
}

void WorkspaceApp::resizeEvent(QResizeEvent *) { _listView.setGeometry(rect()); }
