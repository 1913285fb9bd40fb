#pragma once

// The download list's view: a click on a row's link (show in folder, download again, the
// delete mark) becomes one of its three signals, and the pointer turns into a hand over
// those spots. Other presses go to the tree view's own handling.

#include <QTreeView>

class TreeView : public QTreeView {
    Q_OBJECT

public:
    explicit TreeView(QWidget *parent = nullptr);

    // Sets the pointer shape for a point in view coordinates.
    void updateCursor(const QPoint &pos);

signals:
    void openFileFoler(QString fileKey);
    void redownloadFile(QString fileKey);
    void removeDownloadFile(QString fileKey);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};
