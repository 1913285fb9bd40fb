// The composer gallery (chat_composergallery) on an X server of the test's own: holding the
// record button with the X mouse records, and releasing it inside sends one recording with
// the recorder's sample count; dragging out before releasing sends none. Shots of the
// recording display land in the test output folder. Skipped when the X tools are missing.

#include "support/WidgetShots.h"
#include "support/XServerSession.h"

#include <QtTest>

using namespace TestSupport;

class XComposerTest : public QObject {
    Q_OBJECT

    XServerSession _x;

    bool mouse(const QStringList &args) { return _x.xdotool(args); }

private slots:
    void initTestCase() {
        const QString missing = XServerSession::missingTool(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/chat_composergallery");
        QVERIFY2(QFile::exists(gallery), qPrintable(gallery));
        QVERIFY2(_x.startServer(QStringLiteral("1024x768x24")), qPrintable(_x.error()));
        QVERIFY2(_x.startProgram(gallery, {}), qPrintable(_x.error()));
    }
    void cleanupTestCase() { _x.stop(); }

    void holdToRecord() {
        const QRect record = _x.geometry(QStringLiteral("record"));
        QVERIFY(record.isValid());
        const QString x = QString::number(record.center().x());
        const QString y = QString::number(record.center().y());
        QVERIFY(mouse({QStringLiteral("mousemove"), x, y}));
        QTest::qWait(200);
        QVERIFY(mouse({QStringLiteral("mousedown"), QStringLiteral("1")}));
        QTest::qWait(3300);
        const QImage screen = _x.screen();
        screen.save(testOutputDir() + QStringLiteral("/xcomposer_recording.png"));
        QVERIFY(mouse({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("onAudioRecordDone ")),
                 qPrintable(_x.lines().join('\n')));
        const int samples =
            _x.lineStarting(QStringLiteral("onAudioRecordDone ")).section(' ', 1).toInt();
        QVERIFY2(samples >= 3 * 48000, qPrintable(QString::number(samples)));

        // Out of the bar before the release: thrown away.
        QVERIFY(mouse({QStringLiteral("mousemove"), x, y}));
        QTest::qWait(200);
        QVERIFY(mouse({QStringLiteral("mousedown"), QStringLiteral("1")}));
        QTest::qWait(500);
        QVERIFY(mouse({QStringLiteral("mousemove"), x, QString::number(record.top() - 200)}));
        QTest::qWait(300);
        QVERIFY(mouse({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QVERIFY(!_x.waitForLine(QStringLiteral("onAudioRecordDone "), 1500));
    }
};

QTEST_MAIN(XComposerTest)
#include "tst_xcomposer.moc"
