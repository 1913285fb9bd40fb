/*
 * Gives tests a working set of category rows without the real screen. The factory makes rows and
 * empty models; a row put into a model belongs to it and is deleted with it, while a row that was
 * never inserted, or a clone, stays with whoever asked for it. Rows made by the factory and their
 * clones share its alive counter through a pointer, so the factory has to outlive them all, models
 * included.
 */
#pragma once

// The cloud store's category rows as the shared-files screen will provide them
// (boxes/CloudCategoryRows.h): rows kept in id order with consecutive tops, merged by id on
// insert, painted plainly (background, icon, name, "(count)"). Every row made and deleted is
// counted, so a test sees copies and frees.

#include "boxes/CloudCategoryRows.h"
#include "support/fakes/ScopedInstall.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

#include <QMap>
#include <QVector>

#include <algorithm>

namespace TestSupport {

class FakeCloudCategoryRow : public CloudCategoryRow {
public:
    FakeCloudCategoryRow(const QPixmap &icon, const QString &name, quint64 id, quint64 count,
                         int *alive)
        : _icon(icon), _name(name), _id(id), _count(count), _alive(alive) {
        // A null counter is allowed and makes a row that nobody counts.
        if (_alive) ++*_alive;
    }
    ~FakeCloudCategoryRow() override {
        if (_alive) --*_alive;
    }

    quint64 id() const override { return _id; }
    QString name() const override { return _name; }
    quint64 count() const { return _count; }
    void setName(const QString &name) { _name = name; }
    CloudCategoryRow *clone() const override {
        // The copy goes through the constructor, so it raises the same counter as its source; the
        // geometry is no constructor argument and is carried over by hand.
        auto *copy = new FakeCloudCategoryRow(_icon, _name, _id, _count, _alive);
        copy->_top = _top;
        copy->_width = _width;
        copy->_height = _height;
        return copy;
    }
    int top() const override { return _top; }
    void setTop(int top) { _top = top; }
    int width() const { return _width; }
    int height() const override { return _height; }
    void setWidth(int width) override { _width = width; }
    void setHeight(int height) override { _height = height; }

    void paint(Painter &p, bool hovered, bool active) const override {
        // Painting starts at the row's own origin and does not use top(), so the caller has to
        // move the painter to the row first.
        const QRect r(0, 0, _width, _height);
        // Active wins over hovered when both are set; with neither, the background is left as it
        // was.
        if (active) p.fillRect(r, st::dlgActBG->brush);
        else if (hovered) p.fillRect(r, st::dlgHoverBG->brush);
        const int left = st::overviewTypeInnerMarginLeft;
        // A pixmap's size is in device pixels: one 48 wide with a ratio of 2 takes 24 in the
        // layout.
        const int iconWidth = int(_icon.width() / _icon.devicePixelRatio());
        const int iconHeight = int(_icon.height() / _icon.devicePixelRatio());
        p.drawPixmap(left, (_height - iconHeight) / 2, _icon);
        p.setFont(st::normalFont);
        p.setPen(st::linksDateColor);
        // A count of 0 gives an empty text of no width, so "(0)" is never painted.
        const QString count = _count ? QStringLiteral("(%1)").arg(_count) : QString();
        const int countWidth = st::normalFont->width(count);
        const int x = left + iconWidth + st::overviewTypeInnerMarginRight;
        // The count's width is taken off before the name is elided, so a long name is shortened
        // rather than pushing the count out. In a very narrow row this goes below zero, hence the
        // max below.
        const int available = _width - x - st::overviewTypeInnerMarginRight - countWidth - left;
        const QString name = st::normalFont->elided(_name, std::max(available, 0));
        const int nameWidth = st::normalFont->width(name);
        const int baseline = (_height - st::normalFont->height) / 2 + st::normalFont->ascent;
        p.drawText(x, baseline, name);
        if (!count.isEmpty())
            p.drawText(x + nameWidth + st::overviewTypeInnerMarginRight, baseline, count);
    }

private:
    QPixmap _icon;
    QString _name;
    quint64 _id = 0;
    quint64 _count = 0;
    int _top = 0;
    int _width = 0;
    int _height = 0;
    int *_alive = nullptr;
};

class FakeCloudCategoryRowModel : public CloudCategoryRowModel {
public:
    ~FakeCloudCategoryRowModel() override { qDeleteAll(_rows); }

    void insertCategory(CloudCategoryRow *row) override {
        // The cast is unchecked: only rows from FakeCloudCategoryRows, or their clones, may be
        // inserted.
        auto *fake = static_cast<FakeCloudCategoryRow *>(row);
        if (FakeCloudCategoryRow *old = _rows.value(fake->id())) {
            // Only the name is taken over; the old row keeps its icon, count and place. Inserting
            // id 3 "Pictures" (8) over id 3 "Photos" (5) leaves "Pictures (5)". The new row is
            // deleted, so the caller must not use its pointer after the call.
            old->setName(fake->name());
            delete fake;
            return;
        }
        _rows.insert(fake->id(), fake);
        layOut();
    }
    CloudCategoryRow *categoryById(quint64 id) const override { return _rows.value(id); }
    CloudCategoryRow *categoryByIndex(int index) const override {
        // The check keeps the iterator from being read at or past the end; an index counts rows in
        // id order, not in order of insertion.
        if (index < 0 || index >= _rows.size()) return nullptr;
        return (_rows.begin() + index).value();
    }
    CloudCategoryRow *categoryByPoint(const QPoint &point) const override {
        // Only y matters, and a row's lower edge belongs to the next one: with two rows 30 high, y
        // = 29 hits the first, 30 the second and 60 none.
        for (FakeCloudCategoryRow *row : _rows)
            if (point.y() >= row->top() && point.y() < row->top() + row->height()) return row;
        return nullptr;
    }
    int indexOfCategory(const CloudCategoryRow *row) const override {
        if (!row) return -1;
        int index = 0;
        // Compares addresses, not ids, so a clone of a row in the model gives -1.
        for (auto i = _rows.begin(); i != _rows.end(); ++i, ++index)
            if (i.value() == row) return index;
        return -1;
    }
    int count() const override { return _rows.size(); }
    void refreshWidth(int width) override {
        for (FakeCloudCategoryRow *row : _rows) row->setWidth(width);
    }
    int contentHeight() const override {
        int height = 0;
        for (FakeCloudCategoryRow *row : _rows) height += row->height();
        return height;
    }

private:
    // Runs only when a new id is inserted, so heights must be set before that; a later setHeight
    // changes contentHeight() at once but moves no tops. With rows 30 high inserted as ids 5, 2
    // and 9, the tops are 30, 0 and 60.
    void layOut() {
        int y = 0;
        for (FakeCloudCategoryRow *row : _rows) {
            row->setTop(y);
            y += row->height();
        }
    }

    QMap<quint64, FakeCloudCategoryRow *> _rows;
};

class FakeCloudCategoryRows : public CloudCategoryRows {
public:
    CloudCategoryRow *makeRow(const QPixmap &icon, const QString &name, quint64 id,
                              quint64 count) const override {
        // This method is const, yet each row needs a writable pointer to the counter, which is why
        // alive is mutable.
        return new FakeCloudCategoryRow(icon, name, id, count, &alive);
    }
    std::unique_ptr<CloudCategoryRowModel> makeModel() const override {
        return std::make_unique<FakeCloudCategoryRowModel>();
    }

    // Rows made (or cloned) and not yet deleted.
    mutable int alive = 0;
};

using ScopedCloudCategoryRows = ScopedInstall<const CloudCategoryRows, &setCloudCategoryRows>;

} // namespace TestSupport
