// Emoji found in a chat text: ours asks emojiFromText at every position, as the text parser
// does, and steps over each emoji it finds; the reference scans the same text for surrogate
// pairs only. The text has 100,000 units, with emoji at 5 % of its positions.

#include "BenchRatio.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/emoji/emojitable.h"

#include <QRandomGenerator>

namespace {

const int kTextSize = 100000;

// Words of Latin letters with punctuation and digits, an emoji of the table at one position in
// twenty (any row: pairs, keycaps, flags, sequences, skin tones), from a fixed seed.
const QString &chatText() {
    static const QString result = [] {
        QRandomGenerator random(20261217);
        const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzetaoinshr");
        const QString marks = QStringLiteral(".,!?:-)(1#");
        QString text;
        text.reserve(kTextSize + 16);
        while (text.size() < kTextSize) {
            const int r = int(random.bounded(100));
            if (r < 5) {
                const int row = int(random.bounded(EmojiTable::kRowCount));
                text += emojiString(EmojiTable::kRows + row);
            } else if (r < 20) {
                text += QLatin1Char(' ');
            } else if (r < 23) {
                text += marks.at(int(random.bounded(marks.size())));
            } else {
                text += letters.at(int(random.bounded(letters.size())));
            }
        }
        text.truncate(kTextSize);
        return text;
    }();
    return result;
}

void FindEmojiOurs(benchmark::State &state) {
    const QString &text = chatText();
    const QChar *start = text.constData(), *end = start + text.size();
    for (auto _ : state) {
        int found = 0;
        for (const QChar *ch = start; ch < end;) {
            int length = 0;
            if (emojiFromText(ch, end, length)) {
                ++found;
                ch += length;
            } else {
                ++ch;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}

void FindPairsReference(benchmark::State &state) {
    const QString &text = chatText();
    const QChar *start = text.constData(), *end = start + text.size();
    for (auto _ : state) {
        int found = 0;
        for (const QChar *ch = start; ch < end;) {
            if (ch->isHighSurrogate() && ch + 1 < end && ch[1].isLowSurrogate()) {
                ++found;
                ch += 2;
            } else {
                ++ch;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(FindEmojiOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(FindPairsReference)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    emojiInit();
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTimeRatio("FindEmojiOurs", "FindPairsReference");
    return 0;
}
