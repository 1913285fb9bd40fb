// Key presses at the end of a long pasted text in the composer's message field: 20,000
// characters of words joined by no-break spaces (as text pasted from a web page comes), one
// character typed and a BackSpace, each key with the painting it causes, beside the same text
// with plain spaces. The field must stay as quick for the joined words as for the plain ones,
// and no key may take a frame (16 ms); the longest single key press of each is printed, and
// the paste itself (a key press too, Ctrl+V), the longest of the runs, beside the plain one.

#include "BenchRatio.h"
#include "chat/InputToolBar.h"
#include "chat/InputToolBarText.h"
#include "chat/MessageField.h"
#include "support/fakes/SilentFieldDelegate.h"
#include "ui/animation/animation.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

const int kLength = 20000;
const int kKeyPairs = 40; // per run: a character typed and a BackSpace each

// 20,000 characters of latin words of 1 to 9 letters from a fixed seed, `space` between them.
QString pastedText(QChar space) {
    QRandomGenerator random(20260219);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzetaoinshr");
    QString text;
    while (text.size() < kLength) {
        const int length = 1 + int(random.bounded(9));
        for (int i = 0; i < length; ++i) {
            text += letters.at(int(random.bounded(letters.size())));
        }
        text += space;
    }
    text.truncate(kLength - 1);
    text += QLatin1Char('e'); // ends in a word, where the keys are typed
    return text;
}

// The longest single key press of each benchmark, in milliseconds.
std::map<std::string, double> &longestKeys() {
    static std::map<std::string, double> result;
    return result;
}

// The longest paste of the text (with the painting it causes) of each benchmark, in ms.
std::map<std::string, double> &longestPastes() {
    static std::map<std::string, double> result;
    return result;
}

// A key as the toolkit delivers it to the focused field, and the painting it causes.
double pressKey(QWidget *field, int key, const QString &text) {
    const auto start = std::chrono::steady_clock::now();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
    QApplication::processEvents();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The composer of a 700-pixel chat screen, shown, the text pasted into its field with `after`
// typed after it; the keys go to the end of it.
void keysAtEnd(benchmark::State &state, const char *name, QChar space,
               const QString &after = QString()) {
    TestSupport::SilentFieldDelegate delegate;
    QWidget window;
    window.resize(700, 300);
    auto *composer = new InputToolBar(&window, &delegate, st::taMsgField,
                                      QStringLiteral("Write a message..."), QString());
    composer->resize(700, 100);
    window.show();
    QApplication::setActiveWindow(&window);
    MessageField *field = composer->textBar()->field();
    field->setFocus();
    QApplication::processEvents();
    QMimeData pasted;
    pasted.setText(pastedText(space));
    const int length = kLength + after.size();
    const auto pasteStart = std::chrono::steady_clock::now();
    field->insertFromMimeData(&pasted);
    QApplication::processEvents();
    const double paste =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pasteStart)
            .count();
    double &pasteKept = longestPastes()[name];
    pasteKept = std::max(pasteKept, paste);
    if (!after.isEmpty()) {
        for (const QChar ch : after) { // typed as keys, after the paste
            const int key = (ch == QLatin1Char(' ')) ? int(Qt::Key_Space)
                                                     : int(Qt::Key_A) + (ch.unicode() - 'a');
            pressKey(field, key, QString(ch));
        }
    }
    if (field->getLastText().size() != length) {
        state.SkipWithError("the pasted text is not whole in the field");
        return;
    }
    double longest = 0;
    for (auto _ : state) {
        for (int i = 0; i < kKeyPairs; ++i) {
            longest = std::max(longest, pressKey(field, Qt::Key_W, QStringLiteral("w")));
            longest = std::max(longest, pressKey(field, Qt::Key_Backspace, QString()));
        }
    }
    if (field->getLastText().size() != length) {
        state.SkipWithError("the keys did not type and remove one character each");
        return;
    }
    double &kept = longestKeys()[name];
    kept = std::max(kept, longest);
}

void KeysJoinedWords(benchmark::State &state) { keysAtEnd(state, "joined words", QChar(0x00A0)); }
void KeysPlainWords(benchmark::State &state) { keysAtEnd(state, "plain words", QLatin1Char(' ')); }
// The joined words with a word typed after them: the run no longer ends the paragraph.
void KeysJoinedWordsThenMore(benchmark::State &state) {
    keysAtEnd(state, "joined words then more", QChar(0x00A0), QStringLiteral(" more"));
}

BENCHMARK(KeysJoinedWords)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(KeysPlainWords)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(KeysJoinedWordsThenMore)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    style::startManager();
    anim::startManager();
    emojiInit();
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // 2 * kKeyPairs keys a run: the time per key.
    for (const char *name : {"KeysJoinedWords", "KeysPlainWords", "KeysJoinedWordsThenMore"}) {
        const double run = reporter.time(std::string(name) + "/iterations:1/repeats:3");
        if (run >= 0) std::printf("%s: %.2f ms a key\n", name, run / (2 * kKeyPairs));
    }
    reporter.printTimeRatio("KeysJoinedWords/iterations:1/repeats:3",
                            "KeysPlainWords/iterations:1/repeats:3");
    reporter.printTimeRatio("KeysJoinedWordsThenMore/iterations:1/repeats:3",
                            "KeysPlainWords/iterations:1/repeats:3");
    for (const auto &kept : longestKeys()) {
        std::printf("longest key press %s: %.2f ms\n", kept.first.c_str(), kept.second);
    }
    for (const auto &kept : longestPastes()) {
        std::printf("longest paste %s: %.2f ms\n", kept.first.c_str(), kept.second);
    }
    const double pasteJoined = longestPastes()["joined words"];
    const double pastePlain = longestPastes()["plain words"];
    if (pasteJoined > 0 && pastePlain > 0) {
        std::printf("paste ratio joined / plain: %.2f\n", pasteJoined / pastePlain);
    }
    benchmark::Shutdown();
    anim::stopManager();
    return 0;
}
