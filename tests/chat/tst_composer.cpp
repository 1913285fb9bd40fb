// The composer: wiring to the delegate, which tools show and where, the bar's height, paste
// and drop, hold-to-record against a fake recorder, and the bot menu page.

#include "app/AppResources.h"
#include "chat/ComposerHost.h"
#include "chat/InputToolBar.h"
#include "chat/MessageFieldDelegate.h"
#include "core/settings.h"
#include "support/fakes/FakeClock.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

// Test delegate that turns each notification into one string: a number that marks the callback,
// then its arguments. A 4x3 image of type 1 with the text "caption" and a false flag becomes "1
// 4x3 1 caption 0". Tests compare these strings, so a changed number or format must be changed in
// the expectations too. The three canShow queries record nothing and answer from the flags below.
class RecordingDelegate final : public MessageFieldDelegate {
public:
    QStringList calls;
    // Read at the moment the bar asks. A test that changes one of them has to call
    // updateRecordStatus() afterwards, as visibility() does.
    bool at = true, video = true, group = true;

    void onFieldUploadImage(const QImage &image, PrepareMediaType type, const QString &text,
                            bool flag) override {
        calls << QStringLiteral("1 %1x%2 %3 %4 %5")
                     .arg(image.width())
                     .arg(image.height())
                     .arg(type)
                     .arg(text)
                     .arg(int(flag));
    }
    void onFieldUploadFile(const QString &path, PrepareMediaType type, bool flag) override {
        calls << QStringLiteral("2 %1 %2 %3").arg(path).arg(type).arg(int(flag));
    }
    void onFieldSend(bool c) override { calls << QStringLiteral("3 %1").arg(int(c)); }
    void onFieldCancelled() override { calls << "4"; }
    void onFieldTabbed() override { calls << "5"; }
    void onFieldResize() override { calls << "6"; }
    void onFieldFocused() override { calls << "7"; }
    void onFieldTextChange() override { calls << "8"; }
    void onFieldSpacedReturnedPasted() override { calls << "9"; }
    void onFieldLinksChanged() override { calls << "10"; }
    void onFieldVSrolled() override { calls << "11"; }
    void onFieldCursorChanged() override { calls << "12"; }
    void onFieldContentChanged() override { calls << "13"; }
    void onDocumentBtnClick() override { calls << "14"; }
    void onPhotoBtnClick() override { calls << "15"; }
    void onScreenShotBtnClick() override { calls << "16"; }
    void onAtBtnClick() override { calls << "17"; }
    bool canShowAtBtn() override { return at; }
    void onVideoCallBtnClick() override { calls << "19"; }
    bool canShowVideoCallBtn() override { return video; }
    void onSendBtnClick() override { calls << "21"; }
    void onMuteUnmuteBtnClick() override { calls << "22"; }
    void onGroupVoteBtnClick() override { calls << "23"; }
    void onGroupReviewBtnClick() override { calls << "24"; }
    bool canShowGroupFeatureBtn() override { return group; }
    // The text comes last, so an empty one leaves a trailing space: "26 ogg 96000 ". recordStops()
    // expects exactly that form.
    void onAudioRecordDone(QByteArray data, int samples, QString text) override {
        calls
            << QStringLiteral("26 %1 %2 %3").arg(QString::fromLatin1(data)).arg(samples).arg(text);
    }
    void onClickURL(QString url) override { calls << "27 " + url; }
    void onClickText(QString text) override { calls << "28 " + text; }
    void onAudioRecordDoneFor(const QString &peerName, QByteArray data, int samples) override {
        calls << QStringLiteral("29 %1 %2 %3")
                     .arg(peerName)
                     .arg(QString::fromLatin1(data))
                     .arg(samples);
    }

    // Hands over the calls so far and empties the list, so that consecutive checks in one test
    // don't see each other's calls.
    QStringList take() {
        QStringList was = calls;
        calls.clear();
        return was;
    }
};

