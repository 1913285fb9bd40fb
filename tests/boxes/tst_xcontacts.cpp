// The contacts box of the gallery (boxes_gallery contacts: the organisation fixture's tree) on
// a real X server: the rows are read from screenshots by their separator lines, one per row of
// the style table's row height, before and after an xdotool click on the first department.
// The click shows its two sub-departments, folded, one indentation step in. Skipped when the X
// tools are missing.

#include "support/XServerSession.h"
#include "ui/style/style_auto.h"

#include <QtTest>

using namespace TestSupport;

namespace {

constexpr int kSlowStartMs = 60000;

// Where each row's separator starts (its left end), top to bottom, until a row has none.
QList<int> rowLefts(const QImage &screen, const QRect &box, int listTop, int rowHeight) {
    QList<int> lefts;
    for (int bottom = listTop + rowHeight - 1; bottom < box.bottom(); bottom += rowHeight) {
        int left = -1;
        for (int x = box.left() + 1; x < box.right() - 1; ++x) {
            const QColor c = screen.pixelColor(x, bottom);
            // The separator is a light grey line on the white list.
            if (c.red() < 248 && c.red() > 200 && qAbs(c.red() - c.blue()) < 8) {
                left = x;
                break;
            }
        }
        if (left < 0) break;
        lefts << left - box.left();
    }
    return lefts;
}

} // namespace

class XContactsTest : public QObject {
    Q_OBJECT

    XServerSession _x;

private slots:
    void initTestCase() {
        const QString missing = XServerSession::missingTool(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        style::startManager();
        QVERIFY2(_x.startServer(QStringLiteral("1280x1024x24")), qPrintable(_x.error()));
    }

    void clickedDepartmentShowsItsChildren() {
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/boxes_gallery");
        QVERIFY2(_x.startProgram(gallery, {QStringLiteral("contacts")}, kSlowStartMs),
                 qPrintable(_x.error()));
        const QRect box = _x.geometry(QStringLiteral("box"));
        QVERIFY(box.isValid());
        const int rowHeight = int(st::publicPeerBoxPeerHeight);
        const int listTop = box.top() + int(st::boxTitleHeight) + int(st::boxSearchField.height) +
                            int(st::lineWidth);
        const auto away = [this] {
            return _x.xdotool(
                {QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")});
        };
        QVERIFY(away());
        QTest::qWait(500);
        const QList<int> before = rowLefts(_x.screen(), box, listTop, rowHeight);
        // Two departments and two contacts without one, all at the top level.
        QCOMPARE(before.size(), 4);
        QCOMPARE(before.count(before.first()), 4);

        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(box.center().x()),
                            QString::number(listTop + rowHeight / 2), QStringLiteral("click"),
                            QStringLiteral("1")}));
        QVERIFY(away());
        QTest::qWait(500);
        const QImage shot = _x.screen();
        const QList<int> after = rowLefts(shot, box, listTop, rowHeight);
        const int step = int(st::publicPeerBoxPeerDeepSkip);
        const int top = before.first();
        QCOMPARE(after, QList<int>({top, top + step, top + step, top, top, top}));
        shot.save(QStringLiteral("xcontacts_spread.png"));
    }
};

QTEST_MAIN(XContactsTest)
#include "tst_xcontacts.moc"
