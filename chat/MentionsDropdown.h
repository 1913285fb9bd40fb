#pragma once

// The completion list that floats above the composer of a chat: for a typed "@" start in a
// group it lists the members whose shown name begins with the typed text, for a typed "#"
// start the known hashtag topics that begin with it. The chat screen drives it
// (showFiltered, setAtList, setBoundings, hideStart) and installs it as an event filter on
// the message field, where it takes Up, Down, Enter and Return while it is shown; a chosen
// row comes back through chosen(text, data). The list never takes the keyboard focus.
//
// chosen() carries "@" and the member's shown name in the group with the member's user
// name, or "#" and the subject with the subject. The text is what the composer inserts: for a
// member, that shown name (the same label that getSelected() gives for Tab).
//
// Names and subjects come from other users: they are laid out as plain text of the text
// engine (default options, never the markup of rich text).
//
// User-interface thread only.

#include "chat/PanelFade.h"
#include "ui/animation/animation.h"
#include "ui/widgets/scrollarea.h"

#include <QPixmap>
#include <QStringList>

namespace Xmpp {
class Peer;
class User;
} // namespace Xmpp

class MentionsDropdown;

// The rows inside the list's scroll area.
class MentionsInner : public QWidget {
    Q_OBJECT

public:
    MentionsInner(MentionsDropdown *parent, QList<Xmpp::User *> *memberRows,
                  QStringList *hashtagRows);

    // Leaves the mouse selection; selects row 0 when there are rows.
    void clearSel();
    // Moves the selection by the keys; false when nothing could be selected.
    bool moveSel(int delta);
    // Emits chosen for the selected row; false when none is selected.
    bool select();
    QString getSelected() const;
    void setSel(int index, bool scroll = false);
    int selected() const { return _sel; }

signals:
    void chosen(QString text, QString data = QString());
    void mustScrollTo(int top, int bottom);

public slots:
    void onParentGeometryChanged();
    void onUpdateSelected(bool force = false);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    int rowCount() const;
    QString selectedData() const;

    MentionsDropdown *_parent;
    QList<Xmpp::User *> *_memberRows;
    QStringList *_hashtagRows;
    int _sel = -1;
    bool _mouseSel = false;
    QPoint _mousePos;
};

class MentionsDropdown : public TWidget, public Animated {
    Q_OBJECT

public:
    explicit MentionsDropdown(QWidget *parent);
    // The scroll area lets go of the list it shows instead of deleting it: the list goes here.
    ~MentionsDropdown() override;

    // query: the typed start with its "@" or "#"; an "@" lists members only in a group.
    void showFiltered(Xmpp::Peer *peer, QString query);
    // The shown names already mentioned in the message; used by the next rebuild.
    void setAtList(const QStringList &names);
    // The area the list may take in its parent; its bottom edge stays on the area's bottom.
    void setBoundings(QRect boundings);

    QString getSelected() const;
    QString filter() const { return _filterText; }
    Xmpp::Peer *chat() const { return _chatGroup; }

    int innerTop() const;
    int innerBottom() const;

    // True only when shown, not fading, and the global rectangle lies inside the list.
    bool overlaps(const QRect &globalRect) const;

    bool animStep(double ms) override;
    bool eventFilter(QObject *obj, QEvent *e) override;

    // The rows and parts, for tests.
    const QList<Xmpp::User *> &memberRows() const { return _memberRows; }
    const QStringList &hashtagRows() const { return _hashtagRows; }
    MentionsInner *inner() const { return _inner; }
    ScrollArea *scroll() const { return _scroll; }
    bool hidingNow() const { return _fade.hiding(); }
    double opacity() const { return _fade.opacity(); }

signals:
    void chosen(QString text, QString data = QString());

public slots:
    void hideStart();
    void hideFinish();
    void showStart();

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void updateFiltered(bool reset);
    void recount(bool reset);

    QList<Xmpp::User *> _memberRows;
    QStringList _hashtagRows;
    ScrollArea *_scroll;
    MentionsInner *_inner;
    Xmpp::Peer *_chatGroup = nullptr;
    QString _filterText;
    QRect _boundings;
    QStringList _atList;
    PanelFade _fade;
};
