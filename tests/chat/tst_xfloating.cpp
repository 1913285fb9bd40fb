// The floating helpers of the composer gallery (chat_composergallery) on an X server of the
// test's own: the pointer resting on the attach button fades the attach dropdown in and
// leaving fades it out; a button shows the drop overlay; "@" typed in the field opens the
// completion list of the gallery group, whose keys choose a member. Shots land in the test output
// folder. Skipped when the X tools are missing.

#include "support/WidgetShots.h"
#include "support/XServerSession.h"

#include <QtTest>

#include <functional>

using namespace TestSupport;

namespace {

bool whitish(QRgb c) { return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250; }
// The gallery window's own grey, where nothing floats.
bool windowGrey(QRgb c) { return qRed(c) == 0xee && qGreen(c) == 0xee && qBlue(c) == 0xee; }

} // namespace

class XFloatingTest : public QObject {
    Q_OBJECT

    XServerSession _x;

    bool mouse(const QStringList &args) { return _x.xdotool(args); }
    bool moveTo(QPoint p) {
        return mouse({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    }

    // Shots until the pixel matches (the fades run in real time), at most five seconds; the
    // last shot is saved under the name.
    bool waitForPixel(QPoint at, const std::function<bool(QRgb)> &match, const QString &name) {
        QImage shot;
        for (int i = 0; i < 50; ++i) {
            shot = _x.screen();
            if (!shot.isNull() && match(shot.pixel(at))) break;
            QTest::qWait(100);
        }
        shot.save(testOutputDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
        return !shot.isNull() && match(shot.pixel(at));
    }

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
        // The panels report their places once the window is exposed, before or after the
        // gallery's "ready".
        QVERIFY2(!_x.lineStarting(QStringLiteral("geometry card")).isEmpty() ||
                     _x.waitForLine(QStringLiteral("geometry card")),
                 qPrintable(_x.lines().join('\n')));
    }
    void cleanupTestCase() { _x.stop(); }

    void attachDropdownFollowsThePointer() {
        const QRect attach = _x.geometry(QStringLiteral("attach"));
        const QRect dropdown = _x.geometry(QStringLiteral("attachdropdown"));
        QVERIFY(attach.isValid() && dropdown.isValid());
        // A point on the first row, right of its text.
        const QPoint row(dropdown.right() - 15, dropdown.top() + dropdown.height() / 3);
        QVERIFY(windowGrey(_x.screen().pixel(row)));

        QVERIFY(moveTo(QPoint(attach.center().x(), attach.bottom() - 2)));
        QVERIFY(waitForPixel(row, whitish, QStringLiteral("xfloating_attach_shown")));

        // Into the dropdown and out to the chat again: it fades away.
        QVERIFY(moveTo(row));
        QTest::qWait(400);
        QVERIFY(!windowGrey(_x.screen().pixel(row))); // the row under the pointer is lit
        QVERIFY(moveTo(QPoint(dropdown.left() + 300, dropdown.top() - 100)));
        QVERIFY(waitForPixel(row, windowGrey, QStringLiteral("xfloating_attach_hidden")));
    }

    // The gallery's button shows the document overlay of a drag of files.
    void dropOverlay() {
        const QRect button = _x.geometry(QStringLiteral("dragbutton"));
        const QRect composer = _x.geometry(QStringLiteral("composer"));
        QVERIFY(button.isValid() && composer.isValid());
        QVERIFY(moveTo(button.center()));
        QVERIFY(mouse({QStringLiteral("click"), QStringLiteral("1")}));
        const QPoint inner(composer.left() + 40, (button.bottom() + composer.top()) / 2);
        QVERIFY(waitForPixel(inner, whitish, QStringLiteral("xfloating_drop_overlay")));
        QVERIFY(mouse({QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY(waitForPixel(inner, windowGrey, QStringLiteral("xfloating_drop_overlay_gone")));
    }

    // A file dragged from the gallery's drag source onto the chat: the document overlay shows
    // and lights up, and the drop reaches the chat area and is handed on by the overlay.
    void dragAFileOntoTheChat() {
        const QRect source = _x.geometry(QStringLiteral("dragsource"));
        const QRect composer = _x.geometry(QStringLiteral("composer"));
        QVERIFY(source.isValid() && composer.isValid());
        QVERIFY(moveTo(source.center()));
        QTest::qWait(200);
        QVERIFY(mouse({QStringLiteral("mousedown"), QStringLiteral("1")}));
        const QPoint target(composer.center().x(), composer.top() - 120);
        for (int i = 1; i <= 8; ++i) {
            QTest::qWait(80);
            QVERIFY(moveTo(source.center() + (target - source.center()) * i / 8));
        }
        QTest::qWait(80);
        QVERIFY(moveTo(target + QPoint(3, 3)));
        QVERIFY(waitForPixel(target, whitish, QStringLiteral("xfloating_drag_over")));
        // The overlay's text is lit (blue) while the drag is over it.
        const QImage shot = _x.screen();
        bool lit = false;
        for (int y = source.bottom(); y < composer.top() && !lit; ++y) {
            for (int x = composer.left(); x < composer.right() && !lit; ++x) {
                const QRgb c = shot.pixel(x, y);
                lit = qBlue(c) > qRed(c) + 60;
            }
        }
        QVERIFY(lit);
        QVERIFY(mouse({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("drop ")), qPrintable(_x.lines().join('\n')));
        QCOMPARE(_x.lineStarting(QStringLiteral("drop ")), QStringLiteral("drop notes.txt"));
        QVERIFY2(_x.waitForLine(QStringLiteral("dropped")), qPrintable(_x.lines().join('\n')));
        QVERIFY(waitForPixel(target, windowGrey, QStringLiteral("xfloating_drag_done")));
    }

    void completionListChoosesByKeys() {
        const QRect field = _x.geometry(QStringLiteral("field"));
        const QRect composer = _x.geometry(QStringLiteral("composer"));
        QVERIFY(field.isValid() && composer.isValid());
        QVERIFY(moveTo(field.center()));
        QVERIFY(mouse({QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY(mouse({QStringLiteral("type"), QStringLiteral("@")}));

        // The second row of the list, which stands on the composer's top edge.
        const QPoint secondRow(composer.right() - 30, composer.top() - 180 + 60);
        QVERIFY(waitForPixel(secondRow, whitish, QStringLiteral("xfloating_mentions")));

        // The first row is selected when the list opens: two rows down is the third member
        // by name (Ava, Emma, Finn, ...).
        QVERIFY(mouse({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"),
                       QStringLiteral("Return")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("chosen ")), qPrintable(_x.lines().join('\n')));
        QCOMPARE(_x.lineStarting(QStringLiteral("chosen ")), QStringLiteral("chosen @Finn u9"));
        QVERIFY(waitForPixel(secondRow, windowGrey, QStringLiteral("xfloating_mentions_chosen")));
    }

    // The member panel: a tile opens the card at the pointer; a press off the card closes it
    // and reaches nothing below; the handle folds the panel away.
    void memberPanelAndCard() {
        const QRect button = _x.geometry(QStringLiteral("membersbutton"));
        const QRect tile = _x.geometry(QStringLiteral("tile0"));
        const QSize card = _x.geometry(QStringLiteral("card")).size();
        QVERIFY(button.isValid() && tile.isValid() && card.isValid());
        // A point of the panel's second row, clear of the gallery's buttons.
        const QPoint secondRow(tile.left() + 4 * tile.width() + tile.width() / 2,
                               tile.top() + tile.height() + 5);
        QVERIFY(windowGrey(_x.screen().pixel(secondRow)));

        QVERIFY(moveTo(button.center()));
        QVERIFY(mouse({QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY(_x.waitForLine(QStringLiteral("geometry handle")));
        QVERIFY(waitForPixel(secondRow, whitish, QStringLiteral("xfloating_members")));

        const QPoint pointer = tile.center();
        QVERIFY(moveTo(pointer));
        QVERIFY(mouse({QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("tile ")), qPrintable(_x.lines().join('\n')));
        QCOMPARE(_x.lineStarting(QStringLiteral("tile ")), QStringLiteral("tile u1"));
        // The card's right outline, at the pointer's place plus its width.
        const QPoint outline(pointer.x() + card.width() - 1, pointer.y() + card.height() / 2);
        QVERIFY(waitForPixel(
            outline, [](QRgb c) { return !whitish(c) && qGray(c) > 150; },
            QStringLiteral("xfloating_member_card")));

        // Off the card, on another tile: the card goes, the tile is not clicked.
        QVERIFY(
            moveTo(QPoint(tile.left() + 4 * tile.width() + tile.width() / 2, tile.center().y())));
        QVERIFY(mouse({QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY(waitForPixel(outline, whitish, QStringLiteral("xfloating_member_card_gone")));
        QVERIFY(!_x.waitForLine(QStringLiteral("tile "), 1000));

        const QRect handle = _x.geometry(QStringLiteral("handle"));
        QVERIFY(moveTo(handle.center()));
        QVERIFY(mouse({QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY(waitForPixel(secondRow, windowGrey, QStringLiteral("xfloating_members_folded")));
    }
};

QTEST_MAIN(XFloatingTest)
#include "tst_xfloating.moc"
