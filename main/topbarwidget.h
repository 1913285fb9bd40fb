#pragma once

// The bar across the top of the content area, above the chat screen, a profile page or a
// shared-files overview. It has no title of its own: the page shown paints its title into it
// (MainWidget::paintTopBar), and the bar lays a row of buttons over that, chosen each time
// from what the content shows (the profile's, the chat's and the overview's peers, the
// overview's category), the kind of peer, the own role in a group and the selection the chat
// screen or the overview reported: with a selection its size and the actions on it (forward,
// delete, remote destroy, move to category, clean files, cancel); without one the chat's
// actions (files, information, attention panel, member count), over an overview the files
// button alone (the content's media-type chooser opens from it) or, above a profile page, the
// membership actions, each with its confirmation box. A narrow bar shrinks the selection
// buttons' insets and gaps step by step down to their minimum.
//
// User-interface thread only.

#include "main/mainpages.h"
#include "ui/animation/animation.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/flatbutton.h"

namespace Xmpp {
class Group;
}

class TopBarWidget : public MainTopBar, public Animated {
    Q_OBJECT

public:
    explicit TopBarWidget(MainWidget *parent);

    // The shrinking of the selection group on a bar `width` wide: the shortfall `a` and the
    // cancel inset, action inset and gap, changed in place until the shortfall is gone or
    // all three reached their minimum (`minPadding`); `passes` counts the passes made.
    struct SelectionInsets {
        int shortfall;
        int cancel;
        int action;
        int gap;
        int passes = 0;
    };
    static void shrinkSelectionInsets(SelectionInsets &insets, int minPadding);

    // MainTopBar.
    void showAll() override;
    void showSelected(unsigned count, bool canDelete, bool canForward) override;
    void startAnim() override;
    void stopAnim() override;
    void updateWideMode() override;
    void updateAttentionBtn(bool unused) override;

    MainWidget *main() const;
    // The Scan type button for the own chat (overview's peer, else the chat's), else Files.
    FlatButton *mediaTypeButton() override;

    bool animStep(double ms) override;
    void grabStart() override;
    void grabFinish() override;

    // For the tests: the state and the buttons.
    unsigned selectedCount() const { return _selCount; }
    QString selectionText() const { return _selStr; }
    int selectionTextLeft() const { return _selStrLeft; }
    bool animatingNow() const { return _animating; }
    double hoverValue() const { return _over.current(); }
    FlatButton *clearSelectionButton() { return &_clearSelection; }
    FlatButton *remoteDestroyButton() { return &_remoteDestroy; }
    FlatButton *forwardButton() { return &_forward; }
    FlatButton *deleteButton() { return &_delete; }
    FlatButton *moveToCategoryButton() { return &_moveToCategory; }
    FlatButton *cleanFileButton() { return &_cleanFile; }
    LinkButton *membersButton() { return &_members; }
    FlatButton *infoButton() { return &_info; }
    FlatButton *leaveButton() { return &_leave; }
    FlatButton *disbandButton() { return &_disband; }
    FlatButton *deleteContactButton() { return &_deleteContact; }
    FlatButton *unsubscribeChannelButton() { return &_unsubscribeChannel; }
    FlatButton *unsubscribeBotButton() { return &_unsubscribeBot; }
    FlatButton *transferOwnerButton() { return &_transferOwner; }
    FlatButton *attentionButton() { return &_attention; }
    FlatButton *attentionOpenButton() { return &_attentionOpen; }
    FlatButton *groupVoteButton() { return &_groupVote; }
    FlatButton *reviewButton() { return &_review; }
    FlatButton *filesButton() { return &_files; }
    FlatButton *scanTypeButton() { return &_scanType; }
    FlatButton *storeFileButton() { return &_storeFile; }
    PlainShadow *sideShadow() { return &_sideShadow; }

public slots:
    void onForwardSelection();
    void onDeleteSelection();
    void onRemoteDestroySelection();
    void onMoveToCategorySelection();
    void onClearSelection();
    void onCleanFileSelection();
    void onInfoClicked();
    void onDeleteContact();
    void onDeleteContactSure();
    void onUnsubscribeChannel();
    void onUnsubscribeChannelSure();
    void onUnsubscribeBot();
    void onUnsubscribeBotSure();
    void onDeleteAndExit();
    void onDeleteAndExitSure();
    void onDisbandGroup();
    void onDisbandGroupSure();
    void onTransferGroupOwner();
    void onGroupMembers();
    void onScanFiles();
    void onUploadFileToOrvoCloud();
    void onShowAttention();
    void onHideAttention();
    void onGroupVote();
    void onGroupReview();
    void onGroupOwnerChange(Xmpp::Group *group);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void leaveToChildEvent(QEvent *e) override;
    void enterFromChildEvent(QEvent *e) override;

private:
    // The three branches of showAll.
    void showProfileButtons(Xmpp::Peer *profile);
    void showChatButtons(Xmpp::Peer *profile, Xmpp::Peer *chat);
    // Files (its text by the peer's kind) or, for the own chat, Scan type; none for a bot.
    void showMediaTypeButton(Xmpp::Peer *peer);
    void showSelectionButtons(Xmpp::Peer *chat, Xmpp::Peer *overview, int64 category);
    bool selectionMayRemoteDestroy(Xmpp::Peer *chat);
    void hideAllButtons();
    void updateCursor();
    void hoverTo(double value);
    // A confirmation box whose confirmed() runs `sure`, on the window's layer.
    void ask(const QString &text, const QString &confirm, const style::BoxButton &confirmStyle,
             void (TopBarWidget::*sure)());

    anim::fvalue _over;
    unsigned _selCount = 0;
    bool _canDelete = false;
    bool _canForward = false;
    QString _selStr;
    int _selStrLeft;
    int _selStrWidth = 0;
    bool _animating = false;

    FlatButton _clearSelection;
    FlatButton _remoteDestroy;
    FlatButton _forward;
    FlatButton _delete;
    FlatButton _moveToCategory;
    FlatButton _cleanFile;
    int _selectionButtonsWidth;
    int _forwardDeleteWidth;
    LinkButton _members;
    FlatButton _info;
    FlatButton _leave;
    FlatButton _disband;
    FlatButton _deleteContact;
    FlatButton _unsubscribeChannel;
    FlatButton _unsubscribeBot;
    FlatButton _transferOwner;
    FlatButton _attention;
    FlatButton _attentionOpen;
    FlatButton _groupVote;
    FlatButton _review;
    FlatButton _files;
    FlatButton _scanType;
    FlatButton _storeFile;
    PlainShadow _sideShadow;
};
