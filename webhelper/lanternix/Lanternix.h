#pragma once

// The helper's one top-level window: the content (`Lanternix_impl`) inside a one-pixel frame
// in the shadow colour. Made for the first address shown and reused for every later one. It
// reports its placement to the main program at most once a second when it changed, turns
// the engine's download requests into hand-offs to the main program (at most one per 300 ms),
// and sends the title bar's presses. The socket client reaches it through the static
// operations, which do nothing while there is no window.
//
// User-interface thread only.

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QTimer>
#include <QWidget>

class Lanternix_impl;
class LanternixSender;
class OrvoWebEngineUrlRequestInterceptor;
class QUrl;
class QWebEngineDownloadItem;

// Brings the helper to the front with its window raised and active.
void activateProgram(unsigned long long windowId);

class Lanternix : public QWidget {
    Q_OBJECT

public:
    Lanternix(QWidget *parent, bool maximised);
    ~Lanternix() override;

    // Shows the address, creating the window first when there is none.
    static void newLanternix(const QString &url, QWidget *parent);
    // The window, or null.
    static Lanternix *instance();
    static void activeWnd();
    // Closes and deletes the window at once.
    static void destory();
    static void showInfo(const QString &text);
    static void updateCheckChannel();
    static void updateOpenOutside();
    static void updateStoreToOrvo();
    static void updateShareToFriend();
    static void webfileListResponse(const QByteArray &json);
    static void webfileDownloadOffsetResponse(const QByteArray &json);
    static void startDownloadResponse(const QByteArray &json);
    static void restartDownloadResponse(const QByteArray &json);
    static void removeHistoryResponse(const QByteArray &json);
    static void removeAllHistoryResponse(const QByteArray &json);
    static void iqCurrentUserInfo(const QByteArray &json);

    // Where the window's messages go: the socket client unless a test sets its own
    // (nullptr restores it). Read when a window is made.
    static void setSender(LanternixSender *sender);

    void setUrl(const QString &url);
    void DrawBorder(QPainter &painter);

    Lanternix_impl *content() const { return _content; }
    bool maximised() const { return _maximised; }
    QString downloadKey() const { return _downloadKey; }
    QString lastPositionReport() const { return _lastPosition; }
    OrvoWebEngineUrlRequestInterceptor *interceptor() const { return _interceptor; }
    // Hands a download to the main program, unless one was handed over within the last
    // 300 ms; the engine's own download is dropped.
    void requestDownload(const QUrl &url, const QString &fileName);

    // Repeats of a download request this close are dropped.
    static constexpr qint64 DownloadRepeatMs = 300;
    static constexpr int PositionReportMs = 1000;
    static constexpr int CloseDelayMs = 100;

public slots:
    void onClosed();
    void onMiniSize();
    void onMaxSize();
    void onRestore();
    void onClearWindowState();
    void onRefresh();
    void onStoreToOrvo();
    void onShareToFriend();
    void onChannel();
    void onGoToChannel(QString channelId);
    void onOpenOutside();
    void onSavePos();
    void onDownloadRequested(QWebEngineDownloadItem *download);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString positionReport(const QRect &rect) const;
    void feedback(const char *name, const QString &payload = QString());

    Lanternix_impl *_content;
    OrvoWebEngineUrlRequestInterceptor *_interceptor;
    LanternixSender *_sender;
    bool _maximised;
    QTimer _positionTimer;
    QString _lastPosition;
    QString _downloadKey;
    qint64 _lastDownload = 0;
};
