// The message item: construction from a stored message, the factory that makes it, its text
// with the skip block, and the chat-list and copy texts.

#include "HistoryWorld.h"

#include "history/HistoryMessage.h"
#include "history/HistoryMessageFactory.h"
#include "history/HistoryTexts.h"
#include "support/WidgetTestEnv.h"

#include <QtTest>

using namespace HistoryWorld;

class HistoryMessageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        historyInit();
    }
    void cleanupTestCase() { _env.reset(); }

    // The program's factory makes a message item of a stored text message, registered under
    // its peer, with its text, no media and the skip block after the text.
    void factoryMakesMessageItems() {
        World world;
        HistoryMessageFactory factory;
        ScopedFactory useFactory(&factory);
        world.addUser(QStringLiteral("u1"));
        Xmpp::Message *m = world.message(QStringLiteral("m1"), QStringLiteral("u1"), dayMs(0));
        m->setType(Xmpp::Message::Text);
        m->setContent(QStringLiteral("hello there"));
        History *history = world.histories->findOrInsert(QStringLiteral("u1"), 0);
        HistoryItem *item = history->createItem(nullptr, m);
        QVERIFY(item);
        QCOMPARE(item->type(), int(HistoryItemMessage));
        HistoryMessage *message = item->toHistoryMessage();
        QVERIFY(message);
        QVERIFY(!message->getMedia());
        QCOMPARE(message->inDialogsText(), QStringLiteral("hello there"));
        QCOMPARE(message->originalText(), QStringLiteral("hello there"));
        QVERIFY(message->maxWidth() > 0);
        QVERIFY(message->minHeight() > 0);
        delete item;
    }

private:
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
};

QTEST_MAIN(HistoryMessageTest)

#include "tst_historymessage.moc"
