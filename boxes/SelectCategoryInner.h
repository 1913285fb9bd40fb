#pragma once

// The list of the category chooser (SelectCategoryBox): the cloud categories in id order,
// hovered and chosen by the pointer. Filled with copies of the opener's rows, or, without
// them, from the server's category list: every list result that arrives fills it (a later one
// merges by id: rows keep their place and take the new names).
//
// User-interface thread only.

#include "boxes/CloudCategoryRows.h"
#include "ui/widgets/twidget.h"

#include <QMap>
#include <QVector>

#include <memory>

class SelectCategoryBox;

namespace wire {
class TavokDirectory;
}

class SelectCategoryInner : public TWidget {
    Q_OBJECT

public:
    // Copies of the rows of the map; the map stays the opener's.
    SelectCategoryInner(SelectCategoryBox *box, QMap<quint64, CloudCategoryRow *> &categories);
    // Asks the server for every category.
    explicit SelectCategoryInner(SelectCategoryBox *box);
    ~SelectCategoryInner() override;

    void init() {}
    void refresh();
    // -1 when no row is chosen.
    qint64 selectedId() const { return _selectedId; }
    qint64 hoveredId() const { return _hoveredId; }
    // Takes the row (see CloudCategoryRowModel::insertCategory).
    void addNewCategory(CloudCategoryRow *row);
    // Null when no maker of rows is registered.
    const CloudCategoryRowModel *model() const { return _model.get(); }

    void updateNode(const CloudCategoryRow *row);
    void updateHover(const QPoint &point);
    void updateClick(const QPoint &point);

public slots:
    void onQueryAllCategory(bool ok, QVector<wire::TavokDirectory *> directories, QString text);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    SelectCategoryBox *_box = nullptr;
    std::unique_ptr<CloudCategoryRowModel> _model;
    int _rowHeight = 0;
    qint64 _hoveredId = -1;
    qint64 _selectedId = -1;
};
