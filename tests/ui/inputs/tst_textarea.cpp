// The message text area: emoji completed by their last character become one image, with
// one undo for the typing and the image and no replacement while redo steps exist; the
// length limit (never splitting a pair or an emoji); the automatic height with its bounds
// and the fake margin of the larger scales; the placeholder ended by setTextFast; the message
// keys and spacedReturnedPasted; getText; lines of pasted text with no-break spaces; a
// correction of correctValue in the edit's undo step; and the scrollable label's checks run
// again over the area.

#include "../widgets/scrollablelabelcases.h"
#include "inputfixture.h"
#include "support/PixelChecks.h"
#include "support/WidgetShots.h"
#include "support/fakes/FakeGlobalMenu.h"
#include "textareafixture.h"
#include "ui/inputs/inputcommon.h"
#include "ui/inputs/inputtouch.h"

#include <QFontMetricsF>
#include <QMimeData>
#include <QScopeGuard>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QtMath>

using namespace TextareaTests;
using namespace TestSupport;

namespace {

// Turns every "x" typed into "y": a correction that the area must put into its document.
class Correcting : public FlatTextarea {
public:
    using FlatTextarea::FlatTextarea;

protected:
    void correctValue(const QString &, QString &now) override {
        now.replace(QLatin1Char('x'), QLatin1Char('y'));
    }
};

// The flat area as the scrollable label's, for the life of the guard.
struct UseFlatArea {
    UseFlatArea() : before(setMultilineTextAreaFactory(&FlatMultilineTextArea::create)) {}
    ~UseFlatArea() { setMultilineTextAreaFactory(before); }
    MultilineTextAreaFactory before;
};

struct ScaleGuard {
    explicit ScaleGuard(DBIScale scale) : _before(cRealScale()) { cSetRealScale(scale); }
    ~ScaleGuard() { cSetRealScale(_before); }
    DBIScale _before;
};

struct RatioGuard {
    explicit RatioGuard(int ratio) : _before(cIntRetinaFactor()) { cSetIntRetinaFactor(ratio); }
    ~RatioGuard() { cSetIntRetinaFactor(_before); }
    int _before;
};

} // namespace

class TextareaTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> _f;

