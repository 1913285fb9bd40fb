// The emoticon list box: with the emoji tables, five full rows of seven in the table's order
// and the box as wide as a row; an emoticon whose emoji has a chosen skin tone shows that
// tone (only a variant of the same emoji); with no tables an empty box of the padding's width;
// Enter closes it.

#include "boxes/EmojiBox.h"
#include "core/settings.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "ui/emoji/emojiconfig.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

constexpr uint32 kThumbsUp = 0xD83DDC4D;   // U+1F44D ":like:"
constexpr uint32 kVictory = 0x270C;        // ":v:"
constexpr uint32 kMediumTone = 0xD83CDFFD; // U+1F3FD

QStringList texts(const EmojiBox &box) {
    QStringList out;
    for (const auto &row : box.blocks())
        for (const EmojiBox::Block &block : row) out << block.text;
    return out;
}

const EmojiBox::Block *blockOf(const EmojiBox &box, const QString &text) {
    for (const auto &row : box.blocks())
        for (const EmojiBox::Block &block : row)
            if (block.text == text) return &block;
    return nullptr;
}

} // namespace

class TestEmojiBox : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<FakeBoxLayer> _layer;
    std::unique_ptr<ScopedBoxLayer> _useLayer;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void init() {
        _layer = std::make_unique<FakeBoxLayer>();
        _useLayer = std::make_unique<ScopedBoxLayer>(_layer.get());
        cRefEmojiVariants().clear();
    }
    void cleanup() {
        _useLayer.reset();
        _layer.reset();
        cRefEmojiVariants().clear();
    }
    void cleanupTestCase() { _env.reset(); }

    // Runs first, before the tables are registered: no row to read the width from.
    void withoutTables() {
        EmojiBox box;
        QVERIFY(box.blocks().isEmpty());
        QCOMPARE(box.width(), 2 * int(st::emojiReplacePadding));
        QCOMPARE(box.maxHeight(), int(st::boxTitleHeight) + 2 * int(st::emojiReplacePadding) +
                                      int(st::emojiReplaceHeight) -
                                      int(st::emojiReplaceInnerHeight));
        box.animStep(1.);
        QVERIFY(!box.grab().isNull());
    }

    void fullRows() {
        emojiInit();
        EmojiBox box;
        QCOMPARE(box.blocks().size(), 5);
        for (const auto &row : box.blocks()) QCOMPARE(row.size(), EmojiBox::kPerRow);
        const QStringList all = texts(box);
        QCOMPARE(all.first(), QStringLiteral(":-)"));
        QCOMPARE(all.at(8), QStringLiteral(":like:"));
        QCOMPARE(all.last(), QStringLiteral("}:)"));
        QCOMPARE(box.width(), 7 * int(st::emojiReplaceWidth) + 2 * int(st::emojiReplacePadding));
        QCOMPARE(blockOf(box, ":like:")->emoji, emojiGet(kThumbsUp));
        box.animStep(1.);
        QVERIFY(!box.grab().isNull());
    }

    // A chosen tone is shown; a stored key of another emoji is not taken.
    void chosenTone_data() {
        QTest::addColumn<uint32>("storedFor");
        QTest::addColumn<uint32>("variantOf");
        QTest::addColumn<bool>("toned");
        QTest::newRow("its own tone") << kThumbsUp << kThumbsUp << true;
        QTest::newRow("another emoji's tone") << kThumbsUp << kVictory << false;
        QTest::newRow("none stored") << kVictory << kVictory << false;
    }
    void chosenTone() {
        QFETCH(uint32, storedFor);
        QFETCH(uint32, variantOf);
        QFETCH(bool, toned);
        const EmojiData *base = emojiGet(variantOf);
        const EmojiData *variant = emojiGet(base, kMediumTone);
        QVERIFY(variant && variant != base);
        if (storedFor != kVictory || variantOf != kVictory)
            cRefEmojiVariants().insert(storedFor, emojiKey(variant));
        EmojiBox box;
        const EmojiData *shown = blockOf(box, ":like:")->emoji;
        QCOMPARE(shown, toned ? variant : emojiGet(kThumbsUp));
        QCOMPARE(box.blocks().size(), 5);
    }

    void enterCloses() {
        auto *box = new EmojiBox();
        Ui::showLayer(box);
        _env->step(300);
        QSignalSpy closed(box, &LayeredWidget::closed);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(closed.count(), 1);
    }
};

QTEST_MAIN(TestEmojiBox)
#include "tst_emojibox.moc"
