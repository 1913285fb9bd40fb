// Edits of the flat input and the masked field: changed() only for user edits that alter the
// last text, the correction hook (also for keys that change nothing, and its corrections
// joining the user's edit in one undo step), and the error states with their border colours
// on the test clock.

#include "inputfixture.h"

#include <optional>

using namespace InputTests;
using namespace TestSupport;

namespace {

// Hooks that count their calls and write every letter in upper case, as one replacement of
// the editor's text.
class UpperFlat : public FlatInput {
public:
    using FlatInput::FlatInput;
    int hooks = 0;

protected:
    void correctValue(const QString &was, QString &now) override {
        ++hooks;
        if (now != now.toUpper()) {
            now = now.toUpper();
            setCorrectedText(now);
        }
    }
};

class UpperMasked : public MaskedInputField {
public:
    using MaskedInputField::MaskedInputField;
    int hooks = 0;

protected:
    void correctValue(const QString &was, int wasCursor, QString &now, int &nowCursor) override {
        ++hooks;
        if (now != now.toUpper()) {
            now = now.toUpper();
            setCorrectedText(now, nowCursor);
        }
    }
};

} // namespace

class InputEditsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    std::optional<style::InputField> _maskedStyle;
    std::unique_ptr<Host> _host;

    Probe make(Kind kind, const QString &value = QString()) {
        Probe probe;
        if (kind == Kind::Flat) {
            probe.flat = new UpperFlat(_host.get(), flatStyle(), QStringLiteral("Name"), value);
        } else {
            probe.masked =
                new UpperMasked(_host.get(), *_maskedStyle, QStringLiteral("Name"), value);
        }
        probe.edit()->move(10, 10);
        probe.edit()->show();
        return probe;
    }
    static int hooks(const Probe &probe) {
        return probe.flat ? static_cast<UpperFlat *>(probe.flat)->hooks
                          : static_cast<UpperMasked *>(probe.masked)->hooks;
    }
    void setProgramText(const Probe &probe, const QString &text) {
        probe.flat ? probe.flat->setText(text) : probe.masked->setText(text);
    }

    void step(int ms) { _env->step(ms); }

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        _maskedStyle = maskedStyle();
    }
    void init() {
        _host = std::make_unique<Host>();
        QVERIFY(_host->showActive());
    }
    void cleanup() { _host.reset(); }
    void cleanupTestCase() {
        _maskedStyle.reset();
        _env.reset();
    }

    // The user's edits report changed() when they alter the last text; a text set by the
    // program becomes the last text silently; an edit that leaves the text as it was (a
    // selected letter typed over, a letter the hook turns back into the one it replaced)
    // reports nothing.
    void changedOnlyForUserEdits_data() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("flat") << Kind::Flat;
        QTest::newRow("masked") << Kind::Masked;
    }
    void changedOnlyForUserEdits() {
        QFETCH(Kind, kind);
        const Probe probe = make(kind);
        probe.edit()->setFocus();
        QSignalSpy changed(probe.edit(), SIGNAL(changed()));

        QTest::keyClicks(probe.edit(), QStringLiteral("ab"));
        QCOMPARE(probe.edit()->text(), QStringLiteral("AB"));
        QCOMPARE(probe.lastText(), QStringLiteral("AB"));
        QCOMPARE(changed.size(), 2);

        setProgramText(probe, QStringLiteral("XY"));
        QCOMPARE(probe.lastText(), QStringLiteral("XY"));
        QCOMPARE(changed.size(), 2);

        probe.edit()->setSelection(1, 1);
        QTest::keyClick(probe.edit(), Qt::Key_Y, Qt::ShiftModifier);
        QCOMPARE(probe.edit()->text(), QStringLiteral("XY"));
        probe.edit()->setSelection(1, 1);
        QTest::keyClick(probe.edit(), Qt::Key_Y); // "y", corrected back to "Y"
        QCOMPARE(probe.edit()->text(), QStringLiteral("XY"));
        QCOMPARE(changed.size(), 2);
    }

    // Every key passes the hook once: an edit through the edit handling, a key that changes
    // no text through the key handling. The masked field skips the hook for a key that only
    // moved the cursor, since its hook also looks at the cursor.
    void hookOncePerKey_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("calls");
        QTest::newRow("flat, letter") << Kind::Flat << int(Qt::Key_C) << 2 << 1;
        QTest::newRow("flat, Left") << Kind::Flat << int(Qt::Key_Left) << 2 << 1;
        QTest::newRow("flat, Left at the start") << Kind::Flat << int(Qt::Key_Left) << 0 << 1;
        QTest::newRow("flat, Return") << Kind::Flat << int(Qt::Key_Return) << 2 << 1;
        QTest::newRow("masked, letter") << Kind::Masked << int(Qt::Key_C) << 2 << 1;
        QTest::newRow("masked, Left") << Kind::Masked << int(Qt::Key_Left) << 2 << 0;
        QTest::newRow("masked, Left at the start") << Kind::Masked << int(Qt::Key_Left) << 0 << 1;
        QTest::newRow("masked, Return") << Kind::Masked << int(Qt::Key_Return) << 2 << 1;
    }
    void hookOncePerKey() {
        QFETCH(Kind, kind);
        QFETCH(int, key);
        QFETCH(int, cursor);
        QFETCH(int, calls);
        const Probe probe = make(kind, QStringLiteral("AB"));
        probe.edit()->setFocus();
        probe.edit()->setCursorPosition(cursor);
        const int before = hooks(probe);
        QTest::keyClick(probe.edit(), Qt::Key(key));
        QCOMPARE(hooks(probe) - before, calls);
    }

    // A correction that replaces characters cannot share the edit's undo step: it starts the
    // history afresh, so that undo never leads back to the uncorrected text (which the hook
    // would correct again at once, leaving undo stuck).
    void replacingCorrectionRestartsHistory_data() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("flat") << Kind::Flat;
        QTest::newRow("masked") << Kind::Masked;
    }
    void replacingCorrectionRestartsHistory() {
        QFETCH(Kind, kind);
        const Probe probe = make(kind);
        probe.edit()->setFocus();
        QTest::keyClicks(probe.edit(), QStringLiteral("AB"));
        QVERIFY(probe.edit()->isUndoAvailable());
        QTest::keyClick(probe.edit(), Qt::Key_C);
        QCOMPARE(probe.edit()->text(), QStringLiteral("ABC"));
        QCOMPARE(probe.edit()->cursorPosition(), 3);
        QVERIFY(!probe.edit()->isUndoAvailable());
        QTest::keyClick(probe.edit(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(probe.edit()->text(), QStringLiteral("ABC"));
        QCOMPARE(probe.lastText(), QStringLiteral("ABC"));
    }

    // notaBene() focuses the input, turns its border to the error colour over one duration
    // (state 1) and back over a second (state -1, then 0): to the focused colour, or to the
    // idle one when the focus went away. Focus changes while the error colour comes in do
    // not change the border's target.
    void notaBene_data() {
        QTest::addColumn<bool>("leaveDuringError");
        QTest::addColumn<QColor>("finalBorder");
        QTest::newRow("stays focused") << false << kActiveBorder;
        QTest::newRow("focus leaves while the error comes in") << true << kBorder;
    }
    void notaBene() {
        QFETCH(bool, leaveDuringError);
        QFETCH(QColor, finalBorder);
        FlatInput input(_host.get(), flatStyle(), QStringLiteral("Code"));
        input.show();
        QCOMPARE(input.errorState(), 0);
        QCOMPARE(input.borderColor(), kBorder);

        input.notaBene();
        QVERIFY(input.hasFocus());
        QCOMPARE(input.errorState(), 1);
        step(kDuration / 2);
        QVERIFY(onBlend(input.borderColor(), kBorder, kErrorBorder, 0.4));
        QVERIFY(!closeColor(input.borderColor(), kErrorBorder));
        if (leaveDuringError) {
            // The shared clock starts again; the border goes on to the error colour from
            // where it stands.
            _host->other->setFocus();
            QVERIFY(!input.hasFocus());
            QCOMPARE(input.errorState(), 1);
            step(kDuration / 2);
            QVERIFY(onBlend(input.borderColor(), kBorder, kErrorBorder, 0.7));
        }
        step(kDuration / 2);
        QCOMPARE(input.borderColor(), kErrorBorder);
        QCOMPARE(input.errorState(), -1);
        QVERIFY(input.animating());

        step(kDuration / 2);
        QVERIFY(onBlend(input.borderColor(), kErrorBorder, finalBorder, 0.4));
        step(kDuration / 2);
        QCOMPARE(input.borderColor(), finalBorder);
        QCOMPARE(input.errorState(), 0);
        QVERIFY(!input.animating());

        // A new error in any state starts again at 1.
        input.notaBene();
        QCOMPARE(input.errorState(), 1);
        step(kDuration);
        QCOMPARE(input.borderColor(), kErrorBorder);
        step(kDuration);
    }

    // Focus moves the flat input's colours to their focused values and back.
    void flatFocusColors() {
        FlatInput input(_host.get(), flatStyle(), QStringLiteral("Code"));
        input.show();
        QSignalSpy focused(&input, SIGNAL(focused()));
        QSignalSpy blurred(&input, SIGNAL(blurred()));
        input.setFocus();
        QCOMPARE(focused.size(), 1);
        step(kDuration);
        QCOMPARE(input.borderColor(), kActiveBorder);
        QCOMPARE(input.backgroundColor(), kActiveBg);
        QCOMPARE(input.placeholderColor(), kActivePlaceholder);
        _host->other->setFocus();
        QCOMPARE(blurred.size(), 1);
        step(kDuration);
        QCOMPARE(input.borderColor(), kBorder);
        QCOMPARE(input.backgroundColor(), kBg);
        QCOMPARE(input.placeholderColor(), kPlaceholder);
    }

    // showError() on an unfocused masked field focuses it and fades the active line in with
    // the error colour; losing the focus keeps the error; the next text change clears it and
    // the line turns to the focus colour.
    void maskedShowError() {
        MaskedInputField field(_host.get(), *_maskedStyle, QStringLiteral("Passcode"));
        field.show();
        QCOMPARE(field.activeLineOpacity(), 0.);

        field.showError();
        QVERIFY(field.hasFocus());
        QVERIFY(field.hasError());
        step(kDuration);
        QCOMPARE(field.activeLineColor(), kErrorBorder);
        QCOMPARE(field.activeLineOpacity(), 1.);
        QCOMPARE(field.placeholderColor(), kActivePlaceholder);

        _host->other->setFocus();
        step(kDuration);
        QVERIFY(field.hasError());
        QCOMPARE(field.activeLineColor(), kErrorBorder);
        QCOMPARE(field.activeLineOpacity(), 1.);
        QCOMPARE(field.placeholderColor(), kPlaceholder);

        field.setFocus();
        QTest::keyClick(&field, Qt::Key_1);
        QVERIFY(!field.hasError());
        step(kDuration / 2);
        QVERIFY(onBlend(field.activeLineColor(), kErrorBorder, kActiveBorder, 0.4));
        step(kDuration / 2);
        QCOMPARE(field.activeLineColor(), kActiveBorder);

        // Unfocused and without error the line fades out.
        _host->other->setFocus();
        step(kDuration);
        QCOMPARE(field.activeLineOpacity(), 0.);
    }
};

QTEST_MAIN(InputEditsTest)
#include "tst_inputedits.moc"
