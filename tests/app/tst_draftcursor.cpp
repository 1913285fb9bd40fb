// The draft cursor taken from and put back into a message field: selection direction, the
// scroll value of a field without a bar, the empty cursor, and the lock around the change.

#include "app/DraftCursor.h"

#include <QScrollBar>
#include <QTextEdit>
#include <QtTest>

namespace {

// The composer's field as a plain text edit; records the lock while the cursor is set.
class EditField : public App::DraftCursorField {
public:
    QTextEdit edit;
    bool *lock = nullptr;
    QList<bool> lockWhenSet;

    QTextCursor fieldTextCursor() const override { return edit.textCursor(); }
    void setFieldTextCursor(const QTextCursor &cursor) override {
        if (lock) lockWhenSet << *lock;
        edit.setTextCursor(cursor);
    }
    int fieldVSBarValue() const override {
        const QScrollBar *bar = edit.verticalScrollBar();
        return bar->maximum() > 0 ? bar->value() : -1;
    }
    void fieldVSBarScrollTo(int value) override {
        if (edit.verticalScrollBar()->maximum() > 0) edit.verticalScrollBar()->setValue(value);
    }
};

void fill(EditField &field, int lines) {
    QStringList text;
    for (int i = 0; i < lines; ++i) text << QStringLiteral("line %1").arg(i);
    field.edit.resize(200, 80);
    field.edit.setPlainText(text.join('\n'));
    field.edit.show();
    QCoreApplication::processEvents();
}

} // namespace

class DraftCursorTest : public QObject {
    Q_OBJECT

private slots:
    void backwardSelectionKeepsItsDirection() {
        EditField from, to;
        fill(from, 2);
        fill(to, 2);
        QTextCursor cursor = from.edit.textCursor();
        cursor.setPosition(9);
        cursor.setPosition(2, QTextCursor::KeepAnchor);
        from.edit.setTextCursor(cursor);
        const MessageCursor taken = App::draftCursorOf(&from);
        QCOMPARE(taken, MessageCursor(2, 9, MessageCursor::kNoScroll));
        App::applyDraftCursor(taken, &to, nullptr);
        QCOMPARE(to.edit.textCursor().anchor(), 9);
        QCOMPARE(to.edit.textCursor().position(), 2);
    }

    // A stored cursor beyond a shorter text stops at its end, selection and all.
    void cursorBeyondTheText() {
        EditField field;
        fill(field, 1); // "line 0"
        App::applyDraftCursor(MessageCursor(40, 2, MessageCursor::kNoScroll), &field, nullptr);
        QCOMPARE(field.edit.textCursor().anchor(), 2);
        QCOMPARE(field.edit.textCursor().position(), 6);
        App::applyDraftCursor(MessageCursor(-3, 90, MessageCursor::kNoScroll), &field, nullptr);
        QCOMPARE(field.edit.textCursor().anchor(), 6);
        QCOMPARE(field.edit.textCursor().position(), 0);
    }

    void withoutField() {
        MessageCursor cursor(1, 2, 3);
        App::fillDraftCursor(cursor, nullptr);
        QCOMPARE(cursor, MessageCursor(1, 2, 3));
        QCOMPARE(App::draftCursorOf(nullptr), MessageCursor(0, 0, 8388607));
        bool lock = false;
        App::applyDraftCursor(cursor, nullptr, &lock);
        QVERIFY(!lock);
    }

    // The empty cursor puts the text cursor at the start and scrolls to the end; the lock is
    // true while the cursor is set and false after.
    void emptyCursorOnALongText() {
        EditField field;
        fill(field, 200);
        QVERIFY(field.fieldVSBarValue() >= 0);
        bool lock = false;
        field.lock = &lock;
        App::applyDraftCursor(MessageCursor(), &field, &lock);
        QCOMPARE(field.lockWhenSet, QList<bool>{true});
        QVERIFY(!lock);
        QCOMPARE(field.edit.textCursor().position(), 0);
        QCOMPARE(field.edit.verticalScrollBar()->value(),
                 field.edit.verticalScrollBar()->maximum());
        // Taken back: the bar's real value.
        QCOMPARE(App::draftCursorOf(&field).scroll, field.edit.verticalScrollBar()->maximum());
    }

    void nothingToStore() {
        QVERIFY(MessageCursor().isDefault());
        QVERIFY(MessageCursor(0, 0, 0).isDefault());
        QVERIFY(!MessageCursor(0, 0, 5).isDefault());
        QVERIFY(!MessageCursor(1, 1, MessageCursor::kNoScroll).isDefault());
    }
};

QTEST_MAIN(DraftCursorTest)
#include "tst_draftcursor.moc"
