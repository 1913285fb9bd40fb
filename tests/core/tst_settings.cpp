#include "core/emojilookup.h"
#include "core/settings.h"

#include <QRegularExpression>
#include <QtTest>

#include <map>
#include <memory>

// The emoji tables' record, as far as this fake table needs it.
struct EmojiData {
    uint32 code = 0;
    uint32 code2 = 0;
    uint32 color = 0;
    uint16 postfix = 0;
};

namespace {

const uint32 kHeart = 0x2764U;
const uint32 kSmile = 0x263AU;
const uint32 kKeycapStart = 0x31U; // "1" starts the keycap emoji "1" U+20E3
const uint32 kKeycapSecond = 0x20E3U;

const uint32 kDefaults[] = {
    0xD83DDE02U, 0xD83DDE18U, 0x2764U,     0xD83DDE0DU, 0xD83DDE0AU, 0xD83DDE01U, 0xD83DDC4DU,
    0x263AU,     0xD83DDE14U, 0xD83DDE04U, 0xD83DDE2DU, 0xD83DDC8BU, 0xD83DDE12U, 0xD83DDE33U,
    0xD83DDE1CU, 0xD83DDE48U, 0xD83DDE09U, 0xD83DDE03U, 0xD83DDE22U, 0xD83DDE1DU, 0xD83DDE31U,
    0xD83DDE21U, 0xD83DDE0FU, 0xD83DDE1EU, 0xD83DDE05U, 0xD83DDE1AU, 0xD83DDE4AU, 0xD83DDE0CU,
    0xD83DDE00U, 0xD83DDE0BU, 0xD83DDE06U, 0xD83DDC4CU, 0xD83DDE10U, 0xD83DDE15U,
};

// A small emoji table that follows the emoji layer's key rules.
class FakeEmojiTable : public EmojiLookup {
public:
    FakeEmojiTable() {
        for (uint32 code : kDefaults) add(code);
        for (uint32 i = 0; i < 60; ++i) add(0xD83DDD00U + i); // emojis outside the defaults
        _plain[kHeart]->postfix = 1;
        _plain[kSmile]->postfix = 1;
        _keycap.code = kKeycapStart;
        _keycap.code2 = kKeycapSecond;
    }
    void remove(uint32 code) { _plain.erase(code); }
    void markTwoSymbolStart(uint32 code) { _twoSymbolStarts.insert({code, true}); }

    EmojiData *emojiGet(uint32 code) const override {
        if (code == kKeycapStart || _twoSymbolStarts.count(code)) return TwoSymbolEmoji;
        const auto i = _plain.find(code);
        return (i == _plain.end()) ? nullptr : i->second.get();
    }
    EmojiData *emojiFromKey(uint64 key) const override {
        const uint32 code = uint32(key >> 32), low = uint32(key & 0xFFFFFFFFULL);
        if (!code) return key ? emojiGet(low) : nullptr;
        EmojiData *emoji = emojiGet(code);
        if (emoji == TwoSymbolEmoji)
            return (code == kKeycapStart && low == kKeycapSecond) ? &_keycap : nullptr;
        return emoji;
    }
    uint64 emojiKey(const EmojiData *emoji) const override {
        if (emoji->code2) return (uint64(emoji->code) << 32) | emoji->code2;
        if (emoji->color && emoji->color < 0xFFFF0000U)
            return (uint64(emoji->code) << 32) | emoji->color;
        return emoji->code;
    }
    bool emojiHasPostfix(const EmojiData *emoji) const override { return emoji->postfix != 0; }

    const EmojiData *plain(uint32 code) const { return _plain.at(code).get(); }
    const EmojiData *keycap() const { return &_keycap; }

private:
    void add(uint32 code) {
        auto emoji = std::make_unique<EmojiData>();
        emoji->code = code;
        _plain[code] = std::move(emoji);
    }

