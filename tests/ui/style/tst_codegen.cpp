// The table generator as the build runs it: a fixture with one entry of every kind gives the
// expected source, and every refusal stops it with the line it names.

#include "support/FileBytes.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The outcome of one generator run. An exit code of -1 covers a run that never started, timed out
// or crashed, so a comparison with 0 or 1 fails for all of these.
struct Run {
    int exitCode = -1;
    QString errors;
};

// Runs the generator and blocks until it ends, for 60 seconds at most. The table and the output
// folder come first on the command line, and `more` is appended after them. On a timeout the
// default Run is returned, with empty errors, and the QProcess destructor kills a child that is
// still running.
Run generate(const QString &input, const QString &outDir, const QStringList &more = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Glyphs are drawn on the offscreen platform, whose screen the leak checker sees at exit.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    // This has to come before start(), as a running process keeps the environment it was given.
    // The copy of the system environment keeps everything else the generator inherits.
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(STYLE_CODEGEN_PATH), QStringList{input, outDir} + more);
    if (!p.waitForFinished(60000)) return {};
    // exitCode() means something only after a normal exit, so a crash is turned into -1 here.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

} // namespace

class CodegenTest : public QObject {
    Q_OBJECT

private slots:
    // Also shows the rounding: 10 → 12, 23 → 29, −30 → −37 at 125 %; 39 → 58, −1 → −1 at
    // 150 %.
    void everyKind() {
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const QString fixtures = TestSupport::fixturePath(QStringLiteral("ui/style/fixtures"));
        const Run run = generate(fixtures + QStringLiteral("/all_kinds.table"), out.path());
        // Compared before the exit code so that a failure shows the generator's own message. A run
        // that never started or timed out also has empty errors and passes here; the exit code
        // check catches it.
        QCOMPARE(run.errors, QString());
        QCOMPARE(run.exitCode, 0);
        // The comparison is byte for byte, so even a change of white space in the generated source
        // needs the expected files updated with it.
        QCOMPARE(TestSupport::readFileBytes(out.path() + QStringLiteral("/style_auto.h")),
                 TestSupport::readFileBytes(fixtures + QStringLiteral("/all_kinds_auto_h.txt")));
        QCOMPARE(TestSupport::readFileBytes(out.path() + QStringLiteral("/style_auto.cpp")),
                 TestSupport::readFileBytes(fixtures + QStringLiteral("/all_kinds_auto_cpp.txt")));

        // The placeholder sheets: one per scale at the entry's resource paths, each cell
        // outlined, and the resource list naming them.
        const std::pair<const char *, QSize> sheets[] = {{"a.png", QSize(396, 400)},
                                                         {"b.png", QSize(495, 500)},
                                                         {"c.png", QSize(594, 600)},
                                                         {"d.png", QSize(792, 800)}};
        // The sizes are 396 x 400 at 100, 125, 150 and 200 %: 396 * 1.25 = 495 and 400 * 1.25 =
        // 500, for example. A sheet that is missing or can't be read loads as a null image of size
        // 0 x 0 and fails here too.
        for (const auto &sheet : sheets) {
            const QImage image(out.filePath(QLatin1String(sheet.first)));
            QCOMPARE(image.size(), sheet.second);
        }
        const QImage small(out.filePath(QStringLiteral("a.png")));
        QCOMPARE(qAlpha(small.pixel(348, 71)), 255); // the shadow cell's corner
        QCOMPARE(qAlpha(small.pixel(395, 71)), 255); // and its right edge, at the sheet's
        QCOMPARE(qAlpha(small.pixel(300, 300)), 0);  // nothing outside the cells
        // The outline is one pixel wide: the cell starts at (276, 1), so (277, 2) is the first
        // pixel within it and must be transparent.
        QCOMPARE(qAlpha(small.pixel(277, 2)), 0);    // inside a cell (276, 1, 19, 19)
        QCOMPARE(qAlpha(small.pixel(276, 19)), 255); // its left edge
        const QImage large(out.filePath(QStringLiteral("d.png")));
        // (276, 1) doubled is (552, 2), the top left corner of the cell at 200 %.
        QCOMPARE(qAlpha(large.pixel(552, 2)), 255); // the same cell doubled
        const QByteArray qrc =
            TestSupport::readFileBytes(out.filePath(QStringLiteral("style_sprites.qrc")));
        QVERIFY(qrc.contains("<file>a.png</file>") && qrc.contains("<file>d.png</file>"));
    }

