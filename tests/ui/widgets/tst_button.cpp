// The button base: every transition of its flags by mouse events and calls, what each one
// reports, and when it clicks.

#include "support/WidgetEvents.h"
#include "ui/widgets/button.h"

#include <QtTest>

namespace {

class Parent : public TWidget {
public:
    using TWidget::TWidget;
    void leaveToChildEvent(QEvent *e) override { events << e; }
    QList<QEvent *> events;
};

class Fixture {
public:
    Fixture() : button(&parent) {
        parent.resize(100, 100);
        button.setGeometry(10, 10, 40, 20);
        QObject::connect(&button, &Button::stateChanged, [this](int old, auto source) {
            const char s = source == ButtonChangeByHover   ? 'h'
                           : source == ButtonChangeByPress ? 'p'
                                                           : 'c';
            log << QString::number(old) + QLatin1Char(s);
        });
        QObject::connect(&button, &Button::clicked, [this] { log << QStringLiteral("click"); });
    }

    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton b, Qt::MouseButtons held) {
        lastAccepted = TestSupport::sendMouse(&button, type, pos, b, held);
    }

    // One step of a script: E enter, L leave, I move inside, O move outside (the left button
    // held when down), P left press, R right press, U release, B accept both, D disabled,
    // C clear, 2 a double click.
    void run(const QString &script) {
        const QPoint in(5, 5), out(200, 5);
        Qt::MouseButtons held = Qt::NoButton;
        for (const QChar c : script) {
            switch (c.toLatin1()) {
            case 'E': TestSupport::sendEnter(&button); break;
            case 'L': TestSupport::sendLeave(&button); break;
            case 'I': mouse(QEvent::MouseMove, in, Qt::NoButton, held); break;
            case 'O': mouse(QEvent::MouseMove, out, Qt::NoButton, held); break;
            case 'P':
                held |= Qt::LeftButton;
                mouse(QEvent::MouseButtonPress, in, Qt::LeftButton, held);
                break;
            case 'R':
                held |= Qt::RightButton;
                mouse(QEvent::MouseButtonPress, in, Qt::RightButton, held);
                break;
            case 'U':
                held = Qt::NoButton;
                mouse(QEvent::MouseButtonRelease, in, Qt::LeftButton, held);
                break;
            case '2':
                mouse(QEvent::MouseButtonPress, in, Qt::LeftButton, Qt::LeftButton);
                mouse(QEvent::MouseButtonRelease, in, Qt::LeftButton, Qt::NoButton);
                mouse(QEvent::MouseButtonDblClick, in, Qt::LeftButton, Qt::LeftButton);
                mouse(QEvent::MouseButtonRelease, in, Qt::LeftButton, Qt::NoButton);
                break;
            case 'B': button.setAcceptBoth(true); break;
            case 'D': button.setDisabled(true); break;
            case 'd': button.setDisabled(false); break;
            case 'C': button.clearState(); break;
            }
        }
    }

    Parent parent;
    Button button;
    QStringList log;
    bool lastAccepted = false;
};

} // namespace

class ButtonTest : public QObject {
    Q_OBJECT

private slots:
    void transitions_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("tracking");
        const QStringList none;
        QTest::newRow("enter") << "E" << QStringList{"0h"} << 1 << true;
        QTest::newRow("enter twice reports once") << "EE" << QStringList{"0h"} << 1 << true;
        QTest::newRow("leave") << "EL" << QStringList{"0h", "1h"} << 0 << false;
        QTest::newRow("leave while down") << "EPL" << QStringList{"0h", "1p"} << 3 << true;
        QTest::newRow("moves follow inside")
            << "EOIO" << QStringList{"0h", "1h", "0h", "1h"} << 0 << true;
        QTest::newRow("press without enter") << "P" << QStringList{"0h", "1p"} << 3 << true;
        QTest::newRow("press when over") << "EP" << QStringList{"0h", "1p"} << 3 << true;
        QTest::newRow("press when down, dragged out")
            << "EPOP" << QStringList{"0h", "1p", "3h", "2h"} << 3 << true;
        QTest::newRow("press when over and down") << "EPP" << QStringList{"0h", "1p"} << 3 << true;
        QTest::newRow("right press ignored") << "ER" << QStringList{"0h"} << 1 << true;
        QTest::newRow("right press, accept both") << "BER" << QStringList{"0h", "1p"} << 3 << true;
        QTest::newRow("click") << "EPU" << QStringList{"0h", "1p", "3p", "click"} << 1 << true;
        QTest::newRow("release outside")
            << "EPOU" << QStringList{"0h", "1p", "3h", "2p"} << 0 << false;
        QTest::newRow("dragged back in clicks")
            << "EPOIU" << QStringList{"0h", "1p", "3h", "2h", "3p", "click"} << 1 << true;
        QTest::newRow("release when not down") << "EU" << QStringList{"0h"} << 1 << true;
        QTest::newRow("disabled once") << "DDd" << QStringList{"0c", "4c"} << 0 << false;
        QTest::newRow("enable an enabled one") << "d" << none << 0 << false;
        QTest::newRow("clear always reports")
            << "CEC" << QStringList{"0c", "0h", "1c"} << 0 << true;
        QTest::newRow("disabled still clicks")
            << "DEPU" << QStringList{"0c", "4h", "5p", "7p", "click"} << 5 << true;
        QTest::newRow("double click is two clicks")
            << "E2" << QStringList{"0h", "1p", "3p", "click", "1p", "3p", "click"} << 1 << true;
    }
    void transitions() {
        QFETCH(QString, script);
        QFETCH(QStringList, log);
        QFETCH(int, state);
        QFETCH(bool, tracking);
        Fixture f;
        f.run(script);
        QCOMPARE(f.log, log);
        QCOMPARE(f.button.getState(), state);
        QCOMPARE(f.button.hasMouseTracking(), tracking);
    }

    void pressAcceptance() {
        Fixture f;
        f.run(QStringLiteral("ER"));
        QVERIFY(!f.lastAccepted);
        f.run(QStringLiteral("P"));
        QVERIFY(f.lastAccepted);
        f.run(QStringLiteral("P"));
        QVERIFY(!f.lastAccepted); // already down and over
    }

    // A press under a cursor that never entered hands the parent a null event.
    void pressWithoutEnterTellsParent() {
        Fixture f;
        f.run(QStringLiteral("P"));
        QCOMPARE(f.parent.events.size(), 1);
        QCOMPARE(f.parent.events.first(), nullptr);
    }
};

QTEST_MAIN(ButtonTest)
#include "tst_button.moc"
