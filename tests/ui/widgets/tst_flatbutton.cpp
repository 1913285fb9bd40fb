// The concrete buttons: sizes, fades between their looks on the settable clock, font
// shrinking, elision, and the pixels that carry each look.

#include "core/settings.h"
#include "support/PixelChecks.h"
#include "support/WidgetEvents.h"
#include "support/WidgetShots.h"
#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/mediaservices.h"

#include <QtTest>
#include <memory>

using namespace TestSupport;

namespace {

const QColor kBg(255, 255, 255), kOverBg(0, 0, 255), kDownBg(255, 0, 0);
const QColor kFg(0, 0, 0), kOverFg(0, 200, 0), kDownFg(200, 0, 200);

style::flatButton testStyle(int width = 0) {
    style::flatButton st = st::btnIntroNext;
    st.bgColor = style::Color(kBg);
    st.overBgColor = style::Color(kOverBg);
    st.downBgColor = style::Color(kDownBg);
    st.textColor = style::Color(kFg);
    st.overTextColor = style::Color(kOverFg);
    st.downTextColor = style::Color(kDownFg);
    st.font = st.overFont = style::Font(30, style::FontBold, 0);
    st.height = 40;
    st.width = width;
    st.duration = 200;
    return st;
}

struct Look {
    QColor bg, fg;
};

// The band's colour away from the text, and the strongest ink of the text.
Look lookOf(TWidget *w, const QString &name) {
    const QImage image = saveShot(myGrab(w), name);
    const QColor bg = image.pixelColor(1, 1);
    return {bg, strongestInk(image, image.rect().adjusted(2, 2, -2, -2), bg)};
}

bool between(const QColor &c, const QColor &a, const QColor &b) {
    return onBlend(c, a, b, 0.05) && !closeColor(c, a) && !closeColor(c, b);
}

} // namespace

class FlatButtonTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

    void step(int ms) { _env->step(ms); }

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    void widthRule_data() {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("extra");  // over the text width
        QTest::addColumn<bool>("fixed"); // the requested width itself
        const int fontHeight = style::Font(30, style::FontBold, 0)->height;
        QTest::newRow("negative adds to the text") << -20 << 20 << false;
        QTest::newRow("zero adds the room across") << 0 << 40 - fontHeight << false;
        QTest::newRow("positive is fixed") << 120 << 0 << true;
    }
    void widthRule() {
        QFETCH(int, requested);
        QFETCH(int, extra);
        QFETCH(bool, fixed);
        FlatButton b(nullptr, QStringLiteral("Hello"), testStyle(requested));
        const int expected = fixed ? requested : b.textWidth() + extra;
        QCOMPARE(b.size(), QSize(expected, 40));

        b.setText(QStringLiteral("A much longer text than before"));
        QCOMPARE(b.width(), expected); // setText keeps the width
        b.resize(b.width(), 55);
        b.setWidth(-10);
        QCOMPARE(b.size(), QSize(b.textWidth() + 10, 55));
        b.recountBtnSize();
        QCOMPARE(b.size(), QSize(fixed ? requested : b.textWidth() + extra, 40));
    }

    // Hover fades, a press jumps, dragging out fades back, a release completes the fade.
    void fades() {
        FlatButton b(nullptr, QStringLiteral("HH"), testStyle(-40));
        sendEnter(&b);
        step(100);
        Look half = lookOf(&b, QStringLiteral("flatbutton_hover_half"));
        QVERIFY2(between(half.bg, kBg, kOverBg), qPrintable(half.bg.name()));
        QVERIFY2(between(half.fg, kFg, kOverFg), qPrintable(half.fg.name()));

        sendPress(&b);
        QVERIFY(!b.animating());
        Look down = lookOf(&b, QStringLiteral("flatbutton_down"));
        QCOMPARE(down.bg, kDownBg);
        QVERIFY(closeColor(down.fg, kDownFg, 10));

        // Out while held: the over flag clears as a hover change and fades to the normal look.
        sendMouse(&b, QEvent::MouseMove, QPoint(500, 5), Qt::NoButton, Qt::LeftButton);
        step(100);
        half = lookOf(&b, QStringLiteral("flatbutton_dragged_out_half"));
        QVERIFY2(between(half.bg, kDownBg, kBg), qPrintable(half.bg.name()));
        sendRelease(&b, QPoint(500, 5));
        QVERIFY(!b.animating());
        QCOMPARE(lookOf(&b, QStringLiteral("flatbutton_released")).bg, kBg);
    }

    // Leaving half-way fades back from the half-way colour over the whole duration.
    void leaveHalfWay() {
        FlatButton b(nullptr, QStringLiteral("HH"), testStyle(-40));
        sendEnter(&b);
        step(100);
        const QColor half = lookOf(&b, QStringLiteral("flatbutton_leave_0")).bg;
        sendLeave(&b);
        step(100);
        const QColor quarter = lookOf(&b, QStringLiteral("flatbutton_leave_1")).bg;
        QVERIFY2(closeColor(quarter, mixColor(half, kBg, 0.5)), qPrintable(quarter.name()));
        QVERIFY(b.animating());
        step(100);
        QVERIFY(!b.animating());
        QCOMPARE(lookOf(&b, QStringLiteral("flatbutton_leave_2")).bg, kBg);
    }

    void fontShrinking_data() {
        QTest::addColumn<QString>("sample");
        QTest::newRow("fits as it is") << "Wi";
        QTest::newRow("shrinks") << "WWWW";
        QTest::newRow("never below the least size") << "WWWWWWWWWWWWWWWWWWWW";
    }
    void fontShrinking() {
        QFETCH(QString, sample);
        style::flatButton st = testStyle(100);
        st.font = style::Font(24, 0, 0);
        FlatButton b(nullptr, QStringLiteral("x"), st);
        b.setAutoFontSize(10, sample);
        int expected = int(st::fsize);
        for (int size = 24; size >= int(st::fsize); --size) {
            if (20 + style::Font(uint(size), 0, 0)->width(sample) <= 100) {
                expected = size;
                break;
            }
        }
        QVERIFY(b.autoFont());
        QCOMPARE(int(b.autoFont()->size()), expected);
        b.setAutoFontSize(0, QString());
        QVERIFY(!b.autoFont());
    }

    void iconedButton() {
        style::iconedButton st = st::boxSearchCancel;
        st.duration = 1;
        st.bgColor = style::Color(kBg);
        st.overBgColor = style::Color(kOverBg);
        st.width = 40;
        st.height = 30;
        IconedButton instant(nullptr, st);
        sendEnter(&instant);
        step(0); // the first frame ends a fade of 1 ms or less
        QVERIFY(!instant.animating());
        QCOMPARE(lookOf(&instant, QStringLiteral("iconed_instant")).bg, kOverBg);

        // An own pixmap under a zero-width cell never shows.
        QPixmap own(20, 20);
        own.fill(Qt::green);
        st.icon = st.downIcon = style::sprite();
        IconedButton hidden(nullptr, st, own);
        const QImage image = saveShot(myGrab(&hidden), QStringLiteral("iconed_zero_cell"));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) QVERIFY(image.pixelColor(x, y) != Qt::green);
    }

    // A text of two words in a button exactly its text wide stays on one line: no ink below
    // the text line, however the layout rounds.
    void textStaysOnOneLine_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("scan type") << "Scan Type";
        QTest::newRow("room files") << "Room files";
        QTest::newRow("review feedback") << "Review Feedback";
    }
    void textStaysOnOneLine() {
        QFETCH(QString, text);
        style::flatButton st = st::topBarButton;
        st.height = 3 * st.font->height; // room for a second line, were there one
        FlatButton b(nullptr, text, st);
        b.setWidth(b.textWidth());
        const QImage image = saveShot(myGrab(&b), QStringLiteral("flatbutton_one_line"));
        const QColor bg = image.pixelColor(0, 0);
        const int lineBottom = int(st.textTop) + st.font->height;
        for (int y = lineBottom; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                QVERIFY2(image.pixelColor(x, y) == bg,
                         qPrintable(QString("ink at %1,%2").arg(x).arg(y)));
            }
        }
    }

    // The buttons that show only an icon hold their whole cell.
    void iconInsideButton_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("sign-in and settings back") << "setClose";
        QTest::newRow("reply bar close") << "replyCancel";
        QTest::newRow("chat list cancel search") << "btnCancelSearch";
        QTest::newRow("pinned bar close") << "notifyClose";
        QTest::newRow("chat to end") << "historyToEnd";
    }
    void iconInsideButton() {
        QFETCH(QString, name);
        const QMap<QString, const style::iconedButton *> styles{
            {"setClose", &st::setClose},
            {"replyCancel", &st::replyCancel},
            {"btnCancelSearch", &st::btnCancelSearch},
            {"notifyClose", &st::notifyClose},
            {"historyToEnd", &st::historyToEnd}};
        const style::iconedButton &st = *styles.value(name);
        IconedButton b(nullptr, st);
        for (const auto &[pos, icon] :
             {std::pair{st.iconPos, st.icon}, {st.downIconPos, st.downIcon}}) {
            const QRect cell(pos, QSize(icon.pxWidth(), icon.pxHeight()));
            QVERIFY2(b.rect().contains(cell), qPrintable(QString("%1x%2 around %3,%4 %5x%6")
                                                             .arg(b.width())
                                                             .arg(b.height())
                                                             .arg(cell.x())
                                                             .arg(cell.y())
                                                             .arg(cell.width())
                                                             .arg(cell.height())));
        }
    }

    // The masked button's glyph takes its colour and leaves the rest of the cell to what lies
    // beneath, on a bar of any colour.
    void maskedButtonOnItsBar_data() {
        QTest::addColumn<QColor>("bar");
        QTest::newRow("grey bar") << QColor(119, 119, 119);
        QTest::newRow("green bar") << QColor(100, 174, 111);
    }
    void maskedButtonOnItsBar() {
        QFETCH(QColor, bar);
        style::iconedButton st = st::titleBackButton;
        const QRect cell(st.iconPos, QSize(st.icon.pxWidth(), st.icon.pxHeight()));
        // A sheet with a glyph in the middle of the cell and nothing around it.
        QImage sheet(Ui::spriteSheet().size(), QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::transparent);
        const QRect glyph = QRect(st.icon.topLeft(), st.icon.size()).adjusted(6, 6, -6, -6);
        {
            QPainter p(&sheet);
            p.fillRect(glyph, QColor(10, 10, 10));
        }
        const QPixmap before = Ui::spriteSheet();
        _env->media->setSprite(QPixmap::fromImage(sheet));

        QWidget parent;
        parent.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, bar);
        parent.setPalette(palette);
        MaskedButton b(&parent, st, QStringLiteral("Back"));
        parent.resize(b.size());
        const QImage image = saveShot(parent.grab(), QStringLiteral("masked_on_bar"));
        _env->media->setSprite(before);

        QCOMPARE(image.pixelColor(cell.topLeft() + QPoint(1, 1)), bar);
        QCOMPARE(image.pixelColor(cell.center()), st.bgColor->color);
    }

    void boxButtonText() {
        style::BoxButton st = st::defaultBoxButton;
        st.width = -30;
        BoxButton wide(nullptr, QStringLiteral("Save changes"), st);
        const int full = st.font->width(QStringLiteral("SAVE CHANGES"));
        QCOMPARE(wide.width(), full + 30);

        st.width = 60;
        BoxButton narrow(nullptr, QStringLiteral("Save changes"), st);
        QCOMPARE(narrow.width(), 60);
        st.width = 1;
        BoxButton tiny(nullptr, QStringLiteral("Save changes"), st);
        QCOMPARE(tiny.width(), 1);

        // A new text that differs only in case is the same text: no resize.
        st.width = -30;
        BoxButton box(nullptr, QStringLiteral("ok"), st);
        const int okWidth = box.width();
        box.resize(5, 5);
        box.resetBtnText(QStringLiteral("Ok"));
        QCOMPARE(box.width(), 5);
        box.resetBtnText(QStringLiteral("Cancel"));
        QCOMPARE(box.width(), st.font->width(QStringLiteral("CANCEL")) + 30);
        QVERIFY(box.width() != okWidth);
    }

    // Too narrow: the text is cut at the right with an ellipsis and centred.
    void boxButtonElides() {
        style::BoxButton st = st::defaultBoxButton;
        st.width = 60;
        BoxButton b(nullptr, QStringLiteral("Save changes"), st);
        const QString elided = st.font->elided(QStringLiteral("SAVE CHANGES"),
                                               60 - (int(st.height) - st.font->height));
        QVERIFY(elided.endsWith(QChar(0x2026)));
        QImage expected(b.size(), QImage::Format_ARGB32_Premultiplied);
        {
            Painter p(&expected);
            p.fillRect(expected.rect(), st.bgColor->brush);
            p.setFont(st.font);
            p.setPen(st.textColor);
            p.drawText((60 - st.font->width(elided)) / 2, int(st.textTop) + st.font->ascent,
                       elided);
        }
        const QImage drawn = saveShot(myGrab(&b), QStringLiteral("boxbutton_elided"));
        QCOMPARE(drawn, expected.convertToFormat(QImage::Format_ARGB32));
    }

    // The default box button under the mouse after its whole fade: the highlight away from
    // the text and the corners, and the text on its colour.
    void boxButtonHoverPixels() {
        BoxButton b(nullptr, QStringLiteral("Confirm"), st::defaultBoxButton);
        sendEnter(&b);
        step(200);
        const QImage image = saveShot(myGrab(&b), QStringLiteral("boxbutton_hover"));
        const QColor highlight(237, 247, 255);
        QCOMPARE(image.pixelColor(6, b.height() / 2), highlight);
        QCOMPARE(image.pixelColor(b.width() - 6, 4), highlight);
        QVERIFY(image.pixelColor(0, 0) != highlight); // the rounded corner
        const QColor ink =
            strongestInk(image, QRect(10, 4, b.width() - 20, b.height() - 8), highlight);
        QVERIFY2(onBlend(ink, highlight, QColor(47, 159, 234)), qPrintable(ink.name()));
    }

    void linkButtonPixels() {
        LinkButton link(nullptr, QStringLiteral("Link"), st::btnDefLink);
        QCOMPARE(link.size(), QSize(st::btnDefLink.font->width(QStringLiteral("Link")),
                                    st::btnDefLink.font->height));
        const QImage image = saveShot(myGrab(&link), QStringLiteral("linkbutton"));
        const QColor ink = strongestInk(image, image.rect(), QColor(0, 0, 0, 0));
        QVERIFY2(closeColor(QColor(ink.red(), ink.green(), ink.blue()), QColor(0, 128, 192)),
                 qPrintable(ink.name()));
    }

    void imageButtonAtRetina() {
        cSetRetina(true);
        ImageButton b(nullptr, QPixmap(64, 48));
        cSetRetina(false);
        QCOMPARE(b.size(), QSize(32, 24));
    }

    void voteTypeNeverSelectsItself() {
        RadioVoteTypeBtn b(nullptr, QStringLiteral("Single"));
        QSignalSpy clicks(&b, &Button::clicked);
        sendClick(&b);
        QCOMPARE(clicks.count(), 1);
        QVERIFY(!b.isSelect());
        QImage image = saveShot(myGrab(&b), QStringLiteral("votetype_unselected"));
        QCOMPARE(image.pixelColor(2, b.height() / 2), FakeMediaServices::voteUnselectColor());
        b.setSelect(true);
        image = saveShot(myGrab(&b), QStringLiteral("votetype_selected"));
        QCOMPARE(image.pixelColor(2, b.height() / 2), FakeMediaServices::voteSelectColor());
    }
};

QTEST_MAIN(FlatButtonTest)
#include "tst_flatbutton.moc"
