/*
 * Turns a described press into the data of a drag, and runs the drag through a replaceable runner.
 * Text wins over the markers: dragData() looks at the link and the time stamp only when the press
 * has no text, and returns null when neither applies.
 */
#include "history/HistoryDragOut.h"

#include "history/HistoryDragFormats.h"

#include <QDrag>
#include <QMimeData>
#include <QUrl>

#include <utility>

namespace HistoryDrag {
namespace {

DragRunner gRunner;

bool isForwardedLink(const QString &kind) {
    return kind == QLatin1String("PhotoLink") || kind == QLatin1String("VideoOpenLink") ||
           kind == QLatin1String("AudioOpenLink") || kind == QLatin1String("DocumentOpenLink") ||
           kind == QLatin1String("PeerLink");
}

} // namespace

QMimeData *dragData(const Press &press) {
    const QByteArray marker(kMarker);
    if (!press.text.isEmpty()) {
        auto *data = new QMimeData();
        data->setText(press.text);
        // Whole messages selected in the narrow layout therefore leave as text alone.
        if (press.onSelection && press.wholeItems && press.wideMode) {
            data->setData(QLatin1String(kForwardSelected), marker);
        }
        return data;
    }
    const bool link = isForwardedLink(press.linkKind);
    if (!link && !press.onTime) return nullptr;
    auto *data = new QMimeData();
    // A forwarded link outranks the time stamp when the press counts as both, so at most one
    // marker is set.
    data->setData(QLatin1String(link ? kForwardPressedLink : kForwardPressed), marker);
    if (press.linkKind == QLatin1String("DocumentOpenLink") && !press.documentPath.isEmpty()) {
        data->setUrls({QUrl::fromLocalFile(press.documentPath)});
    }
    return data;
}

DragRunner setDragRunner(DragRunner runner) { return std::exchange(gRunner, std::move(runner)); }

void runDrag(QDrag *drag) {
    if (gRunner) {
        gRunner(drag);
    } else {
        drag->exec(Qt::CopyAction);
    }
}

} // namespace HistoryDrag
