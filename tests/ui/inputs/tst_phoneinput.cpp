// The phone number input: digits grouped by the pattern of the chosen country code (from the
// login steps' table, here its test double), the grey hint of the groups still expected,
// digits put in front of the number, Backspace in the empty input, the placeholder that
// comes back when a code has no pattern, and undo over its corrections.

#include "inputfixture.h"
#include "support/WidgetShots.h"
#include "support/fakes/FakePhoneNumberParser.h"
#include "ui/inputs/phonepartinput.h"

using namespace InputTests;
using namespace TestSupport;

namespace {

const QString kMinus(QChar(0x2212));

QString minuses(int count) { return kMinus.repeated(count); }

// A table whose every answer has a one-digit country code, whatever the code.
QVector<int> oneDigitCodes(const QString &) { return {1, 3, 3, 4}; }

} // namespace

class PhoneInputTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<Host> _host;
    std::unique_ptr<ScopedPhoneNumberParser> _useParser;

    PhonePartInput *make(const QString &code = QString()) {
        auto *input = new PhonePartInput(_host.get(), flatStyle());
        input->move(10, 10);
        input->show();
        if (!code.isNull()) input->onChooseCode(code);
        input->setFocus();
        return input;
    }

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        _useParser = std::make_unique<ScopedPhoneNumberParser>(&fakePhoneNumberParse);
    }
    void init() {
        _host = std::make_unique<Host>();
        QVERIFY(_host->showActive());
    }
    void cleanup() { _host.reset(); }
    void cleanupTestCase() {
        _useParser.reset();
        _env.reset();
    }

    // Typed text, character by character, against the pattern of a code: the text, the
    // cursor and the hint of the groups still expected.
    void typing_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");

        // Without a pattern a space typed at the end is cut at once as trailing white space:
        // these are pasted.
        QTest::newRow("no pattern keeps digits and separators") << QString() << "+1 (23) 4-5a6 "
                                                                << "1 (23) 4-56" << QString();
        QTest::newRow("no pattern, at most 18 digits") << QString() << "1234567890 123456789012"
                                                       << "1234567890 12345678" << QString();
        QTest::newRow("code 1: 1234") << "1"
                                      << "1234"
                                      << " 123 4" << minuses(2) + " " + minuses(4);
        QTest::newRow("code 1: 12345678") << "1"
                                          << "12345678"
                                          << " 123 456 78" << minuses(2);
        QTest::newRow("code 1: a full number") << "1"
                                               << "2025550123"
                                               << " 202 555 0123" << QString();
        QTest::newRow("code 1: digits beyond the last group") << "1"
                                                              << "20255501234567"
                                                              << " 202 555 0123 4567" << QString();
        QTest::newRow("code 1: minus inside a group dropped")
            << "1"
            << "12-3"
            << " 123"
            << " " + minuses(3) + " " + minuses(4);
        QTest::newRow("code 1: minus at a group's end kept")
            << "1"
            << "123-4"
            << " 123-4" << minuses(2) + " " + minuses(4);
        QTest::newRow("code 1: letters dropped")
            << "1"
            << "1x2"
            << " 12" << minuses(1) + " " + minuses(3) + " " + minuses(4);
        QTest::newRow("code 1242: groups 3, 4") << "1242"
                                                << "3654"
                                                << " 365 4" << minuses(3);
    }
    void typing() {
        QFETCH(QString, code);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        PhonePartInput *input = make(code);
        QSignalSpy changed(input, SIGNAL(changed()));
        if (code.isNull() && typed.contains(QLatin1Char(' '))) {
            input->insert(typed); // as a paste does
        } else {
            QTest::keyClicks(input, typed);
        }
        QCOMPARE(input->text(), text);
        QCOMPARE(input->getLastText(), text);
        QCOMPARE(input->cursorPosition(), text.size());
        QVERIFY(!changed.isEmpty());
        if (!input->pattern().isEmpty()) {
            QCOMPARE(input->placeholder().mid(text.size()), hint);
        }
    }

    // Choosing a code puts its groups into the placeholder, shown and hidden without a fade;
    // a code without a pattern, or whose pattern's country code has another length, brings
    // back "Your phone number" with its fade.
    void chooseCode_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("otherTable");
        QTest::addColumn<QString>("placeholder");
        const QString none = QStringLiteral("Your phone number");
        QTest::newRow("1") << "1" << false
                           << " " + minuses(3) + " " + minuses(3) + " " + minuses(4);
        QTest::newRow("1242") << "1242" << false << " " + minuses(3) + " " + minuses(4);
        QTest::newRow("unknown code") << "7" << false << none;
        QTest::newRow("country code of another length") << "12" << true << none;
    }
    void chooseCode() {
        QFETCH(QString, code);
        QFETCH(bool, otherTable);
        QFETCH(QString, placeholder);
        const ScopedPhoneNumberParser useTable(otherTable ? &oneDigitCodes : &fakePhoneNumberParse);
        PhonePartInput *input = make();
        QCOMPARE(input->placeholder(), QStringLiteral("Your phone number"));
        input->onChooseCode(QStringLiteral("1"));
        input->onChooseCode(code);
        QCOMPARE(input->placeholder(), placeholder);

        QTest::keyClick(input, Qt::Key_5);
        QVERIFY(!input->placeholderVisible());
        if (input->pattern().isEmpty()) {
            QCOMPARE(input->placeholderOpacity(), 1.);
            _env->step(kDuration / 2);
            QCOMPARE(input->placeholderOpacity(), 0.5);
            _env->step(kDuration / 2);
        } else {
            QCOMPARE(input->placeholderOpacity(), 0.);
        }
        QCOMPARE(input->placeholderOpacity(), 0.);
    }

    // A new code regroups the number already typed.
    void chooseCodeRegroups() {
        PhonePartInput *input = make();
        QTest::keyClicks(input, QStringLiteral("3654321"));
        QCOMPARE(input->text(), QStringLiteral("3654321"));
        input->onChooseCode(QStringLiteral("1242"));
        QCOMPARE(input->text(), QStringLiteral(" 365 4321"));
        QCOMPARE(input->getLastText(), QStringLiteral(" 365 4321"));
    }

    // Digits put in front of the number are grouped with it, the cursor stays after them, and
    // no changed() is reported.
    void addedToNumber() {
        PhonePartInput *input = make(QStringLiteral("1"));
        QTest::keyClicks(input, QStringLiteral("345"));
        QCOMPARE(input->text(), QStringLiteral(" 345"));
        _host->other->setFocus();
        QSignalSpy changed(input, SIGNAL(changed()));
        input->addedToNumber(QStringLiteral("12"));
        QVERIFY(input->hasFocus());
        QCOMPARE(input->text(), QStringLiteral(" 123 45"));
        QCOMPARE(input->getLastText(), QStringLiteral(" 123 45"));
        QCOMPARE(input->cursorPosition(), 3);
        QCOMPARE(changed.size(), 0);
    }

    // Backspace in the empty input is handed to the owner, and nothing else happens.
    void voidBackspace() {
        PhonePartInput *input = make(QStringLiteral("1"));
        QSignalSpy voids(input, SIGNAL(voidBackspace(QKeyEvent *)));
        QSignalSpy changed(input, SIGNAL(changed()));
        QTest::keyClick(input, Qt::Key_Backspace);
        QCOMPARE(voids.size(), 1);
        QCOMPARE(changed.size(), 0);
        QVERIFY(_host->keys.isEmpty());
        QVERIFY(input->text().isEmpty());

        QTest::keyClicks(input, QStringLiteral("12"));
        QTest::keyClick(input, Qt::Key_Backspace);
        QCOMPARE(voids.size(), 1);
        QCOMPARE(input->text(), QStringLiteral(" 1"));
    }

    // The spaces the grouping adds join the typing's undo step: undo goes back to a grouped
    // text, redo returns, and removing a digit regroups what follows.
    void undoAndEdits() {
        PhonePartInput *input = make(QStringLiteral("1"));
        QTest::keyClicks(input, QStringLiteral("1234"));
        QCOMPARE(input->text(), QStringLiteral(" 123 4"));
        QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(input->text(), QStringLiteral(" 1"));
        QCOMPARE(input->getLastText(), QStringLiteral(" 1"));
        QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(input->text(), QStringLiteral(" 123 4"));

        input->end(false);
        QTest::keyClick(input, Qt::Key_Backspace);
        QCOMPARE(input->text(), QStringLiteral(" 123"));
        input->setCursorPosition(2);
        QTest::keyClick(input, Qt::Key_Backspace);
        QCOMPARE(input->text(), QStringLiteral(" 23"));
        QCOMPARE(input->cursorPosition(), 1);
    }

    // Behind the typed digits the input draws the groups still expected in the placeholder
    // colour.
    void hintPainted() {
        PhonePartInput *input = make(QStringLiteral("1"));
        QTest::keyClicks(input, QStringLiteral("12345678"));
        _env->step(kDuration); // the focused colours
        const QImage shot = saveShot(input->grab(), QStringLiteral("phone_hint"));
        const QRect r = input->placeholderRect();
        const int textWidth = input->phFont()->width(input->text());
        const QRect behind(r.left() + textWidth + 2, r.top(), 40, r.height());
        const QPair<int, int> ink = inkColumns(shot, behind, kActiveBg);
        QVERIFY(ink.first >= 0);
        // Anti-aliased thin strokes: on the way from the background to the placeholder colour.
        const QColor strongest = strongestInk(shot, behind, kActiveBg);
        QVERIFY2(onBlend(strongest, kActiveBg, kActivePlaceholder, 0.3),
                 qPrintable(strongest.name()));
    }
};

QTEST_MAIN(PhoneInputTest)
#include "tst_phoneinput.moc"
