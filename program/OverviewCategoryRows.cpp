/*
 * Adapts the shared-files screen's categories to the chooser's row interface. A row from makeRow
 * owns its category until insertCategory passes the category to the model and deletes the row.
 * From then on the model hands out view rows, kept one per id, that point at its own categories.
 * Lookups by index or point ask the model first and then return the view for the id found.
 */
#include "program/OverviewCategoryRows.h"

#include "main/overview/overviewtypecategory.h"

#include <map>
#include <memory>

namespace {

// A row over a category: owning one of its own until a model takes it, or a view of the
// model's category.
class CategoryRow : public CloudCategoryRow {
public:
    explicit CategoryRow(OverViewTypeCategory *owned) : _owned(owned), _category(owned) {}
    // The unnamed bool only selects this overload. _owned stays null, so destroying a view leaves
    // the model's category alone.
    explicit CategoryRow(OverViewTypeCategory *viewed, bool) : _category(viewed) {}

    quint64 id() const override { return _category->id(); }
    QString name() const override { return _category->name(); }
    CloudCategoryRow *clone() const override { return new CategoryRow(_category->clone()); }
    int top() const override { return _category->top; }
    int height() const override { return _category->height; }
    void setWidth(int width) override { _category->width = width; }
    void setHeight(int height) override { _category->height = height; }
    void paint(Painter &p, bool hovered, bool active) const override {
        _category->paint(p, hovered, active);
    }

    // Gives up ownership and clears _category, so the row can only be deleted afterwards: its
    // other methods would go through a null pointer.
    OverViewTypeCategory *release() {
        _category = nullptr;
        return _owned.release();
    }

private:
    std::unique_ptr<OverViewTypeCategory> _owned;
    OverViewTypeCategory *_category;
};

class CategoryRowModel : public CloudCategoryRowModel {
public:
    // Takes the row over, so the caller must not use it afterwards. It must be a row that owns its
    // category, from makeRow or clone, since it is deleted here; the id and height are read first
    // because release() empties it.
    void insertCategory(CloudCategoryRow *row) override {
        auto *ours = static_cast<CategoryRow *>(row);
        if (!ours) return;
        const quint64 id = ours->id();
        const int height = ours->height();
        OverViewTypeCategory *category = ours->release();
        delete ours;
        if (!category) return;
        const bool known = _model.contains(id);
        _model.insertCategory(category); // a known id only takes the name; the copy goes
        if (!known) {
            // The height was set on the row before it came in: lay the tops out with it.
            if (OverViewTypeCategory *kept = _model.categoryById(id)) kept->height = height;
            _model.refreshY(0);
            _views[id] = std::make_unique<CategoryRow>(_model.categoryById(id), true);
        }
    }
    CloudCategoryRow *categoryById(quint64 id) const override { return view(id); }
    CloudCategoryRow *categoryByIndex(int index) const override {
        const OverViewTypeCategory *category = _model.categoryByIndex(index);
        return category ? view(category->id()) : nullptr;
    }
    CloudCategoryRow *categoryByPoint(const QPoint &point) const override {
        const OverViewTypeCategory *category = _model.categoryByPoint(point);
        return category ? view(category->id()) : nullptr;
    }
    int indexOfCategory(const CloudCategoryRow *row) const override {
        // The match is by id, not by pointer, so a row that is not one of the model's views still
        // finds the category with its id.
        return row ? _model.indexOfCategory(_model.categoryById(row->id())) : -1;
    }
    int count() const override { return _model.count(); }
    void refreshWidth(int width) override { _model.refreshWidth(width); }
    int contentHeight() const override {
        // Casting const away is defined only while the model object itself is not const, which
        // holds for the one makeModel creates.
        return const_cast<OverViewTypeCategoryModel &>(_model).contentHeight();
    }

private:
    CloudCategoryRow *view(quint64 id) const {
        const auto found = _views.find(id);
        return found == _views.end() ? nullptr : found->second.get();
    }

    OverViewTypeCategoryModel _model;
    // Entries are added for new ids and never removed, so a row pointer handed out stays valid as
    // long as this model lives.
    std::map<quint64, std::unique_ptr<CategoryRow>> _views;
};

} // namespace

CloudCategoryRow *OverviewCategoryRows::makeRow(const QPixmap &icon, const QString &name,
                                                quint64 id, quint64 count) const {
    return new CategoryRow(new OverViewTypeCategory(icon, name, id, count));
}

std::unique_ptr<CloudCategoryRowModel> OverviewCategoryRows::makeModel() const {
    return std::make_unique<CategoryRowModel>();
}
