#pragma once

// The full-screen photo viewer: a frameless top-level window over the main window's screen
// showing one photo with its sender, date and a header (its place among the chat's photos, or
// the kind of photo), arrows to step through a chat's photos, the save and more controls, and
// the saved notice. Controls fade out after two seconds without activity. The actions show
// in a menu from the more control and as the context menu of the picture. The picture fits
// the screen and zooms in steps from an eighth to eight times its size about the screen's
// centre; it is dragged with the mouse, and touch swipes and horizontal scroll gestures step.
//
// User-interface thread only.

#include "app/WindowViewer.h"
#include "core/types.h"
#include "ui/animation/animation.h"
#include "ui/text/text.h"

#include <QMap>
#include <QPixmap>
#include <QTimer>

class DocumentData;
class History;
class HistoryItem;
class PhotoData;
class PopupMenu;
class QTouchEvent;

namespace MediaViewer {

class MediaView : public MediaViewWindow, public Animated {
    Q_OBJECT

public:
    enum OverState { None, LeftArrow, RightArrow, Close, Header, Sender, Date, Save, More };
    enum ControlsState { Showing, Shown, Hiding, Hidden };
    // The actions of the more menu, in their order.
    enum Action { ToMessage, Copy, Forward, Delete, SaveAs };

    MediaView();
    ~MediaView() override;

    void showPhoto(PhotoData *photo, Xmpp::Peer *peer) override;
    void showPhoto(PhotoData *photo, HistoryItem *item) override;
    void showSingleMsgPhoto(PhotoData *photo) override;

    // Texts, arrows and control rectangles anew, then a repaint.
    void updateControls();
    // Asks the main window to close its layers, which hides the viewer.
    void close();
    // Steps through the chat's photos: -1 towards the first loaded one, +1 towards the end.
    void moveToNext(int delta);
    // Places the window over the main window's screen and lays out the fixed controls.
    void moveToScreen();
    // The zoom keys: one level in or out, and back to the natural size.
    void zoomIn();
    void zoomOut();
    void zoomReset();

    // The actions allowed for the photo shown, in menu order, with their texts.
    QList<Action> visibleActions() const;
    static QString actionText(Action action);

    // Reveals the file the last download saved (the notice's link).
    void showSaveMsgFile();

    bool animStep(double ms) override;
    void activateControls();
    void updateOver(QPoint pos);
    double overLevel(OverState state) const;

