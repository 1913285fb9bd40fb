#pragma once

// What every inner page of the profile frame (main/profile/profilewidget.h) shares: the column
// it lays itself out in, the header (the peer's circled photo and name, the photo's hover
// fade), Escape going back, the height reserve, and the actions common to the pages (open the
// chat, share the card, search in the chat, clear its history, the notifications switch).
//
// A page keeps only its peer's NAME and looks the peer up in the peer registry on every
// action and repaint; an action whose lookup finds nothing does nothing.
//
// The notifications switch toggles at once and sends the negation of the stored value; the
// session's answer then sets it to what the server keeps (or back, when refused).
//
// User-interface thread only.

#include "core/ITextLink.h"
#include "main/profile/profilewidget.h"
#include "ui/animation/animation.h"
#include "ui/widgets/twidget.h"

#include <QPointer>
#include <QString>

class FlatCheckbox;
class MainWidget;
class Painter;
class QPainter;
class ScrollArea;
class Text;

namespace Xmpp {
class Peer;
}

class ProfileInnerBase : public TWidget {
    Q_OBJECT

public:
    ProfileInnerBase(ProfileWidget *profile, ScrollArea *scroll, const QString &peerName);
    ~ProfileInnerBase() override;

    ProfileWidget *profile() const { return _profile; }
    ScrollArea *scroll() const { return _scroll; }
    // The content the frame lives in (null in a frame without one).
    MainWidget *content() const;
    const QString &peerName() const { return _peerName; }

    // The page's peer, looked up anew (null when the registry has none).
    virtual Xmpp::Peer *peer() const = 0;
    // The slide that brought the page in has ended.
    virtual void start() {}
    // The height the page needs for what it shows now.
    virtual int countMinHeight() = 0;
    // The new scroll position after a scroll.
    virtual void loadProfilePhotos(int yFrom) { Q_UNUSED(yFrom); }
    // The page may shrink by this much without moving what the reader sees.
    void allowDecreaseHeight(int decreaseBy);

    // Reads the peer again; decides which children show; hides the actions.
    virtual void reloadData() = 0;
    virtual void showAll() = 0;
    virtual void hideAll() = 0;
    // Keeps the text and lays the page out again (no page draws it).
    void saveError(const QString &text);
    QString errorText() const { return _errorText; }

    // The column: its width and left edge in the page, from the last layout.
    int contentWidth() const { return _width; }
    int columnLeft() const { return _left; }
    int heightReserve() const { return _heightReserve; }
    double photoHover() const { return _photoOver.current(); }
    const TextLinkPtr &photoLink() const { return _photoLink; }

public slots:
    virtual void onSendMessage();
    void onShareContact();
    void onSearchInPeer();
    void onClearHistory();
    void onClearHistorySure();
    void onEnableNotifications();
    void onPhotoUpdateStart();

protected:
    // The column for the page's current width.
    void updateColumn();
    // The x of the name and the width it is laid out at.
    int nameLeft() const;
    // The photo square and the name; the page's peer must be known to show its photo.
    void paintHeader(Painter &p, Text &name);
    // True when the event's region is covered by a floating panel (nothing is painted).
    bool paintCovered(QPaintEvent *e) const;
    // The section title at y (the page's y moves by the header skip after it).
    void paintSectionHeader(QPainter &p, int &y, const QString &title) const;
    // Lays out again, decides what shows and repaints.
    void refresh();

    // The switch the notifications action reads, made by the page.
    void setNotificationsSwitch(FlatCheckbox *box) { _notifications = box; }
    FlatCheckbox *notificationsSwitch() const { return _notifications; }
    void setPhotoLink(const TextLinkPtr &link) { _photoLink = link; }
    void setHeightReserve(int reserve) { _heightReserve = reserve; }

    void keyPressEvent(QKeyEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool animStep_photo(double ms);
    void onPushStateResult(bool ok, QString peer, bool on);
    void updatePhotoHover(const QPoint &pos);
    QRect photoRect() const;

    // The frame goes first when both are deleted; the page may still hear a signal between.
    QPointer<ProfileWidget> _profile;
    ScrollArea *_scroll;
    QString _peerName;
    int _width = 0;
    int _left = 0;
    int _heightReserve = 0;
    QString _errorText;
    TextLinkPtr _photoLink;
    FlatCheckbox *_notifications = nullptr;
    bool _overPhoto = false;
    anim::fvalue _photoOver{0};
    Animation _a_photo;
};
