// The emoji panel of the composer gallery (chat_composergallery) on an X server of the test's
// own: the pointer on the emoji button shows the panel, and clicking the third emoji of
// "People" puts its text into the message field, read back from the clipboard after Ctrl+A
// and Ctrl+C. Shots of the panel land in the test output folder. Skipped when the X tools
// are missing.

#include "support/WidgetShots.h"
#include "support/XServerSession.h"
#include "ui/emoji/emojiconfig.h"

#include <QtTest>

using namespace TestSupport;

namespace {

// The share of a rectangle of the screen that differs from another shot.
double changed(const QImage &a, const QImage &b, const QRect &r) {
    int differ = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2) {
        for (int x = r.left(); x <= r.right(); x += 2) {
            ++all;
            if (a.pixel(x, y) != b.pixel(x, y)) ++differ;
        }
    }
    return all ? double(differ) / all : 0.;
}

} // namespace

class XEmojiPanTest : public QObject {
    Q_OBJECT

    XServerSession _x;

    bool xdo(const QStringList &args) { return _x.xdotool(args); }
    bool moveTo(const QPoint &p) {
        return xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    }
    bool click() { return xdo({QStringLiteral("click"), QStringLiteral("1")}); }

private slots:
    void initTestCase() {
        const QString missing =
            XServerSession::missingTool({QStringLiteral("Xvfb"), QStringLiteral("xdotool"),
                                         QStringLiteral("import"), QStringLiteral("xclip")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        emojiInit();
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/chat_composergallery");
        QVERIFY2(QFile::exists(gallery), qPrintable(gallery));
        QVERIFY2(_x.startServer(QStringLiteral("1024x768x24")), qPrintable(_x.error()));
        QVERIFY2(_x.startProgram(gallery, {}), qPrintable(_x.error()));
    }
    void cleanupTestCase() { _x.stop(); }

    void pickIntoField() {
        const QRect button = _x.geometry(QStringLiteral("emoji"));
        const QRect tab = _x.geometry(QStringLiteral("peopleTab"));
        const QRect third = _x.geometry(QStringLiteral("peopleThird"));
        const QRect composer = _x.geometry(QStringLiteral("composer"));
        const QRect panelArea = _x.geometry(QStringLiteral("emojiPan")).adjusted(12, 12, -12, -12);
        QVERIFY(button.isValid() && tab.isValid() && third.isValid() && composer.isValid());
        QVERIFY(panelArea.isValid());

        QVERIFY(moveTo(composer.center()));
        QTest::qWait(300);
        const QImage before = _x.screen();

        QVERIFY(moveTo(button.center()));
        QTest::qWait(600);
        const QImage shown = _x.screen();
        shown.save(testOutputDir() + QStringLiteral("/xemojipan_shown.png"));
        QVERIFY2(changed(before, shown, panelArea) > 0.3,
                 qPrintable(QString::number(changed(before, shown, panelArea))));

        // Straight from the button onto the panel: it stays.
        QVERIFY(moveTo(tab.center()));
        QTest::qWait(400);
        QVERIFY(click());
        QTest::qWait(400);
        const QImage people = _x.screen();
        people.save(testOutputDir() + QStringLiteral("/xemojipan_people.png"));
        QVERIFY(changed(shown, people, panelArea) > 0.05);

        QVERIFY(moveTo(third.center()));
        QTest::qWait(300);
        QVERIFY(click());
        QTest::qWait(300);
        _x.screen().save(testOutputDir() + QStringLiteral("/xemojipan_picked.png"));

        // Into the field: select everything, copy, read the clipboard.
        const QRect record = _x.geometry(QStringLiteral("record"));
        QVERIFY(moveTo(QPoint(composer.left() + 60, record.center().y())));
        QTest::qWait(500);
        QVERIFY(click());
        QTest::qWait(200);
        QVERIFY(xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        QVERIFY(xdo({QStringLiteral("key"), QStringLiteral("ctrl+c")}));
        QTest::qWait(300);
        const QString text = QString::fromUtf8(
            _x.run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                             QStringLiteral("clipboard")}));
        const EmojiPtr expected = emojiPack(dbietPeople).at(2);
        QCOMPARE(text, emojiString(expected));
    }
};

QTEST_MAIN(XEmojiPanTest)
#include "tst_xemojipan.moc"
