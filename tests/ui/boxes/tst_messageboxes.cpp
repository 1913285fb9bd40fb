// The question and message boxes on a test layer host: what a ConfirmBox reports for each user
// action in its three forms, its 16-line cap and default button texts, the resend question,
// the tips box (blocking or not), the picture box, the link box opening mail and web
// addresses through the system's handler (caught here) and closing the whole layer, and a
// link clicked in an informative box.

#include "lang/lang.h"
#include "support/WidgetEvents.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/boxes/ShowQPixmapBox.h"
#include "ui/boxes/TipsMessageBox.h"
#include "ui/widgets/flatbutton.h"

#include <QApplication>
#include <QDesktopServices>
#include <QSignalSpy>
#include <QtTest>

using namespace TestSupport;

namespace {

// Stands in for the system's handler of the web and mail schemes.
class SystemHandler : public QObject {
    Q_OBJECT

public:
    // QDesktopServices finds the slot by the name "open" at run time, so renaming it breaks every
    // test that waits for an address. "file" is caught too, so that a local file opened by mistake
    // would show up in the list.
    explicit SystemHandler(const FakeBoxLayer *layer) : _layer(layer) {
        for (const char *scheme : {"http", "https", "mailto", "file"}) {
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
        }
    }
    // URL handlers are registered for the whole process, so each one has to be taken back before
    // this object goes and the next test registers its own.
    ~SystemHandler() override {
        for (const char *scheme : {"http", "https", "mailto", "file"}) {
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        }
    }
    QStringList opened;
    // Stays -1 until something is opened, which tells "never opened" apart from 0, "opened before
    // the layer was hidden".
    int hideCallsAtOpen = -1;

public slots:
    void open(const QUrl &url) {
        opened << url.toString(QUrl::FullyEncoded);
        // Copies the layer's count at the moment of opening. Reading it after the test could not
        // tell which of the two came first.
        hideCallsAtOpen = _layer->hideCalls;
    }

private:
    // Not owned. The layer must outlive the handler, so the tests declare it first.
    const FakeBoxLayer *_layer;
};

// Everything a ConfirmBox reports, in order, with its actions.
struct Recorder {
    QStringList events;
    QList<QMap<QString, QString>> maps;

    // The lambdas keep this recorder's address, so it must stay in place for as long as the box
    // can emit.
    void watch(ConfirmBox *box) {
        QObject::connect(box, &ConfirmBox::confirmed, [this] { events << "confirmed"; });
        QObject::connect(box, &ConfirmBox::cancelPressed, [this] { events << "cancelPressed"; });
        QObject::connect(box, &ConfirmBox::cancelled, [this] { events << "cancelled"; });
        QObject::connect(box, &LayeredWidget::closed, [this] { events << "closed"; });
    }
    // Makes a callback that logs under the given name. The name is captured by value because the
    // callback runs long after this call; the map it receives is kept for a later check.
    ConfirmBox::Action action(const QString &name) {
        return [this, name](const QMap<QString, QString> &map) {
            events << name;
            maps << map;
        };
    }
};

// Grabbing renders the widget into a pixmap, so two widgets can be compared pixel by pixel without
// being on screen.
QImage shot(QWidget *widget) { return widget->grab().toImage(); }

} // namespace