private slots:
    void initTestCase() { _f = std::make_unique<Fixture>(); }
    void init() { QVERIFY(_f->showHost()); }
    void cleanup() {
        InputTests::closeMenus();
        _f->dropHost();
    }
    void cleanupTestCase() { _f.reset(); }

    // A keycap typed a character at a time: "1" and U+FE0F stay text, U+20E3 completes the
    // emoji, which becomes one image; one undo takes the typing and the image away together.
    void keycapTypedOneAtATime() {
        FlatTextarea *area = _f->area();
        typeText(area, QStringLiteral("1"));
        typeText(area, QString(QChar(0xFE0F)));
        QCOMPARE(Fixture::length(area), 2);
        QVERIFY(!Fixture::imageAt(area, 0).isValid());
        typeText(area, QString(QChar(0x20E3)));
        QCOMPARE(Fixture::length(area), 1);
        QVERIFY(Fixture::imageAt(area, 0).name().startsWith(QLatin1String("emoji://e.")));
        QVERIFY(area->getLastText().startsWith(QLatin1Char('1')));
        QVERIFY(area->getLastText().endsWith(QChar(0x20E3)));

        area->undo();
        QCOMPARE(area->getLastText(), QString());
        QVERIFY(!area->document()->isUndoAvailable());
    }

    // An undo that brings back emoji written as text leaves them as text.
    void noReplacementWhileRedoExists() {
        FlatTextarea *area = _f->area();
        QTextDocument *doc = area->document();
        doc->blockSignals(true); // a text that never went through the change handling
        QTextCursor(doc).insertText(kGrin + QStringLiteral("ab"));
        doc->blockSignals(false);
        QTextCursor all(doc);
        all.select(QTextCursor::Document);
        all.removeSelectedText();
        area->undo();
        QVERIFY(doc->isRedoAvailable());
        QCOMPARE(Fixture::length(area), 4); // the emoji still two units of text
        QCOMPARE(area->getLastText(), kGrin + QStringLiteral("ab"));
    }

    // The emoji image is ESize plus the padding on both sides in device pixels, in logical
    // pixels, and as tall as the font.
    void emojiImageSize_data() {
        QTest::addColumn<int>("ratio");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
    }
    void emojiImageSize() {
        QFETCH(int, ratio);
        RatioGuard guard(ratio);
        FlatTextarea *area = _f->area();
        int used = 0;
        area->insertEmoji(emojiFromText(kGrin.constData(), kGrin.constData() + 2, used),
                          area->textCursor());
        const QTextImageFormat image = Fixture::imageAt(area, 0);
        QCOMPARE(int(image.width()), int(ESize + 2 * st::emojiPadding * ratio) / ratio);
        QCOMPARE(int(image.height()), st::taMsgField.font->height);
    }

    void maxLength_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        QTest::newRow("10 with 8 used, 5 pasted: 2 kept")
            << 10 << QStringLiteral("abcdefgh") << QStringLiteral("12345")
            << QStringLiteral("abcdefgh12");
        QTest::newRow("0 removes every insertion")
            << 0 << QString() << QStringLiteral("abc") << QString();
        QTest::newRow("negative: no limit")
            << -1 << QStringLiteral("abcdefgh") << QStringLiteral("12345")
            << QStringLiteral("abcdefgh12345");
        QTest::newRow("a pair is never split")
            << 9 << QStringLiteral("abcdefgh") << kGrin << QStringLiteral("abcdefgh");
        QTest::newRow("nor a flag")
            << 10 << QStringLiteral("abcdefgh") << kFlag << QStringLiteral("abcdefgh");
        QTest::newRow("a whole emoji is kept")
            << 10 << QStringLiteral("abcdefgh") << (kGrin + QStringLiteral("xy"))
            << (QStringLiteral("abcdefgh") + kGrin);
    }
    void maxLength() {
        QFETCH(int, limit);
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        FlatTextarea *area = _f->area(before);
        area->setMaxLength(limit);
        Fixture::cursorToEnd(area);
        Fixture::paste(area, pasted);
        QCOMPARE(area->getLastText(), after);
        area->undo(); // the paste and its cut together
        QCOMPARE(area->getLastText(), before);
    }

    void height_data() {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("expected");
        QTest::newRow("short text: the minimum") << 30 << 100 << 1 << 30;
        QTest::newRow("tall text: the maximum") << 30 << 100 << 20 << 100;
        QTest::newRow("crossed bounds: the minimum wins") << 120 << 100 << 1 << 120;
        QTest::newRow("crossed bounds, tall text") << 120 << 100 << 20 << 120;
    }
    void height() {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, lines);
        QFETCH(int, expected);
        QStringList text;
        for (int i = 0; i < lines; ++i) text << QStringLiteral("line");
        FlatTextarea *area = _f->area(text.join(QLatin1Char('\n')));
        QVERIFY(st::taMsgField.font->height < 30);
        QVERIFY(st::taMsgField.font->height * 20 > 100);
        QSignalSpy resized(area, &FlatTextarea::resized);
        area->setMaxHeight(maximum);
        area->setMinHeight(minimum);
        QCOMPARE(area->height(), expected);
        QCOMPARE(resized.size(), 0); // the setters fit the height without the signal
        area->setTextFast(QString());
        QCOMPARE(area->height(), qMax(minimum, qMin(maximum, 30)));
    }

    // No automatic height while a bound is negative.
    void negativeBoundFreezesHeight() {
        FlatTextarea *area = _f->area();
        area->resize(area->width(), 77);
        area->setMinHeight(-1);
        area->setMaxHeight(300);
        area->setTextFast(QStringLiteral("a\nb\nc\nd\ne\nf\ng"));
        QCOMPARE(area->height(), 77);
    }

    // At 150 % the area keeps a 2-pixel margin around its document: its style sheet says so,
    // and the fitted height is the document's plus 4.
    void fakeMarginAtScale() {
        std::unique_ptr<FlatTextarea> plain;
        {
            ScaleGuard scale(dbisOne);
            plain.reset(_f->area(QStringLiteral("one\ntwo")));
        }
        ScaleGuard scale(dbisOneAndHalf);
        FlatTextarea *area = _f->area(QStringLiteral("one\ntwo"));
        QCOMPARE(area->fakeMargin(), 2);
        QCOMPARE(area->styleSheet(), QStringLiteral("QTextEdit { margin: 2px; }"));
        QCOMPARE(plain->fakeMargin(), 0);
        for (FlatTextarea *a : {plain.get(), area}) {
            a->setMaxHeight(1000);
            a->setMinHeight(0);
        }
        QCOMPARE(area->height(), plain->height() + 4);
    }

    // The first character starts the placeholder's fade; setTextFast ends it at once.
    void setTextFastEndsPlaceholderAnimation() {
        FlatTextarea *area = _f->area();
        QVERIFY(area->placeholderVisible());
        typeText(area, QStringLiteral("a"));
        _f->env->step(kDuration / 2);
        QVERIFY(area->animating());
        QVERIFY(area->placeholderOpacity() > 0. && area->placeholderOpacity() < 1.);
        area->setTextFast(QStringLiteral("abc"));
        QVERIFY(!area->animating());
        QCOMPARE(area->placeholderOpacity(), 0.);
        QCOMPARE(area->placeholderShift(), kShift);
        QCOMPARE(area->getLastText(), QStringLiteral("abc"));
    }

    // The placeholder is drawn at the text margins in the idle colour, turns to the focused
    // colour with the focus, and is gone once the first letter has faded it out; the text
    // starts where the placeholder did.
    void placeholderPainted() {
        style::flatTextarea st = *_f->style;
        st.bgColor = style::Color(255, 255, 255);
        st.textColor = style::Color(0, 0, 0);
        st.placeholderColor = style::Color(0, 160, 0);
        st.placeholderActiveColor = style::Color(0, 0, 200);
        st.textMargins = QMargins(8, 6, 8, 6);
        auto *area = new FlatTextarea(_f->host.get(), st, QStringLiteral("Write a message..."));
        area->setMinHeight(40);
        area->setMaxHeight(100);
        area->show();
        QCOMPARE(area->height(), 40);
        // Past the text cursor, which stands at the text's left edge while the area is empty.
        const QRect band(14, 0, area->width() - 14, area->height());
        // Where ink begins on the left, and its strongest colour.
        const auto look = [&](const QString &name, int &left) {
            const QImage shot = area->grab().toImage();
            shot.save(testOutputDir() + QStringLiteral("/textarea_") + name +
                      QStringLiteral(".png"));
            left = -1;
            for (int x = 0; x < shot.width() && left < 0; ++x) {
                for (int y = 0; y < shot.height() && left < 0; ++y) {
                    if (isInk(shot.pixelColor(x, y))) left = x;
                }
            }
            return strongestInk(shot, band, Qt::white);
        };
        int left = 0;
        QVERIFY(closeColor(look(QStringLiteral("idle"), left), QColor(0, 160, 0), 40));
        QVERIFY2(left >= 8 && left <= 10, qPrintable(QString::number(left)));

        area->setFocus();
        _f->env->step(kDuration);
        QVERIFY(closeColor(look(QStringLiteral("focused"), left), QColor(0, 0, 200), 40));

        typeText(area, QStringLiteral("W"));
        _f->env->step(kDuration);
        QVERIFY(!area->animating());
        const QColor ink = look(QStringLiteral("typed"), left);
        QVERIFY2(ink.blue() < 100 && ink.green() < 100, qPrintable(ink.name())); // text only
        QVERIFY2(left >= 8 && left <= 10, qPrintable(QString::number(left)));
    }

    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("submitted");  // -1 none, else the ctrlShiftEnter flag
        QTest::addColumn<QString>("text");   // after the key, typed after "ab"
        QTest::addColumn<QString>("signal"); // "cancelled", "tabbed" or empty
        QTest::addColumn<bool>("reachesParent");
        const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, meta = Qt::MetaModifier;
        QTest::newRow("Enter sends")
            << int(Qt::Key_Return) << 0 << 0 << QStringLiteral("ab") << QString() << false;
        QTest::newRow("keypad Enter sends")
            << int(Qt::Key_Enter) << 0 << 0 << QStringLiteral("ab") << QString() << false;
        QTest::newRow("Ctrl+Shift+Enter sends with the flag")
            << int(Qt::Key_Return) << (ctrl | shift) << 1 << QStringLiteral("ab") << QString()
            << false;
        QTest::newRow("Ctrl+Enter: a new paragraph")
            << int(Qt::Key_Return) << ctrl << -1 << QStringLiteral("ab\n") << QString() << false;
        QTest::newRow("Shift+Enter: a line break")
            << int(Qt::Key_Return) << shift << -1 << QStringLiteral("ab\n") << QString() << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << -1 << QStringLiteral("ab")
                                << QStringLiteral("cancelled") << false;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << 0 << -1 << QStringLiteral("ab")
                             << QStringLiteral("tabbed") << false;
        // Meta is no Ctrl outside macOS: Super+Shift+Enter sends nothing there and
        // is left to the parent.
        QTest::newRow("Meta+Shift+Enter")
            << int(Qt::Key_Return) << (meta | shift) << (Ui::macKeyConventions() ? 1 : -1)
            << QStringLiteral("ab") << QString() << !Ui::macKeyConventions();
        QTest::newRow("Find is left to the parent")
            << int(Qt::Key_F) << ctrl << -1 << QStringLiteral("ab") << QString() << true;
        QTest::newRow("Ctrl+Tab is left to the parent")
            << int(Qt::Key_Tab) << ctrl << -1 << QStringLiteral("ab") << QString() << true;
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, submitted);
        QFETCH(QString, text);
        QFETCH(QString, signal);
        QFETCH(bool, reachesParent);
        FlatTextarea *area = _f->area();
        typeText(area, QStringLiteral("ab"));
        QSignalSpy sent(area, &FlatTextarea::submitted);
        QSignalSpy cancelled(area, &FlatTextarea::cancelled);
        QSignalSpy tabbed(area, &FlatTextarea::tabbed);
        QTest::keyClick(area, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(sent.size(), submitted < 0 ? 0 : 1);
        if (submitted >= 0) QCOMPARE(sent.at(0).at(0).toBool(), submitted == 1);
        QCOMPARE(area->getLastText(), text);
        QCOMPARE(cancelled.size(), signal == QLatin1String("cancelled") ? 1 : 0);
        QCOMPARE(tabbed.size(), signal == QLatin1String("tabbed") ? 1 : 0);
        QCOMPARE(_f->host->keys.contains(key), reachesParent);
    }

    // Ctrl+Backspace removes a word back, as the editor does, and Command+Backspace under
    // macOS's conventions back to the line's start; the keys follow the system the program was
    // built for, whatever platform code the settings hold (the macOS code 1 on every build).
    void wordOrLineBack_data() {
        QTest::addColumn<QString>("keys"); // "mac", "linux" or "as built"
        QTest::addColumn<QString>("left");
        QTest::newRow("macOS") << "mac" << QString();
        QTest::newRow("Linux") << "linux" << QStringLiteral("one ");
#ifdef Q_OS_MACOS
        QTest::newRow("as built, macOS") << "as built" << QString();
#else
        QTest::newRow("as built, Linux") << "as built" << QStringLiteral("one ");
#endif
    }
    void wordOrLineBack() {
        QFETCH(QString, keys);
        QFETCH(QString, left);
        const int platformBefore = cPlatform();
        cSetPlatform(1);
        const bool macBefore = Ui::macKeyConventions();
        if (keys != QLatin1String("as built")) Ui::setMacKeyConventions(keys == "mac");
        const auto restore = qScopeGuard([=] {
            cSetPlatform(platformBefore);
            Ui::setMacKeyConventions(macBefore);
        });
        FlatTextarea *area = _f->area();
        typeText(area, QStringLiteral("one two"));
        QTest::keyClick(area, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(area->getLastText(), left);
    }

    // Up in the first line goes to the start of the text; pressed there it is the owner's.
    // Down in the last line likewise goes to the end first.
    void upAndDownAtTheEdges() {
        FlatTextarea *area = _f->area(QStringLiteral("first\nsecond"));
        Fixture::setCursor(area, 3);
        QTest::keyClick(area, Qt::Key_Up);
        QCOMPARE(area->textCursor().position(), 0);
        QVERIFY(_f->host->keys.isEmpty());
        QTest::keyClick(area, Qt::Key_Up);
        QCOMPARE(_f->host->keys, QList<int>{Qt::Key_Up});

        Fixture::setCursor(area, 9);
        QTest::keyClick(area, Qt::Key_Down);
        QCOMPARE(area->textCursor().position(), 12);
        QTest::keyClick(area, Qt::Key_Down);
        QCOMPARE(_f->host->keys, (QList<int>{Qt::Key_Up, Qt::Key_Down}));
    }

    // spacedReturnedPasted: after a paste, after a typed space and a typed line break, once
    // after a drop; never after a letter.
    void spacedReturnedPasted() {
        FlatTextarea *area = _f->area();
        QSignalSpy spy(area, &FlatTextarea::spacedReturnedPasted);
        typeText(area, QStringLiteral("a"));
        QCOMPARE(spy.size(), 0);
        typeText(area, QStringLiteral(" "));
        QCOMPARE(spy.size(), 1);
        QTest::keyClick(area, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(spy.size(), 2);
        Fixture::paste(area, QStringLiteral("pasted"));
        QCOMPARE(spy.size(), 3);

        QMimeData mime;
        mime.setText(QStringLiteral("dropped"));
        // A drop goes to the widget that took the drag's entry.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area->viewport(), &drop);
        QVERIFY(area->getLastText().contains(QLatin1String("dropped")));
        QCOMPARE(spy.size(), 4);
    }

    void getText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("expected");
        const QString withEmoji = QStringLiteral("a") + kGrin + QStringLiteral("b");
        QTest::newRow("letter, emoji, letter") << withEmoji << 0 << -1 << withEmoji;
        QTest::newRow("the emoji alone") << withEmoji << 1 << 2 << kGrin;
        QTest::newRow("empty") << QString() << 0 << -1 << QString();
        QTest::newRow("start = end = 5") << QStringLiteral("abcdefgh") << 5 << 5 << QString();
        QTest::newRow("non-breaking space")
            << (QStringLiteral("a") + QChar(QChar::Nbsp) + QStringLiteral("b")) << 0 << -1
            << QStringLiteral("a b");
    }
    void getText() {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, expected);
        FlatTextarea *area = _f->area(text);
        QCOMPARE(area->getText(start, end), expected);
    }

    // Text pasted with no-break spaces (from a web page) ends its lines between words as a
    // message bubble does: joined words stay on one line where they fit one, a run of them
    // wider than the area parts at those spaces, only a word wider than the area is cut. The
    // area keeps them (undo and redo take the paste back and again, lines as before, and the
    // cursor steps over each no-break space); what it gives and copies has plain spaces for
    // them. '~' is U+00A0; the lines are as wide as `fills` and a little.
    void pastedNoBreakText_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("fills");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("run wider than the area")
            << "keeps~running~past~the~end~of~its~line"
            << "keeps running past t" << QStringList{"keeps~running~past", "the~end~of~its~line"};
        QTest::newRow("plain and no-break spaces")
            << "we met at~the~Oak~Ring and~then~walked~home~along~the~river~in~the~rain"
            << "and then walked h"
            << QStringList{"we met", "at~the~Oak~Ring", "and~then~walked", "home~along~the",
                           "river~in~the~rain"};
        QTest::newRow("joined words that fit") << "see~you~soon"
                                               << "see you soon t" << QStringList{"see~you~soon"};
        QTest::newRow("word wider than the area among joined words")
            << "aa~" + QString(20, 'x') + "~bb" << QString(8, 'x')
            << QStringList{"aa", QString(8, 'x'), QString(8, 'x'), "xxxx~bb"};
    }
    void pastedNoBreakText() {
        QFETCH(QString, source);
        QFETCH(QString, fills);
        QFETCH(QStringList, lines);
        source.replace(QLatin1Char('~'), QChar(QChar::Nbsp));
        FlatTextarea *area = _f->area();
        QTextDocument *doc = area->document();
        const QTextFrameFormat frame = doc->rootFrame()->frameFormat();
        const int lineWidth = qCeil(QFontMetricsF(doc->defaultFont()).horizontalAdvance(fills)) + 2;
        area->resize(lineWidth + qCeil(frame.leftMargin() + frame.rightMargin()) + area->width() -
                         area->viewport()->width(),
                     area->height());
        Fixture::paste(area, source);
        const auto shownLines = [doc] {
            QStringList out;
            for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
                const QTextLayout *layout = block.layout();
                for (int i = 0; i < layout->lineCount(); ++i) {
                    const QTextLine line = layout->lineAt(i);
                    QString text = block.text().mid(line.textStart(), line.textLength());
                    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
                    out << text.replace(QChar(QChar::Nbsp), QLatin1Char('~'));
                }
            }
            return out;
        };
        QCOMPARE(shownLines(), lines);
        const QString given = QString(source).replace(QChar(QChar::Nbsp), QLatin1Char(' '));
        QCOMPARE(area->getLastText(), given);

        QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), given);
        QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(area->getLastText(), QString());
        QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(area->getLastText(), given);
        QCOMPARE(shownLines(), lines);

        Fixture::setCursor(area, 0);
        for (int i = 1; i <= source.size(); ++i) {
            QTest::keyClick(area, Qt::Key_Right);
            QCOMPARE(area->textCursor().position(), i);
        }
    }

    // Copy gives the selection as plain text with the emoji as text.
    void copyGivesText() {
        const QString text = QStringLiteral("a") + kGrin + QStringLiteral("b");
        FlatTextarea *area = _f->area(text);
        QApplication::clipboard()->clear();
        QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
        const QMimeData *copied = QApplication::clipboard()->mimeData();
        QVERIFY(copied);
        QCOMPARE(copied->formats(), QStringList{QStringLiteral("text/plain")});
        QCOMPARE(copied->text(), text);
    }

    // The text correctValue rewrites is the document's too, and one undo takes back the
    // typing with its correction.
    void correctionJoinsTheUndoStep() {
        auto *area = new Correcting(_f->host.get(), *_f->style, QString(), QString());
        area->show();
        area->setFocus();
        QSignalSpy changed(area, &FlatTextarea::changed);
        typeText(area, QStringLiteral("ax"));
        QCOMPARE(area->getLastText(), QStringLiteral("ay"));
        QCOMPARE(area->toPlainText(), QStringLiteral("ay"));
        QCOMPARE(changed.size(), 2);
        area->undo();
        QCOMPARE(area->toPlainText(), QString());
        QCOMPARE(area->getLastText(), QString());
    }

    // The context menu is the program's popup menu of the text edit's actions, from a click
    // or from a long touch on the text.
    void contextMenu_data() {
        QTest::addColumn<bool>("touch");
        QTest::newRow("click") << false;
        QTest::newRow("long touch") << true;
    }
    void contextMenu() {
        QFETCH(bool, touch);
        FlatTextarea *area = _f->area(QStringLiteral("words"));
        QWidget *viewport = area->viewport();
        if (touch) {
            QTouchDevice *screen = QTest::createTouchDevice(QTouchDevice::TouchScreen);
            QTest::touchEvent(viewport, screen).press(0, QPoint(10, 5), viewport);
            QVERIFY(area->touch().pressed());
            area->onTouchTimer();
            QTest::touchEvent(viewport, screen).release(0, QPoint(10, 5), viewport);
        } else {
            QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 5),
                                viewport->mapToGlobal(QPoint(10, 5)));
            QApplication::sendEvent(viewport, &e);
        }
        const QList<PopupMenu *> menus = InputTests::openMenus();
        QCOMPARE(menus.size(), 1);
        QVERIFY(InputTests::menuAction(menus.front(), QStringLiteral("Select All")));
    }

    // Edits refresh the main window's edit menu and keep the undo and redo flags.
    void editMenu() {
        FakeGlobalMenu menu;
        ScopedGlobalMenu useMenu(&menu);
        FlatTextarea *area = _f->area();
        QVERIFY(!area->isUndoAvailable());
        const int before = menu.calls;
        typeText(area, QStringLiteral("ab"));
        QVERIFY(menu.calls > before);
        QVERIFY(area->isUndoAvailable());
        area->undo();
        QVERIFY(!area->isUndoAvailable());
        QVERIFY(area->isRedoAvailable());
    }

    // The scrollable label's checks over the flat area that the application registers.
    void scrollableLabelShowsPlainText() {
        UseFlatArea use;
        ScrollableLabelCases::showsPlainText([](MultilineTextArea *inner) {
            auto *flat = qobject_cast<FlatMultilineTextArea *>(inner);
            return flat ? flat->area()->toPlainText() : QStringLiteral("(not the flat area)");
        });
    }
    void scrollableLabelScrolling() {
        UseFlatArea use;
        ScrollableLabelCases::scrolling();
    }
    void scrollableLabelFontChange() {
        UseFlatArea use;
        ScrollableLabelCases::fontChangeRefits();
    }
    void scrollableLabelBounds_data() { ScrollableLabelCases::boundsData(); }
    void scrollableLabelBounds() {
        UseFlatArea use;
        ScrollableLabelCases::bounds();
    }
};

QTEST_MAIN(TextareaTest)
#include "tst_textarea.moc"
