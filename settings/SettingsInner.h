#pragma once

// The scrolling content of the settings page: the own profile block (photo, name, public id,
// the change-password button), the contact info, the own labels as chips, the cloud capacity,
// the security and privacy switches, the saved-password validity, the language link, the chat
// background preview with its links, the download folder rows, the new-message ring, and the
// sync and sign-out buttons, in one centred column of st::setWidth.
//
// The page always shows the own account. The own user is never kept as a pointer: it is looked
// up by name (Xmpp::peerData()->user(Xmpp::selfName())) at every layout, paint, mouse event and
// reload, since a synchronisation may replace it. Without one the page lays out nothing, paints
// nothing and hides the rows that belong to an account.
//
// The page keeps a copy of what it shows and refreshes it when the session manager says that
// the own data changed (reloadData), never asking the server itself, except for the cloud
// capacity at construction. Every control is a child named after its role (objectName), so
// that the host and the tests can find it.
//
// User-interface thread only.

#include "core/ITextLink.h"
#include "ui/animation/animation.h"
#include "ui/text/text.h"
#include "ui/widgets/twidget.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class BoxButton;
class FlatButton;
class FlatCheckbox;
class LinkButton;
class SettingsWidget;

namespace Xmpp {
class Peer;
class User;
} // namespace Xmpp

class SettingsInner : public QWidget, public Animated {
    Q_OBJECT

public:
    // The update rows' state: nothing running, checking, the latest is installed,
    // downloading, the check failed, an update is ready.
    enum UpdatingState {
        UpdatingNone = 0,
        UpdatingCheck = 1,
        UpdatingLatest = 2,
        UpdatingDownload = 3,
        UpdatingFail = 4,
        UpdatingReady = 5,
    };
    // The temporary download folder: clearing failed, absent, present, being cleared, cleared.
    enum TempDirState {
        TempDirClearFailed = 0,
        TempDirEmpty = 1,
        TempDirExists = 2,
        TempDirClearing = 3,
        TempDirCleared = 4,
    };
    // Most labels the page shows; the remark is cut above kRemarkLimit to kRemarkCut + "...".
    static constexpr int kLabelsShown = 5;
    static constexpr int kRemarkLimit = 125;
    static constexpr int kRemarkCut = 120;
    // The saved-password validities in ms, in the order of their boxes.
    static constexpr qint64 kPasswordNever = 0;
    static constexpr qint64 kPassword7Days = 604800000LL;
    static constexpr qint64 kPassword30Days = 2592000000LL;
    static constexpr qint64 kPasswordForever = 3153600000000LL;

    // `self` is the own user, or null.
    SettingsInner(SettingsWidget *parent, Xmpp::User *self);
    ~SettingsInner() override;

    // Resizes to `width` by the bottom of the last button plus st::setBottom.
    void updateSize(int width);
    // The visibility rules of every row.
    void showAll();

    void reloadData();
    // Reloads, lays out, applies the visibility rules and repaints.
    void updateOnlineDisplay();
    // Checks the one saved-password box that matches the stored validity.
    void updatePasswordCheckBtn();
    // The preview of the chat background, from cChatBackground().
    void updateChatBackground();
    void needBackgroundUpdate(bool tile);
    void setUpdatingState(UpdatingState state, bool force);
    void setDownloadProgress(qint64 ready, qint64 total);

    // The page's own view of the temporary folder (TWindow::tempDirState: 0 → 3, 1 → 2,
    // 2 → 1).
    static int tempDirStateFromWindow(int windowState);
    // The remark as the page shows it.
    static QString shownRemark(const QString &remark);
    // A picture from a file as the chat background takes it: the centred part of a ratio of
    // at most 4096 to 1.
    static QImage cutToWallpaper(const QImage &image);
    // Why a public id cannot be sent (its length first, then its characters), or an empty
    // text when it can: 4 to 20 ASCII letters and digits.
    static QString orvoIdProblem(const QString &id);

    // What the page holds, for the host and the tests.
    int columnLeft() const { return _left; }
    const QString &shownNickname() const { return _nickname; }
    const QString &phone() const { return _phone; }
    const QString &orvoIdText() const { return _orvoIdText; }
    const QString &remark() const { return _remark; }
    const QString &capacityText() const { return _capacityText; }
    const QStringList &labels() const { return _labels; }
    const QList<int> &labelLefts() const { return _labelLefts; }
    const QList<int> &labelTops() const { return _labelTops; }
    bool hasPhotoLink() const { return bool(_photoLink); }
    double photoOverOpacity() const { return _photoOver.current(); }
    int tempDirState() const { return _tempDirState; }
    UpdatingState updatingState() const { return _updatingState; }
    const QString &downloadProgressText() const { return _downloadProgressText; }
    const QPixmap &backgroundPreview() const { return _background; }
    // The section headers of the last layout, with the y of each header's row.
    struct Header {
        QString title;
        int top;
    };
    const QVector<Header> &headers() const { return _headers; }
    // The name's and the photo's areas, as the mouse sees them.
    QRect nameArea() const;
    QRect photoArea() const;
    // The column right of the photo where the name, the public id and the change-password
    // button's text start.
    int profileLeft() const;

    bool animStep(double ms) override;

public slots:
    void onUserUpdated(Xmpp::User *user);
    void onForbiddenChange(bool forbidden);
    void updateBackgroundRect();
    void peerUpdated(Xmpp::Peer *peer);
    void onInternetStateChange(bool isAvailable);
    // The answer to the capacity request of the construction: the own capacity link shows it.
    void onCapacityUpdate(bool ok, const QString &peer);
    // The profile actions.
    // Chooses a picture and opens the crop box that uploads it as the own photo.
    void onUpdatePhoto();
    void onUpdatePhotoCancel();
    void onChangePassword();
    void onSingleCloudCapacityClick();
    // The public id, chosen once: the one-field editor, then the server's answer.
    void onOrvoID();
    void onEditLabels();
    void onLabelsChanged(const QStringList &labels);
    void onOrvoIDSetResult(int code, QString info);

