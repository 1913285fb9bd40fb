// Reading a stanza must never crash and never produce output that breaks the stream,
// whatever arrives. Mutated copies of real stanzas (fixed seed, so a failure repeats)
// go through every parser; what each one writes back must be well-formed XML, and a
// second read and write must give the same bytes.

#include "stanzafuzzcheck.h"

#include "support/TestSupport.h"

#include <QtTest>

#include <random>

using StanzaFuzz::checkAll;

namespace {

QByteArray mutate(const QByteArray &seed, std::mt19937 &rng) {
    static const char alphabet[] = "<>&;'\"=/: x#\n!?[]-";
    QByteArray s = seed;
    const int rounds = 1 + int(rng() % 4);
    for (int r = 0; r < rounds && !s.isEmpty(); ++r) {
        const int at = int(rng() % uint(s.size()));
        switch (rng() % 6) {
        case 0: s.truncate(at); break;
        case 1: s[at] = alphabet[rng() % (sizeof(alphabet) - 1)]; break;
        case 2: s[at] = char(rng() % 256); break;
        case 3: s.insert(at, alphabet[rng() % (sizeof(alphabet) - 1)]); break;
        case 4: s.remove(at, int(rng() % 16)); break;
        case 5: {
            const int len = int(rng() % 64);
            s.insert(int(rng() % uint(s.size() + 1)), s.mid(at, len));
            break;
        }
        }
    }
    return s;
}

} // namespace

class TestStanzaFuzz : public QObject {
    Q_OBJECT
private slots:
    void seedsAreClean();
    void mutatedInputs();
};

static QList<QByteArray> seeds() {
    QList<QByteArray> list;
    const QByteArray file =
        TestSupport::readFixture(QStringLiteral("xmpp/fixtures/seed-stanzas.txt"));
    for (const QByteArray &line : file.split('\n')) {
        if (!line.isEmpty()) list << line;
    }
    for (const char *name : {"xmpp/fixtures/caps-simple.xml", "xmpp/fixtures/caps-complex.xml"}) {
        list << TestSupport::readFixture(QLatin1String(name));
    }
    return list;
}

void TestStanzaFuzz::seedsAreClean() {
    const QList<QByteArray> list = seeds();
    QVERIFY(list.size() >= 8);
    for (const QByteArray &seed : list) {
        QDomDocument doc;
        QVERIFY2(doc.setContent(seed, true), seed.constData());
        const QString problems = checkAll(doc.documentElement(), StanzaFuzz::isStrictXml(seed));
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
}

void TestStanzaFuzz::mutatedInputs() {
    const QList<QByteArray> list = seeds();
    std::mt19937 rng(20240617u);
    int parsed = 0;
    int checked = 0;
    const int iterations = 4000;
    for (int i = 0; i < iterations; ++i) {
        const QByteArray input = mutate(list.at(int(rng() % uint(list.size()))), rng);
        for (bool namespaces : {true, false}) {
            QDomDocument doc;
            if (!doc.setContent(input, namespaces)) continue;
            ++parsed;
            const bool strict = namespaces && StanzaFuzz::isStrictXml(input);
            checked += strict;
            const QString problems = checkAll(doc.documentElement(), strict);
            if (!problems.isEmpty()) {
                QFAIL(qPrintable(QStringLiteral("input #%1: %2\n%3")
                                     .arg(i)
                                     .arg(QString::fromUtf8(input), problems)));
            }
        }
    }
    // The loop must have exercised the readers, not just the XML parser's error path.
    QVERIFY2(parsed > iterations / 4, qPrintable(QString::number(parsed)));
    QVERIFY2(checked > iterations / 20, qPrintable(QString::number(checked)));
}

QTEST_GUILESS_MAIN(TestStanzaFuzz)
#include "tst_fuzz.moc"