    std::map<uint32, std::unique_ptr<EmojiData>> _plain;
    std::map<uint32, bool> _twoSymbolStarts;
    mutable EmojiData _keycap;
};

void resetRecent() {
    cRefRecentEmojis().clear();
    cSetRecentEmojisPreload(RecentEmojisPreload());
}

QList<uint32> codesOf(const RecentEmojiPack &pack) {
    QList<uint32> codes;
    for (const auto &entry : pack) codes.push_back(entry.first->code);
    return codes;
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { resetRecent(); }
    void cleanup() {
        setEmojiLookup(nullptr);
        resetRecent();
    }

    // With no preload the defaults that the table knows fill the list, in their order.
    void recentDefaults_data() {
        QTest::addColumn<QList<uint32>>("unknown");
        QTest::addColumn<QList<uint32>>("twoSymbolStarts");
        QTest::addColumn<int>("expected");
        QTest::newRow("all known") << QList<uint32>() << QList<uint32>() << 34;
        QTest::newRow("three unknown")
            << QList<uint32>{0xD83DDE02U, kHeart, 0xD83DDE15U} << QList<uint32>() << 31;
        QTest::newRow("two-symbol marker is no emoji")
            << QList<uint32>() << QList<uint32>{0xD83DDE18U} << 33;
    }
    void recentDefaults() {
        QFETCH(QList<uint32>, unknown);
        QFETCH(QList<uint32>, twoSymbolStarts);
        QFETCH(int, expected);
        FakeEmojiTable table;
        for (uint32 code : unknown) table.remove(code);
        for (uint32 code : twoSymbolStarts) table.markTwoSymbolStart(code);
        setEmojiLookup(&table);

        const RecentEmojiPack &recent = cGetRecentEmojis();
        QCOMPARE(recent.size(), expected);
        QList<uint32> order;
        for (uint32 code : kDefaults) {
            if (!unknown.contains(code) && !twoSymbolStarts.contains(code)) order.push_back(code);
        }
        QCOMPARE(codesOf(recent), order);
        for (const auto &entry : recent) QCOMPARE(entry.second, ushort(1));
    }

    // 42 or more entries from the preload: every one is kept, in order, no default added.
    void longPreloadAddsNoDefaults() {
        FakeEmojiTable table;
        setEmojiLookup(&table);
        RecentEmojisPreload preload;
        QList<uint32> codes;
        for (uint32 i = 0; i < 50; ++i) {
            preload.push_back(qMakePair(uint64(0xD83DDD00U + i), ushort(100 - i)));
            codes.push_back(0xD83DDD00U + i);
        }
        cSetRecentEmojisPreload(preload);

        const RecentEmojiPack &recent = cGetRecentEmojis();
        QCOMPARE(codesOf(recent), codes);
        QCOMPARE(recent.at(0).second, ushort(100));
        QCOMPARE(recent.at(49).second, ushort(51));
        QVERIFY(cRecentEmojisPreload().isEmpty());
    }

    // A short preload is topped up from the defaults without repeating an emoji; keys with
    // the variation selector are looked up without it, and a postfixed emoji already held
    // is not added twice. Unknown keys are skipped; two-code keys find the two-code emoji.
    void preloadThenDefaults() {
        FakeEmojiTable table;
        setEmojiLookup(&table);
        cSetRecentEmojisPreload(RecentEmojisPreload{
            qMakePair(uint64(kHeart), ushort(9)),
            qMakePair(uint64((kHeart << 16) | 0xFE0FU), ushort(8)), // heart again, with selector
            qMakePair(uint64((kSmile << 16) | 0xFE0FU), ushort(7)), // smile, first time
            qMakePair(uint64(0x12345U), ushort(6)),                 // unknown
            qMakePair((uint64(kKeycapStart) << 32) | kKeycapSecond, ushort(5)),
        });

        const RecentEmojiPack &recent = cGetRecentEmojis();
        QCOMPARE(recent.size(), 3 + 32); // heart, smile, keycap, then the other defaults
        QCOMPARE(recent.at(0).first, table.plain(kHeart));
        QCOMPARE(recent.at(0).second, ushort(9));
        QCOMPARE(recent.at(1).first, table.plain(kSmile));
        QCOMPARE(recent.at(1).second, ushort(7));
        QCOMPARE(recent.at(2).first, table.keycap());
        QCOMPARE(recent.at(3).first, table.plain(0xD83DDE02U));
        QCOMPARE(codesOf(recent).count(kHeart), 1);
        QCOMPARE(codesOf(recent).count(kSmile), 1);
    }

    // The list is built once: later calls neither rebuild it nor touch the preload.
    void builtOnce() {
        FakeEmojiTable table;
        setEmojiLookup(&table);
        cSetRecentEmojisPreload(RecentEmojisPreload{qMakePair(uint64(kSmile), ushort(3))});
        const QList<uint32> first = codesOf(cGetRecentEmojis());
        QVERIFY(cRecentEmojisPreload().isEmpty());

        cSetRecentEmojisPreload(RecentEmojisPreload{qMakePair(uint64(kHeart), ushort(1))});
        QCOMPARE(codesOf(cGetRecentEmojis()), first);
        QCOMPARE(cRecentEmojisPreload().size(), 1);
    }

    // Before the emoji tables exist the preload is kept for later.
    void withoutEmojiTablesThePreloadWaits() {
        cSetRecentEmojisPreload(RecentEmojisPreload{qMakePair(uint64(kSmile), ushort(3))});
        QVERIFY(cGetRecentEmojis().isEmpty());
        QCOMPARE(cRecentEmojisPreload().size(), 1);
    }

    void scale_data() {
        QTest::addColumn<int>("real");
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("expected");
        QTest::newRow("automatic follows the screen") << 0 << 1 << 1;
        QTest::newRow("automatic on a 200% screen") << 0 << 4 << 4;
        QTest::newRow("chosen 150%") << 3 << 1 << 3;
        QTest::newRow("chosen 150% whatever the screen") << 3 << 4 << 3;
    }
    void scale() {
        QFETCH(int, real);
        QFETCH(int, screen);
        QFETCH(int, expected);
        const DBIScale oldReal = cRealScale(), oldScreen = cScreenScale();
        cSetRealScale(DBIScale(real));
        cSetScreenScale(DBIScale(screen));
        QCOMPARE(int(cScale()), expected);
        QCOMPARE(int(cEvalScale(DBIScale(real))), expected);
        cSetRealScale(oldReal);
        cSetScreenScale(oldScreen);
    }

    void convertScale_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("100% keeps") << 1 << 17 << 17;
        QTest::newRow("automatic on a 100% screen keeps") << 0 << 22 << 22;
        QTest::newRow("125% 10 -> 12.49") << 2 << 10 << 12;
        QTest::newRow("125% 22 -> 27.49") << 2 << 22 << 27;
        QTest::newRow("125% 4 -> 4.99") << 2 << 4 << 5;
        QTest::newRow("150% 22 -> 33") << 3 << 22 << 33;
        QTest::newRow("150% 17 -> 25.49") << 3 << 17 << 25;
        QTest::newRow("150% 3 -> 4.49") << 3 << 3 << 4;
        QTest::newRow("200% doubles") << 4 << 17 << 34;
        QTest::newRow("zero stays") << 3 << 0 << 0;
        QTest::newRow("negative 150%") << 3 << -2 << -3;
        QTest::newRow("125% 180") << 2 << 180 << 225;
        QTest::newRow("125% 320") << 2 << 320 << 400;
        QTest::newRow("200% 180") << 4 << 180 << 360;
        QTest::newRow("scale 7 keeps") << 7 << 180 << 180;
    }
    void convertScale() {
        QFETCH(int, scale);
        QFETCH(int, value);
        QFETCH(int, expected);
        const DBIScale oldReal = cRealScale(), oldScreen = cScreenScale();
        cSetRealScale(DBIScale(scale));
        cSetScreenScale(dbisOne);
        QCOMPARE(::convertScale(value), expected);
        QCOMPARE(::convertScale<int64>(value), int64(expected));
        cSetRealScale(oldReal);
        cSetScreenScale(oldScreen);
    }

