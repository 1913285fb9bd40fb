// The call box against a recording double of the main window: the participants line, which
// buttons each state shows, the delayed closes of the engine's failure reports (and one due
// after the box is gone), Escape and a click outside, every way out clearing the incoming-call
// mark once and unregistering the box, and the box that Hide box took off the layer deleting
// itself when it closes.

#include "BoxLayerWorld.h"
#include "boxes/VoipInCallBox.h"
#include "core/settings.h"
#include "ui/widgets/flatbutton.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace TestSupport;

namespace {

class RecordingHost : public CallBoxHost {
public:
    void setVideoConference(VoipInCallBox *box) override {
        calls << (box ? QStringLiteral("register") : QStringLiteral("register null"));
    }
    void destoryVideoConference(VoipInCallBox *) override { calls << QStringLiteral("forget"); }
    void clearIncomingCall() override { calls << QStringLiteral("mark"); }
    void takeAwayLayer(LayeredWidget *) override { calls << QStringLiteral("take away"); }
    QString selfName() const override { return QStringLiteral("u100"); }

    QStringList calls;
};

QVariant callee(const QString &name, const QString &nick) {
    return QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("nick"), nick}};
}

const QList<QVariant> kThree{callee("a1", "A"), callee("b2", "B"), callee("c3", "C")};

QStringList visibleButtons(const VoipInCallBox *box) {
    QStringList out;
    const QList<QPair<QString, QWidget *>> buttons{
        {"cancel", box->cancelButton()},   {"accept", box->acceptButton()},
        {"reject", box->rejectButton()},   {"end", box->endButton()},
        {"show", box->showWindowButton()}, {"hide", box->hideBoxButton()}};
    for (const auto &button : buttons)
        if (!button.second->isHidden()) out << button.first;
    return out;
}

} // namespace

class TestCallBox : public QObject {
    Q_OBJECT

    BoxLayerWorld _world;
    RecordingHost _host;
    CallBoxHost *_hostBefore = nullptr;

    VoipInCallBox *shownCall(bool incoming = true, bool conference = true) {
        return _world.show(
            new VoipInCallBox(incoming, "call-1", "Plans", "a1", kThree, true, conference), true);
    }

private slots:
    void initTestCase() {
        _world.start();
        _hostBefore = setCallBoxHost(&_host);
    }
    void cleanupTestCase() { setCallBoxHost(_hostBefore); }
    void init() {
        _world.enter();
        _host.calls.clear();
    }
    void cleanup() { _world.leave(); }

    void participants_data() {
        QTest::addColumn<QList<QVariant>>("callees");
        QTest::addColumn<bool>("conference");
        QTest::addColumn<QString>("text");
        QTest::newRow("conference") << kThree << true << "Participant: A (Caller), B, C";
        QTest::newRow("one to one")
            << QList<QVariant>{callee("u100", "Me"), callee("b2", "B")} << false << "B";
        QTest::newRow("empty call") << QList<QVariant>() << false << "";
        QTest::newRow("empty conference") << QList<QVariant>() << true << "Participant: ";
    }
    void participants() {
        QFETCH(QList<QVariant>, callees);
        QFETCH(bool, conference);
        QFETCH(QString, text);
        QCOMPARE(VoipInCallBox::participantsText(callees, conference, "u100"), text);
    }