    // What is shown, for the owner and the checks.
    PhotoData *photo() const { return _photo; }
    int index() const { return _index; }
    QString messageId() const { return _messageId; }
    QString headerText() const { return _headerText; }
    QString dateText() const { return _dateText; }
    QString senderText() const { return _senderName; }
    // The sender's name as it is painted in its box: whole when it fits, else elided.
    QString senderLine() const;
    bool leftNavVisible() const { return _leftNavVisible; }
    bool rightNavVisible() const { return _rightNavVisible; }
    bool saveVisible() const { return _saveVisible; }
    bool headerHasLink() const { return _headerHasLink; }
    ControlsState controlsState() const { return _controlsState; }
    double controlsOpacity() const { return _controlsOpacity.current(); }
    OverState over() const { return _over; }
    int currentLevel() const { return _currentLevel; }
    int zoom() const { return _zoom; }
    QRect pictureRect() const { return QRect(_x, _y, _w, _h); }
    const QPixmap &currentPicture() const { return _current; }
    uint64 saveMsgStarted() const { return _saveMsgStarted; }
    QString saveMsgFilename() const { return _saveMsgFilename; }
    QRect closeNav() const { return _closeNav; }
    QRect leftNav() const { return _leftNav; }
    QRect rightNav() const { return _rightNav; }
    QRect saveNav() const { return _saveNav; }
    QRect moreNav() const { return _moreNav; }
    QRect moreNavIcon() const { return _moreNavIcon; }
    QRect headerNav() const { return _headerNav; }
    QRect nameNav() const { return _nameNav; }
    QRect dateNav() const { return _dateNav; }
    QRect saveMsgRect() const { return _saveMsg; }
    PopupMenu *menu() const { return _menu; }
    PopupMenu *dropdown() const { return _dropdown; }
    bool dropdownShown() const;

public slots:
    void onHideControls(bool force = false);
    void onDropdownHiding();
    void onToMessage();
    void onSaveAs();
    void onDownload();
    void onForward();
    void onDelete();
    void onOverview();
    void onCopy();
    void onMenuDestroy(QObject *obj);
    void receiveMouse();
    void onDropdown();
    void onCheckActive();
    void onTouchTimer();
    void updateImage();

protected:
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void leaveToChildEvent(QEvent *e) override;
    void enterFromChildEvent(QEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void startEntry(History *history, Xmpp::Peer *profilePeer);
    void showWithoutChat(PhotoData *photo, Xmpp::Peer *profilePeer);
    void displayPhoto(PhotoData *photo, HistoryItem *item);
    void findCurrent();
    void loadBack();
    void preloadData(int delta);
    void prepareNeighbours();
    void updateHeader();
    void fitPicture();
    HistoryItem *currentItem() const;
    HistoryItem *itemAt(int index) const;
    void setControlsCursor();
    void updateOverState(OverState state);
    QRect overRect(OverState state) const;
    void paintPicture(QPainter &p, const QRect &r);
    void paintLoader(QPainter &p);
    void paintSaveMsg(QPainter &p);
    void updateSaveMsgState();
    void updateLayout();
    void paintControls(QPainter &p, const QRect &r, const QRegion &region);
    void notifySaved(const QString &name);
    void updateDropdown();
    void fillMenu(PopupMenu *menu);
    void startPress(QPoint pos);
    void dragTo(QPoint pos);
    void finishPress(QPoint pos);
    QSize naturalSize() const;
    void zoomTo(int level);
    void snapXY();
    void touchEvent(QTouchEvent *e);
    void touchTap();
    void touchSwipe(QPoint d);

    QBrush _transparentBrush;
    QRect _closeNav, _closeNavIcon, _leftNav, _leftNavIcon, _rightNav, _rightNavIcon;
    QRect _headerNav, _nameNav, _dateNav, _saveNav, _saveNavIcon, _moreNav, _moreNavIcon;
    bool _leftNavVisible = false, _rightNavVisible = false, _saveVisible = false;
    bool _headerHasLink = false;
    QString _dateText, _headerText;
    int _naturalWidth = 0;
    int _x = 0, _y = 0, _w = 0, _h = 0;
    int _xStart = 0, _yStart = 0;
    QPoint _mouseStart;
    bool _pressed = false;
    int _dragging = 0;
    int _zoom = 0;
    QPixmap _current;
    // _current is the full picture decoded at the size it was first shown, not its own.
    bool _currentFitted = false;
    // The neighbours preloaded last, whose fitted pictures are prepared when the loop is idle.
    int _prepareFrom = 0, _prepareTill = -1;
    QTimer _prepareTimer;
    QString _senderName;
    OverState _over = None, _down = None;
    QPoint _lastAction, _lastMouseMovePos;
    bool _ignoringDropdown = false;
    ControlsState _controlsState = Shown;
    uint64 _controlsAnimStarted = 0;
    QTimer _controlsHideTimer;
    anim::fvalue _controlsOpacity = anim::fvalue(1);
    PopupMenu *_menu = nullptr;
    // The actions menu of the more control, at the bottom right corner.
    PopupMenu *_dropdown = nullptr;
    bool _receiveMouse = true;
    bool _touchPress = false, _touchMove = false, _touchRightButton = false;
    QTimer _touchTimer;
    QPoint _touchStart;
    QPoint _accumScroll;
    QMap<OverState, uint64> _animations;
    QMap<OverState, anim::fvalue> _animOpacities;
    QString _saveMsgFilename;
    uint64 _saveMsgStarted = 0;
    anim::fvalue _saveMsgOpacity = anim::fvalue(0);
    QRect _saveMsg;
    QTimer _saveMsgUpdater;
    Text _saveMsgText;
    PhotoData *_photo = nullptr;
    uint64 _loaderStarted = 0;
    int _currentLevel = -1;
    Xmpp::Peer *_profilePeer = nullptr;
    History *_history = nullptr;
    Xmpp::Peer *_sender = nullptr;
    int _overviewKind = 6;
    int _index = -1;
    QString _messageId;
    bool _canForward = false, _canDelete = false;
};

} // namespace MediaViewer

namespace MediaViewer {

// What the program registers with setWindowViewer() so that the main window shows photos in
// this viewer.
class MediaViewMaker : public WindowViewer {
public:
    MediaViewWindow *createMediaView() override { return new MediaView(); }
};

} // namespace MediaViewer
