#pragma once

// The categories of the personal cloud store as rows of a vertical list: one category with its
// icon, name, id and file count (OverViewTypeCategory), and the rows in ascending id order with
// their tops and hit test (OverViewTypeCategoryModel). The category column of the shared-files
// screen keeps one model; the category chooser fills one of its own with copies.
//
// Ids: 0 the default category, 1 the favourites, larger ones made by the user.
//
// User-interface thread only.

#include "ui/text/text.h"

#include <QMap>
#include <QMargins>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QVector>

class Painter;
class PopupMenu;
class QObject;

class OverViewTypeCategory {
public:
    // The highest count shown.
    static constexpr unsigned long long kCountMax = 9999999ULL;

    OverViewTypeCategory(const QPixmap &icon, const QString &name, unsigned long long id,
                         unsigned long long count);
    OverViewTypeCategory(const OverViewTypeCategory &) = delete;
    OverViewTypeCategory &operator=(const OverViewTypeCategory &) = delete;

    unsigned long long id() const { return _id; }
    QString name() const { return _name; }
    unsigned long long msgCount() const { return _count; }
    const QPixmap &icon() const { return _icon; }
    void setName(const QString &name);
    // Capped at kCountMax; no count text for 0.
    void setMsgCount(unsigned long long count);
    // A copy with the same values and geometry; the caller owns it.
    OverViewTypeCategory *clone() const;

    // At (0, 0): the active or hovered background, the icon, the name elided so that the
    // count after it fits.
    void paint(Painter &p, bool hover, bool active) const;
    // "Rename Category" and "Delete Category" to the receiver's slots, for a category the user
    // made; false (nothing added) for the default, the favourites and the all-ones id.
    bool decorateContextMenu(PopupMenu *menu, QPoint point, const QObject *receiver) const;

    // The name as drawn in a row of this width.
    QString shownName() const;

    int top = 0;
    int width = 0;
    int height = 0;
    QMargins margins;

private:
    int availableNameWidth() const;

    QPixmap _icon;
    QString _name;
    unsigned long long _id = 0;
    unsigned long long _count = 0;
    Text _nameText;
    Text _countText;
};

class OverViewTypeCategoryModel {
public:
    OverViewTypeCategoryModel() = default;
    ~OverViewTypeCategoryModel();
    OverViewTypeCategoryModel(const OverViewTypeCategoryModel &) = delete;
    OverViewTypeCategoryModel &operator=(const OverViewTypeCategoryModel &) = delete;

    int count() const { return _order.size(); }
    OverViewTypeCategory *categoryByIndex(int index) const;
    OverViewTypeCategory *categoryById(unsigned long long id) const {
        return _categories.value(id);
    }
    // The row whose vertical range holds the point's y (both ends inside), or null.
    OverViewTypeCategory *categoryByPoint(QPoint point) const;
    int indexOfCategory(const OverViewTypeCategory *category) const;
    bool contains(unsigned long long id) const {
        return _order.contains(id) && _categories.contains(id);
    }
    // Takes the category: a new id goes in order; a known id only takes the new name, and the
    // passed category is deleted.
    void insertCategory(OverViewTypeCategory *category);
    void removeCategory(unsigned long long id);
    void setCategoryNameById(unsigned long long id, const QString &name);
    void setCategoryMsgCountById(unsigned long long id, unsigned long long count);
    // Never below 0.
    void decreaseCategoryMsgCountById(unsigned long long id, int n);
    void refreshY(int from);
    void refreshWidth(int width);
    int contentHeight();
    const QMap<unsigned long long, OverViewTypeCategory *> &categorys() const {
        return _categories;
    }
    const QVector<unsigned long long> &order() const { return _order; }

private:
    void dropStale();

    QVector<unsigned long long> _order;
    QMap<unsigned long long, OverViewTypeCategory *> _categories;
};