// Notes start and stop and never answers by itself. Tests emit onUpdate, onDone and onError by
// hand, which lets them put a result or an error before, between or long after the stops. "stop 1"
// means that a result is wanted, "stop 0" that the recording is thrown away.
class FakeRecorder final : public ComposerRecorder {
public:
    QStringList calls;
    void start() override { calls << "start"; }
    void stop(bool needResult) override { calls << QStringLiteral("stop %1").arg(int(needResult)); }
};

// One instance serves the whole run, so what a test leaves in it reaches the next one unless it is
// reset. An empty chat name stands for no open chat.
class FakeHost final : public ComposerHost {
public:
    FakeRecorder rec;
    QString chat;
    // Not reset by init(); a test that checks it sets it to zero first.
    int activated = 0;
    ComposerRecorder *recorder() override { return &rec; }
    void activateContent() override { ++activated; }
    QString openChatName() const override { return chat; }
};

const QString kChat = QStringLiteral("chat");

} // namespace

// Each test gets a fresh window and composer from init(), while the clock, media, host and
// delegate live as long as the test object. Input goes straight to the bar as events, recorder
// signals are emitted by hand, and the outcome is read from the call lists of the delegate and the
// recorder.
class TestComposer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void wiring();
    void visibility_data();
    void visibility();
    void height();
    void hasSendText_data();
    void hasSendText();
    void paste_data();
    void paste();
    void voiceOnly();
    void recordPress_data();
    void recordPress();
    void recordStops_data();
    void recordStops();
    void recordResultsFollowTheirChats_data();
    void recordResultsFollowTheirChats();
    void typingWhileHovered();
    void signalRadius();
    void applicationFilter();
    void botMenu();
    void botMenuClicks();

private:
    // Usable only while _composer is set, that is, not after a test has reset the window itself.
    InputToolBarText *bar() const { return _composer->textBar(); }
    // In the bar's coordinates, as the mouse helpers expect. With a capture device and no text in
    // the field, a press here records instead of sending.
    QPoint recordPoint() const {
        return bar()->control(InputToolBarText::Control::Send)->geometry().center();
    }
    void startRecording();
    // A pointer move as the toolkit delivers it; the test cursor does not move when it is
    // already there.
    void moveTo(QPoint pos, Qt::MouseButtons buttons = Qt::NoButton) {
        // A move is caused by no button, so that argument stays NoButton and the buttons held down
        // during the move go into the next one.
        QMouseEvent move(QEvent::MouseMove, pos, bar()->mapToGlobal(pos), Qt::NoButton, buttons,
                         Qt::NoModifier);
        QApplication::sendEvent(bar(), &move);
    }

    // Members are destroyed in reverse order, so the order here matters: the scoped clock goes
    // before the clock it points to, and the window with its composer goes before the delegate and
    // the host they call.
    TestSupport::FakeClock _clock;
    std::unique_ptr<TestSupport::ScopedClock> _useClock;
    std::unique_ptr<App::BuiltInMedia> _media;
    FakeHost _host;
    RecordingDelegate _delegate;
    std::unique_ptr<QWidget> _window;
    // Owned by _window as its child and never deleted directly. Whoever resets the window must
    // also null this pointer.
    InputToolBar *_composer = nullptr;
};

void TestComposer::initTestCase() {
    // The fake clock is in place before the animation manager starts. signalRadius() later moves
    // this clock and runs the manager's step itself instead of waiting in real time.
    _useClock = std::make_unique<TestSupport::ScopedClock>(&_clock);
    style::startManager();
    anim::startManager();
    _media = std::make_unique<App::BuiltInMedia>();
    _media->initMedia();
    // Only the address of a member is handed over, so cleanupTestCase() takes it back before this
    // object goes.
    Chat::setComposerHost(&_host);
}

void TestComposer::cleanupTestCase() {
    Chat::setComposerHost(nullptr);
    // The media are shut down while their object still exists and the animation manager still
    // runs; the manager stops last.
    _media->deinitMedia(true);
    _media.reset();
    anim::stopManager();
}

