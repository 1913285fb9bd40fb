#pragma once

// The small card that opens at the pointer when a member tile of the group member panel is
// clicked: the member's round avatar, nickname with a gender icon, the alias the own user gave
// and the member's signature, and one action: "Settings" for oneself, "Send Message" for a
// contact (or for anybody when the server lets one chat without adding the contact first),
// "Add to Contacts" otherwise. The action ends in chosen(PeerName); for a non-contact on such
// a server the card first subscribes to the user and emits once the new contact has arrived.
//
// A frameless popup window of its own (the parent given is not used). It copies what it
// shows from the record it is filled with and keeps no pointer to it. Names and signatures
// come from other users and are shown as plain text.
//
// User-interface thread only.

#include "chat/GroupMemberInner.h"
#include "chat/PanelFade.h"
#include "ui/animation/animation.h"
#include "ui/widgets/twidget.h"

class PlainShadow;
class QLabel;

// A user's name (the node name that identifies the user).
using PeerName = QString;

class QuickMemberInfo : public TWidget, public Animated {
    Q_OBJECT

public:
    explicit QuickMemberInfo(QWidget *parent);

    // Shows a member; the record stays the grid's.
    void resetMember(const GroupMemberInner::memberInfo *member);

    void showStart();
    void hideStart();
    void showFinish();
    void hideFinish();
    // Stops any fade and hides at once.
    void fastHide();
    void showAll();
    void hideAll();
    void checkCursor(QPoint pos);

    bool animStep(double ms) override;

    // What is shown, for tests.
    QString member() const { return _member; }
    bool isSelf() const { return _self; }
    QString actionText() const { return _actionText; }
    QRect actionRect() const { return _actionRect; }
    bool awaitingContact() const { return _awaitingContact; }
    bool hidingNow() const { return _fade.hiding(); }
    const QPixmap *genderIcon() const { return _genderIcon; }
    QLabel *nameLabel() const { return _nameLabel; }
    QLabel *aliasLabel() const { return _aliasLabel; }
    QLabel *aliasCaption() const { return _aliasCaption; }
    QLabel *signatureCaption() const { return _signatureCaption; }
    QLabel *signatureLabel() const { return _signatureLabel; }

signals:
    void chosen(PeerName name);

public slots:
    void onNewContactAdded(QString name);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void layoutNameRow();
    void act();

    QString _member;
    bool _self = false;
    Xmpp::PeerImagePtr _avatar;
    QLabel *_nameLabel;
    QLabel *_genderLabel;
    QLabel *_aliasCaption;
    QLabel *_aliasLabel;
    QLabel *_signatureCaption;
    QLabel *_signatureLabel;
    PlainShadow *_separator;
    QString _actionText;
    QRect _actionRect;
    bool _awaitingContact = false;
    const QPixmap *_genderIcon = nullptr;
    PanelFade _fade;
};
