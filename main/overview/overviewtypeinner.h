#pragma once

// The category column of the personal cloud folder on the shared-files screen: the user's
// cloud categories (the default, the favourites and those the user made) with their counts,
// then "Add New Type". A click shows the category in the list, the add row creates one, a
// made category's menu renames or deletes it. It takes every category answer of the session,
// whoever asked (the category chooser's list fills it too), and keeps the counts when entries
// are filed.
//
// User-interface thread only.

#include "main/overview/overviewtypecategory.h"
#include "ui/text/text.h"
#include "ui/widgets/twidget.h"

#include <QMap>
#include <QString>
#include <QVector>

#include <functional>

class PopupMenu;

namespace wire {
class TavokDirectory;
}

class OverViewTypeInner : public TWidget {
    Q_OBJECT

public:
    // What the column asks of its screen.
    struct Screen {
        std::function<void(qint64)> switchCategory;
        std::function<void(const QVector<int> &, qint64, qint64)> moveCategoryMsgs;
        // The sequence numbers of the list's selected entries.
        std::function<QVector<int>()> selectedSeqNos;
    };

    OverViewTypeInner(Screen screen, qint64 category);
    ~OverViewTypeInner() override;

    // Loads the categories (the screen is shown).
    void doneShow();
    void queryAllCategory();
    int resizeToWidth(int width, int minHeight);
    void refresh();
    void addNewCategory(OverViewTypeCategory *category);
    void setCategoryMsgCount(qint64 id, quint64 count);
    void decreaseCategoryMsgCount(qint64 id, int n);
    void createCategory();
    // A name another category (or the renamed one) already has, compared exactly.
    bool nameTaken(const QString &name) const;
    qint64 currentCategory() const { return _current; }
    void setCurrentCategory(qint64 id) { _current = id; }
    const OverViewTypeCategoryModel &model() const { return _model; }
    // The add row's rectangle, known after the first paint.
    QRect addRect() const { return _addRect; }

public slots:
    void onQueryAllCategory(bool ok, QVector<wire::TavokDirectory *> categories, QString text);
    void onDeleteCategory(bool ok, unsigned long long id, QString text);
    void onSetCategoryMsg(bool ok, unsigned long long toId, QVector<int> seqNos,
                          unsigned long long fromId, QString text);
    void onContextDeleteCategory();
    void onContextRenameCategory();
    void onMenuDestroy(QObject *menu);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

public:
    // The drop of the list's selection on a category row: asks to move the entries there;
    // false (nothing asked) on the shown category, outside the rows or without entries.
    bool fileDroppedAt(QPoint pos);

private:
    static constexpr unsigned long long kNone = ~0ULL;

    Screen _screen;
    qint64 _current;
    OverViewTypeCategoryModel _model;
    unsigned long long _contextId = kNone;
    int _minHeight = 0;
    int _rowHeight;
    int _rowSkip;
    Text _addText;
    QRect _addRect;
    bool _addHover = false;
    unsigned long long _hoverId = kNone;
    PopupMenu *_menu = nullptr;
};