void TestComposer::init() {
    // These settings are global and several tests change them, so they are put back before each
    // test. The capture flag has to be set before the composer is built, because a bar decides at
    // construction whether it watches the application's mouse releases; applicationFilter() shows
    // the difference.
    cSetHasAudioCapture(true);
    cSetNoFile(false);
    cSetDefaultAttach(dbidaDocument);
    cSetScreenShotType(dbisstCaptureNow);
    _host.chat = kChat;
    _host.rec.calls.clear();
    _delegate.at = _delegate.video = _delegate.group = true;
    _window = std::make_unique<QWidget>();
    _window->resize(700, 300);
    _composer = new InputToolBar(_window.get(), &_delegate, st::taMsgField,
                                 QStringLiteral("Write a message..."), QString());
    _composer->resize(700, 100);
    _composer->updateRecordStatus();
    _window->show();
    // A child widget reports isVisible() only when its window is shown too, and many of the checks
    // below rely on isVisible().
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    // Comes last, to drop whatever building, resizing and showing the composer reported. Tests
    // start with an empty list.
    _delegate.calls.clear();
}

void TestComposer::cleanup() {
    // Deletes the composer along with the window. It is harmless after applicationFilter(), which
    // has already reset the window.
    _window.reset();
    _composer = nullptr;
}

void TestComposer::wiring() {
    MessageField *field = bar()->field();
    // The field's signals are emitted directly, so a row checks the connection to the delegate and
    // not the conditions under which the field would emit.
    const QList<QPair<std::function<void()>, QString>> rows = {
        {[&] { emit field->submitted(true); }, "3 1"},
        {[&] { emit field->cancelled(); }, "4"},
        {[&] { emit field->tabbed(); }, "5"},
        {[&] { emit field->focused(); }, "7"},
        {[&] { emit field->spacedReturnedPasted(); }, "9"},
        {[&] { emit field->linksChanged(); }, "10"},
        {[&] { emit field->verticalScrollBar()->valueChanged(3); }, "11"},
        {[&] { emit field->cursorPositionChanged(); }, "12"},
        {[&] { emit field->textChanged(); }, "13"},
        {[&] { emit field->changed(); }, "8"},
    };
    for (const auto &row : rows) {
        row.first();
        // The whole list is compared, so a signal that reaches the delegate twice, or reaches a
        // second callback as well, fails its row.
        QCOMPARE(_delegate.take(), QStringList{row.second});
    }
    // A resize may bring other calls along, so only the last one is fixed. The check for an empty
    // list comes first because last() must not be called on one.
    emit field->resized();
    QVERIFY(!_delegate.calls.isEmpty());
    QCOMPARE(_delegate.take().last(), QStringLiteral("6"));
    _composer->resize(650, _composer->height());
    QVERIFY(!_delegate.calls.isEmpty());
    QCOMPARE(_delegate.take().last(), QStringLiteral("6"));
}

// In "attach", 0 asks for the document button and 1 for the photo button; in "shot", 0 asks for
// the plain screenshot button and other values for the NoApp one. "noFile" overrides "attach": in
// the row "no file", attach is 0 and still neither attach button shows.
void TestComposer::visibility_data() {
    QTest::addColumn<bool>("at");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("group");
    QTest::addColumn<bool>("noFile");
    QTest::addColumn<int>("attach");
    QTest::addColumn<int>("shot");
    QTest::newRow("all") << true << true << true << false << 0 << 0;
    QTest::newRow("no at, photo") << false << true << false << false << 1 << 1;
    QTest::newRow("no file") << true << false << true << true << 0 << 2;
    QTest::newRow("no file, no at") << false << false << false << true << 1 << 0;
}

