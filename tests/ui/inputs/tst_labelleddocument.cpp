// The documents of the labelled inputs: emoji held as images and read back as text, the plain
// text of ranges, the clipboard carrying plain text only, line breaks in the one-line field,
// the length limit with its undo, and the semibold tildes of the 13-pixel face.

#include "labelledfixture.h"
#include "support/WidgetTestEnv.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/inputs/inputarea.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <memory>
#include <optional>

using namespace LabelledTests;
using namespace TestSupport;

namespace {

enum class Doc {
    Letters,       // "abcdef"
    Paragraphs,    // "first", "second"
    Separators,    // a U+00A0 b U+2028 c, then paragraphs split by U+2029, U+FDD0, U+FDD1
    UnknownEmoji,  // "a", an image "emoji://e.ffffff", "b"
    KnownEmoji,    // "a", the grinning face as an image, "b"
    ThreeFragments // "ab", "cdef" in bold, "gh"
};

// Characters of the document (positions), without the final paragraph separator.
int docLength(const LabelledInput &input) {
    return input.inner()->document()->characterCount() - 1;
}

// The family a character shows in: its format's own, else the document's font.
QString familyAt(const LabelledInput &input, int position) {
    const QTextDocument *doc = input.inner()->document();
    const QTextBlock block = doc->findBlock(position);
    for (QTextBlock::iterator i = block.begin(); !i.atEnd(); ++i) {
        const QTextFragment f = i.fragment();
        if (f.position() <= position && position < f.position() + f.length()) {
            const QString family = f.charFormat().fontFamily();
            return family.isEmpty() ? doc->defaultFont().family() : family;
        }
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(Doc)

class LabelledDocumentTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<QWidget> _host;
    // Made once the style table is up.
    std::optional<style::InputField> _field;
    std::optional<style::InputArea> _area;

    InputField *field(const QString &value = QString()) {
        auto *result = new InputField(_host.get(), *_field, QStringLiteral("Name"), value);
        result->show();
        result->inner()->setFocus();
        return result;
    }
    InputArea *area(const QString &value = QString()) {
        auto *result = new InputArea(_host.get(), *_area, QStringLiteral("About"), value);
        result->show();
        result->inner()->setFocus();
        return result;
    }

    static void paste(LabelledInput *input, const QString &text) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(input->inner(), Qt::Key_V, Qt::ControlModifier);
    }

    void build(InputArea *input, Doc doc) {
        QTextCursor c(input->inner()->document());
        switch (doc) {
        case Doc::Letters: c.insertText(QStringLiteral("abcdef")); break;
        case Doc::Paragraphs: c.insertText(QStringLiteral("first\nsecond")); break;
        case Doc::Separators:
            c.insertText(QStringLiteral("a") + QChar(0x00A0) + QStringLiteral("b") + QChar(0x2028) +
                         QStringLiteral("c") + QChar(0x2029) + QStringLiteral("d") + QChar(0xFDD0) +
                         QStringLiteral("e") + QChar(0xFDD1) + QStringLiteral("f"));
            break;
        case Doc::UnknownEmoji: {
            c.insertText(QStringLiteral("a"));
            QTextImageFormat image;
            image.setName(QStringLiteral("emoji://e.ffffff"));
            c.insertText(QString(QChar::ObjectReplacementCharacter), image);
            c.insertText(QStringLiteral("b"), QTextCharFormat());
            break;
        }
        case Doc::KnownEmoji:
            c.insertText(QStringLiteral("a") + kGrin + QStringLiteral("b"));
            break;
        case Doc::ThreeFragments: {
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            c.insertText(QStringLiteral("ab"), QTextCharFormat());
            c.insertText(QStringLiteral("cdef"), bold);
            c.insertText(QStringLiteral("gh"), QTextCharFormat());
            break;
        }
        }
    }

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        emojiInit();
        _field = st::defaultInputField;
        _area = st::newGroupDescription;
        _field->width = 300;
        _area->width = 300;
    }
    void init() {
        _host = std::make_unique<QWidget>();
        _host->setGeometry(100, 100, 400, 300);
        _host->show();
        QApplication::setActiveWindow(_host.get());
        QVERIFY(QTest::qWaitForWindowActive(_host.get()));
    }
    void cleanup() { _host.reset(); }
    void cleanupTestCase() {
        _field.reset();
        _area.reset();
        _env.reset();
    }

