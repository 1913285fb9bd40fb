// The About box and the upgrade boxes against a recording double of the update road: the
// state table, the progress text (truncated megabytes), the restart sequence, the hidden
// test-mode switch, Help with and without internet, and the two upgrade boxes' buttons,
// notes and progress.

#include "app/ShellBoxes.h"
#include "boxes/AboutBox.h"
#include "boxes/BoxUpdates.h"
#include "boxes/OrvoFileDialog.h"
#include "boxes/UpgradeBox.h"
#include "boxes/WindowDialogs.h"
#include "core/settings.h"
#include "lang/langresources.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/inputs/flattextarea.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatlabel.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QtTest>

#include <functional>
#include <memory>

using namespace TestSupport;

namespace {

// The answers are plain fields that a test may change at any moment, and the actions go into one
// list in the order they came. Comparing the whole list therefore also catches an extra or
// misplaced action. Queries such as updatingState leave no trace in it.
class RecordingUpdates : public BoxUpdates {
public:
    int updatingState() const override { return state; }
    void startUpdateCheck(bool forceWait, bool forceCheck) override {
        // The two flags print as 0 or 1, so "check 0 1" reads as forceWait false, forceCheck true.
        calls << QStringLiteral("check %1 %2").arg(forceWait).arg(forceCheck);
    }
    void unpackLocalPackage(const QString &path) override { calls << "unpack " + path; }
    void changeTestMode() override { calls << QStringLiteral("testmode"); }
    void quit() override { calls << QStringLiteral("quit"); }
    bool internetAvailable() const override { return internet; }
    bool connected() const override { return online; }
    QString providerName() const override { return provider; }
    QString guideAddress() const override { return guide; }
    void openAddress(const QString &url, std::function<void(bool)> done) override {
        calls << "open " + url;
        // The callback is kept rather than run, so a test decides when the browser answers and
        // what it says. A later opening replaces it.
        opened = std::move(done);
    }

    // These are the road's own numbers, not AboutBox's: 2 is ready here, while the box's state
    // table has ready at 5.
    int state = 0;
    bool internet = true;
    bool online = true;
    QString provider = QStringLiteral("Acme Hosting");
    // Left empty, this makes the box fall back to its built-in guide address.
    QString guide;
    QStringList calls;
    std::function<void(bool)> opened; // the answer of the last opening, given by the test
};

// Answers the open dialog with a fixed path (empty: cancelled) and records where it started.
class ScriptedOpenDialog : public FileDialogBackend {
public:
    QStringList getOpenFileNames(QWidget *, const QString &, const QString &,
                                 const QString &) override {
        return {};
    }
    QString getOpenFileName(QWidget *, const QString &caption, const QString &dir,
                            const QString &) override {
        // The caption and start directory are noted first, then whileOpen plays whatever happens
        // during the dialog's own event loop, and only then does the answer reach the caller.
        shown << caption + " | " + dir;
        if (whileOpen) whileOpen();
        return answer;
    }
    QString getSaveFileName(QWidget *, const QString &, const QString &, const QString &) override {
        return {};
    }
    QString getExistingDirectory(QWidget *, const QString &, const QString &) override {
        return {};
    }
    void writeUserSettings() override {}

    QString answer;
    QStringList shown;
    std::function<void()> whileOpen;
};

// Shown in its box (the test window itself is never shown).
bool visible(const QWidget *widget) { return !widget->isHidden(); }

// getState is a set of bits, so the flag is masked out and other bits do not matter.
bool disabled(const Button *button) { return button->getState() & Button::FlagDisabled; }

// Sends a full key stroke, press and release, straight to the widget, so neither focus nor a
// visible window is needed. Both events carry the same text and no native scan code;
// shiftReleasedBeforeTheKey builds its own events because it needs them to differ.
void release(QWidget *widget, int key, const QString &text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &up);
}

// The key code is 0 for each character, so the receiver can go only by the text.
void type(QWidget *widget, const QString &text) {
    for (const QChar c : text) release(widget, 0, QString(c));
}

} // namespace

