#pragma once

// "Information": what waits for the own user's decision. One row per pending contact request
// (its comment, or "want to become friend with you") and then one per group with join
// applications the own user approves ("{count} users sent the join applications"), each part
// in name order. A click toggles a row, Select All selects every row once in row order; Accept
// and Ignore answer the selected requests and every applicant of the selected groups in one
// go, and a message box with the summary then takes this box's place. The "Profile" link of
// the row under the mouse opens that user's or group's profile.
//
// The list is rebuilt, and the selection cleared, on every userAndGroupInform of the session
// manager; Accept and Ignore work on copies, so the rebuilds they cause do not disturb them.
// Every key has a row of its own, a key whose peer the registry does not hold under its name,
// so that painting, the hit test and the selection always agree. The summary names only the
// answers that went out; those that could not be written are listed apart.
//
// User-interface thread only.

#include "core/types.h"
#include "ui/boxes/ScrollableBox.h"
#include "ui/text/text.h"
#include "ui/widgets/twidget.h"

#include <QMap>
#include <QStringList>

#include <functional>

class ApplicationInformBox;
class BoxButton;
class LinkButton;

namespace Xmpp {
class Peer;
}

class ApplicationInformInner : public TWidget {
    Q_OBJECT

public:
    struct ContactData {
        Text name{0x7fffff};
        Text status{0x7fffff};
    };

    explicit ApplicationInformInner(ApplicationInformBox *box);

    QStringList contactsList() const { return _keys; }
    // How many of the keys, from the first, are users.
    int userCount() const { return _userCount; }
    int rowHeight() const { return _rowHeight; }
    const QString &hoveredKey() const { return _hovered; }
    LinkButton *profileLink() const { return _profile; }
    // The row texts of a key (made on first use).
    const ContactData &rowData(const QString &key);

public slots:
    void updateSel();
    void reload();
    void onDeatils();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void loadKeys();
    void refresh();
    void updateProfileLink();
    void paintRow(Painter &p, const QString &key, Xmpp::Peer *peer, bool hovered, bool selected);

    ApplicationInformBox *_box = nullptr;
    LinkButton *_profile = nullptr;
    int32 _rowHeight = 0;
    QStringList _keys;
    int _userCount = 0;
    QString _hovered;
    bool _mouseSel = false;
    QMap<QString, ContactData> _rows;
    QPoint _lastMousePos;
};

class ApplicationInformBox : public ItemListBox {
    Q_OBJECT

public:
    // `openProfile` closes the settings page and this layer and opens the peer's profile as
    // for a pending request; the box asks for fresh public data of a user first.
    using OpenProfile = std::function<void(Xmpp::Peer *)>;
    explicit ApplicationInformBox(OpenProfile openProfile = {});

    bool isSelect(const QString &key) const;
    void setSelect(const QString &key, bool force);
    void clearSelected();
    const QStringList &selected() const { return _selected; }

    ApplicationInformInner *inner() const { return _inner; }
    BoxButton *selectAllButton() const { return _selectAll; }
    BoxButton *acceptButton() const { return _accept; }
    BoxButton *ignoreButton() const { return _ignore; }
    void openProfile(Xmpp::Peer *peer) const;

signals:
    // The summary, just before its box takes this box's place.
    void answered(QString summary);

public slots:
    void onScroll();
    void onSelectAll();
    void onAccept();
    void onIgnore();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;

private:
    // Answers the selected requests and applications (accept or ignore) and shows the summary.
    void answerSelected(bool accept);

    ApplicationInformInner *_inner = nullptr;
    QStringList _selected;
    ScrollableBoxShadow *_shadow = nullptr;
    BoxButton *_selectAll = nullptr;
    BoxButton *_accept = nullptr;
    BoxButton *_ignore = nullptr;
    OpenProfile _openProfile;
};
