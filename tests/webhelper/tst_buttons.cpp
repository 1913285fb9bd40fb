// The helper's buttons and its information box, on the offscreen platform: the pointer
// state machine driven by the events the window system would send, the text button's size
// and hover drawing, and the box's layout, size and callbacks.

#include "webhelper/lanternix/Button.h"
#include "webhelper/lanternix/InformBox.h"
#include "webhelper/lanternix/LanternixConfigure.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using LC = LanternixConfigure;
using lanternix::Button;
using lanternix::ImageButton;
using lanternix::InformBox;
using lanternix::TextButton;

namespace {

enum Step { Enter, Leave, PressLeft, PressRight, MoveIn, MoveOut, Release };

void apply(Button &button, Step step) {
    const QPointF in(2, 2);
    const QPointF out(button.width() + 20, 2);
    switch (step) {
    case Enter: {
        QEvent event(QEvent::Enter);
        QApplication::sendEvent(&button, &event);
        break;
    }
    case Leave: {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&button, &event);
        break;
    }
    case PressLeft:
    case PressRight: {
        const Qt::MouseButton which = step == PressLeft ? Qt::LeftButton : Qt::RightButton;
        QMouseEvent event(QEvent::MouseButtonPress, in, which, which, Qt::NoModifier);
        QApplication::sendEvent(&button, &event);
        break;
    }
    case MoveIn:
    case MoveOut: {
        QMouseEvent event(QEvent::MouseMove, step == MoveIn ? in : out, Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &event);
        break;
    }
    case Release: {
        QMouseEvent event(QEvent::MouseButtonRelease, in, Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&button, &event);
        break;
    }
    }
}

// The first row, from the top, that holds a pixel other than the background's.
int firstInkRow(const QImage &image) {
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) return y;
        }
    }
    return -1;
}

} // namespace

Q_DECLARE_METATYPE(QList<int>)

class ButtonsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { LC::initFor(96, 1); }

    // The pointer's roads through a button: the clicks, the final flags and whether the
    // button still tracks moves without a pressed button.
    void pointer_data() {
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("tracking");
        QTest::newRow("press and release on it")
            << QList<int>{Enter, PressLeft, Release} << 1 << int(Button::StateOver) << true;
        QTest::newRow("out and release: no click")
            << QList<int>{Enter, PressLeft, MoveOut, Leave, Release} << 0 << 0 << false;
        QTest::newRow("out and back: click")
            << QList<int>{Enter, PressLeft, MoveOut, Leave, MoveIn, Release} << 1
            << int(Button::StateOver) << true;
        QTest::newRow("a leave while down is ignored")
            << QList<int>{Enter, PressLeft, Leave} << 0
            << int(Button::StateOver | Button::StateDown) << true;
        QTest::newRow("press without an enter")
            << QList<int>{PressLeft, Release} << 1 << int(Button::StateOver) << true;
        QTest::newRow("right press: nothing") << QList<int>{PressRight, Release} << 0 << 0 << false;
        QTest::newRow("enter and leave") << QList<int>{Enter, Leave} << 0 << 0 << false;
    }
    void pointer() {
        QFETCH(QList<int>, steps);
        QFETCH(int, clicks);
        QFETCH(int, state);
        QFETCH(bool, tracking);
        Button button;
        button.resize(40, 20);
        QSignalSpy clicked(&button, &Button::clicked);
        for (int step : steps) apply(button, Step(step));
        QCOMPARE(clicked.size(), clicks);
        QCOMPARE(button.getState(), state);
        QCOMPARE(button.hasMouseTracking(), tracking);
    }

    void acceptBothTakesTheRightButton() {
        Button button;
        button.resize(40, 20);
        button.setAcceptBoth(true);
        QSignalSpy clicked(&button, &Button::clicked);
        apply(button, PressRight);
        apply(button, Release);
        QCOMPARE(clicked.size(), 1);
    }

    // Each change reports the flags before it; clearState reports even when nothing changed;
    // the disabled flag is only a flag.
    void stateChanges() {
        Button button;
        button.resize(40, 20);
        QSignalSpy changed(&button, &Button::stateChanged);
        button.clearState();
        QCOMPARE(changed.takeFirst().at(0).toInt(), 0);
        button.setOver(true);
        button.setOver(true);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.takeFirst().at(0).toInt(), 0);
        button.setDisabled(true);
        QCOMPARE(changed.takeFirst().at(0).toInt(), int(Button::StateOver));
        QSignalSpy clicked(&button, &Button::clicked);
        apply(button, PressLeft);
        apply(button, Release);
        QCOMPARE(clicked.size(), 1);
        button.clearState();
        QCOMPARE(button.getState(), 0);
        QCOMPARE(changed.last().at(0).toInt(), int(Button::StateOver | Button::StateDisabled));
    }

    // A text button is its text plus 10 pixels each way (20 at 200 %); under the pointer it
    // draws the same text one pixel lower, in the same size.
    void textButton_data() {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("padding");
        QTest::newRow("100 %") << 96. << 10;
        QTest::newRow("125 %") << 120. << 12;
        QTest::newRow("150 %") << 144. << 15;
        QTest::newRow("200 %") << 192. << 20;
    }
    void textButton() {
        QFETCH(double, dpi);
        QFETCH(int, padding);
        LC::initFor(dpi, 1);
        QFont font;
        font.setPixelSize(14);
        TextButton button(nullptr, QStringLiteral("Refresh"), font, Qt::black);
        const QFontMetrics metrics(font);
        QCOMPARE(button.size(),
                 QSize(metrics.horizontalAdvance(QStringLiteral("Refresh")) + padding,
                       metrics.height() + padding));
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);

        const QImage rest = button.grab().toImage();
        button.setOver(true);
        const QImage over = button.grab().toImage();
        QCOMPARE(over.size(), rest.size());
        QVERIFY(firstInkRow(rest) >= 0);
        QCOMPARE(firstInkRow(over), firstInkRow(rest) + 1);
        // The rest of the drawing is the same text moved down by one row.
        QCOMPARE(over.copy(0, 1, over.width(), over.height() - 1),
                 rest.copy(0, 0, rest.width(), rest.height() - 1));
    }

    void imageButton() {
        QPixmap image(46, 38);
        image.setDevicePixelRatio(2);
        image.fill(Qt::red);
        ImageButton button(nullptr, &image);
        QCOMPARE(button.size(), QSize(23, 19));
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
        Button plain;
        QCOMPARE(plain.cursor().shape(), Qt::ArrowCursor);
    }

    // OK at the bottom right inside the margins, Cancel touching it on its left, no Cancel
    // without its text; the label at the top-left margin; a parent smaller than the box
    // clamps it.
    void boxLayout_data() {
        QTest::addColumn<QSize>("parent");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QSize>("size");
        QTest::newRow("two buttons") << QSize(800, 600) << "Cancel" << QSize(300, 100);
        QTest::newRow("OK only") << QSize(800, 600) << "" << QSize(300, 100);
        QTest::newRow("narrow parent") << QSize(200, 600) << "Cancel" << QSize(200, 100);
        QTest::newRow("low parent") << QSize(800, 80) << "Cancel" << QSize(300, 80);
    }
    void boxLayout() {
        QFETCH(QSize, parent);
        QFETCH(QString, cancel);
        QFETCH(QSize, size);
        LC::SetInfoBoxSize(QSize(300, 100));
        LC::SetInfoBoxMargins(QMargins(20, 20, 22, 16));
        QWidget host;
        host.resize(parent);
        auto *box = new InformBox(&host, QStringLiteral("Hello"), QStringLiteral("OK"), nullptr,
                                  cancel, nullptr);
        host.show();
        box->show();
        QCOMPARE(box->size(), size);
        QCOMPARE(box->label()->pos(), QPoint(20, 20));
        QCOMPARE(box->label()->text(), QStringLiteral("Hello"));
        const QRect ok = box->okButton()->geometry();
        QCOMPARE(ok.right(), size.width() - 22 - 1);
        QCOMPARE(ok.bottom(), size.height() - 16 - 1);
        QCOMPARE(box->cancelButton()->isHidden(), cancel.isEmpty());
        if (!cancel.isEmpty()) {
            const QRect cancelRect = box->cancelButton()->geometry();
            QCOMPARE(cancelRect.right() + 1, ok.left());
            QCOMPARE(cancelRect.top(), ok.top());
        }
        // White under everything it paints.
        QCOMPARE(box->grab().toImage().pixelColor(size.width() / 2, 5), QColor(Qt::white));
    }

    // Each click calls its callback once with the box itself; the box never hides itself;
    // a button without a callback does nothing.
    void boxCallbacks() {
        QWidget host;
        host.resize(800, 600);
        QList<QWidget *> oks, cancels;
        auto *box = new InformBox(
            &host, QStringLiteral("Delete?"), QStringLiteral("Delete"),
            [&](QWidget *w) { oks << w; }, QStringLiteral("Cancel"),
            [&](QWidget *w) { cancels << w; });
        host.show();
        box->show();
        apply(*box->okButton(), PressLeft);
        apply(*box->okButton(), Release);
        QCOMPARE(oks, QList<QWidget *>{box});
        QVERIFY(cancels.isEmpty());
        QVERIFY(box->isVisible());
        apply(*box->cancelButton(), PressLeft);
        apply(*box->cancelButton(), Release);
        QCOMPARE(cancels, QList<QWidget *>{box});

        auto *bare = new InformBox(&host, QStringLiteral("Hi"), QStringLiteral("OK"), nullptr,
                                   QString(), nullptr);
        bare->show();
        bare->onConfirm();
        bare->onCancel();
        QVERIFY(bare->isVisibleTo(&host));
    }
};

QTEST_MAIN(ButtonsTest)
#include "tst_buttons.moc"
