#pragma once

// The box that chooses the chat wallpaper from the list the service publishes. Its content
// fetches the list once per run (the process-wide App::cServerBackgrounds; a failed fetch
// leaves it empty so that the next box tries again), shows the thumbnails three to a row with
// a check mark on the wallpaper in use, and reports a click on one. The box hands the choice
// to the main window content and tells the settings page, then closes.
//
// The list address is a deployment value and must be HTTPS, as must every thumbnail and full
// picture address (entries with another are skipped). The session's access token goes with
// the list request only when the address is the application server's own; HTTPS is always
// verified.
//
// User-interface thread only.

#include "app/AppBackground.h"
#include "ui/boxes/ScrollableBox.h"

#include <QUrl>
#include <QWidget>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// What the wallpaper box needs of the rest of the program. The application's is used unless
// another is set.
class BackgroundBoxHost {
public:
    virtual ~BackgroundBoxHost();
    // The wallpaper list address (the deployment value).
    virtual QUrl listAddress() const = 0;
    // The session's access token; empty without a session.
    virtual QString accessToken() const = 0;
    // Starts using the chosen wallpaper, when the main window content exists.
    virtual void setChatBackground(const App::WallPaper &paper) = 0;
    // Tells the settings page, when it exists, that the background changed.
    virtual void needBackgroundUpdate(bool tile) = 0;
};
BackgroundBoxHost *backgroundBoxHost();
BackgroundBoxHost *setBackgroundBoxHost(BackgroundBoxHost *host);

// Where the main window content and the settings page take the chosen wallpaper: until they
// register, a choice only closes the box. Not owned; the setters return the one set before.
class ChatBackgroundTarget {
public:
    virtual ~ChatBackgroundTarget();
    virtual void setChatBackground(const App::WallPaper &paper) = 0;
};
ChatBackgroundTarget *setChatBackgroundTarget(ChatBackgroundTarget *target);

class BackgroundUpdateTarget {
public:
    virtual ~BackgroundUpdateTarget();
    virtual void needBackgroundUpdate(bool tile) = 0;
};
BackgroundUpdateTarget *setBackgroundUpdateTarget(BackgroundUpdateTarget *target);

class BackgroundInner : public QWidget {
    Q_OBJECT

public:
    static constexpr int kColumns = 3;
    static constexpr int kFirstLoads = 9;

    BackgroundInner();
    ~BackgroundInner() override;

    // The wallpapers of a list reply: the built-in one first (id 21), then every usable
    // entry of "desktop" in order.
    static QList<App::WallPaper> parseList(const QByteArray &body);

    int count() const { return _count; }
    int rows() const { return _rows; }
    // The list index of the cell at the point, −1 for none (a gap, an empty cell).
    int cellAt(const QPoint &point) const;
    // The cell's thumbnail rectangle.
    QRect cellRect(int index) const;

signals:
    void backgroundChosen(int index);

public slots:
    void httpRequestFinished(QNetworkReply *reply);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *) override {}

private:
    void getWallpapers();
    void updateWallpapers();
    void resizeForRows(int rows);

    int _count = 0;
    int _rows = 0;
    int _over = -1;
    int _overDown = -1;
    QUrl _listAddress;
    QNetworkAccessManager *_network = nullptr;
};

class BackgroundBox : public ItemListBox {
    Q_OBJECT

public:
    BackgroundBox();
    ~BackgroundBox() override;

    BackgroundInner *inner() const { return _inner.get(); }

public slots:
    void onBackgroundChosen(int index);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    // The scroll area shows it and gives it back when it goes.
    std::unique_ptr<BackgroundInner> _inner;
};
