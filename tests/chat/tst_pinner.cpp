// The pinned-message bar of a group over the real message items, media records and
// registries: the choice of view by message type and the views' refusals, the title by the
// message's marks, the bar's layout and toggle, the dismissal (seen flag stored, the group's
// pinned list, the confirmation written by the real session manager and decoded with the wire
// schema), the seven views' texts, buttons and actions, and the chat screen's side: when it
// makes, refreshes and closes the bar, the pinned and attention notices, and how the attention
// panel closes.

#include "../history/BubbleWorld.h"

#include "ChatScreenWorld.h"

#include "app/LinkTargets.h"
#include "app/MediaRegistries.h"
#include "chat/HistoryWidget.h"
#include "core/settings.h"
#include "files/OrvoCloudFileDownloader.h"
#include "history/AttentionPanel.h"
#include "history/HistoryContactMedia.h"
#include "history/HistoryFileMedia.h"
#include "history/HistoryListHost.h"
#include "history/HistoryMessageFactory.h"
#include "history/HistoryPhotoMedia.h"
#include "history/HistoryVideoMedia.h"
#include "history/HistoryVoiceMedia.h"
#include "history/PinnerMediaViews.h"
#include "history/PinnerViews.h"
#include "history/PinnerWidget.h"
#include "lang/lang.h"
#include "lang/mediatexts.h"
#include "media/audio/audio.h"
#include "protocol/wire/messageSync.pb.h"
#include "session/registry/GroupTopManager.h"
#include "session/registry/Messages.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "support/ImageBytes.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeCloudImageLoaders.h"
#include "support/fakes/FakeLinkTargets.h"
#include "support/fakes/FakeSaveDialog.h"
#include "support/fakes/RecordingAudioPlayer.h"
#include "ui/inputs/flattextarea.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <set>

using TestSupport::RecordingAudioPlayer;

namespace {

constexpr const char *kGroup = "u1_9";
constexpr const char *kSender = "u7"; // "Annie"

class RecordingListHost : public HistoryListHost {
public:
    explicit RecordingListHost(TestSupport::CallLog *log) : _log(log) {}
    bool takeInactivePress() override { return false; }
    void setInnerFocus() override {}
    void showSelfCardHintLayer() override { _log->add(QStringLiteral("selfCardHint")); }
    void searchCardPeer(CardPeer kind, const QString &name) override {
        _log->add(QStringLiteral("search %1 %2").arg(int(kind)).arg(name));
    }
    void showGroupNotFound() override { _log->add(QStringLiteral("groupNotFound")); }
    void showPeerProfile(Xmpp::Peer *peer) override { _log->add("profile " + peer->name()); }

private:
    TestSupport::CallLog *_log;
};
using ScopedListHost = TestSupport::ScopedInstall<HistoryListHost, &setHistoryListHost>;

// A panel that records its closing slide.
class FakeAttentionPanel : public AttentionPanel {
public:
    using AttentionPanel::AttentionPanel;
    void animationClose() override { ++slides; }
    int slides = 0;
};

// The group "u1_9" with the sender "u7" (Annie), the real item factory, the media records,
// cloud images that load when the test says so, and the recording link targets. Messages are
// registered in the message registry, which owns them.
struct World : BubbleWorld::World {
    HistoryMessageFactory realFactory;
    HistoryWorld::ScopedFactory useReal{&realFactory};
    TestSupport::FakeCloudImageLoaders loaders;
    TestSupport::ScopedCloudImageLoaders useLoaders{&loaders};
    TestSupport::FakeMainContentTargets targets{&history.log};
    TestSupport::ScopedMainContentTargets useTargets{&targets};
    TestSupport::FakeFileOpener opener{&history.log};
    TestSupport::ScopedFileOpener useOpener{&opener};
    RecordingListHost listHost{&history.log};
    ScopedListHost useListHost{&listHost};
    TestSupport::FakeSaveDialog dialog;
    FileDialogBackend *dialogBefore = setFileDialogBackend(&dialog);
    QWidget parent;
    QList<QPair<QString, QString>> uids; // (message, chat) of every stored message

    World() {
        GroupTopManager::shareInstance()->reset();
        GroupTopManager::shareInstance()->setDeferral([](std::function<void()>) {});
        parent.resize(500, 300);
    }
    ~World() {
        setFileDialogBackend(dialogBefore);
        // The cloud pictures of photo and video records are nobody's to free: the test
        // takes them.
        std::set<Image *> pictures;
        for (const auto &[uid, chat] : uids) {
            const HistoryItem *item = App::histItemById(chat, uid);
            const HistoryMedia *media = item ? item->getMedia() : nullptr;
            QList<const ImagePtr *> images;
            if (const auto *photo = dynamic_cast<const HistoryPhoto *>(media)) {
                images = {&photo->photo()->thumb, &photo->photo()->medium, &photo->photo()->full,
                          &photo->photo()->replyPreview};
            } else if (const auto *video = dynamic_cast<const HistoryVideo *>(media)) {
                images = {&video->video()->thumb, &video->video()->replyPreview};
            }
            for (const ImagePtr *image : images)
                if (dynamic_cast<CloudImage *>(image->get())) pictures.insert(image->get());
        }
        history.histories.reset();
        for (Image *picture : pictures) delete picture;
        Xmpp::messageData()->clear();
        GroupTopManager::shareInstance()->reset();
        GroupTopManager::shareInstance()->setDeferral(nullptr);
    }

    TestSupport::CallLog &log() { return history.log; }

    Xmpp::Message *stored(const QString &uid, Xmpp::Message::ChatMessageType type,
                          const QString &content = QString(), qint64 ms = 1000,
                          const QString &src = QLatin1String(kSender),
                          const QString &chat = QLatin1String(kGroup)) {
        auto *m = new Xmpp::Message(uid);
        m->setAutoSave(false);
        m->setWith(chat);
        m->setSrc(src);
        m->setType(type);
        m->setContent(content);
        m->setTimestamp(QString::number(ms));
        m->setChatType(Xmpp::Message::GroupChat);
        m->setDir(Xmpp::Message::Recv);
        m->setState(Xmpp::Message::Success);
        Xmpp::messageData()->addMessage(chat, m);
        uids.append({uid, chat});
        return m;
    }
    // Pinned in the group, in time order (the newest is the one shown).
    void pin(const QString &uid) {
        QVERIFY(GroupTopManager::shareInstance()->receiveGroupTopMsg(QLatin1String(kGroup), uid));
    }
    PinnerWidgetInnerBase *view(const QString &uid, int width = 400) {
        return PinnerWidgetInnerFactory::createByMsgUID(&parent, uid, width);
    }
    template <typename T>
    T *viewOf(const QString &uid, int width = 400) {
        PinnerWidgetInnerBase *made = view(uid, width);
        T *typed = qobject_cast<T *>(made);
        if (!typed) delete made;
        return typed;
    }
};

QString textOf(FlatTextarea *area) { return area->toPlainText(); }

// A file under the working folder with a few bytes, for a record that counts as downloaded.
QString fileOnDisk(const QString &name) {
    const QString path = QDir::current().absoluteFilePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write("bytes");
    return path;
}

QByteArray solidPng(const QColor &colour, int side = 64) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return TestSupport::encodedImage(image, "PNG");
}