// Qt Test runs init and cleanup around every data row, not just every test function, so a row
// starts with a new recorder, a new layer and reset settings. A slot ending in _data fills the
// table that its namesake reads with QFETCH.
class TestAboutBox : public QObject {
    Q_OBJECT

    std::unique_ptr<TempWorkingDir> _dir;
    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<FakeBoxLayer> _layer;
    std::unique_ptr<ScopedBoxLayer> _useLayer;
    std::unique_ptr<RecordingUpdates> _updates;
    // The road that was registered before init put the recorder in its place; cleanup hands it
    // back.
    BoxUpdates *_before = nullptr;

    // Puts a new box on the fake layer, advances the environment so that the box has settled, and
    // returns it with its own type. With hold set, the layer is asked to hold the box, which tests
    // read back from _layer->held.
    template <typename Box>
    Box *shown(Box *box, bool hold = false) {
        Ui::showLayer(box, false, hold);
        _env->step(300);
        return box;
    }

private slots:
    void initTestCase() {
        _dir = std::make_unique<TempWorkingDir>();
        _env = std::make_unique<WidgetTestEnv>();
        langInitResources();
    }
    void init() {
        _updates = std::make_unique<RecordingUpdates>();
        // The recorder must be registered before a test makes a box, since boxes reach the update
        // road through this registration.
        _before = setBoxUpdates(_updates.get());
        _layer = std::make_unique<FakeBoxLayer>();
        _useLayer = std::make_unique<ScopedBoxLayer>(_layer.get());
        cSetTestMode(false);
        cSetRestarting(false);
        cSetRestartingUpdate(false);
        // Starts as true so that restartSequence can see it cleared: for the states other than
        // ready the test expects false, which a false start would meet without any work by the
        // box.
        cSetRestartingToSettings(true);
    }
    void cleanup() {
        // The scope goes before the layer it was given, so the layer is no longer in use when it
        // is destroyed.
        _useLayer.reset();
        _layer.reset();
        // The earlier road is put back before the recorder is freed, otherwise the registration
        // would point at a deleted object.
        setBoxUpdates(_before);
        _updates.reset();
    }