    // Automatic takes the screen's scale.
    void convertScaleAutomatic() {
        const DBIScale oldReal = cRealScale(), oldScreen = cScreenScale();
        cSetRealScale(dbisAuto);
        cSetScreenScale(dbisOneAndHalf);
        QCOMPARE(::convertScale(100), 150);
        cSetRealScale(oldReal);
        cSetScreenScale(oldScreen);
    }

    void wordSplit_data() {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("splits");
        const QString splitting = QStringLiteral("@ \t\n-+()[]{}<>,.:!_;\"'");
        for (const QChar c : splitting) {
            QTest::addRow("U+%04X", c.unicode()) << QString(c) << true;
        }
        QTest::newRow("NUL") << QString(QChar(0)) << true;
        for (const QChar c : QStringLiteral("/#*=&?%$\\|~`^ab1")) {
            QTest::addRow("keeps U+%04X", c.unicode()) << QString(c) << false;
        }
    }
    void wordSplit() {
        QFETCH(QString, separator);
        QFETCH(bool, splits);
        const QString text = QStringLiteral("word") + separator + QStringLiteral("next");
        const QStringList parts = text.split(cWordSplit());
        QCOMPARE(parts.size(), splits ? 2 : 1);
    }

    void validString_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("null") << QString() << false;
        QTest::newRow("empty") << QStringLiteral("") << false;
        QTest::newRow("blank") << QStringLiteral(" ") << true;
        QTest::newRow("word") << QStringLiteral("a") << true;
    }
    void validString() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(::validString(text), valid);
    }

    // The temporary folder follows the working directory, even when it was asked for
    // before the working directory was settled.
    void tempDirFollowsWorkingDir() {
        const QString old = cWorkingDir();
        cSetWorkingDir(QString());
        QCOMPARE(cTempDir(), QStringLiteral("zdata/zdld/"));
        cSetWorkingDir(QStringLiteral("/data/Tessaly/"));
        QCOMPARE(cTempDir(), QStringLiteral("/data/Tessaly/zdata/zdld/"));
        cSetWorkingDir(old);
    }

    void timeFormat() {
        const QString old = cTimeFormat();
        QCOMPARE(old, QStringLiteral("hh:mm"));
        cChangeTimeFormat(QString());
        QCOMPARE(cTimeFormat(), QStringLiteral("hh:mm"));
        cChangeTimeFormat(QStringLiteral("h:mm AP"));
        QCOMPARE(cTimeFormat(), QStringLiteral("h:mm AP"));
        cChangeTimeFormat(old);
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