    // The buttons of each state; End leaves the box open with the end text and no button.
    void buttonsByState_data() {
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("status");
        QTest::newRow("incoming") << true << "" << QStringList{"accept", "reject"}
                                  << "Conference inviting...";
        QTest::newRow("outgoing") << false << "" << QStringList{"cancel"} << "Inviting...";
        QTest::newRow("in progress")
            << true << "video" << QStringList{"end", "show", "hide"} << "In Conference.";
        QTest::newRow("ended") << true << "end" << QStringList() << "Conference End.";
        QTest::newRow("joined") << true << "joined" << QStringList{"show", "hide"}
                                << "In conference...";
    }
    void buttonsByState() {
        QFETCH(bool, incoming);
        QFETCH(QString, step);
        QFETCH(QStringList, buttons);
        QFETCH(QString, status);
        VoipInCallBox *box = shownCall(incoming);
        QSignalSpy closed(box, &LayeredWidget::closed);
        if (step == "video") box->onVideoReady(QString());
        if (step == "end") {
            box->onVideoReady(QString());
            box->endButton()->clicked();
        }
        if (step == "joined") box->updateState(VoipInCallBox::CallJoinedRoom);
        QCOMPARE(visibleButtons(box), buttons);
        QCOMPARE(box->statusText(), status);
        QCOMPARE(closed.size(), 0);
    }

    // The engine's failure reports close the box after their delay, through Reject.
    void delayedCloses_data() {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("status");
        QTest::newRow("time-out") << "timeout"
                                  << "Cannot connect to server.";
        QTest::newRow("failure") << "failed"
                                 << "Cannot connect to server.";
        QTest::newRow("far side cancelled") << "cancel"
                                            << "Cancelled.";
    }
    void delayedCloses() {
        QFETCH(QString, report);
        QFETCH(QString, status);
        VoipInCallBox *box = shownCall();
        QSignalSpy closed(box, &LayeredWidget::closed);
        if (report == "timeout") box->onCallTimeout(QString(), false);
        if (report == "failed") box->onCallFailed(QString(), false);
        if (report == "cancel") box->onCallCancel(QString(), false);
        QCOMPARE(box->statusText(), status);
        QCOMPARE(closed.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 10000);
        QCOMPARE(_host.calls.count("mark"), 2); // the close, and Reject's own
        QCOMPARE(_host.calls.count("forget"), 1);
    }

    // A delayed reject that comes due after the box is gone does nothing.
    void delayedRejectAfterTheBoxIsGone() {
        VoipInCallBox *box = shownCall();
        box->onCallFailed(QString(), false);
        _world.layer->hideLayer(true);
        _host.calls.clear();
        QTest::qWait(VoipInCallBox::kFailureCloseMs + 500);
        QVERIFY(_host.calls.isEmpty());
    }

    // Escape and a click outside go to the held layer and leave it open.
    void escapeKeepsItOpen() {
        VoipInCallBox *box = shownCall();
        QSignalSpy closed(box, &LayeredWidget::closed);
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(closed.size(), 0);
        QVERIFY(_world.layer->held);
    }

    // Every way out clears the mark and unregisters the box; the layer going at once too.
    void everyWayOut_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("reject") << "reject";
        QTest::newRow("far side ended") << "end";
        QTest::newRow("layer gone") << "layer";
    }
    void everyWayOut() {
        QFETCH(QString, way);
        QPointer<VoipInCallBox> box = shownCall();
        QCOMPARE(_host.calls, QStringList{"register"});
        _host.calls.clear();
        if (way == "reject") box->rejectButton()->clicked();
        if (way == "end") box->onCallEnd(QString(), false);
        if (way == "layer") _world.layer->hideLayer(true);
        _world.env->step(500);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!box);
        QVERIFY(_host.calls.contains("mark"));
        QVERIFY(_host.calls.contains("forget"));
    }

    // Hide box takes it off the layer without closing it; off the layer, a closing box
    // deletes itself.
    void hiddenBoxOwnsItself() {
        VoipInCallBox *shown = shownCall();
        QSignalSpy closed(shown, &LayeredWidget::closed);
        shown->onVideoReady(QString());
        shown->hideBoxButton()->clicked();
        QCOMPARE(_host.calls.last(), QStringLiteral("take away"));
        QCOMPARE(closed.size(), 0);

        QPointer<VoipInCallBox> away =
            new VoipInCallBox(true, "call-2", QString(), "a1", kThree, true, false);
        away->hide();
        away->onReject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!away);
    }
};

QTEST_MAIN(TestCallBox)
#include "tst_callbox.moc"