// QtTest runs the private slots in order and pairs each one with the slot of the same name ending
// in _data, if there is one, calling it once per row. The environment is shared by all tests,
// while layers and boxes are made anew in each call, so no test depends on what another left open.
class MessageBoxesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    // Built by the first slot QtTest calls and dropped by the last one, so it exists only while
    // the QApplication from main does.
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    void reporting_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("act");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("open"); // the box is still up afterwards
        // The end of every dismissal by key or button that closes the box. "cancelled" is part of
        // it even after a confirmation, so it means that the box went away, not that the user
        // refused.
        const QStringList closing{"cancelled", "closed"};
        // Without actions the confirm button only reports: the box stays up, and closing it is
        // left to whoever listens to confirmed.
        QTest::newRow("plain button") << "plain"
                                      << "button" << QStringList{"confirmed"} << true;
        QTest::newRow("plain enter") << "plain"
                                     << "enter" << QStringList{"confirmed"} << true;
        // cancelPressed comes only from the button. Escape closes with the same last two events
        // but without it, which lets a listener tell the two apart.
        QTest::newRow("plain cancel")
            << "plain"
            << "cancel" << (QStringList{"cancelPressed"} + closing) << false;
        QTest::newRow("plain escape") << "plain"
                                      << "escape" << closing << false;
        // Here the layer is hidden directly. The box reports nothing at all, and yet it is gone
        // afterwards.
        QTest::newRow("plain outside") << "plain"
                                       << "outside" << QStringList() << false;
        // The signal comes before the action, and the box closes only after both.
        QTest::newRow("actions button")
            << "actions"
            << "button" << (QStringList{"confirmed", "confirmAction"} + closing) << false;
        // Enter and Return press the confirm button: the action runs and the box closes.
        QTest::newRow("actions enter")
            << "actions"
            << "enter" << (QStringList{"confirmed", "confirmAction"} + closing) << false;
        QTest::newRow("actions return")
            << "actions"
            << "return" << (QStringList{"confirmed", "confirmAction"} + closing) << false;
        QTest::newRow("actions cancel")
            << "actions"
            << "cancel" << (QStringList{"cancelPressed", "cancelAction"} + closing) << false;
        QTest::newRow("actions escape") << "actions"
                                        << "escape" << closing << false;
        QTest::newRow("actions outside") << "actions"
                                         << "outside" << QStringList() << false;
        // The single button stands for both answers, so listeners to either signal hear of it.
        const QStringList informed = QStringList{"confirmed", "cancelPressed"} + closing;
        QTest::newRow("informative button") << "informative"
                                            << "button" << informed << false;
        QTest::newRow("informative enter") << "informative"
                                           << "enter" << informed << false;
        QTest::newRow("informative return") << "informative"
                                            << "return" << informed << false;
        QTest::newRow("informative escape") << "informative"
                                            << "escape" << closing << false;
        QTest::newRow("informative outside") << "informative"
                                             << "outside" << QStringList() << false;
    }
    void reporting() {
        QFETCH(QString, form);
        QFETCH(QString, act);
        QFETCH(QStringList, events);
        QFETCH(bool, open);
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        Recorder record;
        ConfirmBox *box = nullptr;
        if (form == "plain") {
            box = new ConfirmBox(QStringLiteral("Sure?"));
        } else if (form == "actions") {
            box = new ConfirmBox(QStringLiteral("Sure?"), record.action("confirmAction"),
                                 record.action("cancelAction"));
        } else {
            box = new InformBox(QStringLiteral("Done."));
        }
        // Watching starts before the box is shown, so an event sent while it is being shown would
        // fail the comparison too.
        record.watch(box);
        layer.showLayer(box, true, false, false);
        // isVisibleTo asks whether the button would show if the box did, so the answer does not
        // depend on how far the fade has come.
        QCOMPARE(box->cancelButton()->isVisibleTo(box), form != "informative");

        QPointer<ConfirmBox> alive(box);
        if (act == "button") sendClick(box->confirmButton());
        if (act == "enter") QTest::keyClick(box, Qt::Key_Enter);
        if (act == "return") QTest::keyClick(box, Qt::Key_Return);
        if (act == "cancel") sendClick(box->cancelButton());
        if (act == "escape") QTest::keyClick(box, Qt::Key_Escape);
        if (act == "outside") layer.hideLayer(false);
        // Compared before any animation step: the reports must come during the click or key press
        // itself, not at the end of the fade.
        QCOMPARE(record.events, events);
        // No value was set on the box, so an action gets an empty map. Rows that run no action
        // have nothing to check here.
        for (const auto &map : record.maps) QVERIFY(map.isEmpty());

        // A second press runs no action again.
        if (form == "actions" && act == "button") {
            // The box has closed but is not deleted yet, so it can still be clicked while it
            // fades. This has to stay above the steps and the deferred delete below.
            sendClick(box->confirmButton());
            QCOMPARE(record.events.count("confirmAction"), 1);
        }
        _env->step(200);
        _env->step(200);
        // Objects given to deleteLater() are freed by the event loop, which does not run here.
        // Sending the posted deletes by hand makes the QPointer tell whether the box was really
        // let go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(bool(alive), open);
    }

    // At most 16 lines count, the last one elided; empty button texts read OK and Cancel.
    void textAndButtons() {
        // One line more than the cap, each short and ended by a line break, so the count does not
        // hang on word wrapping.
        QStringList lines;
        for (int i = 1; i <= 17; ++i) lines << QStringLiteral("line %1").arg(i);
        ConfirmBox box(lines.join('\n'));
        const int line = st::boxTextFont->height;
        QCOMPARE(box.message().height(), 16 * line);
        // The text itself keeps all 17 lines; only the height the message reports, and with it the
        // box height below, stops at 16.
        QVERIFY(box.message().text().countHeight(box.message().width()) == 17 * line);
        QCOMPARE(box.maxHeight(), st::boxPadding.top() + 16 * line + st::boxPadding.bottom() +
                                      st::boxButtonPadding.top() + box.confirmButton()->height() +
                                      st::boxButtonPadding.bottom());

        // Reference buttons with the expected texts and styles. Comparing pictures checks the text
        // and the style in one go.
        BoxButton ok(nullptr, lang(lng_box_ok), st::defaultBoxButton);
        BoxButton cancel(nullptr, lang(lng_cancel), st::cancelBoxButton);
        QCOMPARE(shot(box.confirmButton()), shot(&ok));
        QCOMPARE(shot(box.cancelButton()), shot(&cancel));
        // Placed in the bottom right corner, the cancel button on the confirm button's left.
        box.animStep(1.);
        // QRect::right() and bottom() give the last pixel inside, hence the - 1: in a box 320 wide
        // with a padding of 10 the button ends at 309.
        QCOMPARE(box.confirmButton()->geometry().right(),
                 box.width() - st::boxButtonPadding.right() - 1);
        QCOMPARE(box.confirmButton()->geometry().bottom(),
                 box.height() - st::boxButtonPadding.bottom() - 1);
        QCOMPARE(box.cancelButton()->geometry().right(),
                 box.confirmButton()->x() - st::boxButtonPadding.left() - 1);
    }

    // The resend question carries the peer and the message from setValue, from its button
    // and from Return, which presses it.
    void resend() {
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        auto *box =
            new ResendComfirmBox(lang(lng_resend_title), lang(lng_box_ok), lang(lng_cancel));
        box->setValue(QStringLiteral("alice@im.test"), QStringLiteral("m-17"));
        layer.showLayer(box, true, false, false);
        // A spy records only what is emitted after it is made, so both have to exist before the
        // key press.
        QSignalSpy resent(box, &ResendComfirmBox::confirmed);
        QSignalSpy closed(box, &LayeredWidget::closed);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(resent.size(), 1);
        QCOMPARE(resent.at(0).at(0).toString(), QStringLiteral("alice@im.test"));
        QCOMPARE(resent.at(0).at(1).toString(), QStringLiteral("m-17"));
        QCOMPARE(closed.size(), 1);

        // The first box closed on Return, so the click needs a box of its own; different values
        // show that nothing is carried over.
        auto *again =
            new ResendComfirmBox(lang(lng_resend_title), lang(lng_box_ok), lang(lng_cancel));
        again->setValue(QStringLiteral("bob@im.test"), QStringLiteral("m-18"));
        layer.showLayer(again, true, false, false);
        QSignalSpy resentAgain(again, &ResendComfirmBox::confirmed);
        sendClick(again->confirmButton());
        QCOMPARE(resentAgain.size(), 1);
        QCOMPARE(resentAgain.at(0).at(1).toString(), QStringLiteral("m-18"));
    }

    // The tips box: one button that closes, which Enter presses; blocking, no button and no
    // key does anything.
    void tips() {
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        auto *tips = new TipsMessageBox(QStringLiteral("Note"), QString());
        layer.showLayer(tips, true, false, false);
        QSignalSpy cancelled(tips, &TipsMessageBox::cancelled);
        QSignalSpy pressed(tips, &TipsMessageBox::cancelPressed);
        QSignalSpy closed(tips, &LayeredWidget::closed);
        QVERIFY(tips->button()->isVisibleTo(tips));
        // One key press must give each of the three signals exactly once.
        QTest::keyClick(tips, Qt::Key_Enter);
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(cancelled.size(), 1);
        QCOMPARE(closed.size(), 1);

        auto *clicked = new TipsMessageBox(QStringLiteral("Note"), QString());
        layer.showLayer(clicked, true, false, false);
        QSignalSpy clickedClosed(clicked, &LayeredWidget::closed);
        sendClick(clicked->button());
        QCOMPARE(clickedClosed.size(), 1);

        // The bool in place of the second text picks the blocking form.
        auto *blocking = new TipsMessageBox(lang(lng_upgrading_db_box), true);
        layer.showLayer(blocking, true, true, false);
        QSignalSpy blockedCancel(blocking, &TipsMessageBox::cancelled);
        QSignalSpy blockedClosed(blocking, &LayeredWidget::closed);
        QVERIFY(!blocking->button()->isVisibleTo(blocking));
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Enter, Qt::Key_Return}) {
            QTest::keyClick(blocking, key);
        }
        // The button is hidden, but it is clicked all the same: hiding it must not be the only
        // thing that keeps the box open.
        sendClick(blocking->button());
        QCOMPARE(blockedCancel.size(), 0);
        QCOMPARE(blockedClosed.size(), 0);
        QCOMPARE(layer.current, blocking);
    }

    // The picture box narrows to a small picture and cuts a wide one on both sides.
    void picture() {
        const int pad = st::boxPadding.top();
        QPixmap small(100, 80);
        small.fill(Qt::red);
        ShowQPixmapBox narrow(small);
        QCOMPARE(narrow.width(), 100 + 2 * pad);
        QCOMPARE(narrow.maxHeight(), 80 + 2 * pad);

        // A red picture with 40 green columns on the left and 40 blue ones on the right, so an
        // edge pixel shows how much was cut from its side.
        QImage wide(400, 80, QImage::Format_RGB32);
        wide.fill(Qt::red);
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 40; ++x) {
                wide.setPixel(x, y, qRgb(0, 255, 0));
                wide.setPixel(399 - x, y, qRgb(0, 0, 255));
            }
        }
        ShowQPixmapBox cut(QPixmap::fromImage(wide));
        QCOMPARE(cut.width(), int(st::boxWidth));
        // Negative when the picture is wider than the box: a box 320 wide gives (320 - 400) / 2 =
        // -40. The edge pixels below are red only if at least 40 columns go on each side, that is
        // for a box width of up to 320.
        QCOMPARE(cut.pictureLeft(), (int(st::boxWidth) - 400) / 2);
        // Ends the fade, so that the grab shows the final colors.
        cut.animStep(1.);
        const QImage image = shot(&cut);
        QCOMPARE(image.pixelColor(0, pad + 10), QColor(Qt::red));
        QCOMPARE(image.pixelColor(cut.width() - 1, pad + 10), QColor(Qt::red));
    }

    // Mail addresses open as mail, anything else as a web link, through the system's
    // handler; the address is never a link of the box's own; the whole layer closes.
    void openLink_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened");
        QTest::newRow("mail") << "user@example.org"
                              << "mailto:user@example.org";
        QTest::newRow("web") << "https://example.org/x"
                             << "https://example.org/x";
        // Refused by the text engine's links: only the layer closes.
        QTest::newRow("local file") << "file:///etc/passwd"
                                    << "";
    }
    void openLink() {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        SystemHandler handler(&layer);
        // A box to lie underneath. Without it the test could not tell closing the whole layer from
        // closing just the link box.
        layer.showLayer(new ConfirmBox(QStringLiteral("below")), true, false, false);
        auto *box = new ConfirmLinkBox(link);
        layer.replaceLayer(box, false, false, false);
        QCOMPARE(layer.waiting.size(), 1);
        QVERIFY(!box->message().hasLinks());
        QCOMPARE(box->message().text().plainText(),
                 QString(lang(lng_open_this_link)) + QStringLiteral("\n\n") + link);

        sendClick(box->confirmButton());
        // That nothing opens can only be seen by waiting a little. Otherwise QTRY_COMPARE runs the
        // event loop until the address arrives, so a late opening passes as well.
        if (opened.isEmpty()) {
            QTest::qWait(50);
            QVERIFY(handler.opened.isEmpty());
        } else {
            QTRY_COMPARE(handler.opened, QStringList{opened});
        }
        // Holds for the refused address too: the layer is hidden once whether or not anything
        // opens.
        QCOMPARE(layer.hideCalls, 1);
        _env->step(200);
        QVERIFY(!layer.current);
        QVERIFY(layer.waiting.isEmpty());
    }

    // A link in an informative box: hovered, clicked, the layer closes first, then it opens.
    void linkInInformBox() {
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        SystemHandler handler(&layer);
        layer.window.show();
        auto *box = new InformBox(QStringLiteral("[a href=\"https://example.org/\"]site[/a] here"));
        layer.showLayer(box, true, false, false);
        QVERIFY(box->message().hasLinks());
        // Four pixels into the text from its top left corner, which is on the first word, the
        // link.
        const QPoint at(st::boxPadding.left() + 4, st::boxPadding.top() + 4);
        sendMouse(box, QEvent::MouseMove, at, Qt::NoButton);
        QVERIFY(box->message().hoveredLink());
        QCOMPARE(box->cursor().shape(), Qt::PointingHandCursor);
        sendMouse(box, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        sendMouse(box, QEvent::MouseButtonRelease, at, Qt::LeftButton);
        QTRY_COMPARE(handler.opened, QStringList{QStringLiteral("https://example.org/")});
        // Exactly 1 means the layer had already been told to hide when the address was opened; 0
        // would mean the link opened first.
        QCOMPARE(handler.hideCallsAtOpen, 1);
        sendLeave(box);
        QVERIFY(!box->message().hoveredLink());
    }
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    MessageBoxesTest test;
    // qExec returns the number of failed tests, so the process exits with 0 only when all pass.
    // The application object has to come first, since widgets cannot be made without it.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messageboxes.moc"
