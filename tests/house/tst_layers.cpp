// The layer walls: a library folder includes only its own layer and the layers below it,
// in the order of TESSALY_LAYERS (top-level CMakeLists.txt).

#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// Split once, on the first call. The lowest layer comes first, so a layer's index is its height,
// which checkInclude() compares.
const QStringList &layers() {
    static const QStringList list =
        QString::fromLatin1(TESSALY_LAYER_LIST).split(QLatin1Char(','), Qt::SkipEmptyParts);
    return list;
}

// The layer a checkout-relative path belongs to: the longest layer folder that holds it.
QString layerOf(const QString &path, const QStringList &order) {
    // The added slash keeps "core" from claiming "corelib/x.h". With both "ui" and "ui/style" in
    // the order, "ui/style/a.cpp" belongs to "ui/style", wherever the two stand in the list. The
    // result stays empty when no layer holds the path.
    QString best;
    for (const QString &layer : order) {
        if (path.startsWith(layer + QLatin1Char('/')) && layer.size() > best.size()) best = layer;
    }
    return best;
}

// Why one include breaks the walls, or an empty text when it is allowed. `file` is the
// including file and `existing` the files of the checkout, both relative to its root.
// A name found beside the including file is that file; any other is taken from the root.
// Names outside every layer folder (generated code, Qt headers in quotes) are allowed,
// unless their first folder is a layer's or is the tests' or the benchmarks'.
QString checkInclude(const QStringList &order, const QString &file, const QString &include,
                     const QSet<QString> &existing) {
    const QString from = layerOf(file, order);
    // A file outside every layer has no height to compare, so its includes are not judged.
    if (from.isEmpty()) return QString();
    // This works on text alone and does not touch the disk. From "core/logs.cpp",
    // "../xmpp/JxClient.h" becomes "core/../xmpp/JxClient.h" and then "xmpp/JxClient.h", so a
    // detour through ".." is judged by the layer it ends in.
    const QString beside = QDir::cleanPath(QFileInfo(file).path() + QLatin1Char('/') + include);
    const QString target = existing.contains(beside) ? beside : QDir::cleanPath(include);
    const QString to = layerOf(target, order);
    if (to.isEmpty()) {
        const QString top = target.section(QLatin1Char('/'), 0, 0);
        // A ".." still in front after cleaning means that the name leads out of the checkout and
        // matched no known file, so it is refused as well.
        bool layerFolder = top == QLatin1String("tests") || top == QLatin1String("bench") ||
                           top == QLatin1String("..");
        for (const QString &layer : order) {
            // Only the first folder is compared: if "ui/style" is a layer, "ui/other/x.h" is
            // refused although no layer holds it. The slash is required so that a bare name equal
            // to a layer's folder does not count as a path into it.
            if (target.contains(QLatin1Char('/')) && layer.section(QLatin1Char('/'), 0, 0) == top)
                layerFolder = true;
        }
        return layerFolder ? QStringLiteral("%1 reaches %2, which is in no layer").arg(from, target)
                           : QString();
    }
    // Both names came out of the order, so neither index is -1. Equal indexes pass, which allows a
    // layer its own files. Sublayers such as "ui/style" and "ui/text" are ranked by their places
    // in the list, not by the folder they share.
    if (order.indexOf(to) > order.indexOf(from))
        return QStringLiteral("%1 includes %2, a layer above it").arg(from, to);
    return QString();
}

// One source file under two names: the relative one is judged and reported, the absolute one is
// opened.
struct SourceFile {
    QString path; // relative to the checkout
    QString absolute;
};

QList<SourceFile> sourcesOfLayers(const QString &root) {
    QList<SourceFile> out;
    // When one layer's folder lies inside another's, the walk meets the inner files twice; this
    // keeps each file, and so each failure, to one entry.
    QSet<QString> seen;
    for (const QString &layer : layers()) {
        QDirIterator it(root + QLatin1Char('/') + layer,
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString absolute = it.next();
            const QString relative = QDir(root).relativeFilePath(absolute);
            if (!seen.contains(relative)) {
                seen.insert(relative);
                out.append({relative, absolute});
            }
        }
    }
    return out;
}

} // namespace

