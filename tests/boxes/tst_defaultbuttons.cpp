// Enter and Return on every kind of box that has a default button do what a click on that
// button does (the Log Out and Log Out and Quit questions, whose button runs an action; the
// "Requested:" report; the resend question; the upgrade offer; the download folder), and
// Escape closes the box without it.

#include "BoxLayerWorld.h"
#include "boxes/DownloadPathBox.h"
#include "boxes/UpgradeBox.h"
#include "lang/lang.h"
#include "support/WidgetEvents.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/boxes/TipsMessageBox.h"
#include "ui/widgets/flatbutton.h"

#include <QPointer>
#include <QtTest>

#include <functional>

using namespace TestSupport;

namespace {

// A box with the button it offers as its default, writing what happens into a log.
struct Made {
    // Passed by run() to _world.show() and, once shown, watched through a QPointer, because the
    // box may be deleted after it closes.
    AbstractBox *box = nullptr;
    QWidget *button = nullptr;
};
using Maker = std::function<Made(QStringList &log)>;

// The lambda keeps a reference to the caller's log, so the connection must be cut before that log
// goes out of scope; run() does this.
void watchClosing(AbstractBox *box, QStringList &log) {
    QObject::connect(box, &LayeredWidget::closed, [&log] { log << "closed"; });
}

// The three signals write into one list in the order they arrive, so comparing two logs compares
// the order as well as the entries.
Made confirm(QStringList &log, ConfirmBox *box) {
    QObject::connect(box, &ConfirmBox::confirmed, [&log] { log << "confirmed"; });
    QObject::connect(box, &ConfirmBox::cancelled, [&log] { log << "cancelled"; });
    watchClosing(box, log);
    return {box, box->confirmButton()};
}

// Holds recipes, not boxes: a box exists once a maker is called. That lets keys_data() read the
// names alone. A name missing from the map would give an empty std::function, and calling that
// throws.
QMap<QString, Maker> makers() {
    QMap<QString, Maker> result;
    // As the window asks before logging out: the box runs the log-out when confirmed.
    result["Log Out"] = [](QStringList &log) {
        // The action has an entry of its own beside "confirmed", so the log shows that the
        // callback ran and not merely that the signal came.
        return confirm(log, new ConfirmBox(
                                lang(lng_sure_logout),
                                [&log](const QMap<QString, QString> &) { log << "log out"; },
                                nullptr, lang(lng_settings_logout)));
    };
    result["Log Out and Quit"] = [](QStringList &log) {
        return confirm(log, new ConfirmBox(
                                lang(lng_sure_logout_and_quit),
                                [&log](const QMap<QString, QString> &) { log << "quit"; }, nullptr,
                                lang(lng_box_ok)));
    };
    result["question"] = [](QStringList &log) {
        return confirm(log, new ConfirmBox(QStringLiteral("Sure?")));
    };
    result["message"] = [](QStringList &log) {
        return confirm(log, new InformBox(QStringLiteral("Done.")));
    };
    result["resend"] = [](QStringList &log) {
        auto *box =
            new ResendComfirmBox(lang(lng_resend_title), lang(lng_box_ok), lang(lng_cancel));
        box->setValue(QStringLiteral("ben"), QStringLiteral("m-1"));
        // Both arguments go into the entry, so a key that resent with other values than the click
        // would make the logs differ.
        QObject::connect(
            box, qOverload<const QString &, const QString &>(&ResendComfirmBox::confirmed),
            [&log](const QString &peer, const QString &id) { log << "resend " + peer + " " + id; });
        watchClosing(box, log);
        return Made{box, box->confirmButton()};
    };
    result["Requested:"] = [](QStringList &log) {
        // The text is made with an empty list and trimmed, so that exactly one line break stands
        // between the heading and the name.
        auto *box = new TipsMessageBox(
            QString(lng_public_request_friend_list(lt_list, QString())).trimmed() +
                QStringLiteral("\nSales - Ben"),
            QString(), st::defaultBoxButton);
        // Logged as "pressed" and not as "cancelled", because keys() lets "cancelled" pass on
        // Escape; this entry is the button's own work and must not appear then.
        QObject::connect(box, &TipsMessageBox::cancelPressed, [&log] { log << "pressed"; });
        watchClosing(box, log);
        return Made{box, box->button()};
    };
    result["upgrade"] = [](QStringList &log) {
        auto *box = new UpgradeBox([&log] { log << "upgrade"; }, QString());
        watchClosing(box, log);
        return Made{box, box->okButton()};
    };
    // Closing is the one thing watched here, so this kind's log holds nothing but "closed".
    result["download folder"] = [](QStringList &log) {
        auto *box = new DownloadPathBox();
        watchClosing(box, log);
        return Made{box, box->saveButton()};
    };
    return result;
}

} // namespace

class TestDefaultButtons : public QObject {
    Q_OBJECT

    BoxLayerWorld _world;

    // Makes a new box of the kind, acts on it and returns what it logged. The signals are
    // connected before the box is shown, so nothing from the showing onwards is missed.
    QStringList run(const QString &kind, const std::function<void(const Made &)> &act) {
        QStringList log;
        const Made made = makers().value(kind)(log);
        QPointer<AbstractBox> box = _world.show(made.box);
        act(made);
        // Leaves time for entries that come later than the click or key itself, such as the end of
        // a closing.
        _world.env->step(300);
        // A box that is still alive would go on writing into `log`, which dies with this call.
        // Without arguments, disconnect() cuts every connection from the box's signals.
        if (box) box->disconnect();
        return log;
    }

private slots:
    void initTestCase() { _world.start(); }
    // One row of keys() shows two boxes, one after the other, between a single enter() and
    // leave().
    void init() { _world.enter(); }
    void cleanup() { _world.leave(); }

    void keys_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        // Eight kinds with three keys give 24 rows, named like "Log Out, Return".
        for (const QString &kind : makers().keys()) {
            for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) {
                const char *name = key == Qt::Key_Return  ? "Return"
                                   : key == Qt::Key_Enter ? "Enter"
                                                          : "Escape";
                QTest::addRow("%s, %s", qPrintable(kind), name) << kind << key;
            }
        }
    }
    void keys() {
        QFETCH(QString, kind);
        QFETCH(int, key);
        const QStringList clicked = run(kind, [](const Made &made) { sendClick(made.button); });
        // Two empty logs would compare equal, so the click must have left a trace before it can
        // serve as the measure.
        QVERIFY(!clicked.isEmpty());
        const QStringList keyed =
            run(kind, [key](const Made &made) { QTest::keyClick(made.box, Qt::Key(key)); });
        if (key == Qt::Key_Escape) {
            // Closed, and nothing of what the button does.
            QVERIFY2(keyed.endsWith("closed"), qPrintable(keyed.join(", ")));
            for (const QString &entry : keyed) {
                // These two entries only say that the box was given up. For "Log Out", a
                // "confirmed" or "log out" that the click also logged fails here.
                if (entry != "closed" && entry != "cancelled")
                    QVERIFY2(!clicked.contains(entry), qPrintable(keyed.join(", ")));
            }
        } else {
            // Equal in entries, order and number: a key that ran the action twice would fail.
            QCOMPARE(keyed, clicked);
        }
    }
};

QTEST_MAIN(TestDefaultButtons)
#include "tst_defaultbuttons.moc"
