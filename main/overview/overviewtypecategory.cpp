/*
 * Draws one category as a list row and keeps the rows of a list in order. The model holds the ids
 * in a sorted vector and the rows in a map keyed by id; it owns the rows and deletes them. Tops
 * are worked out by refreshY from the heights, so a row needs its height before it is inserted,
 * and the hit test depends on those tops rising with the index. Ids without a row are skipped by
 * the loops and removed from the vector afterwards by dropStale.
 */
#include "main/overview/overviewtypecategory.h"

#include "core/settings.h"
#include "lang/lang.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/listview.h"
#include "ui/widgets/popupmenu.h"
#include "ui/widgets/twidget.h"

#include <algorithm>

namespace {

// Turns icon pixels into layout units: on a retina screen an icon 40 pixels wide takes 20.
int categoryIconDivisor() { return cRetina() ? 2 : 1; }

} // namespace

// Name and count go through the setters, so the prepared texts and the cap on the count apply from
// the start. Top, width and height stay 0 until the owner sets them.
OverViewTypeCategory::OverViewTypeCategory(const QPixmap &icon, const QString &name,
                                           unsigned long long id, unsigned long long count)
    : margins(st::overviewTypeInnerMarginLeft, 0, st::overviewTypeInnerMarginRight, 0),
      _icon(icon),
      _id(id),
      _nameText(0x7FFFFF),
      _countText(0x7FFFFF) {
    setName(name);
    setMsgCount(count);
}

void OverViewTypeCategory::setName(const QString &name) {
    // The plain string is kept beside the prepared text because shownName elides it and others
    // compare it.
    _name = name;
    _nameText.setText(st::normalFont, name, _textPlainOptions);
}

void OverViewTypeCategory::setMsgCount(unsigned long long count) {
    // The cap changes the stored value, not just the text: 12000000 is kept as 9999999, and later
    // sums start from there.
    _count = std::min(count, kCountMax);
    _countText.setText(st::normalFont, _count ? QStringLiteral("(%1)").arg(_count) : QString(),
                       _textPlainOptions);
}

OverViewTypeCategory *OverViewTypeCategory::clone() const {
    auto *copy = new OverViewTypeCategory(_icon, _name, _id, _count);
    // Geometry and margins are not constructor arguments, so they are copied by hand; a new public
    // layout field has to be added here as well.
    copy->top = top;
    copy->width = width;
    copy->height = height;
    copy->margins = margins;
    return copy;
}

// What is left for the name after the icon, the count, the margins and two gaps. With a width of
// 200, margins of 10 and 5, an icon of 20, gaps of 5 and a count of 30 it gives 125. A narrow row
// makes it negative, so callers clamp it to 0.
int OverViewTypeCategory::availableNameWidth() const {
    const int k = categoryIconDivisor();
    return width - (margins.left() + _icon.width() / k + 2 * st::overviewTypeInnerMarginRight +
                    _countText.maxWidth() + margins.right());
}

QString OverViewTypeCategory::shownName() const {
    return st::normalFont->elided(_name, std::max(0, availableNameWidth()));
}

// The caller moves the painter to the row's top first. An active row keeps the active background
// even under the mouse.
void OverViewTypeCategory::paint(Painter &p, bool hover, bool active) const {
    const QRect r(0, 0, width - 1, height);
    if (active) {
        p.fillRect(r, st::dlgActBG->brush);
    } else if (hover) {
        p.fillRect(r, st::dlgHoverBG->brush);
    }
    p.setPen(st::linksDateColor);
    const int k = categoryIconDivisor();
    p.drawPixmap(margins.left(), (height - _icon.height() / k) / 2, _icon);
    p.setFont(st::normalFont->qfont);
    const int available = std::max(0, availableNameWidth());
    const int x = margins.left() + _icon.width() / k + st::overviewTypeInnerMarginRight;
    const int y = (height - _nameText.minHeight()) / 2;
    _nameText.drawLeftElided(p, x, y, available, width);
    // The count follows the name as drawn, not the right edge. With the name at x = 35, 125
    // available and gaps of 5, a name 60 wide puts the count at 100, and a name too long puts it
    // at 165.
    const int countX =
        x + std::min(available, _nameText.maxWidth()) + st::overviewTypeInnerMarginRight;
    _countText.drawLeftElided(p, countX, y, _countText.maxWidth(), width);
}

// The slots are connected by their text, so the receiver must declare both under exactly these
// names; a mismatch shows up at run time, not when compiling. On false the menu stays as passed
// and is still the caller's to dispose of.
bool OverViewTypeCategory::decorateContextMenu(PopupMenu *menu, QPoint,
                                               const QObject *receiver) const {
    if (_id == 0 || _id == 1 || _id == ~0ULL) return false;
    menu->addAction(lang(lng_overview_type_rename_category), receiver,
                    SLOT(onContextRenameCategory()))
        ->setEnabled(true);
    menu->addAction(lang(lng_overview_type_delete_category), receiver,
                    SLOT(onContextDeleteCategory()))
        ->setEnabled(true);
    return true;
}

