#pragma once

// Whether a text bubble's info line (the time and the pictures beside it: the security and
// attention icons, the outgoing check) keeps clear of the message text, read from a recording
// of the bubble's painting: each run of the text and the time are boxes of their font's ascent
// and descent at their baselines, each picture its target rectangle.

#include "support/RecordingPaintDevice.h"
#include "ui/style/style_auto.h"

#include <QFontMetricsF>
#include <QRect>
#include <QString>
#include <QVector>

namespace InfoClearance {

// Texts that all the runs of one message can be cut into: a sentence that grows a word at a
// time, so that its last line ends at every place of the bubble's width in turn.
inline QStringList growingTexts() {
    const QStringList words =
        QStringLiteral("Please bring the printed copies and the notes from the review of last "
                       "week so that we can go over them together before lunch tomorrow, and "
                       "tell the others")
            .split(QLatin1Char(' '));
    QStringList texts;
    for (int n = 1; n <= words.size(); ++n) {
        texts << QStringList(words.mid(0, n)).join(QLatin1Char(' '));
    }
    return texts;
}

inline QRectF textBox(const RecordedText &text) {
    const QFontMetricsF metrics(text.font);
    return QRectF(text.devicePosition.x(), text.devicePosition.y() - metrics.ascent(),
                  metrics.horizontalAdvance(text.text), metrics.ascent() + metrics.descent());
}

inline QString describe(const QRectF &r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The first place where the info line covers a run of the message text, described; empty when
// it keeps clear. The message text is what is painted in the message font with its baseline
// inside `textArea`; the time is what is painted in the date font; the info's pictures are
// those of the pixmaps in `marks` (by cache key).
inline QString overlap(const RecordingPaintEngine &engine, const QRect &textArea,
                       const QVector<qint64> &marks) {
    QVector<QRectF> runs;
    QVector<QPair<QString, QRectF>> info;
    for (const RecordedText &text : engine.texts) {
        if (text.font == st::msgDateFont->qfont) {
            info.push_back({QStringLiteral("time"), textBox(text)});
        } else if (textArea.contains(text.devicePosition.toPoint()) &&
                   !text.text.trimmed().isEmpty()) {
            runs.push_back(textBox(text));
        }
    }
    for (const RecordedPixmap &pixmap : engine.pixmaps) {
        if (marks.contains(pixmap.cacheKey)) {
            info.push_back({QStringLiteral("mark"), pixmap.deviceTarget});
        }
    }
    if (runs.isEmpty()) return QStringLiteral("no text painted");
    if (info.isEmpty()) return QStringLiteral("no info painted");
    for (const auto &piece : info) {
        for (const QRectF &run : runs) {
            if (piece.second.intersects(run)) {
                return piece.first + QLatin1Char(' ') + describe(piece.second) +
                       QStringLiteral(" over the text ") + describe(run);
            }
        }
    }
    return QString();
}

} // namespace InfoClearance