void TestComposer::visibility() {
    QFETCH(bool, at);
    QFETCH(bool, video);
    QFETCH(bool, group);
    QFETCH(bool, noFile);
    QFETCH(int, attach);
    QFETCH(int, shot);
    _delegate.at = at;
    _delegate.video = video;
    _delegate.group = group;
    cSetNoFile(noFile);
    cSetDefaultAttach(DBIDefaultAttach(attach));
    cSetScreenShotType(DBIScreenShotType(shot));
    // The flags and settings were changed after the composer was built; this call makes the bar
    // read them again and lay out its buttons.
    _composer->updateRecordStatus();
    using C = InputToolBarText::Control;
    const auto w = [&](C c) { return bar()->control(c); };
    QCOMPARE(w(C::At)->isVisible(), at);
    QCOMPARE(w(C::VideoCall)->isVisible(), video);
    QCOMPARE(w(C::Vote)->isVisible(), group);
    QCOMPARE(w(C::Review)->isVisible(), group);
    QCOMPARE(w(C::Document)->isVisible(), !noFile && attach == 0);
    QCOMPARE(w(C::Photo)->isVisible(), !noFile && attach == 1);
    QCOMPARE(w(C::ScreenShot)->isVisible(), shot == 0);
    QCOMPARE(w(C::ScreenShotNoApp)->isVisible(), shot != 0);

    // Visible buttons follow each other at one skip; hidden ones take no room.
    const int skip = int(st::inputToolButtonSkip);
    // Trace for "no at, photo": the NoApp screenshot button stands at x = skip and the photo
    // button at skip + its width + skip, with no gap left for the hidden At button.
    int x = skip;
    for (C c : {C::ScreenShot, C::At, C::Document, C::Emoji, C::VideoCall, C::Vote, C::Review}) {
        QWidget *button = w(c);
        // Document and Photo share one place in the row, as the two screenshot buttons do. The
        // loop names one of each pair and swaps in the other when the setting selects it.
        if (c == C::Document && attach == 1) button = w(C::Photo);
        if (c == C::ScreenShot && shot != 0) button = w(C::ScreenShotNoApp);
        if (!button->isVisible()) continue;
        QVERIFY(button->width() > 0);
        QCOMPARE(button->x(), x);
        x += button->width() + skip;
    }

    // With file sending off the attach clicks do nothing.
    _delegate.calls.clear();
    // The handlers are called directly, since the buttons are hidden when files are off. With
    // files on, the check asks only that something was reported, not which call.
    _composer->onDocumentClick();
    _composer->onPhotoClick();
    QCOMPARE(_delegate.calls.isEmpty(), noFile);
}

void TestComposer::height() {
    // Computed anew at each check, so that the bar is measured against the field's present height
    // and not against the one it had at the start.
    const auto expected = [&] {
        return bar()->field()->height() + int(2 * st::sendPadding) + int(st::inputToolButtonHeight);
    };
    QCOMPARE(bar()->height(), expected());
    QCOMPARE(_composer->height(), bar()->height());
    const int oneLine = bar()->field()->height();
    bar()->field()->setTextFast(QStringLiteral("a\nb\nc\nd\ne\nf"));
    // The field may need some turns of the event loop to grow, hence the waiting check. The bar
    // and the composer are then compared without waiting: they must have followed by the time the
    // field's new height is seen.
    QTRY_VERIFY(bar()->field()->height() > oneLine);
    QCOMPARE(bar()->height(), expected());
    QCOMPARE(_composer->height(), bar()->height());
    // The way back matters as well: clearing the text has to shrink the field, the bar and the
    // composer to the one-line height.
    bar()->field()->setTextFast(QString());
    QTRY_COMPARE(bar()->field()->height(), oneLine);
    QCOMPARE(bar()->height(), expected());
    QCOMPARE(_composer->height(), bar()->height());
}

void TestComposer::hasSendText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("has");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("spaces tabs breaks") << QStringLiteral("  \t\r\n \t") << false;
    // A line separator and a no-break space are not plain blanks, but text made up of them still
    // counts as nothing to send.
    QTest::newRow("replaced by space") << QString(QChar(0x2028)) + QChar(0x00A0) << false;
    QTest::newRow("a letter") << QStringLiteral("  x ") << true;
}

void TestComposer::hasSendText() {
    QFETCH(QString, text);
    QFETCH(bool, has);
    _composer->setFieldText(text);
    QCOMPARE(_composer->fieldHasSendText(), has);
    // With a capture device the send button gives way to recording while there is nothing to send,
    // so the two answers are opposites.
    QCOMPARE(_composer->isSendBtnHidden(), !has);
    // Without a capture device there is no recording to make room for, so the button stays visible
    // even in the rows with blank text.
    cSetHasAudioCapture(false);
    _composer->updateRecordStatus();
    QVERIFY(!_composer->isSendBtnHidden());
}

