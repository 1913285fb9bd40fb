/*
 * Turns text into pinyin search keys by looking characters up in a packed table. One string holds
 * the readings of all characters, and an offset array marks where each character's run begins.
 * Both the list form and the key form slice that string the same way, after the range check that
 * keeps the index valid.
 */
#include "session/registry/Pinyin.h"

#include "session/registry/pinyintable.h"

namespace Pinyin {

const unsigned short chinesePunctuation[30] = {
    0x3002, 0xFF1F, 0xFF01, 0xFF0C, 0x3001, 0xFF1B, 0xFF1A, 0x300C, 0x300D, 0x300E,
    0x300F, 0x2018, 0x2019, 0x201C, 0x201D, 0xFF08, 0xFF09, 0x3014, 0x3015, 0x3010,
    0x3011, 0x2014, 0x2016, 0x2013, 0xFF0E, 0x300A, 0x300B, 0x3008, 0x3009, 0};

namespace {

bool isChinesePunctuation(unsigned short unit) {
    // The closing zero ends the scan, so it must stay last when marks are added.
    for (const unsigned short *p = chinesePunctuation; *p; ++p)
        if (*p == unit) return true;
    return false;
}

} // namespace

bool Hanz2Piny::isHanziUnicode(unsigned short unit) {
    return unit >= Table::kFirst && unit <= Table::kLast;
}

QStringList Hanz2Piny::toPinyinFromUnicode(unsigned short unit) {
    if (!isHanziUnicode(unit)) return QStringList();
    const int i = unit - Table::kFirst;
    const char *begin = Table::kReadings + Table::kOffsets[i];
    // A run ends where the next begins, so the last character, U+9FA5, needs one extra offset
    // after its own.
    const int size = int(Table::kOffsets[i + 1] - Table::kOffsets[i]);
    return QString::fromLatin1(begin, size).split(QLatin1Char('|'));
}

const Hanz2Piny &engine() {
    static const Hanz2Piny instance;
    return instance;
}

QString name2py(const QString &text) {
    QString result;
    result.reserve(text.size() * 2);
    for (const QChar ch : text) {
        const unsigned short unit = ch.unicode();
        if (unit >= 0x21 && unit <= 0x7E) {
            result.append(ch);
        } else if (engine().isHanziUnicode(unit)) {
            // The table holds each reading once: the readings, their separators left out.
            const int i = unit - Table::kFirst;
            // A run stored as "le|yue" adds "leyue" to the key.
            for (unsigned int k = Table::kOffsets[i]; k < Table::kOffsets[i + 1]; ++k)
                if (Table::kReadings[k] != '|') result.append(QLatin1Char(Table::kReadings[k]));
        } else if (isChinesePunctuation(unit)) {
            result.append(ch);
        }
    }
    return result;
}

} // namespace Pinyin
