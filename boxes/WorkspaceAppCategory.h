#pragma once

// The two panes of the workspace window and the records they show: the category column on
// the left, in ascending priority (equal priorities in the order they came), reporting the
// category the user releases the mouse on; and the application list on the right, each row
// with its icon, name, description and an "Open" box that opens the application's address.
// The window makes the records from the server's answer; the window and both panes share
// them.
//
// User-interface thread only.

#include "ui/animation/animation.h"
#include "ui/images/images.h"
#include "ui/text/text.h"
#include "ui/widgets/listview.h"
#include "ui/widgets/twidget.h"

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

struct AppData {
    AppData() = default;
    AppData(const AppData &) = delete;
    AppData &operator=(const AppData &) = delete;

    quint64 id = ~quint64(0);
    QString name;
    QString description;
    QString appurl;
    QString iconurl;
    quint64 priority = ~quint64(0);
    // The icon's cache key ("WorkspaceAppImgPrefix__" and the MD5 of the icon address).
    QString iconKey;
    ImagePtr icon;
    // The cloud image behind `icon`, freed with the record.
    std::unique_ptr<Image> ownIcon;
    Text nameText{0x7FFFFF};
    Text descriptionText{0x7FFFFF};
};

struct CategoryData {
    quint64 id = ~quint64(0);
    QString name;
    quint64 priority = ~quint64(0);
    Text nameText{0x7FFFFF};
    QList<QSharedPointer<AppData>> apps;
};

class WorkspaceAppCategory : public QWidget, public Animated {
    Q_OBJECT

public:
    explicit WorkspaceAppCategory(QWidget *parent);

    void addAppCategoryData(const QSharedPointer<CategoryData> &category);
    QSharedPointer<CategoryData> categoryDataByID(quint64 id) const;
    int categoryCount() const { return _order.size(); }
    quint64 firstCategory() const;
    void setCategorySelect(quint64 id);

    QList<quint64> order() const { return _order; }
    quint64 selected() const { return _selected; }
    quint64 hovered() const { return _hovered; }

    bool animStep(double ms) override;

signals:
    void selectAppCategory(quint64 acid);
    void reset();

public slots:
    void _onReset();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    // The identifier of the row under y, or all ones.
    quint64 rowAt(const QPoint &pos) const;

    QList<quint64> _order;
    QMap<quint64, QSharedPointer<CategoryData>> _categories;
    QPixmap _icon;
    QPixmap _selectedIcon;
    int _rowHeight;
    quint64 _hovered = ~quint64(0);
    quint64 _selected = ~quint64(0);
    QPoint _iconPos;
    QPoint _namePos;
};

class WorkspaceApp : public TWidget, public ListViewDelegate, public ListViewDataSource {
    Q_OBJECT

public:
    explicit WorkspaceApp(QWidget *parent);

    void resetApps(const QList<QSharedPointer<AppData>> &apps);
    void clear();

    QList<quint64> order() const { return _order; }
    QSharedPointer<AppData> app(quint64 id) const { return _apps.value(id); }
    // The "Open" box of a row of this width and height, in row coordinates.
    QRect openBox(int rowWidth, int rowHeight) const;
    ListView *listView() { return &_listView; }

    // ListViewDataSource
    int listViewCount(ListView *list) override;
    void refreashDimensionByWidth(ListView *list, int index, int width) override;
    // ListViewDelegate
    void paintItem(Painter &p, ListView *list, int index, int paintType) override;
    void mouseEventItemIndex(ListView *list, int index, MouseEventType type) override;
    void decorateCursorByItemIndex(ListView *list, int index, MouseEventType type,
                                   Qt::CursorShape &shape) override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // The record of the row under the list view's mouse when the mouse is in its "Open" box.
    QSharedPointer<AppData> openAt(ListView *list, int index) const;

    ListView _listView;
    QList<quint64> _order;
    QMap<quint64, QSharedPointer<AppData>> _apps;
    QPoint _namePos;
    QPoint _descriptionPos;
    QSize _openSize;
    Text _openText{0x7FFFFF};
    int _openTextTop = 0;
};
