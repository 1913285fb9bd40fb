#pragma once

// The owner transfer list: the members of a group, one row per name given (a name without a
// stored user shows the name itself, so painting and pressing agree), under the given title.
// A press on another member's row asks "Transfer Group to {user}?" in a confirmation box in
// this one's place; confirming sends the transfer and closes the layer, cancelling brings the
// list back. The own row and names without a stored user do nothing.
//
// User-interface thread only.

#include "ui/boxes/ScrollableBox.h"
#include "ui/widgets/twidget.h"

#include <QPoint>
#include <QStringList>

namespace Xmpp {
class Peer;
class User;
} // namespace Xmpp

class ContentInner : public TWidget {
    Q_OBJECT

public:
    ContentInner(const QStringList &names, int peerType, Xmpp::Peer *group, QWidget *parent);

    int rowHeight() const { return _rowHeight; }
    int hoveredRow() const { return _hovered; }
    const QStringList &names() const { return _names; }
    // The row at a local y, -1 outside the rows.
    int rowAt(int y) const;
    // A left press on row `index`: the confirmation for another member's stored user.
    void chooseRow(int index);

public slots:
    void onGroupOwnerTransfer();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void updateSelected();
    void paintItem(Painter &p, const QString &name, Xmpp::User *user, bool hovered);

    int _rowHeight;
    int _hovered = -1;
    QPoint _lastMousePos;
    QStringList _names;
    Xmpp::Peer *_group;
    QString _chosen; // the chosen member's name; its user is looked up again on confirming
};

class SimpleListBox : public ItemListBox {
    Q_OBJECT

public:
    SimpleListBox(const QStringList &names, int peerType, Xmpp::Peer *group, const QString &title);
    ~SimpleListBox() override;

    ContentInner *inner() const { return _inner; }
    const QString &title() const { return _title; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    ContentInner *_inner;
    QString _title;
};
