// The labelled inputs as widgets: the keys of each class, the area's growing height with its
// resized() signal, the error and focus border animated over the style's duration, the
// placeholder, file drags refused by the field while files are off, and a picture of both
// with emoji images.

#include "inputfixture.h"
#include "labelledfixture.h"
#include "support/WidgetShots.h"
#include "support/fakes/FakeGlobalMenu.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/inputs/inputarea.h"
#include "ui/inputs/inputcommon.h"
#include "ui/inputs/inputfield.h"
#include "ui/inputs/inputtouch.h"

#include <QClipboard>
#include <QMimeData>
#include <QScopeGuard>
#include <QTextDocument>

#include <optional>

using namespace InputTests;
using namespace LabelledTests;
using namespace TestSupport;

namespace {

enum class Which { Field, Area };

struct SettingGuard {
    explicit SettingGuard(bool noFile) : _before(cNoFile()) { cSetNoFile(noFile); }
    ~SettingGuard() { cSetNoFile(_before); }
    bool _before;
};

} // namespace

Q_DECLARE_METATYPE(Which)

class LabelledInputsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<Host> _host;
    // Made once the style table is up.
    std::optional<style::InputField> _field;
    std::optional<style::InputArea> _area;

    LabelledInput *make(Which which, const QString &value = QString()) {
        LabelledInput *result = nullptr;
        if (which == Which::Field) {
            result = new InputField(_host.get(), *_field, QStringLiteral("Name"), value);
        } else {
            result = new InputArea(_host.get(), *_area, QStringLiteral("About"), value);
        }
        result->move(10, 10);
        result->show();
        return result;
    }
    void step(int ms) { _env->step(ms); }
    // Runs the animations to their ends.
    void settle() { step(1000); }

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        emojiInit();
        _field = maskedStyle();
        _area = st::newGroupDescription;
        _field->width = 300;
        _area->width = 300;
    }
    void init() {
        _host = std::make_unique<Host>();
        QVERIFY(_host->showActive());
    }
    void cleanup() {
        closeMenus();
        _host.reset();
    }
    void cleanupTestCase() {
        _field.reset();
        _area.reset();
        _env.reset();
    }

    // Enter in the field always submits; in the area only alone or with Control and Shift,
    // while Shift+Enter breaks the line and Control+Enter starts a paragraph. The submit
    // argument is Control and Shift held.
    void enterKeys_data() {
        QTest::addColumn<Which>("which");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("submitted"); // -1: none, else the argument
        QTest::addColumn<QString>("text");
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
        QTest::newRow("field Return")
            << Which::Field << int(Qt::Key_Return) << none << 0 << QStringLiteral("ab");
        QTest::newRow("field keypad Enter")
            << Which::Field << int(Qt::Key_Enter) << none << 0 << QStringLiteral("ab");
        QTest::newRow("field Shift")
            << Which::Field << int(Qt::Key_Return) << shift << 0 << QStringLiteral("ab");
        QTest::newRow("field Ctrl")
            << Which::Field << int(Qt::Key_Return) << ctrl << 0 << QStringLiteral("ab");
        QTest::newRow("field Ctrl+Shift")
            << Which::Field << int(Qt::Key_Return) << (ctrl | shift) << 1 << QStringLiteral("ab");
        QTest::newRow("area Return")
            << Which::Area << int(Qt::Key_Return) << none << 0 << QStringLiteral("ab");
        QTest::newRow("area Ctrl+Shift")
            << Which::Area << int(Qt::Key_Return) << (ctrl | shift) << 1 << QStringLiteral("ab");
        QTest::newRow("area Shift: line break")
            << Which::Area << int(Qt::Key_Return) << shift << -1 << QStringLiteral("a\nb");
        QTest::newRow("area Ctrl: paragraph")
            << Which::Area << int(Qt::Key_Return) << ctrl << -1 << QStringLiteral("a\nb");
    }
    void enterKeys() {
        QFETCH(Which, which);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, submitted);
        QFETCH(QString, text);
        LabelledInput *input = make(which, QStringLiteral("ab"));
        QTextCursor c = input->inner()->textCursor();
        c.setPosition(1);
        input->inner()->setTextCursor(c);
        QSignalSpy spy(input, &LabelledInput::submitted);
        QTest::keyClick(input->inner(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(spy.size(), submitted < 0 ? 0 : 1);
        if (submitted >= 0) QCOMPARE(spy.front().front().toBool(), submitted == 1);
        QCOMPARE(input->getLastText(), text);
        QCOMPARE(input->inner()->document()->blockCount(),
                 (which == Which::Area && modifiers == int(Qt::ControlModifier)) ? 2 : 1);
    }

    // Escape emits cancelled() and reaches the parent; Tab never types a tab and moves the
    // focus on.
    void escapeAndTab_data() {
        QTest::addColumn<Which>("which");
        QTest::newRow("field") << Which::Field;
        QTest::newRow("area") << Which::Area;
    }
    void escapeAndTab() {
        QFETCH(Which, which);
        LabelledInput *input = make(which, QStringLiteral("ab"));
        input->inner()->setFocus();
        QSignalSpy cancelled(input, &LabelledInput::cancelled);
        QTest::keyClick(input->inner(), Qt::Key_Escape);
        QCOMPARE(cancelled.size(), 1);
        QCOMPARE(_host->keys, QList<int>{Qt::Key_Escape});

        QVERIFY(input->hasFocus());
        QTest::keyClick(input->inner(), Qt::Key_Tab);
        QCOMPARE(input->getLastText(), QStringLiteral("ab"));
        QVERIFY(!input->hasFocus());
        QVERIFY(_host->other->hasFocus());
    }

    // Up on the area's first line goes to the start; a second Up goes to the parent. The
    // field passes Up and Down on at once.
    void upDown() {
        auto *area = static_cast<InputArea *>(make(Which::Area, QStringLiteral("abc")));
        area->inner()->setFocus();
        QTextCursor c = area->inner()->textCursor();
        c.setPosition(2);
        area->inner()->setTextCursor(c);
        QTest::keyClick(area->inner(), Qt::Key_Up);
        QCOMPARE(area->inner()->textCursor().position(), 0);
        QVERIFY(_host->keys.isEmpty());
        QTest::keyClick(area->inner(), Qt::Key_Up);
        QCOMPARE(_host->keys, QList<int>{Qt::Key_Up});

        _host->keys.clear();
        LabelledInput *field = make(Which::Field, QStringLiteral("abc"));
        field->inner()->setFocus();
        c = field->inner()->textCursor();
        c.setPosition(1);
        field->inner()->setTextCursor(c);
        QTest::keyClick(field->inner(), Qt::Key_Down);
        QCOMPARE(field->inner()->textCursor().position(), 1);
        QCOMPARE(_host->keys, QList<int>{Qt::Key_Down});
    }

    // The area stays at its minimum while short, grows a line per line up to its maximum,
    // then scrolls, and shrinks back; one resized() per change of height.
    void areaHeight() {
        QCOMPARE(int(_area->heightMin), 40);
        QCOMPARE(int(_area->heightMax), 144);
        auto *area = static_cast<InputArea *>(make(Which::Area));
        QCOMPARE(area->height(), 40);
        QSignalSpy resized(area, &InputArea::resized);
        area->inner()->setFocus();

        const int line = _area->font->height;
        QList<int> heights;
        int changes = 0;
        typeText(area->inner(), QStringLiteral("line"));
        for (int i = 0; i < 12; ++i) {
            const int before = area->height();
            QTest::keyClick(area->inner(), Qt::Key_Return, Qt::ShiftModifier);
            typeText(area->inner(), QStringLiteral("line"));
            if (area->height() != before) ++changes;
            heights << area->height();
        }
        QCOMPARE(resized.size(), changes);
        QVERIFY(changes >= 3);
        // Up from the minimum by one line height at a time (the layout's, within a few pixels
        // of the font's) up to the maximum.
        QSet<int> steps;
        for (int i = 1; i < heights.size(); ++i) {
            const int step = heights[i] - heights[i - 1];
            QVERIFY(step >= 0);
            if (step > 0 && heights[i - 1] > 40 && heights[i] < 144) steps << step;
        }
        QCOMPARE(steps.size(), 1);
        QVERIFY2(qAbs(*steps.begin() - line) <= 3,
                 qPrintable(QStringLiteral("%1 %2").arg(*steps.begin()).arg(line)));
        QCOMPARE(heights.back(), 144);
        QVERIFY(area->inner()->document()->size().height() > 144);

        // Deleting the lines shrinks it to the minimum again.
        resized.clear();
        QTest::keyClick(area->inner(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(area->inner(), Qt::Key_Backspace);
        QCOMPARE(area->height(), 40);
        QCOMPARE(resized.size(), 1);
    }

    // The initial text emits no changed() and needs no height check of its own.
    void areaInitialText() {
        auto *area = new InputArea(_host.get(), *_area, QString(), QStringLiteral("a\nb"));
        QSignalSpy changed(area, &LabelledInput::changed);
        QCOMPARE(area->getLastText(), QStringLiteral("a\nb"));
        QCOMPARE(changed.size(), 0);
        QVERIFY(!area->decoration().placeholderVisible());
        QCOMPARE(area->decoration().placeholderShift(), int(_area->placeholderShift));
        delete area;
    }

    // showError() on an unfocused field focuses it and brings the error colour in over the
    // style's duration; typing clears the error, and the line goes to the focus colour.
    void errorBorder_data() {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<double>("opacity");
        QTest::newRow("start") << 0 << kBorder << 0.;
        QTest::newRow("a quarter")
            << kDuration / 4 << mixColor(kBorder, kErrorBorder, 0.25) << 0.25;
        QTest::newRow("half") << kDuration / 2 << mixColor(kBorder, kErrorBorder, 0.5) << 0.5;
        QTest::newRow("end") << kDuration << kErrorBorder << 1.;
    }
    void errorBorder() {
        QFETCH(int, ms);
        QFETCH(QColor, color);
        QFETCH(double, opacity);
        LabelledInput *input = make(Which::Field);
        QVERIFY(!input->hasFocus());
        input->showError();
        QVERIFY(input->hasFocus());
        QVERIFY(input->decoration().error());
        if (ms) step(ms);
        QVERIFY2(closeColor(input->decoration().borderColor(), color),
                 qPrintable(input->decoration().borderColor().name()));
        QCOMPARE(input->decoration().borderOpacity(), opacity);
        settle();

        typeText(input->inner(), QStringLiteral("x"));
        QVERIFY(!input->decoration().error());
        settle();
        QCOMPARE(input->decoration().borderColor(), kActiveBorder);
        QCOMPARE(input->decoration().borderOpacity(), 1.);

        // The bottom line painted at the active width in the focus colour.
        const QImage shot = saveShot(input->grab(), QStringLiteral("labelled_focused"));
        QCOMPARE(shot.pixelColor(5, shot.height() - 1), kActiveBorder);
        QCOMPARE(shot.pixelColor(5, shot.height() - int(_field->borderActiveWidth)), kActiveBorder);
    }

    // The placeholder fades and slides away with the first character and comes back when the
    // text is deleted; the focus changes its colour.
    void placeholder() {
        LabelledInput *input = make(Which::Field);
        QVERIFY(input->decoration().placeholderVisible());
        QCOMPARE(input->decoration().placeholderColor(), kPlaceholder);
        input->inner()->setFocus();
        settle();
        QCOMPARE(input->decoration().placeholderColor(), kActivePlaceholder);

        typeText(input->inner(), QStringLiteral("x"));
        QVERIFY(!input->decoration().placeholderVisible());
        step(kDuration / 2);
        QCOMPARE(input->decoration().placeholderShift(), kShift / 2);
        QCOMPARE(input->decoration().placeholderOpacity(), 0.5);
        settle();
        QCOMPARE(input->decoration().placeholderOpacity(), 0.);

        QTest::keyClick(input->inner(), Qt::Key_Backspace);
        QVERIFY(input->decoration().placeholderVisible());
        settle();
        QCOMPARE(input->decoration().placeholderShift(), 0);
        QCOMPARE(input->decoration().placeholderOpacity(), 1.);
    }

    // With files off, the field refuses dragged links and pictures (drop action none);
    // plain text still drops. The area takes them.
    void noFileDrags_data() {
        QTest::addColumn<Which>("which");
        QTest::addColumn<bool>("noFile");
        QTest::addColumn<int>("data"); // 0 text, 1 links, 2 picture
        QTest::addColumn<bool>("accepted");
        QTest::newRow("field, files off, links") << Which::Field << true << 1 << false;
        QTest::newRow("field, files off, picture") << Which::Field << true << 2 << false;
        QTest::newRow("field, files off, text") << Which::Field << true << 0 << true;
        QTest::newRow("field, files on, links") << Which::Field << false << 1 << true;
        QTest::newRow("area, files off, links") << Which::Area << true << 1 << true;
    }
    void noFileDrags() {
        QFETCH(Which, which);
        QFETCH(bool, noFile);
        QFETCH(int, data);
        QFETCH(bool, accepted);
        SettingGuard files(noFile);
        LabelledInput *input = make(which);
        QMimeData mime;
        mime.setText(QStringLiteral("dropped"));
        if (data == 1) mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.png"))});
        if (data == 2) {
            QImage picture(4, 4, QImage::Format_ARGB32);
            picture.fill(Qt::red);
            mime.setImageData(picture);
        }
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(input->inner()->viewport(), &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        if (!accepted) QCOMPARE(enter.dropAction(), Qt::IgnoreAction);
    }

    // The context menu is the program's popup menu of the text edit's actions: from a click
    // on the margin, on the text, or a long touch on the text.
    void contextMenu_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("margin") << QStringLiteral("margin");
        QTest::newRow("text") << QStringLiteral("text");
        QTest::newRow("long touch") << QStringLiteral("long touch");
    }
    void contextMenu() {
        QFETCH(QString, how);
        LabelledInput *input = make(Which::Field, QStringLiteral("words"));
        input->inner()->setFocus();
        QWidget *viewport = input->inner()->viewport();
        if (how == QLatin1String("margin")) {
            QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2),
                                input->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(input, &e);
        } else if (how == QLatin1String("text")) {
            QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 5),
                                viewport->mapToGlobal(QPoint(10, 5)));
            QApplication::sendEvent(viewport, &e);
        } else {
            QTouchDevice *screen = QTest::createTouchDevice(QTouchDevice::TouchScreen);
            QTest::touchEvent(viewport, screen).press(0, QPoint(10, 5), viewport);
            QVERIFY(input->touch().pressed());
            static_cast<InputField *>(input)->onTouchTimer();
            QTest::touchEvent(viewport, screen).release(0, QPoint(10, 5), viewport);
        }
        const QList<PopupMenu *> menus = openMenus();
        QCOMPARE(menus.size(), 1);
        QVERIFY(menuAction(menus.front(), QStringLiteral("Select All")));
        for (QWidget *w : QApplication::topLevelWidgets()) {
            QVERIFY(!(qobject_cast<QMenu *>(w) && w->isVisible()));
        }
    }

    // Edits refresh the main window's edit menu and keep the undo and redo flags.
    void editMenu() {
        FakeGlobalMenu menu;
        ScopedGlobalMenu useMenu(&menu);
        LabelledInput *input = make(Which::Area);
        input->inner()->setFocus();
        QVERIFY(!input->isUndoAvailable());
        const int before = menu.calls;
        typeText(input->inner(), QStringLiteral("ab"));
        QVERIFY(menu.calls > before);
        QVERIFY(input->isUndoAvailable());
        QVERIFY(!input->isRedoAvailable());
        input->inner()->undo();
        QVERIFY(!input->isUndoAvailable());
        QVERIFY(input->isRedoAvailable());
    }

    // Under macOS's key conventions Command-Backspace removes back to the start of the visual
    // line; elsewhere Control-Backspace is the editor's own (a word back). The keys follow the
    // system the program was built for, whatever platform code the settings hold (the macOS
    // code 1, as they start, on every build).
    void commandBackspace_data() {
        QTest::addColumn<QString>("keys"); // "mac", "linux" or "as built"
        QTest::addColumn<QString>("left");
        QTest::newRow("macOS") << "mac" << QString();
        QTest::newRow("Linux") << "linux" << QStringLiteral("abc ");
#ifdef Q_OS_MACOS
        QTest::newRow("as built, macOS") << "as built" << QString();
#else
        QTest::newRow("as built, Linux") << "as built" << QStringLiteral("abc ");
#endif
    }
    void commandBackspace() {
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
        for (const Which which : {Which::Field, Which::Area}) {
            LabelledInput *input = make(which, QStringLiteral("abc def"));
            input->inner()->setFocus();
            QTextCursor c = input->inner()->textCursor();
            c.movePosition(QTextCursor::End);
            input->inner()->setTextCursor(c);
            QTest::keyClick(input->inner(), Qt::Key_Backspace, Qt::ControlModifier);
            QCOMPARE(input->getLastText(), left);
        }
    }

    // A picture of the field and the area with text, emoji images and a second line: the
    // emoji drawn in the media double's colour, inline with the letters.
    void picture() {
        auto *field = static_cast<InputField *>(make(Which::Field));
        auto *area = static_cast<InputArea *>(make(Which::Area));
        area->move(10, 60);
        field->inner()->setFocus();
        typeText(field->inner(), QStringLiteral("Team ") + kGrin + QStringLiteral(" x"));
        area->inner()->setFocus();
        typeText(area->inner(), QStringLiteral("First ") + kGrin);
        QTest::keyClick(area->inner(), Qt::Key_Return, Qt::ShiftModifier);
        typeText(area->inner(), QStringLiteral("second line"));
        field->showError();
        settle();

        const int lines = area->height();
        QCOMPARE(area->getLastText(),
                 QStringLiteral("First ") + kGrin + QStringLiteral("\nsecond line"));
        QVERIFY(lines >= 40);
        const QImage shot = saveShot(_host->grab(QRect(0, 0, 330, 60 + lines + 10)),
                                     QStringLiteral("labelled_inputs"));
        int len = 0;
        const QColor emoji = FakeMediaServices::emojiColor(
            emojiFromText(kGrin.constData(), kGrin.constData() + kGrin.size(), len));
        int fieldHits = 0, areaHits = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (shot.pixelColor(x, y) != emoji) continue;
                if (y < 10 + field->height()) {
                    ++fieldHits;
                } else {
                    ++areaHits;
                }
            }
        }
        QVERIFY2(fieldHits > 20 && areaHits > 20,
                 qPrintable(QStringLiteral("%1 %2").arg(fieldHits).arg(areaHits)));
        QVERIFY(_env->media->emojiSingles > 0);
        // The field's bottom line in the error colour.
        QCOMPARE(shot.pixelColor(20, 10 + field->height() - 1), kErrorBorder);
    }
};

QTEST_MAIN(LabelledInputsTest)
#include "tst_labelledinputs.moc"