    void refusals_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("why");
        const QString ok = QStringLiteral("# fine\nfirst number 4\n");
        QTest::newRow("duplicate name") << ok + "first point 1,2\n"
                                        << 3 << "duplicate name 'first'";
        QTest::newRow("unknown kind") << ok + "x colour 1,2,3\n" << 3 << "unknown kind 'colour'";
        QTest::newRow("unknown record type") << ok + "x record fancyButton a=1\n"
                                             << 3 << "unknown record type 'fancyButton'";
        QTest::newRow("unknown field") << ok + "x record linkButton color=1,2,3 downColour=1,2,3\n"
                                       << 3 << "unknown field 'downColour'";
        // Both fields are known and well formed, so only their order can be refused.
        QTest::newRow("field out of order")
            << ok + "x record linkButton downColor=1,2,3 color=1,2,3\n"
            << 3 << "out of order";
        QTest::newRow("field missing")
            << ok + "x record linkButton color=1,2,3 downColor=1,2,3 font=14,0,0 overColor=0,0,0\n"
            << 3 << "field 'overFont' missing";
        QTest::newRow("non-integer number") << ok + "x number 1.5\n" << 3 << "not an integer";
        QTest::newRow("non-integer point") << ok + "x point 1,2.5\n" << 3 << "not an integer";
        QTest::newRow("non-integer record number")
            << ok + "x record flatLabel align=left font=14,0,0 extra=0 width=10.5\n"
            << 3 << "field 'width': scalable value";
        QTest::newRow("unscaled colour") << ok + "x color 1,2,3 unscaled\n"
                                         << 3 << "'unscaled' on a color";
        QTest::newRow("unscaled sprite") << ok + "x sprite 1,2,3,4 unscaled\n"
                                         << 3 << "'unscaled' on a sprite";
        QTest::newRow("colour above 255") << ok + "x color 1,256,3\n" << 3 << "out of 0 to 255";
        QTest::newRow("font size 1024") << ok + "x font 1024,0,0\n" << 3 << "font size 1024";
        // 512 is in range at 100 % but becomes 1024 at 200 %, so the limit has to hold for the
        // scaled sizes, not just for the size written in the table.
        QTest::newRow("font size 1024 at 200 %") << ok + "x font 512,0,0\n"
                                                 << 3 << "font size 1024";
        QTest::newRow("font flags 8") << ok + "x font 14,8,0\n" << 3 << "font flags 8";
        QTest::newRow("unknown family") << ok + "x font 14,0,2\n" << 3 << "font family 2";
        // The cell fits in height, but 390 + 10 = 400 goes past the width of 396.
        QTest::newRow("cell outside the sheet") << ok + "x sprite 390,0,10,10\n"
                                                << 3 << "outside the 396 x 400 sheet";
        QTest::newRow("cell below the sheet") << ok + "x sprite 0,395,10,10\n" << 3 << "outside";
        QTest::newRow("cell in a record outside")
            << ok + "x record sysButton color=1,2,3 duration=1 icon=0,0,400,1 overColor=1,1,1 "
                    "size=1,1\n"
            << 3 << "field 'icon': sprite cell outside";
        QTest::newRow("unknown easing") << ok + "x transition bounce\n"
                                        << 3 << "unknown transition 'bounce'";
        QTest::newRow("unterminated string") << ok + "x string \":/a.png\n" << 3 << "unterminated";
        QTest::newRow("two strings") << ok + "x string \":/a\" \":/b\"\n"
                                     << 3 << "one quoted text or four";
        QTest::newRow("not a name") << ok + "9x number 1\n" << 3 << "is not a name";
        QTest::newRow("sheet path leaving the folder")
            << ok + "x string \":/a.png\" \":/../b.png\" \":/c.png\" \":/d.png\"\n"
            << 3 << "is not a resource path";
        QTest::newRow("second sheet")
            << ok + "x string \":/a.png\" \":/b.png\" \":/c.png\" \":/d.png\"\n"
                    "y string \":/e.png\" \":/f.png\" \":/g.png\" \":/h.png\"\n"
            << 4 << "the sprite sheet is named at line 3";
    }
    // Writes the row's table to a folder of its own, runs the generator on it and checks the exit
    // code, the place, the reason and that no source was produced.
    void refusals() {
        QFETCH(QString, table);
        QFETCH(int, line);
        QFETCH(QString, why);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString input = dir.filePath(QStringLiteral("bad.table"));
        QVERIFY(TestSupport::writeFileBytes(input, table.toUtf8()));
        const Run run = generate(input, dir.filePath(QStringLiteral("out")));
        QCOMPARE(run.exitCode, 1);
        // The error must start with the input path just as it was passed in, then the line, as in
        // "<path>:3: error: ".
        const QString where = QStringLiteral("%1:%2: error: ").arg(input).arg(line);
        QVERIFY2(run.errors.startsWith(where), qPrintable(run.errors));
        QVERIFY2(run.errors.contains(why), qPrintable(run.errors));
        QCOMPARE(run.errors.count(QLatin1Char('\n')), 1); // the fine lines pass
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out/style_auto.cpp"))));
    }

