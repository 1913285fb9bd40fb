// The About box on a real X server (boxes_gallery about --log): "#quillbee#" typed with
// xdotool toggles test mode once; the debug log, read as a file, holds "switch testmode to 1",
// and the tips box takes the About box's place. Skipped when the X tools are missing.

#include "support/XServerSession.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace TestSupport;

namespace {

// The gallery starts in a few seconds under the sanitizers, more on a loaded machine: a bound,
// not a measure.
constexpr int kSlowStartMs = 60000;

QString debugLogs(const QString &workdir) {
    QString all;
    const QDir logs(workdir + QStringLiteral("DebugLogs"));
    for (const QString &name : logs.entryList(QDir::Files)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly)) all += QString::fromUtf8(file.readAll());
    }
    return all;
}

} // namespace

class XAboutTest : public QObject {
    Q_OBJECT

    XServerSession _x;

private slots:
    void initTestCase() {
        const QString missing = XServerSession::missingTool(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        QVERIFY2(_x.startServer(QStringLiteral("1280x1024x24")), qPrintable(_x.error()));
    }

    void typedWordSwitchesTestModeOn() {
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/boxes_gallery");
        QVERIFY2(_x.startProgram(gallery, {QStringLiteral("about"), QStringLiteral("--log")},
                                 kSlowStartMs),
                 qPrintable(_x.error()));
        const QString workdir = _x.lineStarting(QStringLiteral("workdir ")).mid(8);
        QVERIFY(!workdir.isEmpty());
        const QRect box = _x.geometry(QStringLiteral("box"));
        // A click on the box's empty top gives the window the keyboard (no window manager).
        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(box.center().x()),
                            QString::number(box.top() + 20), QStringLiteral("click"),
                            QStringLiteral("1")}));
        QTest::qWait(200);
        QVERIFY(_x.xdotool({QStringLiteral("type"), QStringLiteral("#quillbee#")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("testmode "), kSlowStartMs),
                 qPrintable(_x.lines().join('\n')));
        QCOMPARE(_x.lineStarting(QStringLiteral("testmode ")), QStringLiteral("testmode 1"));
        QVERIFY2(debugLogs(workdir).contains(QStringLiteral("switch testmode to 1")),
                 qPrintable(debugLogs(workdir)));
        QTest::qWait(500);
        _x.screen().save(QStringLiteral("xabout_tips.png"));
    }
};

QTEST_MAIN(XAboutTest)
#include "tst_xabout.moc"