// "call" is the one upload expected, or empty for none; "inserted" is the text left in the field.
// Two local files give neither. Remote addresses around a single local file are passed over, and
// the file is uploaded with type 4 and a false flag.
void TestComposer::paste_data() {
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<bool>("image");
    QTest::addColumn<bool>("badImage");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("two local files") << QStringList{"file:///tmp/a.txt", "file:///tmp/b.txt"}
                                     << false << false << QString() << QString();
    QTest::newRow("one local among remote")
        << QStringList{"https://example.com/x", "file:///tmp/a.txt", "http://example.org/"} << false
        << false << QStringLiteral("2 /tmp/a.txt 4 0") << QString();
    QTest::newRow("image") << QStringList() << true << false << QStringLiteral("1 4x3 1 caption 0")
                           << QString();
    QTest::newRow("image that does not convert")
        << QStringList() << false << true << QString() << QStringLiteral("caption");
}

void TestComposer::paste() {
    QFETCH(QStringList, urls);
    QFETCH(bool, image);
    QFETCH(bool, badImage);
    QFETCH(QString, call);
    QFETCH(QString, inserted);
    QMimeData data;
    if (!urls.isEmpty()) {
        QList<QUrl> list;
        for (const QString &u : urls) list << QUrl(u);
        data.setUrls(list);
    }
    if (image) {
        QImage picture(4, 3, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        data.setImageData(picture);
    }
    // Raw bytes under Qt's own image type make the data claim to hold an image, while converting
    // them gives none. The paste then has to fall back to the text.
    if (badImage) data.setData(QStringLiteral("application/x-qt-image"), "not an image");
    // The same caption serves both image rows: it travels with the upload when the image is good
    // and lands in the field when it is not.
    if (image || badImage) data.setText(QStringLiteral("caption"));
    if (QTest::currentDataTag() == QLatin1String("two local files")) {
        QVERIFY(!bar()->field()->canInsertFromMimeData(&data));
    }
    bar()->field()->insertFromMimeData(&data);
    // Inserting text also reports changes of text and cursor, so only uploads are kept. The space
    // in the pattern matters: without it "12", "13" and the like would match too.
    const QStringList uploads = _delegate.calls.filter(QRegularExpression("^[12] "));
    QCOMPARE(uploads, call.isEmpty() ? QStringList() : QStringList{call});
    QCOMPARE(bar()->field()->getLastText(), inserted);
}

// Voice-only mode discards text. The draft is gone once the mode is on, text set meanwhile is
// ignored, and the field comes back empty when the mode ends.
void TestComposer::voiceOnly() {
    _composer->setFieldText(QStringLiteral("draft"));
    _composer->updateVoiceOnlyStatus(true);
    QVERIFY(_composer->voiceOnlyMode());
    QVERIFY(bar()->field()->isHidden());
    _composer->setFieldText(QStringLiteral("ignored"));
    QCOMPARE(_composer->getFieldLastText(), QString());
    _composer->updateVoiceOnlyStatus(false);
    QVERIFY(bar()->field()->isVisible());
    QCOMPARE(_composer->getFieldLastText(), QString());
}

// Needs a capture device and an empty field. The move goes first so that the bar knows the pointer
// is over the record button before the press arrives. A failed QVERIFY leaves only this helper,
// and the calling test goes on.
void TestComposer::startRecording() {
    moveTo(recordPoint());
    QVERIFY(bar()->overRecordButton());
    QTest::mousePress(bar(), Qt::LeftButton, {}, recordPoint());
    QVERIFY(_composer->isRecording());
}

void TestComposer::recordPress_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("starts");
    QTest::newRow("left") << int(Qt::LeftButton) << true;
    QTest::newRow("right") << int(Qt::RightButton) << false;
}

void TestComposer::recordPress() {
    QFETCH(int, button);
    QFETCH(bool, starts);
    // init() leaves this counter alone, so calls from earlier tests would be counted here.
    _host.activated = 0;
    moveTo(recordPoint());
    QTest::mousePress(bar(), Qt::MouseButton(button), {}, recordPoint());
    QCOMPARE(_composer->isRecording(), starts);
    // A left press starts the recorder once, hides the field and activates the content once. A
    // right press at the same point does none of these.
    QCOMPARE(_host.rec.calls, starts ? QStringList{"start"} : QStringList());
    QCOMPARE(bar()->field()->isHidden(), starts);
    QCOMPARE(_host.activated, starts ? 1 : 0);
}

