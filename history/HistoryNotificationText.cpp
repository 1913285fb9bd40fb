/*
 * The limit counts UTF-16 units, so a shortened text has at most 258 with its dots.
 */
#include "history/HistoryNotificationText.h"

namespace {

constexpr int kNotificationLength = 255;

} // namespace

QString notificationShortened(const QString &text) {
    if (text.size() <= kNotificationLength) return text;
    int cut = kNotificationLength;
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut) + QStringLiteral("...");
}
