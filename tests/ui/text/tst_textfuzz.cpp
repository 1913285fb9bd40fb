#include "textfuzzcheck.h"

#include "ui/text/TextParseOptions.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

const int kAllFlags = TextParseMentions | TextParseHashtags | TextParseBotCommands | TextParseMono;

// Random texts from pieces that matter to the readers: markers alone and in runs, whole
// and cut commands, lone surrogate halves, fences, addresses, marks and separators.
class Texts {
public:
    explicit Texts(quint32 seed) : _random(seed) {
        const char *const words[] = {"http://",
                                     "https://",
                                     "file://",
                                     "example.com",
                                     "a.zz",
                                     ".org/x?y=1",
                                     "@bob",
                                     "@1x",
                                     "#tag",
                                     "/start",
                                     "@somebot",
                                     "`",
                                     "```",
                                     "````",
                                     " ",
                                     "  ",
                                     "\n",
                                     "\t",
                                     "me",
                                     ".",
                                     ",",
                                     "!?",
                                     "(",
                                     ")",
                                     "[",
                                     "]",
                                     "<",
                                     ">",
                                     "{",
                                     "}",
                                     "_",
                                     "-",
                                     "=",
                                     "\\",
                                     "x",
                                     "9",
                                     ":80",
                                     "\u00E9",
                                     "e\u0301",
                                     "\u0301\u0302\u0303",
                                     "\u0441\u0430\u0439\u0442.\u0440\u0444",
                                     "\u3000",
                                     "\u0085",
                                     "\u00DF",
                                     "\uFF21",
                                     "\U0001F600"};
        for (const char *word : words) _pieces.push_back(QString::fromUtf8(word));
        const QChar m(TextCommand);
        _pieces.push_back(QString(m));
        _pieces.push_back(QString(3, m));
        _pieces.push_back(QString(QChar(ushort(0xD83D))));
        _pieces.push_back(QString(QChar(ushort(0xDE00))));
        _pieces.push_back(textcmdStartLink(ushort(5)));
        _pieces.push_back(textcmdStopLink());
        _pieces.push_back(textcmdSkipBlock(0x10, 0x10));
        _pieces.push_back(textcmdStartColor(1, 2, 3, 4));
        _pieces.push_back(
            textcmdLink(QStringLiteral("http://example.com/@bob #x"), QStringLiteral("here")));
        _pieces.push_back(QString(m) + QChar(ushort(0x08)) + QChar(ushort(0x0FFF)));
        _pieces.push_back(QString(m) + QChar(ushort(0x20)));
    }

    QString next(int length) {
        QString text;
        while (text.size() < length) {
            QString piece = _pieces.at(_random.bounded(_pieces.size()));
            // Cut one piece in four anywhere, commands included.
            if (_random.bounded(4) == 0) piece.truncate(_random.bounded(piece.size() + 1));
            text += piece;
        }
        return text;
    }

    quint32 number(quint32 limit) { return _random.bounded(limit); }

private:
    QRandomGenerator _random;
    QStringList _pieces;
};

} // namespace

class TextFuzzTest : public QObject {
    Q_OBJECT

private slots:
    void seededLoop() {
        Texts texts(20261217);
        int total = 0, found = 0;
        while (total < 40000) {
            const QString text = texts.next(1 + int(texts.number(400)));
            total += text.size();
            const int flags = (texts.number(4) == 0) ? 0 : int(texts.number(0x80));
            const bool rich = texts.number(2);
            for (const QString &problem :
                 {TextFuzz::checkCommands(text), TextFuzz::checkFolding(text),
                  TextFuzz::checkDetection(text, flags, rich)}) {
                QVERIFY2(problem.isEmpty(), qPrintable(problem));
            }
            QString copy = text;
            found += textParseEntities(copy, flags, rich).size();
        }
        QVERIFY(found > 100); // the texts do reach the detector's paths
    }

    // One long text through the detector with everything asked for, both ways.
    void longText() {
        Texts texts(7);
        const QString text = texts.next(40000);
        for (const bool rich : {false, true}) {
            const QString problem = TextFuzz::checkDetection(text, kAllFlags, rich);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        QVERIFY(TextFuzz::checkCommands(text).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TextFuzzTest)
#include "tst_textfuzz.moc"
