#pragma once

// Pinyin keys: the text by which Chinese names are searched and sorted. name2py keeps
// printable ASCII, replaces every CJK ideograph of U+4E00..U+9FA5 by all its toneless
// readings (so a key typed with any reading of a character with several matches), keeps
// the Chinese punctuation of chinesePunctuation and drops everything else (blanks,
// ideographic space, other letters, surrogates). The peers lower-case the result.
//
// Stateless; any thread may call every function.

#include <QString>
#include <QStringList>

namespace Pinyin {

// The converter: which code units are Chinese characters and their readings.
class Hanz2Piny {
public:
    // True exactly for U+4E00 to U+9FA5.
    static bool isHanziUnicode(unsigned short unit);
    // The toneless readings of a Chinese character, plain ASCII letters, the most common
    // first and none given twice. A character without a reading gives one empty reading;
    // a unit that is no Chinese character gives an empty list.
    static QStringList toPinyinFromUnicode(unsigned short unit);
};

// The one converter of the process.
const Hanz2Piny &engine();

// The Chinese punctuation kept by name2py, ended by a zero unit.
extern const unsigned short chinesePunctuation[30];

// The pinyin key of a text (not lower-cased).
QString name2py(const QString &text);

} // namespace Pinyin
