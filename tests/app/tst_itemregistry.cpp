// The item registry driven the way the history layer will: test items registered, replaced,
// detached and cleared; the six references; lookups by peer, by uuid alone and by sender; the
// whole clearing order; the voice clip the player holds at the clearing; and a replayed
// sequence over 10,000 items that the sanitizers watch for leaks and use after free.

#include "ContentWorld.h"
#include "app/ItemRegistry.h"
#include "app/MediaRegistries.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "media/audio/AudioOutputDevice.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audio.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeHistoryRegistry.h"

#include <QRandomGenerator>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

const QString kPeer = QStringLiteral("alice");

// The six references, set and read through the registry.
QStringList references() {
    return {App::hoveredItem(),     App::pressedItem(), App::hoveredLinkItem(),
            App::pressedLinkItem(), App::contextItem(), App::mousedItem()};
}
void setReferences(const QString &uuid) {
    App::hoveredItem(uuid);
    App::pressedItem(uuid);
    App::hoveredLinkItem(uuid);
    App::pressedLinkItem(uuid);
    App::setContextItem(uuid);
    App::mousedItem(uuid);
}

// The player as the clearing sees it: the voice clip it holds now.
class ClipPlayer : public AudioPlayer {
public:
    AudioData *current = nullptr;
    void holdAndTell(AudioData *clip) {
        current = clip;
        emit updated(AudioMsgUid(clip, QStringLiteral("m")));
    }
    void play(const AudioMsgUid &, qint64) override {}
    void play(const SongMsgUid &, qint64) override {}
    void pauseresume(MediaOverviewType, bool) override {}
    void stop(MediaOverviewType, bool) override {}
    void currentState(AudioMsgUid *uid, AudioPlayerState *, qint64 *, qint64 *, int *) override {
        if (uid) *uid = AudioMsgUid(current, QStringLiteral("m"));
    }
    void currentState(SongMsgUid *, AudioPlayerState *, qint64 *, qint64 *, int *) override {}
    void clearStoppedAtStart(const AudioMsgUid &) override {}
    void clearStoppedAtStart(const SongMsgUid &) override {}
    void resumeDevice() override {}
};

class NoOutput : public AudioOutputDevice {
public:
    ALCdevice *open() override { return nullptr; }
};

// A registry fake installed with a log, torn down with the registry cleared.
struct Registry {
    CallLog log;
    FakeHistoryRegistry histories{&log};
    ScopedHistoryRegistry use{&histories};
    ~Registry() {
        App::historyClearMsgs();
        setReferences(QString());
    }
    HistoryItem *item(const QString &uuid, bool inBlock, int type = 0, const QString &from = {}) {
        return histories.makeItem(uuid, histories.historyOf(kPeer), inBlock, type, from);
    }
};

} // namespace

class ItemRegistryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempWorkingDir> _dir;

