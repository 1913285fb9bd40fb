#include "webhelper/lanternix/TreeView.h"

#include "webhelper/lanternix/DownloadFileDelegate.h"
#include "webhelper/lanternix/ILink.h"

#include <QMouseEvent>

#include <memory>

TreeView::TreeView(QWidget *parent) : QTreeView(parent) {}

void TreeView::updateCursor(const QPoint &pos) {
    const QModelIndex index = indexAt(pos);
    auto *delegate = qobject_cast<DownloadFileDelegate *>(itemDelegate());
    if (!index.isValid() || !delegate) return;
    const QRect rect = visualRect(index);
    viewport()->update(rect);
    Qt::CursorShape cursor = viewport()->cursor().shape();
    ILink *link = nullptr;
    delegate->getState(pos, rect, index, cursor, link);
    delete link;
    viewport()->setCursor(cursor);
}

void TreeView::mouseMoveEvent(QMouseEvent *event) { updateCursor(event->pos()); }

void TreeView::mousePressEvent(QMouseEvent *event) {
    const QModelIndex index = indexAt(event->pos());
    auto *delegate = qobject_cast<DownloadFileDelegate *>(itemDelegate());
    if (index.isValid() && delegate) {
        const QRect rect = visualRect(index);
        viewport()->update(rect);
        Qt::CursorShape cursor = viewport()->cursor().shape();
        ILink *found = nullptr;
        delegate->getState(event->pos(), rect, index, cursor, found);
        if (found) {
            const std::unique_ptr<ILink> link(found);
            link->onClick(event->button(), [this](const QString &action, const QString &key) {
                if (action == QLatin1String(OpenInFolderLink::Action)) {
                    emit openFileFoler(key);
                } else if (action == QLatin1String(RedownloadLink::Action)) {
                    emit redownloadFile(key);
                } else if (action == QLatin1String(RemoveLink::Action)) {
                    emit removeDownloadFile(key);
                }
            });
            return;
        }
    }
    QTreeView::mousePressEvent(event);
}
