// The chat screen gallery (chat_chatscreengallery) on an X server of the test's own, over the
// real local storage in a temporary account folder: text typed with the X keyboard into one
// chat comes back with its cursor after another chat was opened and left; the stored draft is
// nowhere in the folder in clear; a second start of the program on the same folder shows it
// in the composer. A shot of the restored chat lands in the test output folder. Skipped when
// the X tools are missing.

#include "support/WidgetShots.h"
#include "support/XServerSession.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

class XChatScreenTest : public QObject {
    Q_OBJECT

    XServerSession _x;
    QTemporaryDir _account;
    QString _gallery;

    QString lastLine(const QString &prefix) const {
        return _x.lineStarting(prefix + QLatin1Char(' ')).mid(prefix.size() + 1);
    }
    bool command(const QString &line) {
        return _x.tell(line) && _x.waitForLine(QStringLiteral("geometry field"));
    }

private slots:
    void initTestCase() {
        const QString missing =
            XServerSession::missingTool({QStringLiteral("Xvfb"), QStringLiteral("xdotool"),
                                         QStringLiteral("import"), QStringLiteral("python3")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        _gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/chat_chatscreengallery");
        QVERIFY2(QFile::exists(_gallery), qPrintable(_gallery));
        QVERIFY(_account.isValid());
        QVERIFY2(_x.startServer(QStringLiteral("800x600x24")), qPrintable(_x.error()));
    }
    void cleanupTestCase() { _x.stop(); }

    void draftSurvivesSwitchAndRestart() {
        const QString text = QStringLiteral("draft typed on X");
        QVERIFY2(_x.startProgram(_gallery, {_account.path()}), qPrintable(_x.error()));
        QVERIFY(command(QStringLiteral("open u1")));
        const QRect field = _x.geometry(QStringLiteral("field"));
        QVERIFY(field.isValid());
        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(field.center().x()),
                            QString::number(field.center().y())}));
        QVERIFY(_x.xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QTest::qWait(200);
        QVERIFY(_x.xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}));
        QTest::qWait(300);

        QVERIFY(command(QStringLiteral("open u2")));
        QCOMPARE(lastLine(QStringLiteral("text")), QString());
        QVERIFY(command(QStringLiteral("open u1")));
        QCOMPARE(lastLine(QStringLiteral("text")), text);
        QCOMPARE(lastLine(QStringLiteral("cursor")), QString::number(text.size()));
        QTest::qWait(300);
        const QImage shot = _x.screen();
        QVERIFY(!shot.isNull());
        shot.save(testOutputDir() + QStringLiteral("/xchatscreen_restored.png"));

        QVERIFY(_x.tell(QStringLiteral("quit")));
        QVERIFY(_x.waitForLine(QStringLiteral("geometry field")));
        QTest::qWait(500);

        // The account folder as the storage layer left it: the text is in no file in clear.
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral(TESSALY_DRAFT_IN_CLEAR), _account.path(), text});
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QStringLiteral("0"));

        // A second start on the same folder.
        QVERIFY2(_x.startProgram(_gallery, {_account.path()}), qPrintable(_x.error()));
        QVERIFY(command(QStringLiteral("open u1")));
        QCOMPARE(lastLine(QStringLiteral("text")), text);
        QTest::qWait(300);
        _x.screen().save(testOutputDir() + QStringLiteral("/xchatscreen_second_start.png"));
        QVERIFY(_x.tell(QStringLiteral("quit")));
        QVERIFY(_x.waitForLine(QStringLiteral("geometry field")));
    }
};

QTEST_MAIN(XChatScreenTest)
#include "tst_xchatscreen.moc"
