#include "history/HistoryTypes.h"

MediaOverviewType mediaToOverviewType(int mediaType) {
    switch (mediaType) {
    case MediaTypePhoto: return OverviewPhotos;
    case MediaTypeVideo: return OverviewVideos;
    case MediaTypeAudio: return OverviewVoiceMessages;
    case MediaTypeDocument: return OverviewFiles;
    default: return OverviewCount;
    }
}

namespace {
quint16 gDialogsPosToTopShift = 0x8000;
} // namespace

quint64 dialogPosFromDate(const QDateTime &date, int topOrder) {
    const qint64 seconds = date.isValid() ? date.toSecsSinceEpoch() : 0;
    const quint64 clamped = quint64(qBound<qint64>(0, seconds, qint64(0xFFFFFFFFLL)));
    const quint16 sequence = ++gDialogsPosToTopShift;
    return (quint64(quint16(topOrder)) << 48) | (clamped << 16) | quint64(sequence);
}