    void getText_data() {
        QTest::addColumn<Doc>("doc");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2 to 2") << Doc::Letters << 2 << 2 << QString();
        QTest::newRow("3 to 1") << Doc::Letters << 3 << 1 << QString();
        QTest::newRow("0, -1: whole") << Doc::Letters << 0 << -1 << QStringLiteral("abcdef");
        QTest::newRow("from 2 to the end") << Doc::Letters << 2 << -1 << QStringLiteral("cdef");
        QTest::newRow("negative start") << Doc::Letters << -4 << 3 << QStringLiteral("abc");
        QTest::newRow("two paragraphs, no final line feed")
            << Doc::Paragraphs << 0 << -1 << QStringLiteral("first\nsecond");
        QTest::newRow("across the paragraphs")
            << Doc::Paragraphs << 3 << 9 << QStringLiteral("st\nsec");
        QTest::newRow("separators")
            << Doc::Separators << 0 << -1 << QStringLiteral("a b\nc\nd\ne\nf");
        QTest::newRow("unknown emoji image dropped")
            << Doc::UnknownEmoji << 0 << -1 << QStringLiteral("ab");
        QTest::newRow("emoji image as its text")
            << Doc::KnownEmoji << 0 << -1 << (QStringLiteral("a") + kGrin + QStringLiteral("b"));
        QTest::newRow("emoji image alone") << Doc::KnownEmoji << 1 << 2 << kGrin;
        QTest::newRow("fragment cut at both ends")
            << Doc::ThreeFragments << 3 << 5 << QStringLiteral("de");
        QTest::newRow("across three fragments")
            << Doc::ThreeFragments << 1 << 7 << QStringLiteral("bcdefg");
    }
    void getText() {
        QFETCH(Doc, doc);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, expected);
        InputArea *input = area();
        build(input, doc);
        QCOMPARE(input->getText(start, end), expected);
    }

    // "a", U+1F600, "b" pasted: three positions, the last text with the emoji's two UTF-16
    // units, one changed(); the whole field copied is that text, as plain text only.
    void pasteAndCopyEmoji() {
        InputField *input = field();
        QSignalSpy changed(input, &LabelledInput::changed);
        const QString text = QStringLiteral("a") + kGrin + QStringLiteral("b");
        paste(input, text);
        QCOMPARE(docLength(*input), 3);
        QCOMPARE(input->getLastText(), text);
        QCOMPARE(input->getLastText().size(), 4);
        QCOMPARE(changed.size(), 1);
        QVERIFY(input->hasText());

        QApplication::clipboard()->clear();
        QTest::keyClick(input->inner(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(input->inner(), Qt::Key_C, Qt::ControlModifier);
        const QMimeData *copied = QApplication::clipboard()->mimeData();
        QVERIFY(copied);
        QCOMPARE(copied->formats(), QStringList{QStringLiteral("text/plain")});
        QCOMPARE(copied->text(), text);
    }

    // Typed emoji become images at once; a flag (two pairs) is one image too.
    void typedEmojiBecomeImages_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("positions");
        QTest::newRow("grinning face") << kGrin << 1;
        QTest::newRow("flag") << kFlag << 1;
        QTest::newRow("letters around two") << (QStringLiteral("x") + kGrin + kFlag) << 3;
    }
    void typedEmojiBecomeImages() {
        QFETCH(QString, typed);
        QFETCH(int, positions);
        InputArea *input = area();
        typeText(input->inner(), typed);
        QCOMPARE(docLength(*input), positions);
        QCOMPARE(input->getLastText(), typed);
        // The images belong to the typing's undo step: no emoji comes back as text.
        input->inner()->undo();
        QCOMPARE(input->getLastText(), QString());
        QVERIFY(!input->inner()->document()->isUndoAvailable());
    }

    // The field turns a pasted line break into a space; the area keeps it, and Shift+Enter
    // reads back as a line feed.
    void lineBreaks() {
        InputField *one = field();
        paste(one, QStringLiteral("x\ny"));
        QCOMPARE(one->getLastText(), QStringLiteral("x y"));
        QCOMPARE(one->inner()->document()->blockCount(), 1);

        InputArea *more = area();
        paste(more, QStringLiteral("x\ny"));
        QCOMPARE(more->getLastText(), QStringLiteral("x\ny"));
        QTest::keyClick(more->inner(), Qt::Key_Return, Qt::ShiftModifier);
        typeText(more->inner(), QStringLiteral("z"));
        QCOMPARE(more->getLastText(), QStringLiteral("x\ny\nz"));
    }

    // A stored text that looks like markup is shown and read back as it stands.
    void setTextIsPlain() {
        InputField *input = field();
        input->setText(QStringLiteral("<b>x</b>"));
        QCOMPARE(input->getLastText(), QStringLiteral("<b>x</b>"));
        QCOMPARE(input->inner()->toPlainText(), QStringLiteral("<b>x</b>"));
        InputField *initial = field(QStringLiteral("<i>y</i>"));
        QCOMPARE(initial->getLastText(), QStringLiteral("<i>y</i>"));
        QCOMPARE(initial->inner()->toPlainText(), QStringLiteral("<i>y</i>"));
    }

    void maxLength_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("limitFirst"); // set before the first text, or after it
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("positions");
        QTest::addColumn<QString>("undone"); // after one undo
        QTest::newRow("paste five into three")
            << 5 << true << QStringLiteral("abc") << true << QStringLiteral("defgh")
            << QStringLiteral("abcde") << 5 << QStringLiteral("abc");
        // The undo brings the eight letters back, and is cut to the limit like any change.
        QTest::newRow("lowered limit: one typed at the end")
            << 5 << false << QStringLiteral("abcdefgh") << false << QStringLiteral("x")
            << QStringLiteral("abcde") << 5 << QStringLiteral("abcde");
        QTest::newRow("emoji counts two units, then one position")
            << 3 << true << QStringLiteral("a") << true << kGrin << (QStringLiteral("a") + kGrin)
            << 2 << QStringLiteral("a");
        QTest::newRow("a cut inside a pair takes the whole emoji")
            << 2 << true << QStringLiteral("a") << true << kGrin << QStringLiteral("a") << 1
            << QStringLiteral("a");
        QTest::newRow("a cut inside a flag takes the whole flag")
            << 4 << true << QStringLiteral("ab") << true << kFlag << QStringLiteral("ab") << 2
            << QStringLiteral("ab");
        QTest::newRow("a cut after an emoji keeps it")
            << 3 << true << QStringLiteral("a") << true << (kGrin + QStringLiteral("bc"))
            << (QStringLiteral("a") + kGrin) << 2 << QStringLiteral("a");
        QTest::newRow("typed emoji counts two units")
            << 2 << true << QStringLiteral("a") << false << kGrin << QStringLiteral("a") << 1
            << QStringLiteral("a");
    }
    void maxLength() {
        QFETCH(int, limit);
        QFETCH(bool, limitFirst);
        QFETCH(QString, before);
        QFETCH(bool, paste);
        QFETCH(QString, edit);
        QFETCH(QString, after);
        QFETCH(int, positions);
        QFETCH(QString, undone);
        InputField *input = field();
        if (limitFirst) input->setMaxLength(limit);
        this->paste(input, before);
        if (!limitFirst) {
            input->setMaxLength(limit);
            QCOMPARE(input->getLastText(), before);
        }
        QTextCursor end = input->inner()->textCursor();
        end.movePosition(QTextCursor::End);
        input->inner()->setTextCursor(end);
        if (paste) {
            this->paste(input, edit);
        } else {
            typeText(input->inner(), edit);
        }
        QCOMPARE(input->getLastText(), after);
        QCOMPARE(docLength(*input), positions);

        // One undo takes back the edit and its cut together.
        input->inner()->undo();
        QCOMPARE(input->getLastText(), undone);
    }

    // An undo that brings back a text longer than the limit is cut, but its text is left as
    // it was: no emoji replacement runs while redo steps exist.
    void undoIsCutWithoutReplacement() {
        InputArea *input = area();
        QTextDocument *doc = input->inner()->document();
        // A text that never went through the change handling: the emoji stays text.
        doc->blockSignals(true);
        QTextCursor(doc).insertText(kGrin + QStringLiteral("abc"));
        doc->blockSignals(false);
        QCOMPARE(docLength(*input), 5);

        QTextCursor all(doc);
        all.select(QTextCursor::Document);
        all.removeSelectedText();
        QCOMPARE(docLength(*input), 0);
        input->setMaxLength(4);
        input->inner()->undo();
        QCOMPARE(input->getLastText(), kGrin + QStringLiteral("ab"));
        QCOMPARE(docLength(*input), 4); // the emoji still two units of text
    }

    // The initial text is read as it stands and cannot be undone; it emits nothing.
    void initialText() {
        InputArea *input = area(QStringLiteral("x") + kGrin);
        QCOMPARE(input->getLastText(), QStringLiteral("x") + kGrin);
        QCOMPARE(docLength(*input), 2);
        QVERIFY(!input->inner()->document()->isUndoAvailable());
        QVERIFY(!input->isUndoAvailable());
    }

    // A letter, a tilde and a letter in 13-pixel "Open Sans" on a normal-density screen: the
    // tilde in the semibold family, the letters in the regular one; the text keeps the three.
    void tildeFace_data() {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QString>("tildeFamily");
        QTest::newRow("13 pixels") << 13 << QStringLiteral("Open Sans Semibold");
        QTest::newRow("14 pixels: no switch") << 14 << QStringLiteral("Open Sans");
    }
    void tildeFace() {
        QFETCH(int, pixels);
        QFETCH(QString, tildeFamily);
        QVERIFY(!cRetina());
        style::InputField st = *_field;
        st.font = style::Font(uint(pixels), 0, QStringLiteral("Open Sans"));
        auto *input = new InputField(_host.get(), st, QString());
        input->show();
        input->inner()->setFocus();
        typeText(input->inner(), QStringLiteral("a~b"));
        QCOMPARE(input->getLastText(), QStringLiteral("a~b"));
        QCOMPARE(docLength(*input), 3);
        QCOMPARE(familyAt(*input, 0), QStringLiteral("Open Sans"));
        QCOMPARE(familyAt(*input, 1), tildeFamily);
        QCOMPARE(familyAt(*input, 2), QStringLiteral("Open Sans"));

        // The face switches are part of the typing: one undo takes all of it.
        input->inner()->undo();
        QCOMPARE(input->getLastText(), QString());
        QVERIFY(!input->inner()->document()->isUndoAvailable());
    }

    // Only emoji names load: every other resource is empty.
    void resources_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loads");
        QTest::newRow("emoji") << emojiUrl(emojiOf(kGrin)) << true;
        QTest::newRow("unknown key") << QStringLiteral("emoji://e.ffffff") << false;
    }
    void resources() {
        QFETCH(QString, name);
        QFETCH(bool, loads);
        InputField *input = field();
        const QVariant value =
            input->inner()->document()->resource(QTextDocument::ImageResource, QUrl(name));
        QCOMPARE(value.isValid(), loads);
    }

private:
    static const EmojiData *emojiOf(const QString &text) {
        int length = 0;
        return emojiFromText(text.constData(), text.constData() + text.size(), length);
    }
};

QTEST_MAIN(LabelledDocumentTest)
#include "tst_labelleddocument.moc"
