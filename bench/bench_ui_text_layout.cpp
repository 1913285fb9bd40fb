// Rich texts of a chat history: ours parse, measure, count heights, paint and find symbols;
// the reference lays the same strings out with QTextLayout in the same font at the same
// widths, draws them and finds cursor positions, also under a pointer sweeping a screen. The
// history with no-break spaces for its spaces is laid out again at new widths beside it.

#include "BenchRatio.h"
#include "ui/text/text.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace {

const int kTexts = 10000;
const int kWidths[] = {300, 450, 600};

style::Font benchFont() { return style::Font(14, 0, 0); }

QString randomWord(QRandomGenerator &random, const QString &letters, int minLength) {
    const int length = minLength + int(random.bounded(9));
    QString result;
    for (int i = 0; i < length; ++i) {
        result += letters.at(int(random.bounded(letters.size())));
    }
    return result;
}

// 10,000 messages of 1 to 2,000 characters from a fixed seed: words with links and
// mentions, one in twenty in Hebrew or Arabic, some with CJK runs, some paragraphs.
const std::vector<QString> &history() {
    static const std::vector<QString> result = [] {
        QRandomGenerator random(20261217);
        const QString latin = QStringLiteral("abcdefghijklmnopqrstuvwxyzetaoinshr");
        const QString hebrew = QStringLiteral("\u05d0\u05d1\u05d2\u05d3\u05d4\u05d5\u05d6\u05d7"
                                              "\u05d8\u05d9\u05da\u05db\u05dc\u05dd\u05de");
        const QString arabic = QStringLiteral("\u0627\u0628\u062a\u062b\u062c\u062d\u062e\u062f"
                                              "\u0630\u0631\u0632\u0633\u0634\u0635\u0636");
        const QString cjk = QStringLiteral("\u4e00\u4e8c\u4e09\u56db\u4e94\u516d\u4e03\u516b"
                                           "\u4e5d\u5341\u4eba\u5927\u5c0f\u4e2d\u6587");
        std::vector<QString> texts;
        texts.reserve(kTexts);
        for (int n = 0; n < kTexts; ++n) {
            const int target = 1 + int(random.bounded(random.bounded(4) ? 300 : 2000));
            const int kind = int(random.bounded(100));
            const QString &letters = kind < 3 ? hebrew : kind < 5 ? arabic : latin;
            const bool withCjk = kind >= 5 && kind < 10;
            QString text;
            while (text.size() < target) {
                const int r = int(random.bounded(100));
                if (r < 2) {
                    text += QStringLiteral("https://example.com/") + randomWord(random, latin, 3);
                } else if (r < 4) {
                    text += QLatin1Char('@') + randomWord(random, latin, 3);
                } else if (r < 5) {
                    text += QLatin1Char('\n');
                } else if (withCjk && r < 30) {
                    text += randomWord(random, cjk, 1);
                } else {
                    text += randomWord(random, letters, 1);
                }
                text += QLatin1Char(' ');
            }
            texts.push_back(text.left(target));
        }
        return texts;
    }();
    return result;
}

const TextParseOptions kOptions = {TextParseLinks | TextParseMultiline | TextParseMentions, 0, 0,
                                   Qt::LayoutDirectionAuto};

