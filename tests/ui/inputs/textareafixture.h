#pragma once

// What the tests of the message text area share: the test environment with the emoji tables,
// a shown and active window that records the keys the area leaves to it, and areas made in
// it with a style whose placeholder animates linearly.

#include "labelledfixture.h"
#include "support/WidgetTestEnv.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/inputs/flattextarea.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QClipboard>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <memory>
#include <optional>

namespace TextareaTests {

using LabelledTests::kFlag;
using LabelledTests::kGrin;
using LabelledTests::typeText;

constexpr int kShift = 30;
constexpr int kDuration = 100;

// The window: keeps the keys that reach it.
class KeyHost : public QWidget {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *e) override { keys << e->key(); }
};

class Fixture {
public:
    Fixture() : env(std::make_unique<TestSupport::WidgetTestEnv>()) {
        emojiInit();
        style = st::taMsgField;
        style->width = 300;
        style->placeholderShift = kShift;
        style->duration = kDuration;
        style->placeholderOpacityTransition = style->placeholderShiftTransition =
            style->colorTransition = anim::linear;
    }

    bool showHost() {
        host = std::make_unique<KeyHost>();
        host->setGeometry(100, 100, 400, 300);
        host->show();
        QApplication::setActiveWindow(host.get());
        return QTest::qWaitForWindowActive(host.get());
    }
    void dropHost() { host.reset(); }

    FlatTextarea *area(const QString &text = QString()) {
        auto *result =
            new FlatTextarea(host.get(), *style, QStringLiteral("Write a message..."), text);
        result->show();
        result->setFocus();
        return result;
    }

    static void paste(FlatTextarea *area, const QString &text) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    }
    static void setCursor(FlatTextarea *area, int position) {
        QTextCursor c = area->textCursor();
        c.setPosition(position);
        area->setTextCursor(c);
    }
    static void cursorToEnd(FlatTextarea *area) {
        QTextCursor c = area->textCursor();
        c.movePosition(QTextCursor::End);
        area->setTextCursor(c);
    }
    static int length(const FlatTextarea *area) { return area->document()->characterCount() - 1; }
    // The image format of the character at the position, or an invalid one.
    static QTextImageFormat imageAt(const FlatTextarea *area, int position) {
        const QTextBlock block = area->document()->findBlock(position);
        for (QTextBlock::iterator i = block.begin(); !i.atEnd(); ++i) {
            const QTextFragment f = i.fragment();
            if (f.position() <= position && position < f.position() + f.length()) {
                return f.charFormat().toImageFormat();
            }
        }
        return QTextImageFormat();
    }

    std::unique_ptr<TestSupport::WidgetTestEnv> env;
    std::optional<style::flatTextarea> style;
    std::unique_ptr<KeyHost> host;
};

} // namespace TextareaTests