#ifdef TESSALY_ICON_FONT
    // The sheets drawn from the artwork table: a glyph lands in its cell in its colour, and a
    // row that names nothing real, or a cell without a row, stops the build naming it.
    void artwork_data() {
        // An empty `why` marks a row that must succeed; otherwise it is a part of the expected
        // error. The font is a column so that one row can name a file that doesn't exist.
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("why");
        const QString font = QStringLiteral(TESSALY_ICON_FONT);
        QTest::newRow("drawn") << "cell tick done red\n" << font << QString();
        QTest::newRow("badge and shape") << "cell tick cloud+lock red bg=white shape=circle\n"
                                         << font << QString();
        QTest::newRow("no row") << "# nothing\n" << font << "no row for the sprite cell 'tick'";
        QTest::newRow("unknown glyph") << "cell tick sendd red\n"
                                       << font << "artwork.table:1: unknown glyph 'sendd'";
        QTest::newRow("unknown colour") << "cell tick done blue\n"
                                        << font << "unknown colour 'blue'";
        QTest::newRow("on a surface") << "cell tick done red on=white\n" << font << QString();
        QTest::newRow("on an unknown surface") << "cell tick done red on=blue\n"
                                               << font << "unknown colour 'blue'";
        QTest::newRow("unknown key") << "cell tick done red wobble=1\n"
                                     << font << "unknown key 'wobble'";
        QTest::newRow("shape without colour") << "cell tick done red shape=circle\n"
                                              << font << "a shape needs bg=<colour>";
        QTest::newRow("two rows") << "cell tick done red\ncell tick done red\n"
                                  << font << "artwork.table:2: 'tick' has a row already";
        // The artwork row itself is good, so only the font can be refused.
        QTest::newRow("no font") << "cell tick done red\n"
                                 << QStringLiteral("/nonexistent/Icons.ttf")
                                 << "cannot load the icon font";
    }

    // Draws the sheets for a table with a single cell, then either expects the error or counts
    // pixels in the smallest and the largest sheet.
    void artwork() {
        QFETCH(QString, rows);
        QFETCH(QString, font);
        QFETCH(QString, why);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString table = dir.filePath(QStringLiteral("small.table"));
        // The artwork rows refer to these names: `red` and `white` are known colours, `blue` is
        // not, and `tick` is the only cell that needs a row.
        QVERIFY(TestSupport::writeFileBytes(
            table, "spriteFile string \":/a.png\" \":/b.png\" \":/c.png\" \":/d.png\"\n"
                   "red color 255,0,0\nwhite color 255,255,255\ntick sprite 10,10,20,20\n"));
        const QString art = dir.filePath(QStringLiteral("artwork.table"));
        QVERIFY(TestSupport::writeFileBytes(art, rows.toUtf8()));
        const QString out = dir.filePath(QStringLiteral("out"));
        const Run run =
            generate(table, out,
                     {QStringLiteral("--art"), art, QStringLiteral(TESSALY_ICON_CODEPOINTS), font});
        if (!why.isEmpty()) {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.errors.contains(why), qPrintable(run.errors));
            // A refused run must not leave the largest sheet behind.
            QVERIFY(!QFile::exists(out + QStringLiteral("/d.png")));
            return;
        }
        QCOMPARE(run.exitCode, 0);
        for (const QString &sheet : {QStringLiteral("a.png"), QStringLiteral("d.png")}) {
            const QImage image(out + QLatin1Char('/') + sheet);
            QVERIFY(!image.isNull());
            const int scale = sheet == QLatin1String("a.png") ? 1 : 2;
            int red = 0, outside = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    // Any pixel that isn't fully transparent counts, so even a faint smoothed edge
                    // spilling out of the cell fails the test.
                    if (!qAlpha(pixel)) continue;
                    // The cell covers 10 to 29 in both directions in a.png and 20 to 59 in d.png.
                    const bool in =
                        QRect(10 * scale, 10 * scale, 20 * scale, 20 * scale).contains(x, y);
                    if (!in) ++outside;
                    // Only opaque pixels with full red and no green count as glyph. This leaves
                    // out blended edges and the white badge, whose green is 255.
                    if (in && qAlpha(pixel) == 255 && qRed(pixel) == 255 && qGreen(pixel) == 0)
                        ++red;
                }
            }
            QCOMPARE(outside, 0);
            // The minimum grows with the side of the cell, not its area: more than 20 pixels in
            // a.png and more than 40 in d.png.
            QVERIFY2(red > 20 * scale, qPrintable(sheet));
        }
    }
#endif
};

// No GUI application is needed here: the test only loads images, and the glyphs are drawn in the
// generator's process.
QTEST_GUILESS_MAIN(CodegenTest)
#include "tst_codegen.moc"
