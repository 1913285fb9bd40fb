#pragma once

// Who read a message the own account sent into a group: the members who have not read it
// (for a burn-after-reading message, not burned it) under the box's blue title, those who
// have under a second blue strip across the middle, each with the number of names passed.
// One row per distinct name, sorted by the member's name key in the group (ties keep the
// order given); a name without a stored user still gets its row, under the name itself,
// so that painting and pressing agree. Pressing a stored member closes the settings page and
// the layer, steps the content back once when its navigation stack holds an entry, and opens
// the member's profile page.
//
// User-interface thread only.

#include "ui/boxes/ScrollableBox.h"
#include "ui/text/text.h"
#include "ui/widgets/twidget.h"

#include <QMap>
#include <QPoint>
#include <QStringList>

class MembersReadGroupMessageInner : public TWidget {
    Q_OBJECT

public:
    struct ContactData {
        Text name;
        Text status;
        int orvo = 0;
    };

    MembersReadGroupMessageInner(const QString &group, QWidget *parent);

    // Adds the names not listed yet, in the list's order; then refresh() shows them.
    void addNames(const QStringList &names);
    const QStringList &rows() const { return _rows; }
    int rowHeight() const { return _rowHeight; }
    int hoveredRow() const { return _hovered; }
    // The height for the rows (a blank band when there are none), a repaint, the photos.
    void refresh();
    void loadProfilePhotos(int yFrom);
    // Whether row `index` opens a profile (its member is a stored peer).
    bool chooseRow(int index);
    const ContactData &rowData(const QString &name);

public slots:
    void updateSel();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void paintRow(Painter &p, const QString &name, bool hovered);

    QString _group;
    int _rowHeight;
    QStringList _rows;
    int _hovered = -1;
    bool _mouseSel = false;
    QMap<QString, ContactData> _records;
    QPoint _lastMousePos;
};

class MembersReadGroupMessageBox : public DoubleItemListBox {
    Q_OBJECT

public:
    // burnType 1: burn after reading.
    MembersReadGroupMessageBox(const QString &group, int burnType, const QStringList &unread,
                               const QStringList &read);
    ~MembersReadGroupMessageBox() override;

    void groupMessageStatusFetched(const QStringList &unread, const QStringList &read);
    QString unreadTitle() const;
    QString readTitle() const;
    MembersReadGroupMessageInner *unreadList() const { return _unreadInner; }
    MembersReadGroupMessageInner *readList() const { return _readInner; }
    // How many rows each list's area shows.
    int rowsPerList() const { return _rowsPerList; }

public slots:
    void onScroll();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QString _group;
    int _burnType;
    QStringList _unread;
    QStringList _read;
    MembersReadGroupMessageInner *_unreadInner;
    MembersReadGroupMessageInner *_readInner;
    int _rowsPerList = 0;
};
