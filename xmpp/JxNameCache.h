#pragma once

#include <QChar>
#include <QString>
#include <QStringRef>
#include <QtGlobal>

#include <cstring>

// Element and attribute names and namespaces repeat from stanza to stanza: every node that
// carries one shares one copy of it, instead of a string made for each node. A name has two
// slots; a new one takes the slot used longer ago and only costs a new copy, so two names
// of every stanza that share a slot do not push each other out again and again.
class JxNameCache {
public:
    // A copy that shares the slot's text (two names that share a slot may be asked for in
    // one call, so no reference into the slots is handed out).
    QString intern(const QStringRef &text) {
        // Empty and long texts are copied as they are (an empty reference may stand for a
        // null or an empty string, which the tree tells apart).
        if (text.isEmpty() || text.size() > kLongest) return text.toString();
        const uint spread = spreadOf(text);
        const uint set = spread & (kSets - 1);
        QString *const pair = m_slots + 2 * set;
        uint *const tags = m_tags + 2 * set;
        // The whole spread is kept beside the slot: most slots that do not hold the text
        // are told apart without reading theirs.
        for (int way = 0; way < 2; ++way) {
            if (tags[way] == spread && holds(pair[way], text)) {
                m_recent[set] = uchar(way);
                return pair[way];
            }
        }
        // A copy of its own: a reference that covers the reader's whole buffer would
        // otherwise share that buffer, and with it all the room it has.
        const uchar way = uchar(1 - m_recent[set]);
        m_recent[set] = way;
        tags[way] = spread;
        pair[way] = QString(text.unicode(), text.size());
        return pair[way];
    }

    // The same, for a text that is often the one asked for before at this place (the
    // namespace of the element before): that one is compared first.
    QString intern(const QStringRef &text, QString &before) {
        if (!text.isEmpty() && holds(before, text)) return before;
        before = intern(text);
        return before;
    }

    static constexpr int kLongest = 64;

private:
    // Addresses and ids differ anywhere (u1001@… and u1002@…): every character counts,
    // read four at a time (the last four overlapping the ones before).
    static uint spreadOf(const QStringRef &text) {
        const auto *bytes = reinterpret_cast<const uchar *>(text.unicode());
        const size_t size = size_t(text.size()) * sizeof(QChar);
        const auto word = [bytes](size_t at) {
            quint64 value;
            std::memcpy(&value, bytes + at, sizeof(value));
            return value;
        };
        quint64 spread = size * 0x9E3779B97F4A7C15ull;
        if (size >= 8) {
            for (size_t at = 0; at + 8 < size; at += 8)
                spread = (spread ^ word(at)) * 0xff51afd7ed558ccdull;
            spread = (spread ^ word(size - 8)) * 0xff51afd7ed558ccdull;
        } else {
            for (const QChar c : text) spread = (spread ^ c.unicode()) * 0xff51afd7ed558ccdull;
        }
        // A product's top bits depend on all of its factor's bits, its low ones do not.
        return uint(spread >> 32) ^ uint(spread >> 56);
    }

    static bool holds(const QString &slot, const QStringRef &text) {
        return slot.size() == text.size() && std::memcmp(slot.constData(), text.unicode(),
                                                         size_t(text.size()) * sizeof(QChar)) == 0;
    }

    static constexpr int kSets = 256; // a power of two
    QString m_slots[2 * kSets];
    uint m_tags[2 * kSets] = {};
    uchar m_recent[kSets] = {}; // the way of each set used last
};
