/*
 * Sets up the text engine for a test and checks the block list it produces. loadFonts() starts the
 * style manager and leaves style::stopManager() to the test. While a ScopedTinyEmoji lives, its
 * TinyEmoji is the registered emoji table, and the lookups there return pointers into its list,
 * which die with it. checkInvariants() walks a parsed text's blocks, and VERIFY_TEXT turns the
 * reason it gives into a test failure.
 */
#pragma once

// Shared by the text engine's tests: the DejaVu test fonts, a tiny emoji table, and the
// invariants every parsed text must keep.

#include "support/Ucs4Text.h"
#include "ui/text/text.h"
#include "ui/text/textemoji.h"

#include <QFontDatabase>
#include <QtTest>

Q_DECLARE_METATYPE(QList<EntityInText>)

struct EmojiData {
    // UTF-16 units of the first symbol: a surrogate pair is packed high unit first, so U+1F600 is
    // 0xD83DDE00, and U+263A stays 0x263A.
    uint32 code;
    uint32 code2;
    // 0 without skin tones, 1 on the plain row that has a toned variant, else the tone's own
    // surrogate pair.
    uint32 color;
    ushort postfix;
    QString text;     // as written, without the postfix
    QString emoticon; // a text emoticon for it, or empty
};

namespace textfixture {

// The test fonts and the style table (fonts and colours of the current scale).
inline void loadFonts() {
    style::startManager();
    for (const char *name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"}) {
        const QString path =
            QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QLatin1String(name);
        // addApplicationFont() gives -1 on failure. QVERIFY2 then returns from loadFonts() alone,
        // not from its caller, and the remaining fonts stay unloaded.
        QVERIFY2(QFontDatabase::addApplicationFont(path) >= 0, qPrintable(path));
    }
}

using TestSupport::fromUcs4;

// A surrogate pair, a postfixed symbol, a keycap, a joined sequence, a skin tone and its
// coloured variant; emoticons ":)", "8-)" and ":D".
class TinyEmoji : public TextEmojiTables {
public:
    TinyEmoji() {
        // The plain 0xD83DDC4D row must stay before its toned variant: both share the code, and
        // get() returns the first match.
        _list = {
            {0xD83DDE00, 0, 0, 0, fromUcs4({0x1F600}), QStringLiteral(":)")},
            {0x263A, 0, 0, 0xFE0F, fromUcs4({0x263A}), QString()},
            {0x31, 0x20E3, 0, 0, fromUcs4({0x31, 0x20E3}), QString()},
            {0xD83DDC68, 0x200D, 0, 0, fromUcs4({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467}),
             QString()},
            {0xD83DDC4D, 0, 1, 0, fromUcs4({0x1F44D}), QStringLiteral(":D")},
            {0xD83DDC4D, 0, 0xD83CDFFB, 0, fromUcs4({0x1F44D, 0x1F3FB}), QString()},
            {0xD83DDE0E, 0, 0, 0, fromUcs4({0x1F60E}), QStringLiteral("8-)")},
        };
    }
    // The longest match wins: for U+1F44D U+1F3FB the plain row matches 2 units and the toned one
    // 4, so outLength is 4. Without a match outLength is left as it was.
    EmojiData *fromText(const QChar *ch, const QChar *end, int &outLength) const override {
        EmojiData *best = nullptr;
        for (auto &e : _list) {
            const int n = e.text.size();
            if (end - ch >= n && QString::fromRawData(ch, n) == e.text &&
                (!best || n > best->text.size())) {
                best = const_cast<EmojiData *>(&e);
            }
        }
        if (!best) {
            return nullptr;
        }
        outLength = best->text.size();
        // One U+FE0F after the match is taken in, whether or not the row has a postfix: U+263A
        // U+FE0F gives a length of 2.
        if (ch + outLength < end && ch[outLength].unicode() == 0xFE0F) {
            ++outLength;
        }
        return best;
    }
    QString string(const EmojiData *emoji) const override {
        return emoji->text + (emoji->postfix ? QString(QChar(emoji->postfix)) : QString());
    }
    void find(const QChar *ch, const QChar *end, const QChar *&newEnd,
              uint32 &code) const override {
        for (auto &e : _list) {
            const int n = e.emoticon.size();
            // The test of n skips rows without an emoticon, whose empty string would match
            // anywhere.
            if (n && end - ch >= n && QString::fromRawData(ch, n) == e.emoticon) {
                newEnd = ch + n;
                code = e.code;
                return;
            }
        }
    }
    EmojiData *get(uint32 code) const override {
        for (auto &e : _list) {
            if (e.code == code) {
                return const_cast<EmojiData *>(&e);
            }
        }
        return nullptr;
    }
    EmojiData *fromKey(uint64 key) const override {
        for (auto &e : _list) {
            // The key holds the code in its high 32 bits and the tone in its low 32. Colours 0 and
            // 1 are no tones, so plain rows are not found here.
            if ((uint64(e.code) << 32 | e.color) == key && e.color > 1) {
                return const_cast<EmojiData *>(&e);
            }
        }
        return nullptr;
    }
    EmojiFields fields(const EmojiData *emoji) const override {
        return EmojiFields{emoji->code, emoji->code2, emoji->color, emoji->postfix};
    }

private:
    QVector<EmojiData> _list;
};

// Registers the tiny table for the life of a test.
class ScopedTinyEmoji {
public:
    ScopedTinyEmoji() { setTextEmojiTables(&_tables); }
    // Resets to no tables, not to those set before, so these objects must not be nested.
    ~ScopedTinyEmoji() { setTextEmojiTables(nullptr); }

private:
    TinyEmoji _tables;
};

// Blocks cover the plain text in order, link indices are inside the list, every index fits
// in 16 bits.
inline bool checkInvariants(const Text &text, QString *why = nullptr) {
    const auto &blocks = text.blocks();
    int expected = 0;
    for (const ITextBlock *block : blocks) {
        if (block->from() != expected) {
            if (why)
                *why = QStringLiteral("block at %1, expected %2").arg(block->from()).arg(expected);
            return false;
        }
        const int index = blocks.indexOf(const_cast<ITextBlock *>(block));
        // A block ends where the next starts, the last one at the text's end: with blocks from 0
        // and 3 in 5 units, expected goes 0, 3, 5.
        const int next =
            (index + 1 < blocks.size()) ? blocks.at(index + 1)->from() : text.plainText().size();
        if (next <= expected) {
            if (why) *why = QStringLiteral("empty block at %1").arg(expected);
            return false;
        }
        expected = next;
        // An index equal to the list's size passes: with two links, 0, 1 and 2 are accepted and 3
        // is not.
        if (block->lnkIndex() > text.links().size()) {
            if (why)
                *why = QStringLiteral("link index %1 of %2")
                           .arg(block->lnkIndex())
                           .arg(text.links().size());
            return false;
        }
    }
    if (!blocks.isEmpty() && expected != text.plainText().size()) {
        if (why)
            *why =
                QStringLiteral("blocks end at %1 of %2").arg(expected).arg(text.plainText().size());
        return false;
    }
    if (text.plainText().size() >= 0x10000) {
        if (why) *why = QStringLiteral("plain text of %1 units").arg(text.plainText().size());
        return false;
    }
    return true;
}

// A macro, so that QVERIFY2 reports the line of the test and returns from the test function
// itself.
#define VERIFY_TEXT(text)                                                                          \
    do {                                                                                           \
        QString _why;                                                                              \
        QVERIFY2(textfixture::checkInvariants((text), &_why), qPrintable(_why));                   \
    } while (false)

inline style::Font font() { return style::Font(14, 0, 0); }

} // namespace textfixture