class LayersTest : public QObject {
    Q_OBJECT

private slots:
    void listIsSane() {
        QVERIFY(layers().size() > 5);
        QCOMPARE(layers().first(), QStringLiteral("platform"));
        const QStringList all = layers();
        // indexOf() finds the first match only, so a layer listed twice would have an unclear
        // height. The set drops repeats, and equal sizes mean there were none.
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), all.size());
    }

    // These paths need not exist on disk, but the verdicts rest on the real layer list, so
    // reordering the layers can change what a row should expect.
    void planted_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("include");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("down") << "xmpp/JxClient.cpp"
                              << "core/logs.h" << true;
        QTest::newRow("own layer") << "crypto/sm2.cpp"
                                   << "crypto/sm_wipe.h" << true;
        QTest::newRow("beside") << "xmpp/JxClient.cpp"
                                << "JxStanza.h" << true;
        QTest::newRow("bottom") << "core/logs.cpp"
                                << "platform/platform.h" << true;
        QTest::newRow("generated") << "protocol/x.cpp"
                                   << "protocol/tessaly.pb.h" << true;
        // A bare name that is not found beside the file has no folder, belongs to no layer and is
        // let through.
        QTest::newRow("moc") << "xmpp/JxClient.cpp"
                             << "moc_JxClient.cpp" << true;
        QTest::newRow("session subfolders") << "session/message/A.cpp"
                                            << "session/peer/B.h" << true;
        QTest::newRow("up") << "core/logs.cpp"
                            << "xmpp/JxClient.h" << false;
        QTest::newRow("platform up") << "platform/p.cpp"
                                     << "core/logs.h" << false;
        QTest::newRow("up by ..") << "core/logs.cpp"
                                  << "../xmpp/JxClient.h" << false;
        QTest::newRow("sublayer up") << "ui/style/a.cpp"
                                     << "ui/text/b.h" << false;
        QTest::newRow("media sideways") << "media/audio/a.cpp"
                                        << "media/viewer/b.h" << false;
        QTest::newRow("tests") << "crypto/x.cpp"
                               << "tests/support/LogCapture.h" << false;
        QTest::newRow("out of tree") << "core/x.cpp"
                                     << "../../etc/passwd" << false;
    }
    void planted() {
        QFETCH(QString, file);
        QFETCH(QString, include);
        QFETCH(bool, allowed);
        // Stands in for the checkout's files. "up by .." resolves to the listed xmpp/JxClient.h
        // and is refused as a higher layer; "out of tree" matches nothing here and is refused for
        // its leading "..".
        const QSet<QString> existing{QStringLiteral("xmpp/JxStanza.h"),
                                     QStringLiteral("core/logs.h"),
                                     QStringLiteral("xmpp/JxClient.h")};
        const QString why = checkInclude(layers(), file, include, existing);
        QVERIFY2(why.isEmpty() == allowed, qPrintable(file + " -> " + include + ": " + why));
    }

    // Every quoted include of every library folder keeps the walls.
    void tree() {
        const QString root = TestSupport::sourceDir();
        QVERIFY(!root.isEmpty());
        const QList<SourceFile> files = sourcesOfLayers(root);
        QVERIFY(files.size() > 20);
        QSet<QString> existing;
        // The set must be complete before the first include is judged, since a file may include a
        // header that comes later in the list.
        for (const SourceFile &f : files) existing.insert(f.path);
        // Includes in angle brackets do not match and are not judged. The match goes line by line
        // without preprocessing, so an include inside an inactive #if block is judged too.
        static const QRegularExpression includeLine(
            QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
        // Failures are collected rather than stopping at the first, so one run lists every broken
        // include with its file and line.
        QStringList failures;
        for (const SourceFile &f : files) {
            QFile in(f.absolute);
            QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(f.absolute));
            int line = 0;
            while (!in.atEnd()) {
                ++line;
                const QString text = QString::fromUtf8(in.readLine());
                const QRegularExpressionMatch m = includeLine.match(text);
                if (!m.hasMatch()) continue;
                const QString why = checkInclude(layers(), f.path, m.captured(1), existing);
                if (!why.isEmpty())
                    failures << QStringLiteral("%1:%2: %3").arg(f.path).arg(line).arg(why);
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(LayersTest)
#include "tst_layers.moc"
