#pragma once

// Everything inside the frame of the helper's window: a title bar in the configured colours
// with the channel logo and a row of text buttons, the web view with its page and "jsbridge",
// the download list that can take the web view's place, a dim layer and at most one box.
// Drags on the content's own surface (the title bar between its buttons and the one-pixel
// margins around the web view) move and resize the window around it; user actions and page
// requests come out as signals for the window.
//
// The page bridge and the download pane send their own requests through the sender the
// window gives; the pane's removals are confirmed in this content's box.

#include "webhelper/lanternix/LanternixConfirm.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class DownloadFileTree;
class LanternixSender;
class OrvoJsBridge;
class QWebEngineDownloadItem;
class TessalyWebView;

namespace lanternix {
class ImageButton;
class InformBox;
class TextButton;
} // namespace lanternix

class Lanternix_impl : public QWidget, public LanternixConfirm {
    Q_OBJECT

public:
    using ImageButton = lanternix::ImageButton;
    using InformBox = lanternix::InformBox;
    using TextButton = lanternix::TextButton;

    // Zones of a point for dragging: 1 moves the window, the others resize it by an edge or
    // a corner.
    enum Zone {
        ZoneNone = 0,
        ZoneMove = 1,
        ZoneTop = 2,
        ZoneLeft = 3,
        ZoneBottom = 4,
        ZoneRight = 5,
        ZoneTopLeft = 6,
        ZoneTopRight = 7,
        ZoneBottomLeft = 8,
        ZoneBottomRight = 9,
    };

    // The flag changes nothing visible; the window buttons stay hidden either way.
    Lanternix_impl(QWidget *parent, bool maximised);
    ~Lanternix_impl() override;

    // Where the bridge and the download pane send their requests.
    void setSender(LanternixSender *sender);

    // Leaves the download list if it shows, then loads the address (read tolerantly).
    void setUrl(const QString &url);
    // A box with the text and one button.
    void showInfo(const QString &text);

    void updateCheckChannel();
    void updateOpenOutside();
    void updateStoreToOrvo();
    void updateShareToFriend();

    int hitTest(int x, int y) const;

    void showBG();
    void hideBG();

    // Answers of the main program, for the download pane (dropped while it does not exist)
    // and the page bridge.
    void webfileListResponse(const QByteArray &json);
    void webfileDownloadOffsetResponse(const QByteArray &json);
    void webfileRestartDownloadResponse(const QByteArray &json);
    void webfileRemoveHistoryResponse(const QByteArray &json);
    void webfileRemoveAllHistoryResponse(const QByteArray &json);
    void iqCurrentUserInfo(const QByteArray &json);

    // A box with the question; `accepted` runs after OK.
    void confirm(const QString &text, const QString &okText, const QString &cancelText,
                 std::function<void()> accepted) override;

    TessalyWebView *webView() const { return _webView; }
    OrvoJsBridge *bridge() const { return _bridge; }
    DownloadFileTree *downloadPane() const { return _pane; }
    QWidget *dimLayer() const { return _dim; }
    // The box that shows, or null.
    InformBox *currentBox() const;
    ImageButton *logoButton() const { return _logo; }
    TextButton *refreshButton() const { return _refresh; }
    TextButton *storeButton() const { return _store; }
    TextButton *shareButton() const { return _share; }
    TextButton *channelButton() const { return _channel; }
    TextButton *openOutsideButton() const { return _openOutside; }
    TextButton *webFileButton() const { return _webFile; }
    TextButton *backButton() const { return _back; }
    ImageButton *closeButton() const { return _close; }

    // How long after a list request opening the list asks again.
    static constexpr qint64 FileListRequestGapMs = 1000;

signals:
    void closeClicked();
    void miniSizeClicked();
    void maxSizeClicked();
    void restoreClicked();
    void clearWindowState();
    void refresh();
    void storeToOrvo();
    void shareToFriend();
    void channel();
    void goToChannel(QString channelID);
    void openOutside();
    void hideInfoBox();
    void downloadRequested(QWebEngineDownloadItem *download);

public slots:
    void onGetWebMessage(const QString &msg);
    void onWebFile();
    void onWebFileBack();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutTitle();
    void openBox(const QString &text, const QString &okText, std::function<void()> onOk,
                 const QString &cancelText);
    // Shows or hides a title-bar button by its flag; whether it changed.
    static bool follow(QWidget *button, bool shown);

    TessalyWebView *_webView = nullptr;
    OrvoJsBridge *_bridge;
    LanternixSender *_sender = nullptr;
    DownloadFileTree *_pane = nullptr;
    qint64 _lastFileListRequest = 0;
    ImageButton *_logo;
    TextButton *_refresh;
    TextButton *_store;
    TextButton *_share;
    TextButton *_channel;
    TextButton *_openOutside;
    TextButton *_webFile;
    ImageButton *_mini;
    ImageButton *_max;
    ImageButton *_restore;
    ImageButton *_close;
    TextButton *_back;
    int _dragZone = ZoneNone;
    QPoint _pressPos;
    QRect _startGeometry;
    QWidget *_dim;
};
