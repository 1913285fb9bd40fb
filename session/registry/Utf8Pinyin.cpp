/*
 * Walks a UTF-8 string one character at a time, looks ideographs up in the reading table and
 * copies or narrows the others. All output passes through a bounded writer whose "full" flag
 * sticks, so the converter tests it once per character and once at the end. A separate check tells
 * whether the start of a text is well formed.
 */
#include "session/registry/Utf8Pinyin.h"

#include "session/registry/pinyintable.h"

#include <cstring>

namespace {

// A bounded writer: refuses, and remembers it, any byte that would leave no room for the
// terminator.
class Sink {
public:
    Sink(char *buffer, int length) : _buffer(buffer), _length(length) {
        if (_buffer && _length > 0) _buffer[0] = 0;
    }
    bool put(char c) {
        // One byte is kept for the terminator: a buffer of 4 takes "abc" and refuses a fourth
        // character. The zero is rewritten after each byte, so the buffer is terminated at every
        // step.
        if (!_buffer || _used + 1 >= _length) {
            _full = true;
            return false;
        }
        _buffer[_used++] = c;
        _buffer[_used] = 0;
        return true;
    }
    bool put(const char *text, int size) {
        for (int i = 0; i < size; ++i)
            if (!put(text[i])) return false;
        return true;
    }
    char last() const { return _used > 0 ? _buffer[_used - 1] : 0; }
    int used() const { return _used; }
    bool full() const { return _full; }

private:
    char *_buffer;
    int _length;
    int _used = 0;
    bool _full = false;
};

// The length of the sequence a lead byte starts; 0 for a byte that cannot start one.
int sequenceLength(unsigned char lead) {
    // The lead byte alone gives the length, for example 3 for 0xE4. Bytes 0x80 to 0xBF only
    // continue a sequence, so they give 0.
    if (lead < 0x80) return 1;
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    if (lead < 0xFC) return 5;
    if (lead < 0xFE) return 6;
    return 0;
}

bool isBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

} // namespace

int utf8_to_pinyin(const char *in, char *out, int outLength, int firstLetterOnly, int polyphone,
                   int addBlank, int convertFullWidth, char *overflow, int overflowLength) {
    if (!in || !out || outLength <= 0) return -1;
    Sink sink(out, outLength);
    Sink rest(overflow, overflow ? overflowLength : 0);
    const auto *p = reinterpret_cast<const unsigned char *>(in);
    while (*p) {
        const int length = sequenceLength(*p);
        if (length == 0) {
            // A byte that cannot start a character ends the conversion.
            overflow ? rest.put(char(*p)) : sink.put(char(*p));
            break;
        }
        // Counting stops at the terminator, so a sequence cut short is noticed without reading
        // past the end of the input.
        int present = 1;
        while (present < length && p[present]) ++present;
        if (present < length) {
            if (overflow)
                rest.put(reinterpret_cast<const char *>(p),
                         int(std::strlen(reinterpret_cast<const char *>(p))));
            break;
        }
        if (length == 3) {
            // The bytes E4 BD A0 give 0x4000, 0xF40 and 0x20, together U+4F60.
            const unsigned code = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            if (code >= Pinyin::Table::kFirst && code <= Pinyin::Table::kLast) {
                // Only the value 1 puts a blank in front, and not at the start or after another
                // blank; any nonzero value puts one behind.
                if (addBlank == 1 && sink.used() > 0 && !isBlank(sink.last())) sink.put(' ');
                const int i = int(code - Pinyin::Table::kFirst);
                const char *entry = Pinyin::Table::kReadings + Pinyin::Table::kOffsets[i];
                // The table has one offset more than it has characters, so i + 1 is valid for the
                // last one too. An empty entry has size 0 and writes no letters.
                const int size = int(Pinyin::Table::kOffsets[i + 1] - Pinyin::Table::kOffsets[i]);
                bool wordStart = true;
                for (int k = 0; k < size; ++k) {
                    const char c = entry[k];
                    // For an entry "le|yue", first letters give "l|y", or just "l" when polyphone
                    // is 0.
                    if (c == '|') {
                        if (polyphone == 0) break;
                        sink.put(c);
                        wordStart = true;
                        continue;
                    }
                    if (firstLetterOnly != 1 || wordStart) sink.put(c);
                    wordStart = false;
                }
                if (addBlank != 0) sink.put(' ');
            } else if (convertFullWidth != 0 && code >= 0xFF01 && code <= 0xFF5E) {
                // U+FF21 less 0xFEE0 is 0x41, the letter "A".
                sink.put(char(code - 0xFEE0));
            } else if (convertFullWidth != 0 && code == 0x3000) {
                sink.put(' ');
            } else {
                sink.put(reinterpret_cast<const char *>(p), 3);
            }
        } else {
            sink.put(reinterpret_cast<const char *>(p), length);
        }
        // A character may be partly written when room runs out; the result is then -1.
        if (sink.full()) break;
        p += length;
    }
    if (sink.full() || rest.full()) return -1;
    return sink.used();
}

int is_utf8_string(const char *text) {
    if (!text) return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    int i = 0;
    while (i < 20 && p[i]) {
        const int length = sequenceLength(p[i]);
        if (length == 0) return 0;
        for (int k = 1; k < length; ++k) {
            if (i + k >= 20) return 1; // cut by the limit
            // The terminator is below 0x80 and fails here as well, so a sequence broken off by the
            // end of the text gives 0 and nothing behind it is read.
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) return 0;
        }
        i += length;
    }
    return 1;
}