void TestComposer::recordStops_data() {
    // "how" is a small script: a button with "in" or "out" for a release, "error", or "update"
    // with a sample count. "stop" is the call the recorder must get, empty for none. A right
    // release is ignored inside the bar but cancels outside it. A negative count cancels, whereas
    // reaching 288000000 samples ends the recording as a release for sending would.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("openChat");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QString>("stop");
    QTest::newRow("left release inside") << "left in" << true << false << "stop 1";
    QTest::newRow("left release inside, no chat") << "left in" << false << false << "stop 0";
    QTest::newRow("right release inside") << "right in" << true << true << QString();
    QTest::newRow("left release outside") << "left out" << true << false << "stop 0";
    QTest::newRow("right release outside") << "right out" << true << false << "stop 0";
    QTest::newRow("recorder error") << "error" << true << false << "stop 0";
    QTest::newRow("negative count") << "update -1" << true << false << "stop 0";
    QTest::newRow("longest recording") << "update 288000000" << true << false << "stop 1";
}

void TestComposer::recordStops() {
    QFETCH(QString, how);
    QFETCH(bool, openChat);
    QFETCH(bool, recording);
    QFETCH(QString, stop);
    _host.chat = openChat ? kChat : QString();
    startRecording();
    // Drops the "start" entry, leaving only what the end of the recording causes.
    _host.rec.calls.clear();
    // Twenty pixels above the bar's top edge, at half its width.
    const QPoint outside(bar()->width() / 2, -20);
    if (how.endsWith(" out")) {
        // The bar learns that the pointer has left from this move, so it must come before the
        // release. The left button is passed as held, as in a real drag.
        moveTo(outside, Qt::LeftButton);
        QVERIFY(!bar()->insideBar());
    }
    const Qt::MouseButton button = how.startsWith("right") ? Qt::RightButton : Qt::LeftButton;
    if (how.startsWith("left") || how.startsWith("right")) {
        QTest::mouseRelease(bar(), button, {}, how.endsWith(" out") ? outside : recordPoint());
    } else if (how == "error") {
        emit _host.rec.onError();
    } else {
        // "update " has seven characters, so mid(7) is the number: "update -1" gives -1.
        emit _host.rec.onUpdate(1000, how.mid(7).toInt());
    }
    // Lets anything queued by the event or signal arrive before the state is checked.
    QCoreApplication::processEvents();
    QCOMPARE(_composer->isRecording(), recording);
    QCOMPARE(_host.rec.calls, stop.isEmpty() ? QStringList() : QStringList{stop});
    if (!recording) {
        QVERIFY(bar()->field()->isVisible());
        // A late update after the stop changes nothing; the result is passed on, with the
        // chat that was open when the recording stopped for sending.
        _host.chat.clear();
        emit _host.rec.onUpdate(500, 48000);
        emit _host.rec.onDone("ogg", 96000);
        QCoreApplication::processEvents();
        QCOMPARE(bar()->recordedSamples(), 0);
        // Keeps only the two kinds of result. After "stop 1" the result names "chat", although the
        // open chat has been cleared since, so the name must have been kept at the stop. After
        // "stop 0" it comes through the callback without a chat and with an empty text.
        QCOMPARE(_delegate.calls.filter(QRegularExpression("^2[69] ")),
                 QStringList{stop == "stop 1" ? QStringLiteral("29 chat ogg 96000")
                                              : QStringLiteral("26 ogg 96000 ")});
    }
}