void SetAndCountOurs(benchmark::State &state) {
    const auto &texts = history();
    for (auto _ : state) {
        int64_t sum = 0;
        for (const QString &source : texts) {
            Text text(100);
            text.setText(benchFont(), source, kOptions);
            for (int width : kWidths) {
                sum += text.countHeight(width);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

int layoutHeight(QTextLayout &layout, int width) {
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return int(height);
}

void LayoutReference(benchmark::State &state) {
    const auto &texts = history();
    const QFont font = benchFont()->qfont;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (auto _ : state) {
        int64_t sum = 0;
        for (const QString &source : texts) {
            QTextLayout layout(source, font);
            layout.setTextOption(option);
            for (int width : kWidths) {
                sum += layoutHeight(layout, width);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The history's texts parsed once (the first `count`; all with -1), with `space` for every
// space.
std::vector<std::unique_ptr<Text>> parsedHistory(int count = -1, QChar space = QLatin1Char(' ')) {
    const auto &texts = history();
    const int n = count < 0 ? int(texts.size()) : count;
    std::vector<std::unique_ptr<Text>> set;
    set.reserve(n);
    for (int i = 0; i < n; ++i) {
        set.push_back(std::make_unique<Text>(100));
        set.back()->setText(benchFont(), QString(texts[i]).replace(QLatin1Char(' '), space),
                            kOptions);
    }
    return set;
}

// Laid out again at every width from 200 to 600 pixels.
void resizeHeights(benchmark::State &state, const std::vector<std::unique_ptr<Text>> &set) {
    for (auto _ : state) {
        int64_t sum = 0;
        for (const auto &text : set) {
            for (int width = 200; width < 600; width += 20) {
                sum += text->countHeight(width);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

void ResizeOurs(benchmark::State &state) { resizeHeights(state, parsedHistory()); }

// The same history pasted from a web page: every space a no-break space, so that each
// paragraph is one run of joined words that its lines part at those spaces. Against
// ResizeOurs, the cost of the no-break-space rule where it applies.
void ResizeJoinedOurs(benchmark::State &state) {
    resizeHeights(state, parsedHistory(-1, QChar(0x00A0)));
}

void ResizeReference(benchmark::State &state) {
    const auto &texts = history();
    const QFont font = benchFont()->qfont;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    std::vector<std::unique_ptr<QTextLayout>> set;
    set.reserve(texts.size());
    for (const QString &source : texts) {
        set.push_back(std::make_unique<QTextLayout>(source, font));
        set.back()->setTextOption(option);
        layoutHeight(*set.back(), 600); // shaped once, as ours is measured once
    }
    for (auto _ : state) {
        int64_t sum = 0;
        for (const auto &layout : set) {
            for (int width = 200; width < 600; width += 20) {
                sum += layoutHeight(*layout, width);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Windows of 40 consecutive texts at 450 pixels, sliding through the history; ours lays
// lines out while painting, the reference lays out and then draws.
const int kWindow = 40;
const int kWindows = 50;
const int kPaintWidth = 450;

void PaintOurs(benchmark::State &state) {
    const auto set = parsedHistory(kWindow + kWindows);
    QImage image(kPaintWidth, 1200, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (int start = 0; start < kWindows; ++start) {
            image.fill(Qt::white);
            QPainter p(&image);
            for (int i = start; i < start + kWindow; ++i) {
                set[i]->draw(p, 0, 0, kPaintWidth);
            }
        }
    }
}

void PaintReference(benchmark::State &state) {
    const auto &texts = history();
    const QFont font = benchFont()->qfont;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QImage image(kPaintWidth, 1200, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (int start = 0; start < kWindows; ++start) {
            image.fill(Qt::white);
            QPainter p(&image);
            for (int i = start; i < start + kWindow; ++i) {
                QTextLayout layout(texts[i], font);
                layout.setTextOption(option);
                layoutHeight(layout, kPaintWidth);
                layout.draw(&p, QPointF(0, 0));
            }
        }
    }
}

// 10,000 symbol lookups on one laid-out line against the toolkit's cursor position. Ours
// keeps the line it laid out for the first lookup, the reference is laid out beforehand.
const int kLookups = 10000;

void SymbolOurs(benchmark::State &state) {
    Text text(100);
    text.setText(benchFont(), history()[7].left(60), kOptions);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < kLookups; ++i) {
            uint16 symbol = 0;
            bool after = false, upon = false;
            text.getSymbol(symbol, after, upon, i % kPaintWidth, 5, kPaintWidth);
            sum += symbol;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void SymbolReference(benchmark::State &state) {
    QTextLayout layout(history()[7].left(60), benchFont()->qfont);
    layoutHeight(layout, kPaintWidth);
    const QTextLine line = layout.lineAt(0);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < kLookups; ++i) {
            sum += line.xToCursor(i % kPaintWidth);
        }
        benchmark::DoNotOptimize(sum);
    }
}

// A pointer sweeping a screen of 30 long messages at 450 pixels: rows 4 pixels apart, moves of
// 3 pixels along each row, the symbol under every position asked of the message under it. The
// reference finds the line under the point in its layouts and asks it for the cursor position.
const int kSweepMessages = 30;
const int kSweepRowStep = 4;
const int kSweepMoveStep = 3;

std::vector<QString> longMessages() {
    std::vector<QString> result;
    for (const QString &text : history()) {
        if (text.size() >= 800 && int(result.size()) < kSweepMessages) {
            result.push_back(text);
        }
    }
    return result;
}

template <typename Lookup>
int64_t sweep(const std::vector<int> &tops, int bottom, Lookup &&lookup) {
    int64_t sum = 0;
    size_t message = 0;
    for (int y = 0; y < bottom; y += kSweepRowStep) {
        while (message + 1 < tops.size() && tops[message + 1] <= y) {
            ++message;
        }
        for (int x = 0; x < kPaintWidth; x += kSweepMoveStep) {
            sum += lookup(message, x, y - tops[message]);
        }
    }
    return sum;
}

void SweepOurs(benchmark::State &state) {
    std::vector<std::unique_ptr<Text>> set;
    std::vector<int> tops;
    int bottom = 0;
    for (const QString &source : longMessages()) {
        set.push_back(std::make_unique<Text>(100));
        set.back()->setText(benchFont(), source, kOptions);
        tops.push_back(bottom);
        bottom += set.back()->countHeight(kPaintWidth);
    }
    const auto lookup = [&](size_t message, int x, int y) {
        uint16 symbol = 0;
        bool after = false, upon = false;
        set[message]->getSymbol(symbol, after, upon, x, y, kPaintWidth);
        return int64_t(symbol);
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(sweep(tops, bottom, lookup));
    }
}

void SweepReference(benchmark::State &state) {
    const QFont font = benchFont()->qfont;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    std::vector<std::unique_ptr<QTextLayout>> set;
    std::vector<int> tops;
    int bottom = 0;
    for (const QString &source : longMessages()) {
        set.push_back(std::make_unique<QTextLayout>(source, font));
        set.back()->setTextOption(option);
        tops.push_back(bottom);
        bottom += layoutHeight(*set.back(), kPaintWidth);
    }
    const auto lookup = [&](size_t message, int x, int y) {
        const QTextLayout &layout = *set[message];
        for (int i = 0, count = layout.lineCount(); i < count; ++i) {
            const QTextLine line = layout.lineAt(i);
            if (y < line.y() + line.height()) {
                return int64_t(line.xToCursor(x));
            }
        }
        return int64_t(layout.text().size());
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(sweep(tops, bottom, lookup));
    }
}

BENCHMARK(PaintOurs)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(PaintReference)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(SymbolOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SymbolReference)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SweepOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SweepReference)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SetAndCountOurs)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(LayoutReference)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ResizeOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ResizeJoinedOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ResizeReference)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    for (const char *name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"}) {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/") +
                                          QLatin1String(name));
    }
    style::startManager();
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTimeRatio("SetAndCountOurs/iterations:2", "LayoutReference/iterations:2");
    reporter.printTimeRatio("ResizeOurs/iterations:3", "ResizeReference/iterations:3");
    reporter.printTimeRatio("ResizeJoinedOurs/iterations:3", "ResizeOurs/iterations:3");
    reporter.printTimeRatio("PaintOurs/iterations:2", "PaintReference/iterations:2");
    reporter.printTimeRatio("SymbolOurs/iterations:3", "SymbolReference/iterations:3");
    reporter.printTimeRatio("SweepOurs/iterations:3", "SweepReference/iterations:3");
    return 0;
}
