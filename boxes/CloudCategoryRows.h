#pragma once

// What the category chooser needs of the cloud store's category rows, which the shared-files
// screen owns (one row per category: icon, name, id, file count, and its place in a vertical
// list). That screen is built above the boxes' needs later; until then the rows and their
// ordered model come through this narrow interface, which it registers at start.
//
// Category ids: 0 the default category, 1 the favourites, any other a category the user made.
//
// User-interface thread only.

#include <QPixmap>
#include <QPoint>
#include <QString>

#include <memory>

class Painter;

// One category as a row of a list. Its top, width and height are set by the list holding it.
class CloudCategoryRow {
public:
    virtual ~CloudCategoryRow() = default;

    virtual quint64 id() const = 0;
    virtual QString name() const = 0;
    // A copy with icon, name, id, count and geometry; the caller owns it.
    virtual CloudCategoryRow *clone() const = 0;

    virtual int top() const = 0;
    virtual int height() const = 0;
    virtual void setWidth(int width) = 0;
    virtual void setHeight(int height) = 0;

    // The row at (0, 0): the active background, else the hovered one, then the icon, the name
    // elided and the count.
    virtual void paint(Painter &p, bool hovered, bool active) const = 0;
};

// The rows in id order; it owns them.
class CloudCategoryRowModel {
public:
    virtual ~CloudCategoryRowModel() = default;

    // Takes the row: a new id goes in order (the tops are laid out again); for an id already
    // there the existing row only takes the new name and the passed row is deleted.
    virtual void insertCategory(CloudCategoryRow *row) = 0;
    virtual CloudCategoryRow *categoryById(quint64 id) const = 0;
    // Null outside 0 .. count - 1.
    virtual CloudCategoryRow *categoryByIndex(int index) const = 0;
    // The row whose vertical range holds the point, or null.
    virtual CloudCategoryRow *categoryByPoint(const QPoint &point) const = 0;
    // -1 for null or a row not in the model.
    virtual int indexOfCategory(const CloudCategoryRow *row) const = 0;
    virtual int count() const = 0;
    virtual void refreshWidth(int width) = 0;
    virtual int contentHeight() const = 0;
};

// Makes rows and models.
class CloudCategoryRows {
public:
    virtual ~CloudCategoryRows() = default;

    virtual CloudCategoryRow *makeRow(const QPixmap &icon, const QString &name, quint64 id,
                                      quint64 count) const = 0;
    virtual std::unique_ptr<CloudCategoryRowModel> makeModel() const = 0;
};

// The registered maker, or null (then a chooser lists nothing). Not owned; the setter returns
// the one it replaces.
const CloudCategoryRows *cloudCategoryRows();
const CloudCategoryRows *setCloudCategoryRows(const CloudCategoryRows *rows);
