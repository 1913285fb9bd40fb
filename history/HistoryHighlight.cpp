/*
 * Keeps the one registered highlight and paints its fade over a message row. The opacity is
 * derived on each paint from the elapsed time the highlight reports, so nothing is stored per
 * item.
 */
#include "history/HistoryHighlight.h"

#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

#include <utility>

namespace {

HistoryHighlight *gHighlight = nullptr;

} // namespace

HistoryHighlight::~HistoryHighlight() = default;

HistoryHighlight *historyHighlight() { return gHighlight; }

HistoryHighlight *setHistoryHighlight(HistoryHighlight *highlight) {
    return std::exchange(gHighlight, highlight);
}

void paintHistoryHighlight(Painter &p, const QString &uid, int width, int height,
                           const QColor &fill) {
    HistoryHighlight *highlight = historyHighlight();
    if (!highlight) return;
    const quint64 ms = highlight->animActiveTime(uid);
    if (ms == 0) return;
    const quint64 fadeIn = quint64(st::activeFadeInDuration);
    const quint64 fadeOut = quint64(st::activeFadeOutDuration);
    if (ms > fadeIn + fadeOut) {
        highlight->stopAnimActive();
        return;
    }
    const double opacity = p.opacity();
    // With fades of 200 and 800, 100 ms gives 0.5, 600 ms gives 1 - 400 / 800 = 0.5 and 1000 ms
    // gives 0. The check above keeps dt from going negative, and qMax() prevents a division by
    // zero.
    const double dt = (ms <= fadeIn) ? double(ms) / double(qMax<quint64>(fadeIn, 1))
                                     : 1. - double(ms - fadeIn) / double(qMax<quint64>(fadeOut, 1));
    p.setOpacity(opacity * dt);
    p.fillRect(0, 0, width, height, fill);
    p.setOpacity(opacity);
}
