// The widget that the window's modal layer shows: whether it covers a rectangle of the
// screen, presses that stay on it, and its resized() signal.

#include "support/WidgetEvents.h"
#include "ui/boxes/LayeredWidget.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace TestSupport;

namespace {

class PlainLayered : public LayeredWidget {
public:
    void parentResized() override {}
};

} // namespace

class LayeredWidgetTest : public QObject {
    Q_OBJECT

private slots:
    // Covered only by a shown, opaquely painting widget whose rectangle holds the whole
    // rectangle, placed by its top left corner.
    void overlaps_data() {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("opaque");
        QTest::addColumn<QRect>("local"); // the rectangle, in the widget's coordinates
        QTest::addColumn<bool>("covered");
        QTest::newRow("inside") << true << true << QRect(10, 10, 50, 40) << true;
        QTest::newRow("all of it") << true << true << QRect(0, 0, 200, 100) << true;
        QTest::newRow("one pixel wider") << true << true << QRect(0, 0, 201, 100) << false;
        QTest::newRow("left of it") << true << true << QRect(-1, 10, 20, 20) << false;
        QTest::newRow("below it") << true << true << QRect(10, 90, 20, 11) << false;
        QTest::newRow("not opaque") << true << false << QRect(10, 10, 50, 40) << false;
        QTest::newRow("hidden") << false << true << QRect(10, 10, 50, 40) << false;
    }
    void overlaps() {
        QFETCH(bool, shown);
        QFETCH(bool, opaque);
        QFETCH(QRect, local);
        QFETCH(bool, covered);
        QWidget layer;
        layer.setGeometry(100, 50, 600, 400);
        PlainLayered box;
        box.setParent(&layer);
        box.setGeometry(30, 20, 200, 100);
        box.setAttribute(Qt::WA_OpaquePaintEvent, opaque);
        layer.show();
        box.setVisible(shown);
        const QRect global(box.mapToGlobal(local.topLeft()), local.size());
        QCOMPARE(box.overlaps(global), covered);
    }

    // Presses end on the widget; a resize says so.
    void pressesAndResize() {
        QWidget layer;
        PlainLayered box;
        box.setParent(&layer);
        layer.show();
        QVERIFY(sendMouse(&box, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton,
                          Qt::RightButton));
        QVERIFY(sendMouse(&box, QEvent::MouseButtonPress, QPoint(5, 5)));
        QSignalSpy resized(&box, &LayeredWidget::resized);
        box.resize(120, 80);
        QCOMPARE(resized.size(), 1);
    }
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    LayeredWidgetTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_layeredwidget.moc"
