#pragma once

// The organisation directory box: the directory list (people by department, or the public
// groups) under a blue title and a filter field, and, while people are shown and the server
// does not add friends by itself, a foot bar with "Select All" and "Add Friends". One
// character typed does not search; a second does, and Enter searches any text.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"

#include <QString>

class BoxButton;
class IconedButton;
class InputField;
class OrganizationPeerInner;
class ScrollableBoxShadow;

class organizationPeerBoxBottom : public QWidget {
    Q_OBJECT

public:
    explicit organizationPeerBoxBottom(QWidget *parent);

    BoxButton *selectAllButton() const { return _selectAll; }
    BoxButton *addFriendsButton() const { return _addFriends; }

signals:
    void selectAll();
    void addFriends();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    ScrollableBoxShadow *_shadow;
    BoxButton *_selectAll;
    BoxButton *_addFriends;
};

class OrganizationPublicPeerBox : public AbstractBox {
    Q_OBJECT

public:
    explicit OrganizationPublicPeerBox(int width);

    OrganizationPeerInner *inner() const { return _inner; }
    organizationPeerBoxBottom *foot() const { return _foot; }
    InputField *filter() const { return _filter; }
    IconedButton *filterCancel() const { return _filterCancel; }
    const QString &title() const { return _title; }
    const QString &subtitle() const { return _subtitle; }
    // Whether the foot bar belongs to the kind shown now.
    bool footWanted() const;

public slots:
    void onSelectAllPeer();
    void onAddFriends();
    void onFilterUpdate();
    void onFilterSubmit();
    void onFilterCancel();
    void onUpdateTitle(QString title, QString subtitle);
    void onSwitchType();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override;

private:
    void init();
    void place();

    OrganizationPeerInner *_inner;
    organizationPeerBoxBottom *_foot;
    int _topSkip = 0;
    int _bottomSkip = 0;
    QString _title;
    QString _subtitle;
    InputField *_filter;
    IconedButton *_filterCancel;
    ScrollableBoxShadow *_shadow;
};
