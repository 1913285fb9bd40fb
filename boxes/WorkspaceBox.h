#pragma once

// The separate window of the organisation's workspace applications: the categories in a
// column on the left, the applications of the selected one on the right (the panes are in
// boxes/WorkspaceAppCategory.h). The whole catalogue comes in one answer, asked for when the
// window is built and each time security mode is switched on; applications for mobile
// platforms only are left out. Content shows only while security mode is on, and an answer
// that arrives after security mode went off is dropped. The window keeps its placement in
// cWorkspaceWindowPos().
//
// User-interface thread only.

#include "ui/text/text.h"

#include <QByteArray>
#include <QPixmap>
#include <QPoint>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

class ImageButton;
class ScrollableBoxShadow;
class WorkspaceApp;
class WorkspaceAppCategory;
struct AppData;

class WorkspaceBox : public QWidget {
    Q_OBJECT

public:
    explicit WorkspaceBox(const QString &title);
    ~WorkspaceBox() override;

    // "WorkspaceAppImgPrefix_", "_", then the lowercase hexadecimal MD5 of the address.
    static QString iconKey(const QString &iconUrl);
    static QSize defaultSize();

    WorkspaceAppCategory *categories() const { return _category; }
    WorkspaceApp *apps() const { return _apps; }
    ScrollableBoxShadow *divider() const { return _divider; }
    QString pendingRequestId() const { return _pendingId; }

public slots:
    void onClose();
    void onMinisize();
    void onMaxSize();
    void onRestore();
    void onSelectAppCategory(quint64 acid);
    void onSecurityModeChange();
    void onRequestWorkspaceFailed(QString id);
    void onRequestWorkspaceReceived(QString id, QByteArray protocontent);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void resetAndAsk();

    QString _title;
    int _titleWidth = 0;
    WorkspaceAppCategory *_category;
    WorkspaceApp *_apps;
    QPixmap _emptyPicture;
    Text _emptyText{0x7FFFFF};
    QPixmap _startPicture;
    Text _startText{0x7FFFFF};
    ImageButton *_minimize;
    ImageButton *_maximize;
    ImageButton *_restore;
    ImageButton *_close;
    ScrollableBoxShadow *_titleShadow;
    int _titleHeight;
    ScrollableBoxShadow *_divider;
    int _dragMode = 0;
    QPoint _dragOrigin;
    QString _pendingId;
    bool _closing = false;
};