private slots:
    void initTestCase() { _dir = std::make_unique<TempWorkingDir>(); }

    void registering_data() {
        QTest::addColumn<int>("present"); // -1 none, 0 detached, 1 in a block, 2 the same item
        QTest::addColumn<bool>("givenInBlock");
        QTest::addColumn<bool>("presentStays");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("new") << -1 << false << false << QStringList();
        QTest::newRow("new in a block") << -1 << true << false << QStringList();
        QTest::newRow("the same item") << 2 << true << true << QStringList();
        QTest::newRow("in a block, given detached") << 1 << false << true << QStringList();
        QTest::newRow("in a block, given in a block") << 1 << true << true << QStringList();
        QTest::newRow("detached, given detached") << 0 << false << true << QStringList();
        QTest::newRow("detached, given in a block")
            << 0 << true << false
            << QStringList{"history.itemReplaced alice u u", "item.deleted u"};
    }
    void registering() {
        QFETCH(int, present);
        QFETCH(bool, givenInBlock);
        QFETCH(bool, presentStays);
        QFETCH(QStringList, calls);
        Registry registry;
        FakeHistory *history = registry.histories.historyOf(kPeer);
        HistoryItem *old = nullptr;
        if (present >= 0) {
            old = registry.item(QStringLiteral("u"), present == 1);
            QCOMPARE(App::historyRegItem(kPeer, old), nullptr);
            history->lastMsg = old;
        }
        HistoryItem *given = present == 2 ? old : registry.item(QStringLiteral("u"), givenInBlock);
        registry.log.clear();

        HistoryItem *result = App::historyRegItem(kPeer, given);
        QCOMPARE(registry.log.calls(), calls);
        if (presentStays && old != given) {
            QCOMPARE(result, old);
            QCOMPARE(App::histItemById(kPeer, QStringLiteral("u")), old);
            // The caller discards its own: unregistering a foreign item removes nothing.
            registry.histories.deleteItem(given);
            QCOMPARE(App::histItemById(kPeer, QStringLiteral("u")), old);
        } else {
            QCOMPARE(result, nullptr);
            QCOMPARE(App::histItemById(kPeer, QStringLiteral("u")), given);
        }
        // A replaced last message moves to the new item.
        if (old && !presentStays) QCOMPARE(history->lastMsg, given);
        QCOMPARE(App::fetchMsgsData(kPeer, false)->size(), 1);
    }

    // The references follow a replacement and clear when their item leaves its block.
    void referencesFollowAndClear() {
        Registry registry;
        HistoryItem *old = registry.item(QStringLiteral("a"), false);
        HistoryItem *now = registry.item(QStringLiteral("b"), true);
        setReferences(QStringLiteral("a"));
        App::hoveredItem(QStringLiteral("other"));
        App::itemReplaced(old, now);
        QCOMPARE(references(), (QStringList{"other", "b", "b", "b", "b", "b"}));
        QCOMPARE(registry.log.count(QStringLiteral("history.itemReplaced alice a b")), 1);
        App::historyItemDetached(now);
        QCOMPARE(references(), (QStringList{"other", "", "", "", "", ""}));
        registry.histories.deleteItem(old);
    }

    // Unregistering: the foreign item leaves the registered one, the detach flag still clears
    // the references; a peer without a map keeps everything, even with the flag.
    void unregistering() {
        Registry registry;
        HistoryItem *kept = registry.item(QStringLiteral("u"), true);
        HistoryItem *foreign = registry.item(QStringLiteral("u"), false);
        QCOMPARE(App::historyRegItem(kPeer, kept), nullptr);
        setReferences(QStringLiteral("u"));
        App::historyUnregItem(QStringLiteral("nobody"), kept, true, true);
        QCOMPARE(references(), (QStringList{"u", "u", "u", "u", "u", "u"}));
        QCOMPARE(App::fetchMsgsData(QStringLiteral("nobody"), false), nullptr);

        App::historyUnregItem(kPeer, foreign, true, false);
        QCOMPARE(App::histItemById(kPeer, QStringLiteral("u")), kept);
        QCOMPARE(references(), (QStringList{"", "", "", "", "", ""}));

        App::historyUnregItem(kPeer, kept, false, false);
        QCOMPARE(App::histItemById(kPeer, QStringLiteral("u")), nullptr);
        // The peer's map stays, empty.
        QVERIFY(App::fetchMsgsData(kPeer, false)->isEmpty());
        registry.histories.deleteItem(foreign);
    }

    // Clearing the items deletes the detached ones only, and keeps the moused reference.
    void clearingMessages() {
        Registry registry;
        LogCapture capture;
        HistoryItem *shown = registry.item(QStringLiteral("s"), true);
        App::historyRegItem(kPeer, shown);
        App::historyRegItem(QStringLiteral("bob"),
                            registry.histories.makeItem(QStringLiteral("d2"), nullptr, false));
        App::historyRegItem(kPeer, registry.item(QStringLiteral("d1"), false));
        setReferences(QStringLiteral("s"));
        registry.log.clear();
        App::historyClearMsgs();
        QCOMPARE(registry.log.calls(), (QStringList{"item.deleted d1", "item.deleted d2"}));
        QCOMPARE(references(), (QStringList{"", "", "", "", "", "s"}));
        QCOMPARE(App::fetchMsgsData(kPeer, false), nullptr);
        QVERIFY(capture.text().contains(QStringLiteral("historyClearMsgs")));
    }

    void itemsByFromAndById() {
        Registry registry;
        const QString bob = QStringLiteral("bob");
        for (const auto &row :
             {std::make_tuple("m2", 0, bob), std::make_tuple("m1", 0, bob),
              std::make_tuple("date", 1, bob), std::make_tuple("bar", 2, bob),
              std::make_tuple("tip", 5, bob), std::make_tuple("m3", 0, QStringLiteral("carol"))}) {
            App::historyRegItem(
                kPeer, registry.item(std::get<0>(row), false, std::get<1>(row), std::get<2>(row)));
        }
        QVector<HistoryItem *> expected{App::histItemById(kPeer, QStringLiteral("m1")),
                                        App::histItemById(kPeer, QStringLiteral("m2"))};
        QCOMPARE(App::histItemsByFrom(kPeer, bob), expected);
        QVERIFY(App::histItemsByFrom(kPeer, QStringLiteral("Bob")).isEmpty());
        QVERIFY(App::histItemsByFrom(QStringLiteral("nobody"), bob).isEmpty());

        // By uuid alone: through the message's chat; an empty uuid never asks.
        QStringList asked;
        Xmpp::Message message(QStringLiteral("m3"));
        message.setWith(kPeer);
        const App::MessageLookup before =
            App::setMessageLookup([&](const QString &uuid) -> Xmpp::Message * {
                asked << uuid;
                return uuid == message.uniqueId() ? &message : nullptr;
            });
        QCOMPARE(App::histItemById(QString()), nullptr);
        QVERIFY(asked.isEmpty());
        QCOMPARE(App::histItemById(QStringLiteral("m3")),
                 App::histItemById(kPeer, QStringLiteral("m3")));
        QCOMPARE(App::histItemById(QStringLiteral("m1")), nullptr);
        QCOMPARE(asked, (QStringList{"m3", "m1"}));
        App::setMessageLookup(before);
    }

    // The whole clearing as the history layer runs it: detached items, then the histories with
    // the items in their blocks (whose unregistering finds nothing), then every media record but
    // the plain files, the stickers, the contact phones.
    void clearingEverything() {
        Registry registry;
        registry.histories.runsClearing = true;
        LogCapture capture;
        App::historyRegItem(kPeer, registry.item(QStringLiteral("b1"), true));
        App::historyRegItem(kPeer, registry.item(QStringLiteral("d1"), false));
        App::photoSet(QStringLiteral("p"), 1, ImagePtr(), ImagePtr(), ImagePtr());
        NormalFileData *file = App::normalFileData(QStringLiteral("f"));
        App::regSharedContactPhone(7, QStringLiteral("123"));
        cSetStickersHash("hash");
        cSetLastStickersUpdate(5);
        cRefStickerSets().insert(1, StickerSet{1});
        cSetStickerSetsOrder({1, 2});
        globalNotifyAllPtr = &globalNotifyAll;
        registry.log.clear();

        App::destroyData();
        QCOMPARE(registry.log.calls(),
                 (QStringList{"histories.clear", "item.deleted d1", "item.deleted b1"}));
        QCOMPARE(capture.text().count(QStringLiteral("historyClearMsgs")), 2);
        QVERIFY(App::lastPhotos().isEmpty());
        QCOMPARE(App::photo(QStringLiteral("p"))->date, uint64(0));
        QCOMPARE(App::normalFileData(QStringLiteral("f")), file);
        QVERIFY(App::phoneFromSharedContact(7).isEmpty());
        QVERIFY(cStickersHash().isEmpty());
        QCOMPARE(cLastStickersUpdate(), uint64(0));
        QVERIFY(cStickerSets().isEmpty());
        QVERIFY(cStickerSetsOrder().isEmpty());
        QVERIFY(!globalNotifyAllPtr);
        QCOMPARE(registry.histories.find(kPeer), nullptr);
        QCOMPARE(App::histItemById(kPeer, QStringLiteral("b1")), nullptr);
    }

    // The clip the player holds at the clearing outlives it, owned for the player, and goes
    // when the player moves on or goes away.
    void playersClip() {
        Registry registry;
        NoOutput output;
        AudioOutputDevice *outputBefore = setAudioOutputDevice(&output);
        ClipPlayer *player = nullptr;
        const AudioPlayerFactory factoryBefore = setAudioPlayerFactory([&player] {
            auto made = std::make_unique<ClipPlayer>();
            player = made.get();
            return std::unique_ptr<AudioPlayer>(std::move(made));
        });
        audioInit();
        QVERIFY(player);

        for (const bool finish : {false, true}) {
            AudioData *clip = App::audio(QStringLiteral("voice"));
            App::audio(QStringLiteral("other"));
            player->holdAndTell(clip);
            App::historyClearItems();
            QCOMPARE(App::clipHeldForPlayer(), clip);
            QVERIFY(App::audio(QStringLiteral("voice")) != clip);
            QCOMPARE(clip->id, QStringLiteral("voice"));
            // A second clearing while it still plays keeps it.
            App::historyClearItems();
            QCOMPARE(App::clipHeldForPlayer(), clip);
            if (finish) {
                audioFinish();
            } else {
                player->holdAndTell(App::audio(QStringLiteral("next")));
            }
            QCOMPARE(App::clipHeldForPlayer(), nullptr);
        }
        setAudioPlayerFactory(factoryBefore);
        setAudioOutputDevice(outputBefore);
        QVERIFY(!App::clearMediaRegistries());
    }

    // Register, replace, detach, unregister and clear, replayed over 10,000 items, checked
    // against a model of what must be registered; the sanitizers see every free.
    void replay() {
        Registry registry;
        registry.histories.runsClearing = true;
        QRandomGenerator random(57);
        QHash<QString, HistoryItem *> model; // "peer/uuid" -> item
        QVector<QString> keys;
        const int kItems = 10000;
        for (int made = 0; made < kItems; ++made) {
            const QString peer = QStringLiteral("peer%1").arg(random.bounded(40));
            // One uuid in four is used again: a replacement or a refusal.
            const bool again = !keys.isEmpty() && random.bounded(4) == 0;
            const QString key = again ? keys.at(random.bounded(keys.size()))
                                      : peer + QLatin1Char('/') + QString::number(made);
            const QString itemPeer = key.section(QLatin1Char('/'), 0, 0);
            const QString uuid = key.section(QLatin1Char('/'), 1);
            FakeHistory *history = registry.histories.historyOf(itemPeer);
            const bool inBlock = random.bounded(2) == 0;
            HistoryItem *item = registry.histories.makeItem(uuid, history, inBlock);
            HistoryItem *kept = App::historyRegItem(itemPeer, item);
            if (kept) {
                registry.histories.deleteItem(item);
            } else {
                model.insert(key, item);
                if (!again) keys.append(key);
            }
            QCOMPARE(App::histItemById(itemPeer, uuid), model.value(key));

            switch (random.bounded(8)) {
            case 0: { // an item leaves its block: now the registry's
                HistoryItem *target = model.value(keys.at(random.bounded(keys.size())));
                FakeHistoryItem *fake = fakeItem(target);
                if (target && fake->inBlock) {
                    fake->inBlock = false;
                    fake->history->blockItems.removeOne(fake);
                    App::historyItemDetached(target);
                }
                break;
            }
            case 1: { // an item is destroyed (its history removed it)
                const QString victim = keys.at(random.bounded(keys.size()));
                if (HistoryItem *target = model.take(victim)) {
                    registry.histories.deleteItem(target);
                    QCOMPARE(App::histItemById(victim.section('/', 0, 0), victim.section('/', 1)),
                             nullptr);
                }
                break;
            }
            default: break;
            }
            if (made % 2500 == 2499) {
                App::destroyData();
                model.clear();
                keys.clear();
            }
        }
        QVERIFY(model.isEmpty());
    }

    // The main content hears of replacements and removals, except while quitting. Last: the
    // quitting flag stays for the rest of the process.
    void mainContentAndQuitting() {
        WidgetTestEnv env;
        ContentWorld world;
        Registry registry;
        auto *content = static_cast<FakeMain *>(world.main());
        HistoryItem *old = registry.item(QStringLiteral("u"), false);
        HistoryItem *now = registry.item(QStringLiteral("u"), true);
        App::historyRegItem(kPeer, old);
        App::historyRegItem(kPeer, now);
        QCOMPARE(content->replacedItems, (QList<QPair<HistoryItem *, HistoryItem *>>{{old, now}}));
        // The replaced item's own unregistering (its destructor) reached the content too.
        QCOMPARE(content->removedItems, QList<HistoryItem *>{old});
        world.log.clear();
        App::historyUnregItem(kPeer, now, false, true);
        QVERIFY(world.log.calls().isEmpty());
        App::historyRegItem(kPeer, now);
        App::historyUnregItem(kPeer, now, true, true);
        QCOMPARE(world.log.calls(), QStringList{"main.itemRemoved 1"});

        // The clearing forgets the peers that waited for a refresh.
        QSignalSpy refreshed(content, &MainScreen::peerUpdated);
        App::markPeerUpdated(reinterpret_cast<Xmpp::Peer *>(quintptr(0x40)));
        App::historyClearItems();
        App::emitPeerUpdated();
        QCOMPARE(refreshed.count(), 0);

        Xmpp::quit();
        App::historyRegItem(kPeer, now);
        App::mousedItem(QStringLiteral("u"));
        world.log.clear();
        App::historyUnregItem(kPeer, now, true, false);
        QVERIFY(world.log.calls().isEmpty());
        QVERIFY(App::mousedItem().isEmpty());
    }
};

QTEST_MAIN(ItemRegistryTest)
#include "tst_itemregistry.moc"