// Each result goes to the chat its recording was stopped in. A recording that ended before
// its stop (its start or its device failed) reports an error after the stop and no result:
// its chat must not take the next recording's result.
void TestComposer::recordResultsFollowTheirChats_data() {
    // Steps run from left to right: "send X" opens chat X, records and releases; "record X" does
    // the same without the release; "done N" delivers a result with the data N. In "late error
    // drops its chat", alice waits for a result, the error removes her, bob is added, and result 1
    // goes to bob.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("results");
    QTest::newRow("results in order")
        << "send alice,send bob,done 1,done 2" << QStringList{"29 alice 1 48000", "29 bob 2 48000"};
    QTest::newRow("late error drops its chat")
        << "send alice,error,send bob,done 1" << QStringList{"29 bob 1 48000"};
    QTest::newRow("error after the result") << "send alice,done 1,error,send bob,done 2"
                                            << QStringList{"29 alice 1 48000", "29 bob 2 48000"};
    // Here the error belongs to bob's running recording, which has not been stopped and so has no
    // chat waiting. Alice keeps her place and gets result 1.
    QTest::newRow("error while recording drops nothing")
        << "send alice,record bob,error,done 1" << QStringList{"29 alice 1 48000"};
}

void TestComposer::recordResultsFollowTheirChats() {
    QFETCH(QString, script);
    QFETCH(QStringList, results);
    for (const QString &step : script.split(',')) {
        if (step.startsWith("send ") || step.startsWith("record ")) {
            _host.chat = step.section(' ', 1);
            startRecording();
            if (step.startsWith("send "))
                QTest::mouseRelease(bar(), Qt::LeftButton, {}, recordPoint());
        } else if (step == "error") {
            emit _host.rec.onError();
        } else {
            // The sample count is the same for all results, so the data alone tells them apart.
            emit _host.rec.onDone(step.section(' ', 1).toLatin1(), 48000);
        }
        // Each step is fully handled before the next one, so the order in the script is the order
        // the bar sees.
        QCoreApplication::processEvents();
    }
    QCOMPARE(_delegate.calls.filter(QRegularExpression("^2[69] ")), results);
}

void TestComposer::typingWhileHovered() {
    moveTo(recordPoint());
    QVERIFY(bar()->overRecordButton());
    // Text turns the record button into the send button under a pointer that does not move. The
    // hover and the pressed look must go without waiting for a mouse event, and clearing the text
    // must bring recording back.
    _composer->setFieldText(QStringLiteral("x"));
    QVERIFY(!_composer->isSendBtnHidden());
    QVERIFY(!bar()->overRecordButton());
    QCOMPARE(bar()->downFraction(), 0.);
    _composer->setFieldText(QString());
    QVERIFY(_composer->isSendBtnHidden());
}

void TestComposer::signalRadius() {
    startRecording();
    // Silence, a moderate level and the largest value a qint16 can hold. The radius has to stay
    // within the style's limits at both ends.
    for (const int level : {0, 1000, 32767}) {
        emit _host.rec.onUpdate(qint16(level), 48000);
        QCoreApplication::processEvents();
        // Moves the fake clock and runs one animation step by hand, so the radius is read after
        // the animation has had time to move.
        _clock.advance(200);
        anim::manager()->timeout();
        const int r = bar()->signalRadius();
        QVERIFY(r >= int(st::recordSignalMin));
        QVERIFY(r <= int(st::recordSignalMax));
    }
    // The count is the latest one reported, not a sum: three updates of 48000 leave 48000.
    QCOMPARE(bar()->recordedSamples(), 48000);
}