    // Two rules run through the rows: the version line shows exactly when there is no status text,
    // and the check and update buttons never show together. A failure looks just like idle.
    // Downloading still reads "Checking for updates..." because setting the state alone brings no
    // byte counts.
    void stateTable_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("status"); // empty: hidden
        QTest::addColumn<bool>("version");
        QTest::newRow("idle") << 0 << true << false << QString() << true;
        QTest::newRow("checking") << 1 << false << false << "Checking for updates..." << false;
        QTest::newRow("latest") << 2 << true << false << "Latest version is installed" << false;
        QTest::newRow("downloading") << 3 << false << false << "Checking for updates..." << false;
        QTest::newRow("failed") << 4 << true << false << QString() << true;
        QTest::newRow("ready") << 5 << false << true
                               << "New version is ready, please click button to update" << false;
    }
    void stateTable() {
        QFETCH(int, state);
        QFETCH(bool, check);
        QFETCH(bool, update);
        QFETCH(QString, status);
        QFETCH(bool, version);
        AboutBox *box = shown(new AboutBox());
        box->setUpdatingState(AboutBox::UpdatingState(state), true);
        QCOMPARE(visible(box->checkButton()), check);
        QCOMPARE(visible(box->updateButton()), update);
        QCOMPARE(visible(box->statusLink()), !status.isEmpty());
        // The text matters only while the line is visible; what a hidden line holds is left open.
        if (!status.isEmpty()) QCOMPARE(box->statusLink()->text(), status);
        QCOMPARE(visible(box->versionLink()), version);
        // No state may bring up the long version by itself; only a click does that.
        QVERIFY(!visible(box->longVersionLink()));
    }

    // showAll maps the road's state: 1 downloading, 2 ready, anything else idle.
    void showAllMapsTheApplicationState_data() {
        QTest::addColumn<int>("applicationState");
        QTest::addColumn<int>("mapped");
        QTest::newRow("nothing") << 0 << int(AboutBox::IdleState);
        QTest::newRow("downloading") << 1 << int(AboutBox::DownloadingState);
        QTest::newRow("ready") << 2 << int(AboutBox::ReadyState);
        QTest::newRow("unknown") << 7 << int(AboutBox::IdleState);
    }
    void showAllMapsTheApplicationState() {
        QFETCH(int, applicationState);
        QFETCH(int, mapped);
        // Set before the box is made, because the box reads the road's state while it is being
        // shown.
        _updates->state = applicationState;
        AboutBox *box = shown(new AboutBox());
        QCOMPARE(int(box->updatingState()), mapped);
        QCOMPARE(visible(box->updateButton()), applicationState == 2);
    }

    void signalsWalkTheStates() {
        AboutBox *box = shown(new AboutBox());
        emit _updates->updateChecking();
        QCOMPARE(box->statusLink()->text(), QStringLiteral("Checking for updates..."));
        QVERIFY(!visible(box->checkButton()));
        // 1572864 / 1048576 is 1.5 and 10485760 / 1048576 is 10.0. The counts in the signal are
        // what turns the checking text into the downloading text.
        emit _updates->updateDownloading(1572864, 10485760);
        QCOMPARE(box->statusLink()->text(), QStringLiteral("Downloading update 1.5 / 10.0 MB..."));
        emit _updates->updateReady();
        QVERIFY(visible(box->updateButton()));
        // Sent while the box stands at ready, so this also shows that a failure takes the status
        // line away again and brings back the version and the check button.
        emit _updates->updateFailed();
        QVERIFY(visible(box->versionLink()));
        QVERIFY(visible(box->checkButton()));
        QVERIFY(!visible(box->statusLink()));
    }

    // A tenth of a megabyte is 104857.6 bytes, so 104857 still reads 0.0 and 104858 is the first
    // to read 0.1. One byte short of two megabytes is 19.99 tenths, cut to 19, hence 1.9. Rounding
    // would announce a size before it is reached.
    void progressText_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.5") << qint64(1572864) << "1.5";
        QTest::newRow("10.0") << qint64(10485760) << "10.0";
        QTest::newRow("truncated to 0.0") << qint64(104857) << "0.0";
        QTest::newRow("0.1") << qint64(104858) << "0.1";
        QTest::newRow("25.0") << qint64(26214400) << "25.0";
        QTest::newRow("50.0") << qint64(52428800) << "50.0";
        QTest::newRow("1.9 not 2.0") << qint64(2 * 1048576 - 1) << "1.9";
    }
    void progressText() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(updateMegabytes(bytes), text);
    }

    void restartSequence_data() {
        QTest::addColumn<int>("state");
        QTest::newRow("ready") << 2;
        QTest::newRow("nothing") << 0;
        QTest::newRow("downloading") << 1;
    }
    void restartSequence() {
        QFETCH(int, state);
        _updates->state = state;
        AboutBox *box = shown(new AboutBox());
        // Called directly, so the states in which the update button is hidden are covered too.
        // Only ready restarts into the update; the others ask for a plain restart and clear the
        // return to settings.
        box->onUpdate();
        QCOMPARE(cRestartingUpdate(), state == 2);
        QCOMPARE(cRestarting(), state != 2);
        QCOMPARE(cRestartingToSettings(), state == 2);
        // Whatever the state, the program is asked to quit exactly once and nothing else is
        // requested.
        QCOMPARE(_updates->calls, QStringList{"quit"});
    }

    // A mark opens collecting and the next one closes it and compares what lies between. In
    // "quillbee#" the only mark comes last and therefore opens, which leaves the box collecting.
    // "##" closes on an empty word. The match is exact, so a different case or one letter more
    // does not toggle, and after a match the next mark starts afresh.
    void testWord_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("toggles");
        QTest::addColumn<bool>("collecting");
        QTest::newRow("the word") << "#quillbee#" << 1 << false;
        QTest::newRow("two marks") << "##" << 0 << false;
        QTest::newRow("no leading mark") << "quillbee#" << 0 << true;
        QTest::newRow("another case") << "#QuillBee#" << 0 << false;
        QTest::newRow("twice") << "#quillbee##quillbee#" << 2 << false;
        QTest::newRow("longer") << "#quillbees#" << 0 << false;
    }
    void testWord() {
        QFETCH(QString, typed);
        QFETCH(int, toggles);
        QFETCH(bool, collecting);
        AboutBox *box = shown(new AboutBox());
        type(box, typed);
        QCOMPARE(_updates->calls.count("testmode"), toggles);
        QCOMPARE(box->collectingTestKeys(), collecting);
    }

    // Modifiers and arrows carry no text and add nothing between the marks.
    void keysWithoutTextAddNothing() {
        AboutBox *box = shown(new AboutBox());
        type(box, "#quill");
        release(box, Qt::Key_Shift, QString());
        release(box, Qt::Key_Left, QString());
        type(box, "bee#");
        QCOMPARE(_updates->calls, QStringList{"testmode"});
    }

    // "#" is Shift+3: with Shift let go first the release alone reads "3"; the key's pressed
    // text counts (matched by its scan code).
    void shiftReleasedBeforeTheKey() {
        AboutBox *box = shown(new AboutBox());
        const auto hash = [box] {
            // Press and release share the scan code 12 but differ in key and text. If the text of
            // the release were used, the box would read "3quillbee3", find no mark and never
            // toggle.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_NumberSign, Qt::ShiftModifier, 12, 51, 1,
                            QStringLiteral("#"));
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_3, Qt::NoModifier, 12, 51, 0,
                         QStringLiteral("3"));
            QCoreApplication::sendEvent(box, &press);
            QCoreApplication::sendEvent(box, &up);
        };
        hash();
        type(box, "quillbee");
        hash();
        QCOMPARE(_updates->calls, QStringList{"testmode"});
    }

    void testModeAsksForAPackageFirst_data() {
        QTest::addColumn<QString>("answer"); // "exists": a file made here
        QTest::addColumn<bool>("unpacked");
        // "exists" is a marker that the test swaps for a real path. The other two rows must end in
        // the ordinary online check, so neither a cancelled dialog nor a missing file leaves the
        // click without effect.
        QTest::newRow("a package") << "exists" << true;
        QTest::newRow("cancelled") << QString() << false;
        QTest::newRow("missing file") << "/nonexistent/package" << false;
    }
    void testModeAsksForAPackageFirst() {
        QFETCH(QString, answer);
        QFETCH(bool, unpacked);
        // Test mode is what makes onCheckUpdate ask for a file; init switches it off again for the
        // next row.
        cSetTestMode(true);
        ScriptedOpenDialog dialog;
        FileDialogBackend *previous = setFileDialogBackend(&dialog);
        const QString package = cWorkingDir() + "chosen-package";
        if (answer == "exists") {
            // The file lives only in this block, so it is closed and its content written out
            // before the box looks at it.
            QFile file(package);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("package");
            answer = package;
        }
        dialog.answer = answer;
        AboutBox *box = shown(new AboutBox());
        // Any value but zero would do: unpacking a local package must leave the time alone, while
        // an online check resets it to 0.
        cSetLastUpdateCheck(1234);
        box->onCheckUpdate();
        setFileDialogBackend(previous);
        QCOMPARE(dialog.shown.size(), 1);
        QVERIFY(dialog.shown.front().startsWith("Choose update test file | "));
        QVERIFY(dialog.shown.front().endsWith("testUpdatePackage"));
        if (unpacked) {
            QCOMPARE(_updates->calls, QStringList{"unpack " + package});
            QCOMPARE(cLastUpdateCheck(), 1234);
        } else {
            QCOMPARE(_updates->calls, QStringList{"check 0 0"});
            QCOMPARE(cLastUpdateCheck(), 0);
            // The recorder sends no signal in answer to the check, so the box must have left idle
            // on its own.
            QVERIFY(!visible(box->checkButton()));
        }
        QFile::remove(package);
    }

    // The dialog runs its own event loop; a box closed and deleted meanwhile is not used.
    void boxGoneWhileTheDialogIsOpen() {
        cSetTestMode(true);
        ScriptedOpenDialog dialog;
        FileDialogBackend *previous = setFileDialogBackend(&dialog);
        // A QPointer turns null when its object is deleted, so the test can ask about the box
        // afterwards without touching freed memory.
        QPointer<AboutBox> box = shown(new AboutBox());
        // Runs inside getOpenFileName, that is, in the middle of onCheckUpdate. When the dialog
        // returns, the box whose method is still running no longer exists.
        dialog.whileOpen = [this] { _layer->hideLayer(true); };
        box->onCheckUpdate();
        // Restored before the checks, since a failed check returns from the function at once and
        // the registered dialog is a local object.
        setFileDialogBackend(previous);
        // Proves that the box really was deleted; without this the empty list below would say
        // little.
        QVERIFY(!box);
        QVERIFY(_updates->calls.isEmpty());
    }

    void normalCheckNeedsNoDialog() {
        ScriptedOpenDialog dialog;
        FileDialogBackend *previous = setFileDialogBackend(&dialog);
        AboutBox *box = shown(new AboutBox());
        box->onCheckUpdate();
        setFileDialogBackend(previous);
        QVERIFY(dialog.shown.isEmpty());
        // The same request as after a cancelled dialog in test mode, here reached without asking
        // for a file.
        QCOMPARE(_updates->calls, QStringList{"check 0 0"});
    }

    // Help opens the guide; where no browser took it, a message names the address in the
    // About box's place (none waits below it: its OK leaves the window free).
    void help_data() {
        // "browser" is the answer the test gives to the opening, "opened" the request expected
        // from the box, and "message" the text expected afterwards, empty where no message may
        // appear.
        QTest::addColumn<bool>("internet");
        QTest::addColumn<QString>("guide");
        QTest::addColumn<bool>("browser");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("message");
        const QString none;
        QTest::newRow("configured") << true << "https://help.example/desk" << true
                                    << "open https://help.example/desk" << none;
        QTest::newRow("built in") << true << QString() << true
                                  << "open https://tessaly.example/desktop/guide" << none;
        QTest::newRow("no browser")
            << true << "https://help.example/desk" << false << "open https://help.example/desk"
            << "No browser opened the help page. You can open it yourself at:\n"
               "https://help.example/desk";
        // The button is hidden here, yet onHelpLink is still called: it must open nothing by
        // itself. No callback is then recorded, so the browser column plays no part in this row.
        QTest::newRow("offline") << false << "https://help.example/desk" << true << QString()
                                 << none;
    }
    void help() {
        QFETCH(bool, internet);
        QFETCH(QString, guide);
        QFETCH(bool, browser);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        _updates->internet = internet;
        _updates->guide = guide;
        AboutBox *box = shown(new AboutBox());
        QCOMPARE(visible(box->helpButton()), internet);
        box->onHelpLink();
        QCOMPARE(_updates->calls, opened.isEmpty() ? QStringList() : QStringList{opened});
        if (_updates->opened) _updates->opened(browser);
        // The cast gives null when the layer shows something other than a message, such as the
        // About box itself, and the text then compares as empty.
        auto *inform = qobject_cast<InformBox *>(_layer->current);
        QCOMPARE(inform ? inform->message().text().original() : QString(), message);
        QVERIFY(_layer->waiting.isEmpty());
    }

    void helpFollowsTheProbe() {
        AboutBox *box = shown(new AboutBox());
        QVERIFY(visible(box->helpButton()));
        // Taken before the change, because the check button is expected to move right into the
        // room that the hidden Help button leaves.
        const int checkRight = box->checkButton()->geometry().right();
        _updates->internet = false;
        emit _updates->internetStateChange(true); // the probe is asked, not the argument
        QVERIFY(!visible(box->helpButton()));
        QVERIFY(box->checkButton()->geometry().right() > checkRight);
    }

    void providerLineOnlyWhileConnected() {
        _updates->online = false;
        AboutBox *offline = shown(new AboutBox());
        QVERIFY(!visible(offline->providerLine()));
        // The height is copied now, so the first box need not be touched once the second one has
        // taken its place on the layer.
        const int height = offline->height();
        _updates->online = true;
        AboutBox *online = shown(new AboutBox());
        QVERIFY(visible(online->providerLine()));
        QCOMPARE(online->height(), height);
    }

    // The line names the provider; a service without a name leaves the line out, never
    // "Service provided by" alone, and keeps the box's height.
    void providerLineNamesTheService_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("shown");
        QTest::newRow("named") << "Acme Hosting" << true;
        QTest::newRow("no name") << "" << false;
    }
    void providerLineNamesTheService() {
        QFETCH(QString, provider);
        QFETCH(bool, shown);
        // The fetched bool named shown hides the helper of the same name, so the helper has to be
        // called through this.
        AboutBox *named = this->shown(new AboutBox());
        const int height = named->height();
        // Changed between the two boxes: the first was laid out with the default provider name and
        // gives the height that the second must keep.
        _updates->provider = provider;
        AboutBox *box = this->shown(new AboutBox());
        QCOMPARE(visible(box->providerLine()), shown);
        QCOMPARE(box->height(), height);
    }

    void versionClickToggles() {
        AboutBox *box = shown(new AboutBox());
        QVERIFY(box->versionLink()->text().startsWith("Desktop V"));
        box->onVersion();
        QVERIFY(visible(box->longVersionLink()));
        QVERIFY(!visible(box->versionLink()));
        // A trip through another state and back to idle returns to the short version, so the long
        // one does not stay after a check.
        box->setUpdatingState(AboutBox::CheckingState);
        box->setUpdatingState(AboutBox::IdleState);
        QVERIFY(visible(box->versionLink()));
        QVERIFY(!visible(box->longVersionLink()));
    }

    void enterAndReturnClose_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("enter") << int(Qt::Key_Enter);
        QTest::newRow("return") << int(Qt::Key_Return);
    }
    void enterAndReturnClose() {
        QFETCH(int, key);
        QPointer<AboutBox> box = shown(new AboutBox());
        QSignalSpy closed(box.data(), &LayeredWidget::closed);
        release(box, key, QStringLiteral("\r"));
        // The helper sends both a press and a release; a count of one shows that only one of them
        // closes the box.
        QCOMPARE(closed.size(), 1);
    }

    void upgradeOkRunsTheActionThenCloses() {
        // Both callbacks write to this one list, so it shows their order as well as that each ran
        // once.
        QStringList order;
        auto *box = shown(new UpgradeBox([&order] { order << "action"; }, QString()));
        connect(box, &LayeredWidget::closed, this, [&order] { order << "closed"; });
        QVERIFY(!visible(box->noteField()));
        QVERIFY(box->noteField()->toPlainText().isEmpty());
        // The box has no close button from its base and offers its own instead.
        QVERIFY(!box->closeButton());
        QVERIFY(visible(box->ownCloseButton()));
        box->onSubmit();
        // The action must come first, while the box still exists. The inner parentheses keep the
        // macro from splitting the list at its comma.
        QCOMPARE(order, (QStringList{"action", "closed"}));
    }

    // The tip names the box's own buttons (it once asked for a SUBMIT button it has not).
    void upgradeTipNamesItsButtons() {
        auto *box = shown(new UpgradeBox([] {}, QString()));
        const QString tip = box->tip().plainText();
        // The captions are read from the buttons, so changing one without the tip fails here. Case
        // is ignored because buttons and running text may differ in it.
        QVERIFY2(tip.contains(box->okButton()->fullText(), Qt::CaseInsensitive), qPrintable(tip));
        QVERIFY2(tip.contains(box->cancelButton()->fullText(), Qt::CaseInsensitive),
                 qPrintable(tip));
    }

    void upgradeShowsItsNote() {
        auto *box = shown(new UpgradeBox([] {}, QStringLiteral("Faster sync.\nFewer bugs.")));
        QVERIFY(visible(box->noteField()));
        QCOMPARE(box->noteField()->toPlainText(), QStringLiteral("Faster sync.\nFewer bugs."));
        QVERIFY(box->noteField()->isReadOnly());
        // Two short lines still give a field 300 high, so the height does not follow the length of
        // the note.
        QCOMPARE(box->noteField()->height(), 300);
    }

    void forcedBoxChecksAndWaits() {
        auto *box = shown(new ForceUpgradeBox(QString()), true);
        // Without a note the box starts a check by itself, with forceCheck set; the About box's
        // own check sends "check 0 0".
        QCOMPARE(_updates->calls, QStringList{"check 0 1"});
        QVERIFY2(box->noteField()->toPlainText().contains(box->updateButton()->fullText(),
                                                          Qt::CaseInsensitive),
                 qPrintable(box->noteField()->toPlainText()));
        QVERIFY(!box->closeButton());
        QVERIFY(disabled(box->updateButton()));
        // Before the first progress signal the zeros are plain text without decimals, unlike the
        // "0.0" that updateMegabytes would give.
        QCOMPARE(box->progressLabel()->text(), QStringLiteral("Downloading update 0 / 0 MB..."));
        // 26214400 and 52428800 bytes are 25 and 50 times 1048576. Being halfway does not yet
        // enable the button; only updateReady does.
        emit _updates->updateDownloading(26214400, 52428800);
        QCOMPARE(box->progressLabel()->text(),
                 QStringLiteral("Downloading update 25.0 / 50.0 MB..."));
        QVERIFY(disabled(box->updateButton()));
        emit _updates->updateReady();
        QVERIFY(!disabled(box->updateButton()));
        QCOMPARE(box->progressLabel()->text(),
                 QStringLiteral("New version is ready, please click button to update"));
        // Emitting updateReady does not change the recorder's own state, so it is set by hand to
        // agree with the signal before the upgrade is started.
        _updates->state = 2;
        box->onUpgrade();
        QVERIFY(cRestartingUpdate());
        QCOMPARE(_updates->calls.count("quit"), 1);
    }

    void forcedBoxWithANoteStartsNoCheck() {
        // With the road already at ready when the box is made, the button is enabled at once and
        // no signal is needed. The progress text keeps its starting value, since nothing has
        // reported any bytes.
        _updates->state = 2;
        auto *box = shown(new ForceUpgradeBox(QStringLiteral("Please upgrade.")), true);
        QVERIFY(_updates->calls.isEmpty());
        QVERIFY(!disabled(box->updateButton()));
        QCOMPARE(box->progressLabel()->text(), QStringLiteral("Downloading update 0 / 0 MB..."));
    }

    void forcedBoxFailureTellsTheUser() {
        QPointer<ForceUpgradeBox> box = shown(new ForceUpgradeBox(QString()), true);
        emit _updates->updateFailed();
        auto *inform = qobject_cast<InformBox *>(_layer->current);
        QVERIFY(inform);
        QCOMPARE(inform->message().text().original(),
                 QStringLiteral("Upgrade failed, please try again."));
        // Gives the forced box time to go away. It may then be deleted or merely hidden, and the
        // check below accepts either.
        _env->step(300);
        QVERIFY(!box || box->isHidden());
    }

    void escapeClosesTheForcedBox() {
        QPointer<ForceUpgradeBox> box = shown(new ForceUpgradeBox(QString()), true);
        // Confirms first that the layer holds the box, so the test shows that Escape works in
        // spite of that.
        QVERIFY(_layer->held);
        QSignalSpy closed(box.data(), &LayeredWidget::closed);
        release(box, Qt::Key_Escape, QString());
        QCOMPARE(closed.size(), 1);
    }

    // The program's registration: the title bar's navigation opens the About box, the
    // window's session wiring the upgrade boxes (the forced one held); gone, the shell's own
    // come back.
    void registeredWithTheShell() {
        {
            // Constructing this object registers it and leaving the block takes it away again,
            // which is why the block has its own braces.
            WindowDialogs dialogs;
            QCOMPARE(windowBoxes(), static_cast<WindowBoxes *>(&dialogs));
            // The caller owns the box that aboutBox returns and nothing here puts it on a layer,
            // so the unique_ptr has to free it.
            std::unique_ptr<LayeredWidget> about(titleNavigation()->aboutBox());
            QVERIFY(qobject_cast<AboutBox *>(about.get()));

            QStringList ran;
            windowBoxes()->showUpgrade(QStringLiteral("Notes"), [&ran] { ran << "upgrade"; });
            auto *upgrade = qobject_cast<UpgradeBox *>(_layer->current);
            QVERIFY(upgrade);
            QVERIFY(!_layer->held);
            QCOMPARE(upgrade->noteField()->toPlainText(), QStringLiteral("Notes"));
            upgrade->onSubmit();
            QCOMPARE(ran, QStringList{"upgrade"});

            windowBoxes()->showForceUpgrade();
            QVERIFY(qobject_cast<ForceUpgradeBox *>(_layer->current));
            QVERIFY(_layer->held);
            // The list holds only the forced box's check: neither the About box nor the upgrade
            // box asked the road for anything.
            QCOMPARE(_updates->calls, QStringList{"check 0 1"});
        }
        // After the block the shell's boxes must answer again; otherwise the registration would
        // still point at the destroyed object.
        QCOMPARE(windowBoxes(), static_cast<WindowBoxes *>(shellBoxes()));
        std::unique_ptr<LayeredWidget> placeholder(titleNavigation()->aboutBox());
        QVERIFY(!qobject_cast<AboutBox *>(placeholder.get()));
    }

    // The languages of this program all have the base page; an index out of the table reads
    // nothing.
    void faqLink_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("Chinese") << 1;
        // The count itself is the first index beyond the table and -1 lies just below it, so both
        // ends are tried.
        QTest::newRow("past the table") << kLanguageCount;
        QTest::newRow("negative") << -1;
    }
    void faqLink() {
        QFETCH(int, language);
        const int before = cLang();
        cSetLang(language);
        const QString link = norvelloFaqLink();
        // The language is a setting of the whole program, so it is put back before the comparison,
        // which may leave the function early.
        cSetLang(before);
        QCOMPARE(link, QStringLiteral("https://tessaly.example/faq"));
    }

    // While the file dialog is open its timer delivers queued work (here, inside one turn of
    // the dialog's loop, which cannot deliver it itself); once the dialog returns, the timer
    // is gone.
    void fileDialogKeepsQueuedWorkGoing() {
        // The subclass only watches: it counts the ticks and keeps the timer's id, then passes the
        // event on to the base class, which does the delivering.
        struct Dialog : OrvoFileDialog {
            using OrvoFileDialog::OrvoFileDialog;
            int ticks = 0;
            int timerId = 0;
            void timerEvent(QTimerEvent *e) override {
                ++ticks;
                timerId = e->timerId();
                OrvoFileDialog::timerEvent(e);
            }
        };
        struct Receiver : QObject {
            int delivered = 0;
            bool event(QEvent *e) override {
                if (e->type() == QEvent::User) ++delivered;
                return QObject::event(e);
            }
        };
        Dialog dialog(nullptr, QStringLiteral("Choose"));
        // Keeps to Qt's own widget dialog, so exec runs in Qt's event loop and reject can end it
        // on every platform.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        Receiver receiver;
        // The -1 tells a callback that never ran from one that ran and found nothing delivered.
        int deliveredByTheTimer = -1;
        // Four intervals leave the dialog's timer time to fire at least once, so its id is known
        // by then.
        QTimer::singleShot(4 * OrvoFileDialog::kPendingIntervalMs, &dialog, [&] {
            QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
            if (dialog.timerId != 0) {
                // The tick is sent by hand and handled on the spot. Control has not gone back to
                // the event loop since the event was posted, so if the receiver has it on the next
                // line, only the dialog's timerEvent can have delivered it.
                QTimerEvent tick(dialog.timerId);
                QCoreApplication::sendEvent(&dialog, &tick);
            }
            deliveredByTheTimer = receiver.delivered;
            dialog.reject();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(deliveredByTheTimer, 1);
        const int ticks = dialog.ticks;
        // Three more intervals pass with the dialog closed but still alive; a timer left running
        // would raise the count.
        QTest::qWait(3 * OrvoFileDialog::kPendingIntervalMs);
        QCOMPARE(dialog.ticks, ticks);
    }
};

// Supplies main with an application object and runs the slots of the class. The include after it
// is needed because the Q_OBJECT class is declared in a source file, so its generated code has to
// be compiled here.
QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