OverViewTypeCategoryModel::~OverViewTypeCategoryModel() { qDeleteAll(_categories); }

OverViewTypeCategory *OverViewTypeCategoryModel::categoryByIndex(int index) const {
    if (index < 0 || index >= _order.size()) return nullptr;
    // Gives null, without adding an entry, for an id that has no row.
    return _categories.value(_order.at(index));
}

// Only y matters. The binary search needs the tops to be current, so refreshY must have run after
// any change of order or height.
OverViewTypeCategory *OverViewTypeCategoryModel::categoryByPoint(QPoint point) const {
    const int index = Utils::QVectorBinSearch(_order, [&](int i) {
        const OverViewTypeCategory *row = categoryByIndex(i);
        if (!row) return Utils::QVectorBinSearchAfter;
        if (point.y() < row->top) return Utils::QVectorBinSearchBefore;
        if (point.y() > row->top + row->height) return Utils::QVectorBinSearchAfter;
        return Utils::QVectorBinSearchHit;
    });
    return categoryByIndex(index);
}

int OverViewTypeCategoryModel::indexOfCategory(const OverViewTypeCategory *category) const {
    // Compares ids, not pointers, so a clone finds the index of its original.
    return category ? _order.indexOf(category->id()) : -1;
}

void OverViewTypeCategoryModel::insertCategory(OverViewTypeCategory *category) {
    if (!category) return;
    const unsigned long long id = category->id();
    if (!_order.contains(id)) {
        _order.push_back(id);
        std::sort(_order.begin(), _order.end());
    }
    if (OverViewTypeCategory *known = _categories.value(id)) {
        // Inserting the very object the model already holds must not delete it. For a different
        // object the passed pointer is gone after the call.
        if (known != category) {
            known->setName(category->name());
            delete category;
        }
        return;
    }
    _categories.insert(id, category);
    // Rows above the new one keep their tops. With ids 0, 1 and 120 present, 130 lands at index 3
    // and only that row is placed, below 120.
    refreshY(_order.indexOf(id));
}

// Frees the row, so anything still needed from it has to be read before the call.
void OverViewTypeCategoryModel::removeCategory(unsigned long long id) {
    _order.removeAll(id);
    if (OverViewTypeCategory *category = _categories.take(id)) {
        delete category;
        refreshY(0);
    }
}

void OverViewTypeCategoryModel::setCategoryNameById(unsigned long long id, const QString &name) {
    if (OverViewTypeCategory *category = _categories.value(id)) category->setName(name);
}

void OverViewTypeCategoryModel::setCategoryMsgCountById(unsigned long long id,
                                                        unsigned long long count) {
    if (OverViewTypeCategory *category = _categories.value(id)) category->setMsgCount(count);
}

void OverViewTypeCategoryModel::decreaseCategoryMsgCountById(unsigned long long id, int n) {
    OverViewTypeCategory *category = _categories.value(id);
    if (!category) return;
    const unsigned long long by = (unsigned long long)(long long)n;
    const unsigned long long now = category->msgCount();
    // Compared before subtracting because the values are unsigned: 3 less 5 would wrap to a huge
    // number, and here gives 0.
    category->setMsgCount(now > by ? now - by : 0);
}

// Run after the loops over _order rather than inside them, since removing ids there would disturb
// the iteration.
void OverViewTypeCategoryModel::dropStale() {
    QVector<unsigned long long> kept;
    for (unsigned long long id : qAsConst(_order))
        if (_categories.value(id)) kept.push_back(id);
    if (kept.size() != _order.size()) _order = kept;
}

// Places the rows from this index down, trusting the top of the row above. With rows 40 high and
// from = 2, the row above has top 40, so the next ones start at 80 and 120.
void OverViewTypeCategoryModel::refreshY(int from) {
    if (from < 0 || from >= _order.size()) return;
    int y = 0;
    if (from > 0) {
        if (const OverViewTypeCategory *above = categoryByIndex(from - 1))
            y = above->top + above->height;
    }
    for (int i = from; i < _order.size(); ++i) {
        OverViewTypeCategory *row = _categories.value(_order.at(i));
        if (!row) continue;
        row->top = y;
        y += row->height;
    }
    dropStale();
}

void OverViewTypeCategoryModel::refreshWidth(int width) {
    for (unsigned long long id : qAsConst(_order))
        if (OverViewTypeCategory *row = _categories.value(id)) row->width = width;
    dropStale();
}

// Adds up heights rather than reading the last top, so the result does not depend on refreshY.
int OverViewTypeCategoryModel::contentHeight() {
    int sum = 0;
    for (unsigned long long id : qAsConst(_order))
        if (const OverViewTypeCategory *row = _categories.value(id)) sum += row->height;
    dropStale();
    return sum;
}