void TestComposer::applicationFilter() {
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(1, 1), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // A plain widget with no tie to either bar. An event sent to it can reach a bar only through a
    // filter on the application.
    QLabel target;

    // A bar made without a capture device does not watch the application's releases.
    cSetHasAudioCapture(false);
    QWidget quietWindow;
    auto *quiet = new InputToolBarText(&quietWindow, &_delegate, st::taMsgField);
    quietWindow.resize(700, 300);
    quiet->resize(700, 100);
    // Back on before the button is used, since the bar must be able to record. Only its
    // construction happened without a device.
    cSetHasAudioCapture(true);
    quiet->updateRecordStatus();
    quietWindow.show();
    const QPoint at = quiet->control(InputToolBarText::Control::Send)->geometry().center();
    QMouseEvent move(QEvent::MouseMove, at, quiet->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(quiet, &move);
    QTest::mousePress(quiet, Qt::LeftButton, {}, at);
    QVERIFY(quiet->isRecording());
    QApplication::sendEvent(&target, &release);
    QVERIFY(quiet->isRecording());

    // The composer's bar does, and never consumes the event.
    startRecording();
    // Called directly to see the return value, which sendEvent() would not show. The list also
    // holds the start of the other bar's recording, so the check below takes its last entry.
    QVERIFY(!bar()->eventFilter(&target, &release));
    QCOMPARE(_host.rec.calls.last(), QStringLiteral("stop 1"));
    // Its destructor takes the filter away: a later release reaches nothing stale.
    _window.reset();
    _composer = nullptr;
    QApplication::sendEvent(&target, &release);
}

void TestComposer::botMenu() {
    InputToolBarBotMenu *menu = _composer->botMenu();
    QSignalSpy changed(menu, &InputToolBarBotMenu::menuItemChanged);
    const QString two =
        QStringLiteral(R"([{"name":"Site","content":"  https://example.com  ","type":0},)"
                       R"({"name":"Hello","content":" hi ","type":1}])");
    _composer->setBotMenu(two);
    // Setting the same menu again must neither rebuild it nor emit the signal a second time.
    _composer->setBotMenu(two);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(menu->items().size(), 2);
    QVERIFY(_composer->switchButton()->isVisibleTo(_composer));
    _composer->onSwitch();
    QVERIFY(_composer->menuShown());
    QCOMPARE(_composer->height(), int(st::inputToolMenuHeight));

    // Sets a menu and returns the kinds of its items joined by commas; a menu without items gives
    // an empty string.
    const auto kinds = [&](const QString &json) {
        _composer->setBotMenu(json);
        QStringList out;
        for (const auto &item : menu->items()) out << QString::number(item->kind);
        return out.join(',');
    };
    // "type" 2 skipped, the string "1" and a missing type read as links.
    QCOMPARE(kinds(R"([{"type":2},{"type":"1"},{"name":"x"}])"), QStringLiteral("1,1"));
    // No text, broken JSON, and an object where an array is expected. A valid menu is set before
    // each, so that the bad input has an item to remove.
    for (const QString &bad :
         {QString(), QStringLiteral("{not json"), QStringLiteral(R"({"name":"x","type":1})")}) {
        _composer->setBotMenu(QStringLiteral("[{\"type\":1}]"));
        QCOMPARE(kinds(bad), QString());
        QVERIFY(!_composer->switchButton()->isVisibleTo(_composer));
        QCOMPARE(menu->layout()->count(), 2); // one separator and the spacer
        QCOMPARE(menu->layout()->itemAt(0)->alignment(), Qt::Alignment(Qt::AlignRight));
    }
    // The empty menu while shown brought the text bar back.
    QVERIFY(!_composer->menuShown());
    QCOMPARE(_composer->height(), bar()->height());
}

void TestComposer::botMenuClicks() {
    _composer->setBotMenu(
        QStringLiteral(R"([{"name":"A","content":" https://a.example/ ","type":0},)"
                       R"({"name":"B","content":"skip","type":5},)"
                       R"({"name":"C","content":"  say this ","type":1}])"));
    InputToolBarBotMenu *menu = _composer->botMenu();
    QList<FlatButton *> buttons = menu->findChildren<FlatButton *>();
    QCOMPARE(buttons.size(), 2);
    // findChildren() follows the order of the child list, which need not be the order on screen,
    // so the buttons are sorted by their place in the layout.
    std::sort(buttons.begin(), buttons.end(), [&](FlatButton *a, FlatButton *b) {
        return menu->layout()->indexOf(a) < menu->layout()->indexOf(b);
    });
    _delegate.calls.clear();
    emit buttons[0]->clicked();
    emit buttons[1]->clicked();
    // A link loses the blanks around it, but text is sent as written: the three spaces after 28
    // are one from the delegate's format and two from the content. The item of type 5 got no
    // button.
    QCOMPARE(_delegate.calls, (QStringList{"27 https://a.example/", "28   say this "}));
}

QTEST_MAIN(TestComposer)
#include "tst_composer.moc"
