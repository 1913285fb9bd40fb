/*
 * Cuts at the first "@", so a leading one gives an empty name.
 */
#include "history/HistoryReplyDigest.h"

QString replyQuotedUser(const QString &src) {
    const int at = src.indexOf(QLatin1Char('@'));
    return at < 0 ? src : src.left(at);
}