    // The switches kept on the server: each sends the opposite of the stored value; the box
    // follows the stored value again at the next reload.
    void onSendReadReceipts();
    void onSendBurnReceipts();
    void onShowReceipts();
    void onModeHide();
    void onPublicSwitch();
    void onShowPhoneNumber();
    void onScreenshotPunishment();
    void onMeCanbeSearchedByID();
    void onMeCanSearchedByPhoneNum();
    void onAppLock();

    // The local options.
    void onNeverSavePassword();
    void onSavePasswordOneWeek();
    void onSavePasswordOneMonth();
    void onSavePasswordForever();
    void onAutoStart();
    void onSendToMenu();
    void onNewMsgRing();
    void onChangeLanguage();

    // The chat background.
    void onBackFromGallery();
    void onBackFromFile();
    void onBackReset();

    // The download folder and the temporary files.
    void onDontAskDownloadPath();
    void onDownloadPathEdit();
    void onDownloadPathEdited();
    void onDownloadPathClear();
    void onDownloadPathClearSure();

    // The update rows (never shown on this page).
    void onAutoUpdate();
    void onCheckNow();
    void onRestartNow();

    void onUpdateChecking();
    void onUpdateLatest();
    void onUpdateDownloading(qint64 ready, qint64 total);
    void onUpdateReady();
    void onUpdateFailed();
    void onTempDirCleared(int task);
    void onTempDirClearFailed(int task);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    // The own user as the registry holds it now, or null.
    static Xmpp::User *self();
    // The layout (also without an event) and the painting's pieces.
    void layout();
    void paintProfile(Painter &p, Xmpp::User *user);
    void paintBackgroundPreview(Painter &p, int top, bool loading);
    // The visibility rules' conditions.
    static bool passwordLogin();
    static bool systemRowsShown();
    static bool editingForbidden();
    bool contactBlockShown() const;
    // The photo record behind the own photo link, with the own user's picture.
    void makePhotoLink(Xmpp::User *user, bool refreshRecord);
    void setNameText(const QString &nickname);
    void updateDownloadPathText();
    static QString orvoIdTextFor(const QString &orvoId);
    static QStringList shownLabels(const QStringList &labels);
    // A saved-password box was clicked: stores its validity when it is checked now.
    void savePasswordFor(FlatCheckbox *box, qint64 validity);

    int _left = 0;
    Text _nameText{0x7FFFFF};
    QString _nickname;
    TextLinkPtr _photoLink;
    FlatButton *_changePasswordButton;
    LinkButton *_cancelPhotoLink;
    BoxButton *_setPhotoButton;
    bool _overName = false;
    bool _overPhoto = false;
    anim::fvalue _photoOver{0};
    QString _phone;
    QString _orvoIdText;
    LinkButton *_orvoIdLink;
    Text _locationText;
    Text _remarkText;
    QString _location;
    QString _remark;
    int _locationHeight = 0;
    int _remarkHeight = 0;
    QList<int> _labelLefts;
    QList<int> _labelTops;
    QStringList _labels;
    LinkButton *_editLabelsLink;
    QString _capacityText;
    LinkButton *_capacityLink;
    FlatCheckbox *_appLockBox;
    FlatCheckbox *_screenshotPunishBox;
    FlatCheckbox *_secModeHiddenBox;
    FlatCheckbox *_readReceiptsBox;
    FlatCheckbox *_burnReceiptsBox;
    FlatCheckbox *_receiptsLabelBox;
    FlatCheckbox *_showPhoneBox;
    FlatCheckbox *_phoneSearchableBox;
    FlatCheckbox *_orvoIdSearchableBox;
    FlatCheckbox *_publicSwitchBox;
    LinkButton *_changeLangLink;
    FlatCheckbox *_autoUpdateBox;
    LinkButton *_checkNowLink;
    LinkButton *_restartNowLink;
    FlatCheckbox *_passwordNeverBox;
    FlatCheckbox *_password7DaysBox;
    FlatCheckbox *_password30DaysBox;
    FlatCheckbox *_passwordForeverBox;
    FlatCheckbox *_autoStartBox;
    FlatCheckbox *_sendToMenuBox;
    UpdatingState _updatingState = UpdatingNone;
    QString _downloadProgressText;
    FlatCheckbox *_dontAskDownloadPathBox;
    int _downloadPathLeft;
    LinkButton *_downloadPathLink;
    LinkButton *_clearDownloadsLink;
    int _clearingWidth;
    int _clearedWidth;
    int _clearFailedWidth;
    int _tempDirState = TempDirEmpty;
    FlatCheckbox *_newMsgRingBox;
    QPixmap _background;
    LinkButton *_backFromGalleryLink;
    LinkButton *_backFromFileLink;
    LinkButton *_backResetLink;
    bool _backgroundDirty = false;
    FlatButton *_syncDataButton;
    FlatButton *_logoutButton;
    FlatButton *_logoutAndQuitButton;

    // The rows that the painting draws at the layout's positions.
    QVector<Header> _headers;
    int _phoneTop = -1, _locationTop = -1, _remarkTop = -1, _labelCaptionTop = 0;
    int _capacityTop = -1, _backgroundTop = 0, _downloadCaptionTop = -1;
};