QImage rendered(QWidget *widget) { return widget->grab().toImage(); }

bool near(const QColor &a, const QColor &b, int tolerance = 24) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// The chat screen over the world, 500 × 400 and shown, in security mode; the group is a
// registered group and "u8" a user.
struct Screen : World, ChatScreenWorld::ScreenFakes {
    std::unique_ptr<HistoryWidget> w;

    Screen() : ScreenFakes(&history.log) {
        cSetSecurityMode(true);
        w = ChatScreenWorld::shownScreen();
    }
    ~Screen() {
        w.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        cSetSecurityMode(false);
    }
    // The bars that are children of the screen and visible.
    int visibleBars() const {
        int count = 0;
        for (PinnerWidget *bar : w->findChildren<PinnerWidget *>()) count += bar->isVisible();
        return count;
    }
    // A pinned text of the group, shown as its newest.
    void pinText(const QString &uid, qint64 ms = 1000) {
        stored(uid, Xmpp::Message::Text, "text of " + uid, ms);
        pin(uid);
    }
};

void deferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

class PinnerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    std::unique_ptr<ChatScreenWorld::FreshStorage> _storage;
    InitOpenSSL _openssl;

private slots:
    void initTestCase() { _env = std::make_unique<TestSupport::WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }
    void init() {
        cSetWideMode(true);
        _storage = std::make_unique<ChatScreenWorld::FreshStorage>();
    }
    void cleanup() {
        deferredDeletes();
        _storage.reset();
    }

    // Each message type gets its view, the types without one the text view; a message, sender
    // or chat the registries do not know, and media of another kind than the type's, give none.
    void factory_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("src");
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QString>("view");
        const QString card = R"({"name":"u8","nickname":"Bert","orvoid":"bert8"})";
        const QString article =
            R"([{"title":"News","article_id":"a1","title_img_key":"k1","channel_inner_id":"c1"}])";
        const QString g = kGroup, s = kSender;
        QTest::newRow("text") << int(Xmpp::Message::Text) << "hi" << s << g
                              << "PinnerWidgetInnerText";
        QTest::newRow("card") << int(Xmpp::Message::Card) << card << s << g
                              << "PinnerWidgetInnerCard";
        QTest::newRow("image") << int(Xmpp::Message::Image) << "" << s << g
                               << "PinnerWidgetInnerImage";
        QTest::newRow("article") << int(Xmpp::Message::ChannelArticle) << article << s << g
                                 << "PinnerWidgetInnerArticle";
        QTest::newRow("file") << int(Xmpp::Message::File) << "" << s << g
                              << "PinnerWidgetInnerFile";
        QTest::newRow("voice") << int(Xmpp::Message::Audio) << "" << s << g
                               << "PinnerWidgetInnerAudio";
        QTest::newRow("video") << int(Xmpp::Message::Video) << "" << s << g
                               << "PinnerWidgetInnerVideo";
        QTest::newRow("tips") << int(Xmpp::Message::Tips) << "t" << s << g
                              << "PinnerWidgetInnerText";
        QTest::newRow("vote") << int(Xmpp::Message::GroupVote) << "{}" << s << g
                              << "PinnerWidgetInnerText";
        QTest::newRow("review") << int(Xmpp::Message::GroupReview) << "{}" << s << g
                                << "PinnerWidgetInnerText";
        QTest::newRow("share") << int(Xmpp::Message::Share) << "{}" << s << g
                               << "PinnerWidgetInnerText";
        QTest::newRow("unknown") << int(Xmpp::Message::Unknown) << "x" << s << g
                                 << "PinnerWidgetInnerText";
        QTest::newRow("unknown sender") << int(Xmpp::Message::Text) << "hi"
                                        << "u99" << g << "";
        QTest::newRow("unknown chat") << int(Xmpp::Message::Text) << "hi" << s << "u1_77"
                                      << "";
        // An article needs no chat: it opens through its own link.
        QTest::newRow("article, unknown chat")
            << int(Xmpp::Message::ChannelArticle) << article << s << "u1_77"
            << "PinnerWidgetInnerArticle";
        QTest::newRow("card of nobody")
            << int(Xmpp::Message::Card) << R"({"name":""})" << s << g << "";
    }
    void factory() {
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(QString, src);
        QFETCH(QString, chat);
        QFETCH(QString, view);
        World w;
        w.stored("m1", Xmpp::Message::ChatMessageType(type), content, 1000, src, chat);
        std::unique_ptr<PinnerWidgetInnerBase> made(w.view("m1"));
        QCOMPARE(made ? QString(made->metaObject()->className()) : QString(), view);
        if (made) {
            QCOMPARE(made->parentWidget(), &w.parent);
            QCOMPARE(made->msgUid(), QStringLiteral("m1"));
        }
    }

    void factoryRefusals() {
        World w;
        QVERIFY(!w.view(QString()));
        QVERIFY(!w.view(QStringLiteral("nobody")));
        // A file message whose registered item carries no document.
        Xmpp::Message *m = w.stored("m1", Xmpp::Message::Text, "plain");
        QVERIFY(w.history.histories->findOrInsert(kGroup, 0)->createItem(nullptr, m));
        m->setType(Xmpp::Message::File);
        QVERIFY(!w.view(QStringLiteral("m1")));
        m->setType(Xmpp::Message::Audio);
        QVERIFY(!w.view(QStringLiteral("m1")));
        m->setType(Xmpp::Message::Text);
        std::unique_ptr<PinnerWidgetInnerBase> text(w.view(QStringLiteral("m1")));
        QVERIFY(text);
        // The view found the registered item rather than making another one.
        QCOMPARE(text->item(), App::histItemById(kGroup, QStringLiteral("m1")));
    }

    // Attention wins over a mention, a mention over a reply; a plain message has no title.
    void title_data() {
        QTest::addColumn<bool>("attention");
        QTest::addColumn<bool>("at");
        QTest::addColumn<bool>("reply");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << false << false << false << "";
        QTest::newRow("reply") << false << false << true << "Annie sent a reply";
        QTest::newRow("at") << false << true << false << "Annie @ you";
        QTest::newRow("at and reply") << false << true << true << "Annie @ you";
        QTest::newRow("attention and at")
            << true << true << true << "Annie sent an attention message";
    }
    void title() {
        QFETCH(bool, attention);
        QFETCH(bool, at);
        QFETCH(bool, reply);
        QFETCH(QString, title);
        World w;
        Xmpp::setSelf(QStringLiteral("u100"));
        Xmpp::Message *m = w.stored("m1", Xmpp::Message::Text, "hi");
        m->setAttention(attention);
        if (at) m->setAtNames({QStringLiteral("u3"), QStringLiteral("u100")});
        m->setReplyState(reply);
        PinnerWidget bar(&w.parent, QStringLiteral("m1"));
        QCOMPARE(bar.titleLabel()->text(), title);
        QCOMPARE(bar.titleLabel()->textFormat(), Qt::PlainText);
        // The empty title keeps its row.
        QCOMPARE(bar.view()->y(), 10 + 30 + 5);
        Xmpp::setSelf(QString());
    }

    // The bar's geometry at 100 %: 80 high with nothing to show; with a view, the view's
    // height and 59; the close cross, the accent line, the title, the toggle and the bottom
    // line where the layout puts them.
    void layout_data() {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("toggle");
        QTest::newRow("text, wide") << true << int(Xmpp::Message::Text) << 1;
        QTest::newRow("text, narrow") << false << int(Xmpp::Message::Text) << 1;
        QTest::newRow("file") << true << int(Xmpp::Message::File) << -1;
        QTest::newRow("image") << true << int(Xmpp::Message::Image) << 1;
    }
    void layout() {
        QFETCH(bool, wide);
        QFETCH(int, type);
        QFETCH(int, toggle);
        cSetWideMode(wide);
        World w;
        {
            PinnerWidget empty(&w.parent, QStringLiteral("nobody"));
            QCOMPARE(empty.geometry(), QRect(0, 0, 500, 80));
            QVERIFY(!empty.view());
            QCOMPARE(empty.pinMessageID(), QString());
        }
        w.stored("m1", Xmpp::Message::ChatMessageType(type), "hi");
        PinnerWidget bar(&w.parent, QStringLiteral("m1"));
        PinnerWidgetInnerBase *view = bar.view();
        QVERIFY(view);
        QCOMPARE(bar.pinMessageID(), QStringLiteral("m1"));
        const int closeX = 500 - bar.closeButton()->width() - 10;
        QCOMPARE(bar.closeButton()->pos(), QPoint(closeX, 10));
        const int cw = closeX - 20 - 3 - 2 * 10;
        QCOMPARE(bar.height(), view->height() + 59);
        QCOMPARE(bar.accentBar()->geometry(), QRect(20, 10, 3, bar.height() - 20));
        QCOMPARE(bar.titleLabel()->geometry(), QRect(33, 10, cw, 30));
        QCOMPARE(view->geometry(), QRect(33, 45, cw, view->height()));
        QCOMPARE(bar.toggleButton()->geometry(),
                 QRect((500 - 50) / 2, bar.height() - 7 - 2, 50, 7));
        QCOMPARE(bar.bottomLine()->geometry(),
                 QRect(wide ? 1 : 0, bar.height() - 1, wide ? 499 : 500, 1));
        QCOMPARE(bar.toggleButton()->toggled(), toggle);
        cSetWideMode(true);
    }

    // The chevron: white lines from (20, outer) over (25, middle) to (30, outer), up when
    // expanded and down when collapsed, none for a view that does not collapse.
    void chevron_data() {
        QTest::addColumn<int>("state");
        QTest::newRow("none") << -1;
        QTest::newRow("expanded") << 0;
        QTest::newRow("collapsed") << 1;
    }
    void chevron() {
        QFETCH(int, state);
        QWidget parent;
        PinnerToggleButton toggle(&parent);
        toggle.setFixedSize(st::pinnerDetailWidth, st::pinnerDetailHeigh);
        toggle.setToggled(state);
        const QImage shot = rendered(&toggle);
        const auto white = [&](int x, int y) { return near(shot.pixelColor(x, y), Qt::white, 40); };
        if (state < 0) {
            for (int x = 15; x <= 35; ++x)
                for (int y = 0; y < 7; ++y) QVERIFY2(!white(x, y), qPrintable(QString::number(x)));
            return;
        }
        const int outer = state == 0 ? 5 : 3, middle = state == 0 ? 3 : 5;
        QVERIFY(white(25, middle));
        QVERIFY(white(20, outer));
        QVERIFY(white(30, outer));
        // The other end of the tip is background: the chevron points one way only.
        QVERIFY(!white(25, state == 0 ? 6 : 1));
        QVERIFY(!white(40, 3));
    }

    // A click on the toggle of a long text expands it (up to the content height) and the bar
    // grows with it; a second click collapses it again.
    void collapse() {
        World w;
        QStringList lines;
        for (int i = 0; i < 20; ++i) lines << QStringLiteral("line %1").arg(i);
        w.stored("m1", Xmpp::Message::Text, lines.join('\n'));
        w.parent.show();
        PinnerWidget bar(&w.parent, QStringLiteral("m1"));
        bar.show();
        QSignalSpy resized(&bar, &PinnerWidget::pinnerResize);
        auto *view = qobject_cast<PinnerWidgetInnerText *>(bar.view());
        QVERIFY(view);
        QCOMPARE(textOf(view->textArea()), QStringLiteral("line 0..."));
        QTest::mouseClick(bar.toggleButton(), Qt::LeftButton);
        QCOMPARE(bar.toggleButton()->toggled(), 0);
        QCOMPARE(textOf(view->textArea()), lines.join('\n'));
        QCOMPARE(view->height(), int(st::pinnerContentHeight));
        QCOMPARE(bar.height(), int(st::pinnerContentHeight) + 59);
        QVERIFY(!resized.isEmpty());
        QTest::mouseClick(bar.toggleButton(), Qt::LeftButton);
        QCOMPARE(bar.toggleButton()->toggled(), 1);
        QCOMPARE(textOf(view->textArea()), QStringLiteral("line 0..."));
        QCOMPARE(bar.height(), view->height() + 59);
        QVERIFY(view->height() < int(st::pinnerContentHeight));
        // The same uid again rebuilds the view, collapsed.
        QTest::mouseClick(bar.toggleButton(), Qt::LeftButton);
        bar.setPinMessageID(QStringLiteral("m1"));
        QVERIFY(bar.view() != view);
        QCOMPARE(bar.toggleButton()->toggled(), 1);
    }

    // The collapsed line: the first line and "..." when more follow, 50 characters and " ..."
    // for a longer one, its end behind "..." when still too wide.
    void collapsedText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shown");
        const QString fifty = QString(50, QLatin1Char('x'));
        QTest::newRow("one line") << "hello" << 400 << "hello";
        QTest::newRow("two lines") << "a\nb" << 400 << "a...";
        QTest::newRow("51 characters") << fifty + "y" << 2000 << fifty + " ...";
        QTest::newRow("50 characters") << fifty << 2000 << fifty;
    }
    void collapsedText() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, shown);
        World w;
        w.stored("m1", Xmpp::Message::Text, text);
        std::unique_ptr<PinnerWidgetInnerText> view(w.viewOf<PinnerWidgetInnerText>("m1", width));
        QVERIFY(view);
        QCOMPARE(textOf(view->textArea()), shown);
        QCOMPARE(view->collapseStatus(), 1);
    }
    void collapsedTooWide() {
        World w;
        const QString text = QStringLiteral("the start of a line that goes on and on to its end");
        w.stored("m1", Xmpp::Message::Text, text);
        const int width = 150;
        std::unique_ptr<PinnerWidgetInnerText> view(w.viewOf<PinnerWidgetInnerText>("m1", width));
        QVERIFY(view);
        const QString shown = textOf(view->textArea());
        QVERIFY2(shown.startsWith(QStringLiteral("...")), qPrintable(shown));
        QVERIFY(text.endsWith(shown.mid(3)));
        QVERIFY(st::mentionFont->width(shown) <= width - 10);
        // Peer-written text stays text.
        w.stored("m2", Xmpp::Message::Text, QStringLiteral("<b>bold</b>"));
        std::unique_ptr<PinnerWidgetInnerText> markup(w.viewOf<PinnerWidgetInnerText>("m2"));
        QCOMPARE(textOf(markup->textArea()), QStringLiteral("<b>bold</b>"));
    }

    // The dismissal: the seen flag is stored, the message leaves the group's pinned list, the
    // server gets exactly one confirmation with its sequence number (none without one), and
    // only then the owner is asked for the next message.
    void dismiss_data() {
        QTest::addColumn<int>("seqNo");
        QTest::newRow("numbered") << 7;
        QTest::newRow("not yet numbered") << 0;
    }
    void dismiss() {
        QFETCH(int, seqNo);
        cleanup(); // the session fixture brings its own folder with the account databases
        {
            TestSupport::SessionFixture session(true, TestSupport::SessionFixture::Storage::None);
            QVERIFY(Local::DB::initDB(QStringLiteral("u100@im.test"), QByteArray(32, '\x5a')));
            session.clientState = 2;
            World w;
            Xmpp::Message *older = w.stored("m1", Xmpp::Message::Text, "first", 1000);
            older->setSeqNo(3);
            Xmpp::Message *shown = w.stored("m2", Xmpp::Message::Text, "second", 2000);
            shown->setAutoSave(true);
            QVERIFY(shown->save());
            shown->setSeqNo(seqNo);
            w.pin("m1");
            w.pin("m2");
            QCOMPARE(GroupTopManager::shareInstance()->getGroupTopMsgs(kGroup),
                     QStringLiteral("m2"));
            PinnerWidget bar(&w.parent, QStringLiteral("m2"));
            QSignalSpy closes(&bar, &PinnerWidget::pinnerClose);
            QStringList atSignal;
            connect(&bar, &PinnerWidget::updatePinner, this, [&] {
                atSignal << QString::number(session.iqs().size())
                         << Xmpp::messageData()
                                ->messageValueByID("m2", QStringLiteral("topIsRead"), false)
                                .toString()
                         << GroupTopManager::shareInstance()->getGroupTopMsgs(kGroup);
            });
            w.parent.show();
            bar.show();
            QTest::mouseClick(bar.closeButton(), Qt::LeftButton);
            const int confirmations = seqNo > 0 ? 1 : 0;
            QCOMPARE(atSignal, (QStringList{QString::number(confirmations), "true", "m1"}));
            QVERIFY(shown->topIsRead());
            QCOMPARE(closes.count(), 0);
            // The dismissed message stays on screen until the owner hands the next one over.
            QCOMPARE(bar.pinMessageID(), QStringLiteral("m2"));
            const QList<TestSupport::SentStanza> iqs = session.iqs();
            QCOMPARE(iqs.size(), confirmations);
            if (confirmations) {
                const auto request = iqs[0].payload<wire::GroupTopMessageConfirmRequest>();
                QCOMPARE(request.seqnos_size(), 1);
                QCOMPARE(request.seqnos(0), quint64(7));
                QCOMPARE(QString::fromStdString(request.sessionid()),
                         QStringLiteral("u100_") + kGroup);
            }
        }
        Local::DB::closeDB();
        init();
    }

    // The close cross and the toggle of a bar whose message left the registry ask to close.
    void dismissGone() {
        World w;
        w.stored("m1", Xmpp::Message::Text, "hi");
        PinnerWidget bar(&w.parent, QStringLiteral("m1"));
        QSignalSpy closes(&bar, &PinnerWidget::pinnerClose);
        QSignalSpy next(&bar, &PinnerWidget::updatePinner);
        w.parent.show();
        bar.show();
        Xmpp::messageData()->clear();
        QTest::mouseClick(bar.closeButton(), Qt::LeftButton);
        QCOMPARE(closes.count(), 1);
        QCOMPARE(next.count(), 0);
        // A uid without a view: every layout, toggle and close asks again.
        bar.setPinMessageID(QStringLiteral("m1"));
        QVERIFY(!bar.view());
        closes.clear();
        QTest::mouseClick(bar.toggleButton(), Qt::LeftButton);
        QTest::mouseClick(bar.closeButton(), Qt::LeftButton);
        bar.resize(400, bar.height());
        QCOMPARE(closes.count(), 3);
        QCOMPARE(next.count(), 0);
    }

    // updateMsg reaches the view only for an item of the shown message.
    void updateMsg() {
        World w;
        w.stored("m1", Xmpp::Message::File, "");
        w.stored("m2", Xmpp::Message::Text, "other");
        PinnerWidget bar(&w.parent, QStringLiteral("m1"));
        auto *view = qobject_cast<PinnerWidgetInnerFile *>(bar.view());
        QVERIFY(view);
        DocumentData *document =
            static_cast<HistoryDocument *>(view->item()->getMedia())->document();
        document->status = MediaFileFailed;
        HistoryItem *other = w.history.histories->findOrInsert(kGroup, 0)->createItem(
            nullptr, Xmpp::messageData()->message("m2"));
        bar.updateMsg(nullptr);
        bar.updateMsg(other);
        QVERIFY(view->statusLabel()->text() != lang(lng_attach_failed));
        bar.updateMsg(view->item());
        QCOMPARE(view->statusLabel()->text(), QString(lang(lng_attach_failed)));
    }

    // The image view: a thumbnail square collapsed, the content height expanded; the full
    // picture when loaded, else the thumbnail at the expanded size, else the document icon.
    void imageView() {
        World w;
        Xmpp::Message *m = w.stored("m1", Xmpp::Message::Image, "");
        Xmpp::Attachment attachment;
        attachment.setSourceKey(QStringLiteral("full-k"));
        attachment.setThumbKey(QStringLiteral("thumb-k"));
        m->setAttachment(attachment);
        w.parent.show();
        PinnerWidget bar(&w.parent, QStringLiteral("m1"));
        bar.show();
        auto *view = qobject_cast<PinnerWidgetInnerImage *>(bar.view());
        QVERIFY(view);
        QCOMPARE(view->height(), int(st::mediaThumbSize));
        QCOMPARE(view->collapseStatus(), 1);
        const auto loaderOf = [&](const char *key) -> TestSupport::FakeCloudImageLoad * {
            for (const auto &load : w.loaders.loaders)
                if (load->second == QLatin1String(key)) return load.get();
            return nullptr;
        };
        QVERIFY(loaderOf("thumb-k") && loaderOf("full-k"));
        QVERIFY(loaderOf("thumb-k")->starts > 0 && loaderOf("full-k")->starts > 0);
        QVERIFY(!near(rendered(view).pixelColor(24, 24), Qt::red));
        loaderOf("thumb-k")->finish(solidPng(Qt::red));
        QVERIFY(near(rendered(view).pixelColor(24, 24), Qt::red));
        QTest::mouseClick(bar.toggleButton(), Qt::LeftButton);
        QCOMPARE(view->height(), int(st::pinnerContentHeight));
        QCOMPARE(bar.height(), int(st::pinnerContentHeight) + 59);
        QCOMPARE(view->collapseStatus(), 0);
        // The full picture not loaded yet: the thumbnail at the expanded size.
        QVERIFY(near(rendered(view).pixelColor(110, 110), Qt::red));
        loaderOf("full-k")->finish(solidPng(Qt::blue));
        QVERIFY(near(rendered(view).pixelColor(110, 110), Qt::blue));
    }

    // The card view: the kind, the nickname and the id; a click opens the card's peer, with
    // the hint for oneself and the notice for a disbanded group instead of a profile.
    void cardView_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("user") << "u8"
                              << "Personal Card" << QStringList{"search 0 u8", "profile u8"};
        QTest::newRow("self") << "u100"
                              << "Personal Card" << QStringList{"selfCardHint"};
        QTest::newRow("group") << "u1_9"
                               << "Group Card" << QStringList{"search 1 u1_9", "profile u1_9"};
        QTest::newRow("disbanded group")
            << "u1_9!"
            << "Group Card" << QStringList{"search 1 u1_9", "groupNotFound"};
    }
    void cardView() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QStringList, calls);
        World w;
        Xmpp::setSelf(QStringLiteral("u100"));
        Xmpp::User self(QStringLiteral("u100"));
        self.setAutoSave(false);
        Xmpp::peerData()->addUser(&self, false);
        QString peer = name;
        if (name.endsWith('!')) {
            peer.chop(1);
            Xmpp::peerData()->setDissolutionGroups(peer);
        }
        w.stored(
            "m1", Xmpp::Message::Card,
            QStringLiteral(R"({"name":"%1","nickname":"<i>Nick</i>","orvoid":"id7"})").arg(peer));
        std::unique_ptr<PinnerWidgetInnerCard> view(w.viewOf<PinnerWidgetInnerCard>("m1"));
        QVERIFY(view);
        QCOMPARE(view->kindButton()->text(), kind);
        QCOMPARE(view->nameLabel()->text(), QStringLiteral("<i>Nick</i>"));
        QCOMPARE(view->nameLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(view->idLabel()->text(), QStringLiteral("id7"));
        QCOMPARE(view->height(), view->kindButton()->height() + int(st::mediaThumbSize));
        QCOMPARE(view->collapseStatus(), -1);
        w.log().clear();
        QTest::mouseClick(view->kindButton(), Qt::LeftButton);
        QCOMPARE(w.log().calls(), calls);
        Xmpp::setSelf(QString());
    }

    // The article view: its first article's title, its cover asked of the cloud by (article
    // id, cover key), and a left release inside opens the article; anything else does not.
    void articleView() {
        World w;
        const QString content =
            R"([{"title":"Weekly news","article_id":"a1","title_img_key":"k1","channel_inner_id":"c1"},)"
            R"({"title":"Second","article_id":"a2"}])";
        w.stored("m1", Xmpp::Message::ChannelArticle, content);
        std::unique_ptr<PinnerWidgetInnerArticle> view(w.viewOf<PinnerWidgetInnerArticle>("m1"));
        QVERIFY(view);
        QCOMPARE(view->title().plainText(), QStringLiteral("Weekly news"));
        QCOMPARE(view->height(), int(st::mediaThumbSize));
        QVERIFY(w.loaders.last());
        QCOMPARE(w.loaders.last()->first, QStringLiteral("a1"));
        QCOMPARE(w.loaders.last()->second, QStringLiteral("k1"));
        QVERIFY(w.loaders.last()->starts > 0);
        view->show();
        QTest::mouseClick(view.get(), Qt::RightButton, {}, QPoint(5, 5));
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(view->width() + 5, 5));
        QCOMPARE(w.log().calls("content.openChannelArticelUrl"), QStringList());
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(w.log().calls("content.openChannelArticelUrl"),
                 QStringList{"content.openChannelArticelUrl c1 a1 " + content});

        w.stored("m2", Xmpp::Message::ChannelArticle, QStringLiteral("not json"));
        std::unique_ptr<PinnerWidgetInnerArticle> empty(w.viewOf<PinnerWidgetInnerArticle>("m2"));
        QVERIFY(empty);
        QVERIFY(empty->title().isEmpty());
        QVERIFY(!empty->hasOpenLink());
    }

    // The file view: one button group by the record's state, with the status text; each
    // button acts through its link.
    void fileView_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("buttons");
        QTest::newRow("remote") << "remote" << formatSizeText(2048) << "download";
        QTest::newRow("downloading") << "downloading" << formatDownloadText(512, 2048) << "cancel";
        QTest::newRow("on disk") << "disk" << formatSizeText(2048) << "open dir saveas";
        QTest::newRow("failed") << "failed" << QString(lang(lng_attach_failed)) << "download";
        QTest::newRow("uploading") << "uploading" << formatDownloadText(100, 2048) << "download";
    }
    void fileView() {
        QFETCH(QString, state);
        QFETCH(QString, status);
        QFETCH(QString, buttons);
        World w;
        w.stored("m1", Xmpp::Message::File, "");
        std::unique_ptr<PinnerWidgetInnerFile> view(w.viewOf<PinnerWidgetInnerFile>("m1"));
        QVERIFY(view);
        DocumentData *document =
            static_cast<HistoryDocument *>(view->item()->getMedia())->document();
        document->name = QStringLiteral("<b>report</b>.pdf");
        document->size = 2048;
        const QString path = fileOnDisk(QStringLiteral("report.pdf"));
        if (state == "downloading") {
            document->loader =
                new OrvoCloudFileDownloader(QStringLiteral("k"), QString(), document->size, false,
                                            QString(), LocationTypeDocument, QString(), true);
            document->loader->onTaskProgress(CloudFileKey(QStringLiteral("k"), QString()), 512);
        } else if (state == "disk") {
            document->location = FileLocation(StorageFileUnknown, path);
        } else if (state == "failed") {
            document->status = MediaFileFailed;
        } else if (state == "uploading") {
            document->status = MediaFileUploading;
            document->uploadOffset = 100;
        }
        view->show();
        view->updateMsg();
        QCOMPARE(view->statusLabel()->text(), status);
        QCOMPARE(view->nameLabel()->text(), QStringLiteral("<b>report</b>.pdf"));
        QCOMPARE(view->nameLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(view->line()->width(),
                 view->nameLabel()->x() +
                     qMax(view->nameLabel()->width(), view->statusLabel()->width()));
        QStringList shown;
        if (!view->downloadButton()->isHidden()) shown << "download";
        if (!view->cancelButton()->isHidden()) shown << "cancel";
        if (!view->openButton()->isHidden()) shown << "open";
        if (!view->openInDirButton()->isHidden()) shown << "dir";
        if (!view->saveAsButton()->isHidden()) shown << "saveas";
        QCOMPARE(shown.join(' '), buttons);
        QCOMPARE(view->height(), view->downloadButton()->y() + view->downloadButton()->height());
        // Placed once, at construction, from the sizes then: the icon cell (20 × 20) and the
        // status label's initial child height of 30.
        QCOMPARE(view->nameLabel()->pos(), QPoint(20 + 7, 6));
        QCOMPARE(view->statusLabel()->pos(), QPoint(20 + 7, 20 - 30 - 6));
        QCOMPARE(view->line()->y(), 20 + 6);
        QCOMPARE(view->downloadButton()->pos(), QPoint(0, 20 + 6 + 1 + 5));
        QCOMPARE(view->openInDirButton()->x(),
                 view->openButton()->width() + int(st::msgDocLinkskip));
        if (state == "disk") {
            w.log().clear();
            QTest::mouseClick(view->openInDirButton(), Qt::LeftButton);
            QCOMPARE(w.log().calls("folder"), QStringList{"folder [" + path + "]"});
        } else if (state == "downloading") {
            QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
            QVERIFY(!document->loader);
        }
        if (document->loader) document->cancel();
    }

    // The voice view follows the player: position and length while its clip plays (whole
    // seconds, 48000 samples a second when the player gives no rate) with the pause icon while
    // starting, playing or resuming, and the clip's length with the play icon otherwise.
    void voiceView_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<bool>("ours");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("pause");
        const QString playing = formatDurationText(5) + " / " + formatDurationText(12);
        const QString at8000 = formatDurationText(30) + " / " + formatDurationText(72);
        const QString length = formatDurationText(12);
        QTest::newRow("starting") << int(AudioPlayerState::Starting) << 0 << true << playing
                                  << true;
        QTest::newRow("playing") << int(AudioPlayerState::Playing) << 0 << true << playing << true;
        QTest::newRow("playing at 8000")
            << int(AudioPlayerState::Playing) << 8000 << true << at8000 << true;
        QTest::newRow("paused") << int(AudioPlayerState::Paused) << 0 << true << playing << false;
        QTest::newRow("finishing")
            << int(AudioPlayerState::Finishing) << 0 << true << length << false;
        QTest::newRow("stopped") << int(AudioPlayerState::Stopped) << 0 << true << length << false;
        QTest::newRow("another clip")
            << int(AudioPlayerState::Playing) << 0 << false << length << false;
    }
    void voiceView() {
        QFETCH(int, state);
        QFETCH(int, frequency);
        QFETCH(bool, ours);
        QFETCH(QString, status);
        QFETCH(bool, pause);
        World w;
        RecordingAudioPlayer::log = &w.log();
        const AudioPlayerFactory before =
            setAudioPlayerFactory([] { return std::make_unique<RecordingAudioPlayer>(); });
        audioInit();
        auto *player = static_cast<RecordingAudioPlayer *>(audioPlayer());
        w.stored("m1", Xmpp::Message::Audio, "");
        {
            std::unique_ptr<PinnerWidgetInnerAudio> view(w.viewOf<PinnerWidgetInnerAudio>("m1"));
            QVERIFY(view);
            QCOMPARE(view->nameLabel()->text(), QString(lang(lng_media_audio)));
            AudioData *audio = static_cast<HistoryAudio *>(view->item()->getMedia())->audio();
            audio->duration = 12;
            audio->setData("clip");
            player->voice = AudioMsgUid(audio, ours ? QStringLiteral("m1") : QStringLiteral("m9"));
            player->voiceState = AudioPlayerState(state);
            player->voicePosition = 5 * 48000;
            player->voiceDuration = 12 * 48000;
            player->voiceFrequency = frequency;
            view->updateMsg();
            QCOMPARE(view->statusLabel()->text(), status);
            QCOMPARE(view->showsPause(), pause);
            // After it stops: its length and the play icon.
            player->voiceState = AudioPlayerState::Stopped;
            view->updateMsg();
            QCOMPARE(view->statusLabel()->text(), formatDurationText(12));
            QVERIFY(!view->showsPause());
        }
        audioFinish();
        setAudioPlayerFactory(before);
    }

    // A click plays the clip from its start (and marks it played), or pauses and resumes it
    // while it is the player's; a clip that is nowhere is saved where the user says, with the
    // filter of its type; a clip not ready does nothing.
    void voicePlay_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("filter");
        const int ready = MediaFileReady;
        QTest::newRow("in memory")
            << "memory"
            << "audio/aac" << ready
            << QStringList{"player.play voice m1 0", "content.audioMarkRead m1"} << "";
        QTest::newRow("its clip plays")
            << "playing"
            << "audio/aac" << ready << QStringList{"player.pauseresume 4 0"} << "";
        QTest::newRow("nowhere, aac")
            << "nowhere"
            << "audio/aac" << ready << QStringList() << "AAC Audio (*.aac);;All files (*)";
        QTest::newRow("nowhere, mp3")
            << "nowhere"
            << "audio/mp3" << ready << QStringList() << "MP3 Audio (*.mp3);;All files (*)";
        QTest::newRow("nowhere, failed")
            << "nowhere"
            << "audio/aac" << int(MediaFileFailed) << QStringList() << "";
    }
    void voicePlay() {
        QFETCH(QString, where);
        QFETCH(QString, mime);
        QFETCH(int, status);
        QFETCH(QStringList, calls);
        QFETCH(QString, filter);
        World w;
        cSetAskDownloadPath(true);
        RecordingAudioPlayer::log = &w.log();
        const AudioPlayerFactory before =
            setAudioPlayerFactory([] { return std::make_unique<RecordingAudioPlayer>(); });
        audioInit();
        auto *player = static_cast<RecordingAudioPlayer *>(audioPlayer());
        w.stored("m1", Xmpp::Message::Audio, "");
        {
            std::unique_ptr<PinnerWidgetInnerAudio> view(w.viewOf<PinnerWidgetInnerAudio>("m1"));
            QVERIFY(view);
            AudioData *audio = static_cast<HistoryAudio *>(view->item()->getMedia())->audio();
            audio->mime = mime;
            audio->status = status;
            if (where != "nowhere") audio->setData("clip");
            if (where == "playing") {
                player->voice = AudioMsgUid(audio, QStringLiteral("m1"));
                player->voiceState = AudioPlayerState::Playing;
            }
            w.dialog.answer = QString(); // cancelled: the record stays as it was
            w.log().clear();
            view->show();
            QTest::mouseClick(view->playButton(), Qt::LeftButton);
            QCOMPARE(w.log().calls(), calls);
            QCOMPARE(w.dialog.shown.size(), filter.isEmpty() ? 0 : 1);
            if (!filter.isEmpty()) {
                QCOMPARE(w.dialog.shown[0][0], QString(lang(lng_save_audio)));
                QCOMPARE(w.dialog.shown[0][2], filter);
                QCOMPARE(audio->openOnSave, 0);
            }
        }
        audioFinish();
        setAudioPlayerFactory(before);
        cSetAskDownloadPath(false);
    }

    // The video view: its buttons by state, and the document icon while its thumbnail has not
    // loaded, the thumbnail once it has.
    void videoView() {
        World w;
        Xmpp::Message *m = w.stored("m1", Xmpp::Message::Video, "");
        Xmpp::Attachment attachment;
        attachment.setThumbKey(QStringLiteral("vthumb"));
        m->setAttachment(attachment);
        std::unique_ptr<PinnerWidgetInnerVideo> view(w.viewOf<PinnerWidgetInnerVideo>("m1"));
        QVERIFY(view);
        VideoData *video = static_cast<HistoryVideo *>(view->item()->getMedia())->video();
        QCOMPARE(view->nameLabel()->text(), QString(lang(lng_media_video)));
        QVERIFY(!view->downloadButton()->isHidden());
        QVERIFY(view->openButton()->isHidden() && view->cancelButton()->isHidden());
        video->location = FileLocation(StorageFileUnknown, fileOnDisk(QStringLiteral("v.mp4")));
        view->updateMsg();
        QVERIFY(!view->openButton()->isHidden());
        QVERIFY(view->downloadButton()->isHidden() && view->cancelButton()->isHidden());
        QCOMPARE(view->height(), view->downloadButton()->y() + view->downloadButton()->height());
        QVERIFY(!near(rendered(view.get()).pixelColor(24, 24), Qt::red));
        TestSupport::FakeCloudImageLoad *thumb = w.loaders.last();
        QVERIFY(thumb && thumb->second == QLatin1String("vthumb") && thumb->starts > 0);
        thumb->finish(solidPng(Qt::red));
        const QImage shown = rendered(view.get());
        QVERIFY(near(shown.pixelColor(24, 24), Qt::red));
        QVERIFY(!near(shown.pixelColor(int(st::mediaThumbSize) + 4, 24), Qt::red));
    }

    // ---- the chat screen

    // Outside a group or outside security mode no bar is made; in a group the newest pinned
    // message shows when the chat opens, under the member list and the shadows.
    void screenMakesBar_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("security");
        QTest::addColumn<bool>("bar");
        QTest::newRow("group") << QString(kGroup) << true << true;
        QTest::newRow("user") << "u8" << true << false;
        QTest::newRow("security off") << QString(kGroup) << false << false;
    }
    void screenMakesBar() {
        QFETCH(QString, peer);
        QFETCH(bool, security);
        QFETCH(bool, bar);
        Screen s;
        s.pinText("p1", 1000);
        s.pinText("p2", 2000);
        cSetSecurityMode(security);
        s.w->showPeerHistory(peer, QString());
        s.w->updatePinner(false);
        QCOMPARE(bool(s.w->pinnerWidget()), bar);
        if (!bar) {
            QCOMPARE(s.visibleBars(), 0);
            return;
        }
        PinnerWidget *shown = s.w->pinnerWidget();
        QCOMPARE(shown->pinMessageID(), QStringLiteral("p2"));
        QVERIFY(shown->isVisible());
        QCOMPARE(s.w->scrollArea()->y(), shown->height());
        // The list between the bar and the composer.
        const int composer = s.w->composer()->isHidden() ? 0 : s.w->composer()->height();
        QCOMPARE(s.w->scrollArea()->height(), s.w->height() - shown->height() - composer);
        const QList<QObject *> order = s.w->children();
        QVERIFY(order.indexOf(shown) < order.indexOf(s.w->membersPanel()));
        QVERIFY(order.indexOf(shown) < order.indexOf(s.w->sideShadowWidget()));
        // A second refresh: the same bar, its connections once (the next-message request
        // rebuilds the view once).
        s.w->updatePinner(false);
        QCOMPARE(s.w->pinnerWidget(), shown);
        QCOMPARE(s.w->findChildren<PinnerWidget *>().size(), 1);
        deferredDeletes();
        emit shown->updatePinner();
        QCOMPARE(shown->findChildren<PinnerWidgetInnerBase *>().size(), 2);
    }

    // A member's new name, his own or his name in the group, reaches the title of the bar
    // as soon as the chat screen hears of the change, as it reaches the group's messages:
    // the bar names him as the bubbles do.
    void screenNamesFollow() {
        Screen s;
        s.stored("p1", Xmpp::Message::Text, "hi")->setAttention(true);
        s.pin("p1");
        s.w->showPeerHistory(kGroup, QString());
        s.w->updatePinner(false);
        PinnerWidget *bar = s.w->pinnerWidget();
        QVERIFY(bar);
        QCOMPARE(bar->titleLabel()->text(), QStringLiteral("Annie sent an attention message"));
        Xmpp::User *annie = Xmpp::peerData()->user(QLatin1String(kSender));
        QVERIFY(annie);
        annie->setNickname(QStringLiteral("Anne"));
        s.w->peerUpdated(annie);
        QCOMPARE(bar->titleLabel()->text(), QStringLiteral("Anne sent an attention message"));
        Xmpp::Group *group = Xmpp::peerData()->group(QLatin1String(kGroup));
        QVERIFY(group);
        group->setMemberNicks({{QLatin1String(kSender), QStringLiteral("Annie of Sales")}});
        s.w->peerUpdated(group);
        QCOMPARE(bar->titleLabel()->text(),
                 QStringLiteral("Annie of Sales sent an attention message"));
        QCOMPARE(s.w->pinnerWidget(), bar);
    }

    // A uid that yields no view: a new bar closes itself during its first show, and an
    // existing bar closes at once; no empty bar is seen and none is left after deletion.
    void screenNoView() {
        Screen s;
        s.w->showPeerHistory(kGroup, QString());
        s.stored("gone", Xmpp::Message::Text, "x", 1000, QStringLiteral("u99"));
        s.pin("gone");
        s.log().clear();
        s.w->updatePinner(false);
        QVERIFY(!s.w->pinnerWidget());
        QCOMPARE(s.visibleBars(), 0);
        QCOMPARE(s.log().calls("groupUpdated"), QStringList{"groupUpdated u1_9"});
        deferredDeletes();
        QCOMPARE(s.w->findChildren<PinnerWidget *>().size(), 0);

        s.pinText("p1", 2000);
        s.w->updatePinner(false);
        QVERIFY(s.w->pinnerWidget());
        s.pinText("p3", 3000);
        s.stored("p3x", Xmpp::Message::Text, "x", 4000, QStringLiteral("u99"));
        s.pin("p3x");
        s.w->updatePinner(false);
        QVERIFY(!s.w->pinnerWidget());
        QCOMPARE(s.visibleBars(), 0);
        QCOMPARE(s.w->scrollArea()->y(), 0);
    }

    // The session's notices: pinned-list changes of another group change nothing; a
    // confirmation makes no bar, and closes one when nothing is pinned any more; an attention
    // change reaches the bar only for a message loaded in the open chat.
    void screenNotices() {
        Screen s;
        s.w->showPeerHistory(kGroup, QString());
        QVERIFY(!s.w->pinnerWidget());
        s.pinText("p1");
        s.w->onGroupTopRequested(QStringLiteral("u1_8"));
        s.w->onGroupTopConfirmed(QString(kGroup));
        s.w->onMsgAttentionChanged(QString(kGroup), QStringLiteral("p1")); // not loaded
        QVERIFY(!s.w->pinnerWidget());
        History *group = s.history.histories->findOrInsert(kGroup, 0);
        s.stored("loaded", Xmpp::Message::Text, "in the list", 500);
        QVERIFY(group->addNewMessage(Xmpp::messageData()->message("loaded"), NewMessageLast));
        s.w->onMsgAttentionChanged(QString(kGroup), QStringLiteral("loaded"));
        QVERIFY(s.w->pinnerWidget());
        s.w->pinnerWidget()->deleteLater();
        s.w->onPinnerClose();
        s.w->onGroupTopRequested(QString(kGroup));
        QVERIFY(s.w->pinnerWidget());
        QVERIFY(GroupTopManager::shareInstance()->removeGroupTopMsg(kGroup, "p1"));
        s.w->onGroupTopConfirmed(QStringLiteral("u1_8"));
        QVERIFY(s.w->pinnerWidget());
        s.w->onGroupTopConfirmed(QString(kGroup));
        QVERIFY(!s.w->pinnerWidget());
    }

    // A dismissal through the close cross with nothing pinned after it: the bar goes, deleted
    // later, and nothing of it is delivered afterwards; with a next message the bar shows it.
    void screenDismiss() {
        Screen s;
        s.pinText("p1", 1000);
        s.pinText("p2", 2000);
        s.w->showPeerHistory(kGroup, QString());
        QPointer<PinnerWidget> bar = s.w->pinnerWidget();
        QVERIFY(bar);
        QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
        QCOMPARE(s.w->pinnerWidget(), bar.data());
        QCOMPARE(bar->pinMessageID(), QStringLiteral("p1"));
        s.log().clear();
        QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
        QVERIFY(!s.w->pinnerWidget());
        QCOMPARE(s.log().calls("groupUpdated"), QStringList{"groupUpdated u1_9"});
        QCoreApplication::processEvents();
        deferredDeletes();
        QCoreApplication::processEvents();
        QVERIFY(!bar);
        QCOMPARE(s.w->scrollArea()->y(), 0);
    }

    // The item of the shown message going away: the view lets go of it at once, and the bar
    // is refreshed shortly after.
    void screenItemRemoved() {
        Screen s;
        s.pinText("p1", 1000);
        s.w->showPeerHistory(kGroup, QString());
        PinnerWidget *bar = s.w->pinnerWidget();
        QVERIFY(bar);
        HistoryItem *item = bar->view()->item();
        QVERIFY(item);
        s.w->itemRemoved(item);
        QVERIFY(!bar->view()->item());
        QVERIFY(GroupTopManager::shareInstance()->removeGroupTopMsg(kGroup, "p1"));
        QTRY_VERIFY(!s.w->pinnerWidget());
    }

    // Closing the attention panel: at once, or with its slide; without a panel the controls and
    // the top bar's buttons are still refreshed.
    void screenHideAttention() {
        Screen s;
        s.w->showPeerHistory(kGroup, QString());
        s.log().clear();
        s.w->hideAttention(false);
        QCOMPARE(s.log().calls("topBarUpdateAttentionBtn"),
                 QStringList{"topBarUpdateAttentionBtn"});
        QVERIFY(!s.w->isInAttention());

        QPointer<FakeAttentionPanel> sliding = new FakeAttentionPanel(nullptr);
        s.w->setAttentionPanel(sliding);
        QVERIFY(s.w->isInAttention());
        QCOMPARE(sliding->parentWidget(), s.w.get());
        QCOMPARE(sliding->geometry(), s.w->scrollArea()->geometry());
        s.w->hideAttention(false);
        QCOMPARE(sliding->slides, 1);
        QVERIFY(!s.w->isInAttention());
        delete sliding.data();

        QPointer<FakeAttentionPanel> at = new FakeAttentionPanel(nullptr);
        s.w->setAttentionPanel(at);
        s.w->hideAttention(true);
        QVERIFY(at && at->isHidden());
        QCOMPARE(at->slides, 0);
        deferredDeletes();
        QVERIFY(!at);
    }
};

QTEST_MAIN(PinnerTest)
#include "tst_pinner.moc"
