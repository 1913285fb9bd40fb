/*
 * Compares and cuts millisecond times by the local calendar date and passes size texts on to the
 * global functions.
 */
#include "history/historyUI/HistoryUtils.h"

#include "lang/mediatexts.h"

#include <QDateTime>

namespace {

QDate attentionLocalDate(unsigned long long ms) {
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::LocalTime).date();
}

} // namespace

bool HistoryUtils::inSameDay(unsigned long long a, unsigned long long b) {
    return attentionLocalDate(a) == attentionLocalDate(b);
}

unsigned long long HistoryUtils::timeCutToDay(unsigned long long t) {
    const qint64 start = attentionLocalDate(t).startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
    // East of UTC the first day begins before the epoch: at UTC+2, t = 0 gives -7200000, which
    // would wrap as unsigned.
    return start < 0 ? 0 : static_cast<unsigned long long>(start);
}

// Without the leading :: the call would find this method and recurse.
QString HistoryUtils::formatSizeText(long long bytes) { return ::formatSizeText(bytes); }

QString HistoryUtils::formatDurationAndSizeText(long long seconds, long long bytes) {
    return ::formatDurationAndSizeText(seconds, bytes);
}
