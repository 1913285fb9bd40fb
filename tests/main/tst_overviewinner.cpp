// The shared-files list against the session manager with its real request engine: the page
// requests per kind with their start indexes (entries, not rows), paging on full pages only,
// failures that let the next scroll ask again, answers routed to the category they were asked
// for and dropped when nothing was asked or outside security mode; the local search; the
// removal hook; and the message rows (text, card, article, share) with their bad contents.

#include "app/AppResources.h"
#include "app/MediaRegistries.h"
#include "core/settings.h"
#include "history/HistoryDragFormats.h"
#include "history/HistoryDragOut.h"
#include "lang/lang.h"
#include "main/overview/overviewfilenodes.h"
#include "main/overview/overviewinner.h"
#include "main/overview/overviewmessagenodes.h"
#include "main/overview/overviewpinner.h"
#include "main/overview/overviewtypeinner.h"
#include "main/overview/overviewwidget.h"
#include "protocol/IqNamespace.h"
#include "protocol/wire/botChannel.pb.h"
#include "protocol/wire/files.pb.h"
#include "protocol/wire/messageSync.pb.h"
#include "protocol/wire/search.pb.h"
#include "session/message/Attachment.h"
#include "session/registry/Messages.h"
#include "support/ChatListWorld.h"
#include "support/LogCapture.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "ui/inputs/flatinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"
#include "ui/widgets/scrollarea.h"

#include <QDomDocument>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

class Host : public OverviewInnerHost {
public:
    void setCountInTopBar(quint64 total) override {
        lines << QStringLiteral("count %1").arg(total);
    }
    void setCategoryMsgCount(qint64 category, quint64 count) override {
        lines << QStringLiteral("category %1 %2").arg(category).arg(count);
    }
    void decreaseCategoryMsgCount(qint64 category, int by) override {
        lines << QStringLiteral("decrease %1 %2").arg(category).arg(by);
    }
    bool inSearch() const override { return searching; }
    void updateTopBarSelection() override { ++selectionUpdates; }
    void checkSelectingScroll(QPoint point) override { scrollAt = point; }
    void noSelectingScroll() override { scrollAt = QPoint(-1, -1); }
    int listLeft() const override { return 200; }
    void goBack() override { lines << QStringLiteral("back"); }
    void tellFailure(const QString &text) override { told << text; }

    QStringList lines;
    QStringList told; // what the person was told
    bool searching = false;
    int selectionUpdates = 0;
    QPoint scrollAt{-1, -1}; // where the selecting auto-scroll runs; (-1, -1) stopped
};

// A row 40 px high that logs what the mouse does to it, at its own point.
class LoggingNode : public OverviewModelNode {
public:
    LoggingNode(const QString &uid, int kind, QStringList *log) : OverviewModelNode(uid), log(log) {
        type = kind;
        height = 40;
        title = uid;
        time = QDateTime(QDate(2024, 5, 10), QTime(12, 0), Qt::UTC);
    }
    void click(QPoint pos) override { add("click", pos); }
    void rightClick(QPoint pos) override { add("right", pos); }
    bool decorateContextMenu(PopupMenu *, const QObject *, DecorateCtxMenuParam) override {
        return isEntry();
    }
    void add(const char *what, QPoint pos) {
        *log << QStringLiteral("%1 %2 %3,%4").arg(what, uid).arg(pos.x()).arg(pos.y());
    }
    QStringList *log;
};

// A mouse event at a list point with its screen position (the list works on those).
void mouse(QWidget *list, QEvent::Type type, QPoint pos, Qt::MouseButton button,
           Qt::MouseButtons buttons) {
    QMouseEvent e(type, pos, list->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(list, &e);
}

bool touch(QWidget *list, QEvent::Type type, QPoint pos) {
    static QTouchDevice *device = QTest::createTouchDevice(QTouchDevice::TouchScreen);
    QTouchEvent::TouchPoint point(0);
    point.setScreenPos(list->mapToGlobal(pos));
    point.setPos(pos);
    const Qt::TouchPointState state = type == QEvent::TouchBegin ? Qt::TouchPointPressed
                                      : type == QEvent::TouchEnd ? Qt::TouchPointReleased
                                                                 : Qt::TouchPointMoved;
    point.setState(state);
    QTouchEvent e(type, device, Qt::NoModifier, state, {point});
    return QApplication::sendEvent(list, &e);
}

// The start index of a page request as the server reads it.
quint64 requestIndex(const SentStanza &request) {
    if (request.element == QLatin1String("messagemanagement"))
        return request.payload<wire::MessageManagementGetRequest>().index();
    if (request.element == QLatin1String("capacitymanagement"))
        return request.payload<wire::CapacityManagementGetRequest>().index();
    if (request.element == QLatin1String("channelarticlehistory"))
        return request.payload<wire::ChannelArticleHistoryQueryRequest>().index();
    return request.payload<wire::TavokMessageDirectoryQueryRequest>().index();
}

// An empty page of the request's kind, as the server answers past the last file.
template <typename Response>
bool answerEmptyPage(SessionFixture &fx, const SentStanza &request) {
    Response page;
    page.mutable_result()->set_return_code(0);
    page.mutable_result()->set_description("");
    page.set_totalcount(0);
    return fx.answerResult(request, page);
}
bool answerEmptyPage(SessionFixture &fx, const SentStanza &request) {
    if (request.element == QLatin1String("messagemanagement"))
        return answerEmptyPage<wire::MessageManagementGetResponse>(fx, request);
    if (request.element == QLatin1String("capacitymanagement"))
        return answerEmptyPage<wire::CapacityManagementGetResponse>(fx, request);
    if (request.element == QLatin1String("channelarticlehistory"))
        return answerEmptyPage<wire::ChannelArticleHistoryQueryResponse>(fx, request);
    return answerEmptyPage<wire::TavokMessageDirectoryQueryResponse>(fx, request);
}

} // namespace

class OverviewInnerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<ChatListWorld> _world;
    std::unique_ptr<SessionFixture> _fx;
    std::unique_ptr<App::BuiltInMedia> _media;
    Host _host;
    ScrollArea *_scroll = nullptr;

    // `count` file messages of the chat, newest first, three per day going back from
    // 2024-05-10 noon (UTC), uids "<prefix><n>".
    QVector<Xmpp::Message *> files(const QString &chat, int count, const QString &prefix,
                                   const QStringList &names = QStringList()) {
        QVector<Xmpp::Message *> out;
        const qint64 start =
            QDateTime(QDate(2024, 5, 10), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
        for (int i = 0; i < count; ++i) {
            Xmpp::Message *m = registered(prefix + QString::number(i), chat,
                                          start - (i / 3) * 86400 - (i % 3) * 60);
            m->setType(Xmpp::Message::File);
            Xmpp::Attachment attachment;
            attachment.setSourceUrl(i < names.size() ? names[i] : QStringLiteral("f%1.txt").arg(i));
            (void)attachment.setSourceSize(100);
            m->setAttachment(attachment);
            out << m;
        }
        return out;
    }
    // A stored message the message registry holds, as the answers' messages are.
    Xmpp::Message *registered(const QString &uid, const QString &chat, qint64 seconds,
                              const QString &text = QString()) {
        auto *m = new Xmpp::Message(uid);
        m->setWith(chat);
        m->setSrc(chat);
        m->setTimestamp(QString::number(seconds * 1000));
        m->setDir(Xmpp::Message::Recv);
        m->setContent(text);
        Xmpp::messageData()->addMessage(chat, m);
        return m;
    }
    std::unique_ptr<OverviewInner> list(const QString &peer, qint64 category) {
        return std::make_unique<OverviewInner>(&_host, _scroll, Xmpp::peerData()->peer(peer),
                                               OverviewFiles, category);
    }
    int iqCount() const { return _fx->iqs().size(); }

    // A shown list of `rows` logging rows ("d" a date row), 40 px each, below a 10 px margin.
    std::unique_ptr<OverviewInner> rowList(const QString &peer, qint64 category,
                                           const QStringList &rows, QStringList *log) {
        auto inner = list(peer, category);
        inner->resizeToWidth(800, 0, 0); // as high as its rows
        OverviewModel *m = inner->model(category);
        for (const QString &uid : rows)
            m->addNodeToEnd(std::make_shared<LoggingNode>(
                uid,
                uid.startsWith('d') ? OverviewModelNode::TypeDate : OverviewModelNode::TypeFile,
                log));
        m->refreshY(0);
        m->setRowsWidth(inner->width() - 2 * rowLeft(inner.get()));
        inner->refresh();
        inner->show();
        return inner;
    }
    static int rowLeft(const OverviewInner *inner) {
        return qMax(0, (inner->width() - int(st::overviewNodeNormalFileWidth)) / 2);
    }
    // A list point on the row, `dy` below its top, 7 px right of its left edge.
    static QPoint onRow(const OverviewInner *inner, const QString &uid, int dy = 5) {
        const OverviewModel *m = inner->shownModel();
        return QPoint(rowLeft(inner) + 7, 10 + m->nodeByUID(uid)->top + dy);
    }

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        _media = std::make_unique<App::BuiltInMedia>();
        _media->initMedia();
    }
    void cleanupTestCase() {
        (void)App::clearMediaRegistries();
        _media->deinitMedia(true);
        _media.reset();
        clearAllImages();
        _env.reset();
    }
    void init() {
        _fx = std::make_unique<SessionFixture>();
        _fx->clientState = 2;
        _world = std::make_unique<ChatListWorld>();
        _world->addUser("u2", "Two");
        _world->addUser("u3", "Three");
        _world->addUser(kChatListSelf, "Me");
        _world->addChannel("c1", "News");
        _world->history("u2");
        _world->history("u3");
        _world->history(kChatListSelf);
        _scroll = new ScrollArea(nullptr, st::setScroll, true);
        _host.lines.clear();
        _host.told.clear();
        _host.searching = false;
        cSetSecurityMode(true);
    }
    void cleanup() {
        delete _scroll;
        Xmpp::messageData()->clear();
        _world.reset();
        _fx.reset();
        cSetSecurityMode(false);
    }

    // A full page (24 entries over 8 days, 32 rows) lets the next scroll ask from entry 24;
    // 23 entries end the paging.
    void pagingByEntries() {
        auto inner = list("u2", -2);
        inner->preloadMore();
        QCOMPARE(iqCount(), 1);
        QCOMPARE(_fx->iqs().last().element, QStringLiteral("messagemanagement"));
        QCOMPARE(requestIndex(_fx->iqs().last()), quint64(0));
        inner->preloadMore(); // outstanding: nothing more
        QCOMPARE(iqCount(), 1);

        QVector<Xmpp::Message *> page = files("u2", 24, "a");
        emit _fx->manager->sessionFileQueryReceived(&page, 47, QString());
        QCOMPARE(inner->model(-2)->rowCount(), 32);
        QCOMPARE(_host.lines, QStringList({"count 47"}));
        inner->preloadMore();
        QCOMPARE(iqCount(), 2);
        QCOMPARE(requestIndex(_fx->iqs().last()), quint64(24));

        QVector<Xmpp::Message *> last = files("u2", 23, "b");
        emit _fx->manager->sessionFileQueryReceived(&last, 47, QString());
        inner->preloadMore();
        QCOMPARE(iqCount(), 2);
    }

    void startIndexPerKind_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<qint64>("category");
        QTest::addColumn<QString>("element");
        QTest::addColumn<quint64>("index");
        QTest::newRow("chat files") << "u2" << qint64(-2) << "messagemanagement" << quint64(0);
        QTest::newRow("single-chat files")
            << kChatListSelf << qint64(-3) << "capacitymanagement" << quint64(1);
        QTest::newRow("articles") << "c1" << qint64(-4) << "channelarticlehistory" << quint64(1);
        QTest::newRow("cloud category")
            << kChatListSelf << qint64(5) << "tavokmessagedirectoryquery" << quint64(0);
    }
    void startIndexPerKind() {
        QFETCH(QString, peer);
        QFETCH(qint64, category);
        QFETCH(QString, element);
        QFETCH(quint64, index);
        auto inner = list(peer, category);
        inner->preloadMore();
        QCOMPARE(iqCount(), 1);
        QCOMPARE(_fx->iqs().last().element, element);
        QCOMPARE(requestIndex(_fx->iqs().last()), index);
    }

    // An empty page is the last: later scrolls ask for nothing more.
    void emptyPageEndsPaging_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<qint64>("category");
        QTest::newRow("chat files") << "u2" << qint64(-2);
        QTest::newRow("single-chat files") << kChatListSelf << qint64(-3);
        QTest::newRow("articles") << "c1" << qint64(-4);
        QTest::newRow("cloud category") << kChatListSelf << qint64(5);
    }
    void emptyPageEndsPaging() {
        QFETCH(QString, peer);
        QFETCH(qint64, category);
        auto inner = list(peer, category);
        inner->preloadMore();
        QCOMPARE(iqCount(), 1);
        QVERIFY(answerEmptyPage(*_fx, _fx->iqs().last()));
        // The answer was taken: its count reached the top bar.
        QCOMPARE(_host.lines.size(), 1);
        QVERIFY(_host.lines.first().endsWith(QStringLiteral(" 0")));
        inner->preloadMore();
        inner->preloadMore();
        QCOMPARE(iqCount(), 1);
    }

    // A refused or unanswered page lets the next scroll ask again.
    void failureClearsPaging_data() {
        QTest::addColumn<qint64>("category");
        QTest::addColumn<bool>("silence");
        QTest::newRow("files refused") << qint64(-2) << false;
        QTest::newRow("files unanswered") << qint64(-2) << true;
        QTest::newRow("articles refused") << qint64(-4) << false;
        QTest::newRow("cloud refused") << qint64(5) << false;
        QTest::newRow("cloud unanswered") << qint64(5) << true;
    }
    void failureClearsPaging() {
        QFETCH(qint64, category);
        QFETCH(bool, silence);
        auto inner = list(category == -4 ? "c1" : category == -2 ? "u2" : kChatListSelf, category);
        inner->preloadMore();
        const SentStanza request = _fx->iqs().last();
        if (silence) {
            _fx->tick(200);
        } else {
            QVERIFY(_fx->answerError(request));
        }
        inner->preloadMore();
        QCOMPARE(iqCount() - OpsResends(request), 2);
    }

    // A cloud page that comes after the user went to another category fills the category it
    // was asked for; a page nobody asked for, or one outside security mode, adds nothing.
    void answerRouting() {
        auto inner = list(kChatListSelf, 5);
        inner->preloadMore();
        inner->switchCategory(7);
        QVector<Xmpp::Message *> page = files(kChatListSelf, 2, "c");
        emit _fx->manager->queryOrvoCloudCategoryMsgResult(true, 5, page, 2, QString());
        QCOMPARE(inner->model(5)->rowCount(), 3);
        QCOMPARE(inner->model(7)->rowCount(), 0);
        QCOMPARE(_host.lines, QStringList({"category 5 2"}));
        // Again for 5: nothing is outstanding now.
        QVector<Xmpp::Message *> late = files(kChatListSelf, 2, "d");
        emit _fx->manager->queryOrvoCloudCategoryMsgResult(true, 5, late, 2, QString());
        QCOMPARE(inner->model(5)->rowCount(), 3);

        auto chat = list("u2", -2);
        QVector<Xmpp::Message *> unasked = files("u2", 2, "e");
        emit _fx->manager->sessionFileQueryReceived(&unasked, 2, QString());
        QCOMPARE(chat->model(-2)->rowCount(), 0);
        chat->preloadMore();
        // Files of another chat in the answer are not this chat's.
        QVector<Xmpp::Message *> other = files("u3", 2, "f");
        emit _fx->manager->sessionFileQueryReceived(&other, 2, QString());
        QCOMPARE(chat->model(-2)->rowCount(), 0);

        cSetSecurityMode(false);
        auto closed = list("u2", -2);
        const int before = iqCount();
        closed->preloadMore();
        QCOMPARE(iqCount(), before);
    }

    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("in order, apart") << "abc" << QStringList({"s0"});
        QTest::newRow("one letter") << "c" << QStringList({"s0", "s1"});
        QTest::newRow("nothing") << "z" << QStringList();
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        auto inner = list("u2", -2);
        inner->preloadMore();
        QVector<Xmpp::Message *> page = files("u2", 3, "s", {"a_b_c.txt", "cab.txt", "ABC.txt"});
        emit _fx->manager->sessionFileQueryReceived(&page, 3, QString());
        OverviewModel *category = inner->model(-2);
        QStringList tops;
        for (int i = 0; i < category->rowCount(); ++i)
            tops << QString::number(category->nodeByRow(i)->top);
        _host.searching = true;
        inner->search(text);
        QStringList found;
        for (int i = 0; i < inner->searchModel()->rowCount(); ++i) {
            const OverviewModelNode *node = inner->searchModel()->nodeByRow(i);
            if (node->isEntry()) found << node->uid;
        }
        QCOMPARE(found, kept);
        _host.searching = false;
        inner->search(QString());
        QStringList after;
        for (int i = 0; i < category->rowCount(); ++i)
            after << QString::number(category->nodeByRow(i)->top);
        QCOMPARE(after, tops);
    }

    void emptyPicture() {
        QCOMPARE(OverviewInner::emptyPicturePosition(QSize(400, 300), QSize(100, 30)),
                 QPoint(150, 120));
        QCOMPARE(OverviewInner::emptyPicturePosition(QSize(401, 301), QSize(100, 30)),
                 QPoint(150, 120));
    }

    // A category without files says so under its picture: the band below the picture
    // holds text, where nothing was drawn before.
    void emptyListSaysSo() {
        auto inner = list(kChatListSelf, 0);
        inner->resize(600, 400);
        const QImage shot = inner->grab().toImage();
        const QSize picture(st::msgDogImg.pxWidth(), st::msgDogImg.pxHeight());
        const QPoint at = OverviewInner::emptyPicturePosition(inner->size(), picture);
        const QRect band(0, at.y() + picture.height(), inner->width(), st::noContactsHeight);
        int inked = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x) {
                const QRgb pixel = shot.pixel(x, y);
                if (qAlpha(pixel) > 0 && qGray(pixel) < 160) ++inked;
            }
        QVERIFY2(inked > 20, qPrintable(QString::number(inked)));
    }

    // Bad contents give no row; good ones their row with what it opens.
    void messageRows_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("nodeType");
        QTest::newRow("text") << 1 << "hello" << 8;
        QTest::newRow("card") << 7 << j("{'name':'u3','nickname':'Three','orvoid':'o3'}") << 9;
        QTest::newRow("card, not JSON") << 7 << "{name" << 0;
        QTest::newRow("card, no name") << 7 << j("{'nickname':'x'}") << 0;
        QTest::newRow("article") << 10
                                 << j("[{'article_id':'a1','channel_inner_id':'c1','title':'T'}]")
                                 << 10;
        QTest::newRow("article, empty") << 10 << "[]" << 0;
        QTest::newRow("article, object") << 10 << j("{'article_id':'a1'}") << 0;
        QTest::newRow("share") << 11 << j("{'ov_share_web_url':'https://a.test/p'}") << 11;
        QTest::newRow("share, no url") << 11 << j("{'ov_share_web_title':'t'}") << 0;
        QTest::newRow("share, array") << 11 << "[1]" << 0;
    }
    void messageRows() {
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(int, nodeType);
        Xmpp::Message *m = _world->message("m", "u2", 1700000000, content);
        m->setType(Xmpp::Message::ChatMessageType(type));
        const OverviewNodePtr node = OverviewModel::createOverviewModelNode(m, -2);
        QCOMPARE(node ? node->type : 0, nodeType);
    }

    // A file row's sender line: the sender of a received file ("me" for the own account's
    // other devices); an own file is "Sent from myself" in a chat's or a group's files, and the
    // single-chat files name the chat it went to, but for the own cloud's, which went to no one.
    void senderLines_data() {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QString>("src");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("line");
        const QString self = QLatin1String(kChatListSelf);
        QTest::newRow("received") << "u2"
                                  << "u2" << false << -2 << "Sent from Two";
        QTest::newRow("received, single-chat files") << "u2"
                                                     << "u2" << false << -3 << "Sent from Two";
        QTest::newRow("received, unknown sender") << "u77"
                                                  << "u77" << false << -2 << "";
        QTest::newRow("received in a group") << "u2_7"
                                             << "u3" << false << -2 << "Sent from Three";
        QTest::newRow("own, another device") << "u2" << self << false << -2 << "Sent from myself";
        QTest::newRow("sent") << "u2" << self << true << -2 << "Sent from myself";
        QTest::newRow("sent, single-chat files") << "u2" << self << true << -3 << "Sent to Two";
        QTest::newRow("own cloud, single-chat files")
            << self << self << true << -3 << "Sent from myself";
        QTest::newRow("sent in a group") << "u2_7" << self << true << -2 << "Sent from myself";
        QTest::newRow("sent in a channel") << "c1" << self << true << -2 << "";
    }
    void senderLines() {
        QFETCH(QString, chat);
        QFETCH(QString, src);
        QFETCH(bool, sent);
        QFETCH(int, category);
        QFETCH(QString, line);
        Xmpp::Message *m = _world->message("m", chat, 1700000000);
        m->setSrc(src);
        m->setDir(sent ? Xmpp::Message::Send : Xmpp::Message::Recv);
        QCOMPARE(OverviewModelMediaNode::senderLine(m, category), line);
    }

    void cards() {
        Xmpp::Message *own =
            _world->message("o", "u2", 1700000000,
                            QStringLiteral("{\"name\":\"%1\"}").arg(QLatin1String(kChatListSelf)));
        own->setType(Xmpp::Message::Card);
        auto node = OverviewModel::createOverviewModelNode(own, -2);
        static_cast<OverviewModelCardNode *>(node.get())->openCard();
        QCOMPARE(iqCount(), 0); // the own card asks nothing

        Xmpp::Message *stranger = _world->message("s", "u2", 1700000000, j("{'name':'u77'}"));
        stranger->setType(Xmpp::Message::Card);
        node = OverviewModel::createOverviewModelNode(stranger, -2);
        auto *card = static_cast<OverviewModelCardNode *>(node.get());
        QCOMPARE(card->kindText.plainText(), QStringLiteral("Personal Card"));
        card->openCard();
        QCOMPARE(iqCount(), 1); // searchUsers, and no profile for an unknown peer
    }

    void articleHistory() {
        QVERIFY(!OverviewModel::createOverviewModelArticle("[]"));
        QVERIFY(!OverviewModel::createOverviewModelArticle("not json"));
        auto node = OverviewModel::createOverviewModelArticle(
            j("[{'article_id':'a9','channel_inner_id':'c1','title':'T'}]"));
        QVERIFY(node);
        QCOMPARE(node->uid, QStringLiteral("a9"));
        QCOMPARE(node->time.toMSecsSinceEpoch(), qint64(0));
        node = OverviewModel::createOverviewModelArticle(
            j("[{'article_id':'a8','update_time':1700000000000}]"));
        QCOMPARE(node->time.toMSecsSinceEpoch(), qint64(1700000000000));
    }

    void coverScaling_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("scaled");
        QTest::newRow("wide") << QSize(400, 100) << QSize(160, 40);
        QTest::newRow("tall") << QSize(100, 400) << QSize(40, 160);
        QTest::newRow("thin line") << QSize(4000, 1) << QSize(1600, 40);
        QTest::newRow("no area") << QSize(0, 10) << QSize();
    }
    void coverScaling() {
        QFETCH(QSize, picture);
        QFETCH(QSize, scaled);
        QCOMPARE(OverviewModelArticleNode::coverScaled(picture, QSize(40, 40)), scaled);
    }

    void articleTitleCut() {
        OverviewModelArticleNode node("t");
        node.width = 300;
        node.articleTitle = QString(80, QLatin1Char('i'));
        node.layOutTitle(100000);
        QCOMPARE(node.titleText.plainText(), QString(60, QLatin1Char('i')));
        node.articleTitle = QString(60, QLatin1Char('W'));
        const int narrow = st::normalFont->width(QString(10, QLatin1Char('W')));
        node.layOutTitle(narrow);
        const QString cut = node.titleText.plainText();
        QVERIFY(cut.endsWith(QStringLiteral("...")));
        QVERIFY(node.titleText.countHeight(narrow) <= 2 * st::normalFont->height);
        QCOMPARE((60 - (cut.size() - 3)) % 2, 0); // two characters at a time
    }

    void removalHook() {
        auto inner = list("u2", -2);
        inner->preloadMore();
        QVector<Xmpp::Message *> page = files("u2", 2, "r");
        emit _fx->manager->sessionFileQueryReceived(&page, 2, QString());
        History *other = _world->history("u3");
        ChatListItem elsewhere(other, nullptr, _world->message("r0", "u3", 1));
        inner->itemRemoved(&elsewhere);
        QCOMPARE(inner->model(-2)->rowCount(), 3);
        ChatListItem here(_world->history("u2"), nullptr, page[0]);
        inner->itemRemoved(&here);
        QCOMPARE(inner->model(-2)->rowCount(), 2);
        QVERIFY(_host.lines.contains("decrease -2 1"));

        // The single-chat files take removals from every chat.
        auto single = list(kChatListSelf, -3);
        single->preloadMore();
        QVector<Xmpp::Message *> singles = files("u3", 1, "q");
        emit _fx->manager->singleFileQueryReceived(&singles, 1, QString());
        QCOMPARE(single->model(-3)->rowCount(), 2);
        ChatListItem fromU3(other, nullptr, singles[0]);
        single->itemRemoved(&fromU3);
        QCOMPARE(single->model(-3)->rowCount(), 0);
    }

    // The menu names its row by uid; a date row in select mode and the article list have none.
    void menus() {
        auto inner = list("u2", -2);
        inner->resizeToWidth(800, 0, 600);
        inner->preloadMore();
        QVector<Xmpp::Message *> page = files("u2", 2, "k");
        emit _fx->manager->sessionFileQueryReceived(&page, 2, QString());
        OverviewModel *m = inner->model(-2);
        const OverviewModelNode *entry = m->nodeByRow(1);
        QVERIFY(inner->openContextMenu(QPoint(5, entry->top + 5), QPoint()));
        QCOMPARE(inner->contextMenu()->property(OverviewModelNode::className()).toString(),
                 entry->uid);
        inner->setSelectMode(true);
        QVERIFY(!inner->openContextMenu(QPoint(5, 5), QPoint())); // the date row
        QVERIFY(!inner->contextMenu());

        auto articles = list("c1", -4);
        articles->preloadMore();
        const SentStanza request = _fx->iqs().last();
        emit _fx->manager->queryChannelArticleHistoryResult(
            request.id, "c1", {j("[{'article_id':'a1','channel_inner_id':'c1'}]")}, 1, 0,
            QString());
        QCOMPARE(articles->model(-4)->rowCount(), 2);
        QVERIFY(!articles->openContextMenu(QPoint(5, 45), QPoint()));
    }

    // Cleaning groups the files by chat and sender; entries without a file take no part. The
    // own files are destroyed remotely, by one request naming them; the other side's, which
    // this account cannot destroy for that side, go from this account's history: from the
    // service's copy by their numbers (none asked for a file the service never numbered) and
    // from the store here, so that they never come back.
    void cleaning() {
        auto inner = list(kChatListSelf, -3);
        inner->preloadMore();
        QVector<Xmpp::Message *> page = files("u2", 2, "x") + files("u3", 1, "y");
        page[0]->setSeqNo(7);
        page[1]->setSeqNo(9);
        QVector<Xmpp::Message *> own = files("u2", 1, "o");
        own[0]->setSrc(kChatListSelf);
        own[0]->setDir(Xmpp::Message::Send);
        page << own;
        Xmpp::Message *text = registered("t0", "u2", 1700000000, "hello");
        text->setType(Xmpp::Message::Text);
        page << text;
        emit _fx->manager->singleFileQueryReceived(&page, 5, QString());
        OverviewModel *m = inner->model(-3);
        for (const char *uid : {"x0", "x1", "y0", "o0", "t0"}) m->addSelectedByUID(uid);
        int forForward = -1, forDelete = -2;
        inner->getSelectionState(forForward, forDelete);
        QCOMPARE(forForward, 5);
        QCOMPARE(forDelete, 5);
        const auto groups = inner->cleaningGroups(m->selectedUids());
        QCOMPARE(groups.keys(), QStringList({"u2", "u3"}));
        QCOMPARE(groups.value("u2").value("u2"), QStringList({"x0", "x1"}));
        QCOMPARE(groups.value("u2").value(kChatListSelf), QStringList({"o0"}));
        QCOMPARE(groups.value("u3").value("u3"), QStringList({"y0"}));
        inner->setSelectMode(true);
        const int messages = _fx->messages().size();
        const int iqs = iqCount();
        inner->cleanFileSelectedItems();
        // The own file: one remote destroy to the chat's other side.
        const QList<SentStanza> sent = _fx->messages().mid(messages);
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().xml.contains(QLatin1String("o0")));
        QVERIFY(!sent.first().xml.contains(QLatin1String("x0")));
        // The other side's numbered files: deleted from this account's copy on the service.
        QCOMPARE(iqCount() - iqs, 1);
        const SentStanza deletion = _fx->iqs().last();
        QCOMPARE(deletion.element, QStringLiteral("singlechatmessage"));
        const auto request = deletion.payload<wire::ChatMessageDeleteRequest>();
        QCOMPARE(request.seqnos_size(), 2);
        QCOMPARE(quint64(request.seqnos(0)), quint64(7));
        QCOMPARE(quint64(request.seqnos(1)), quint64(9));
        // ... and from the store here; the own file awaits the peer's receipt.
        for (const char *uid : {"x0", "x1", "y0"})
            QVERIFY2(!Xmpp::messageData()->message(QString::fromLatin1(uid)), uid);
        QVERIFY(Xmpp::messageData()->message(QStringLiteral("o0")));
        QVERIFY(m->nodeByUID("t0")); // no file: untouched
        QVERIFY(!m->nodeByUID("x0"));
        QVERIFY(!m->nodeByUID("o0"));
        QCOMPARE(m->selectedNodeCount(), 0);
        // The count goes down by the entries that went, once.
        QCOMPARE(_host.lines.filter(QStringLiteral("decrease")), QStringList({"decrease -3 4"}));
    }

    // Clean File in a group, by its owner: one request to the group destroy service names
    // the group's file messages, whoever sent them (a text in the selection is left out),
    // and the rows stay until the service answers. Its receipt takes them away with the count
    // and from the chat; a refusal leaves them and tells why, in the service's own words. No
    // answer leaves them and says only that none came yet: a stalled service may still take
    // the request, and its answer after the time-out counts as a timely one.
    void groupCleaning_data() {
        QTest::addColumn<QStringList>("answers"); // in turn: receipt, refusal, silence
        QTest::addColumn<QStringList>("rowsAfter");
        QTest::addColumn<QStringList>("told");
        const QStringList all{"g0", "g1", "p0"}, gone{"p0"}, none;
        const QString unanswered = lang(lng_clean_files_unanswered);
        const QString refused = lng_clean_files_refused(lt_error, "no file of the group");
        QTest::newRow("the service takes it") << QStringList{"receipt"} << gone << none;
        QTest::newRow("the service refuses it")
            << QStringList{"refusal"} << all << QStringList{refused};
        QTest::newRow("no answer") << QStringList{"silence"} << all << QStringList{unanswered};
        QTest::newRow("taken after the time-out")
            << QStringList{"silence", "receipt"} << gone << QStringList{unanswered};
        QTest::newRow("refused after the time-out")
            << QStringList{"silence", "refusal"} << all << QStringList{unanswered, refused};
        // The first answer counts; a resend's answer after it is none of the request's.
        QTest::newRow("taken after the time-out, then a resend refused")
            << QStringList{"silence", "receipt", "refusal"} << gone << QStringList{unanswered};
    }
    void groupCleaning() {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, rowsAfter);
        QFETCH(QStringList, told);
        const QString group = QStringLiteral("u100_1");
        Xmpp::Group *g = _world->addGroup(group, "Team", {kChatListSelf, "u2"});
        g->setOwner(kChatListSelf);
        auto inner = list(group, -2);
        inner->preloadMore();
        // The other member's file, the own one and a text of the other member.
        QVector<Xmpp::Message *> page = files(group, 2, "g");
        page[0]->setSrc("u2");
        page[1]->setSrc(kChatListSelf);
        page << registered("p0", group, 1700000000, "hello");
        page[2]->setSrc("u2");
        page[2]->setType(Xmpp::Message::Text);
        emit _fx->manager->sessionFileQueryReceived(&page, 3, QString());
        OverviewModel *m = inner->model(-2);
        for (const char *uid : {"g0", "g1", "p0"}) m->addSelectedByUID(uid);
        inner->setSelectMode(true);
        QSignalSpy fromChat(_fx->manager.get(), &Xmpp::XmppManager::remoteDestroyReceived);
        const int before = _fx->messages().size();
        inner->cleanFileSelectedItems();
        const QList<SentStanza> sent = _fx->messages().mid(before);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].to, QStringLiteral("gremotedestroy.") + kSessionDomain);
        QVERIFY2(sent[0].xml.contains(QLatin1String("&quot;cleanfiles&quot;:true")) ||
                     sent[0].xml.contains(QLatin1String("\"cleanfiles\":true")),
                 qPrintable(sent[0].xml));
        QVERIFY(sent[0].xml.contains(QLatin1String("g0")) &&
                sent[0].xml.contains(QLatin1String("g1")) &&
                !sent[0].xml.contains(QLatin1String("p0")));
        // Nothing goes before the service's answer.
        for (const char *uid : {"g0", "g1", "p0"}) QVERIFY2(m->nodeByUID(uid), uid);
        QVERIFY(_host.lines.filter("decrease").isEmpty());

        const auto offer = [this](const QString &xml) {
            QDomDocument doc;
            QVERIFY(doc.setContent(xml, true));
            QVERIFY(_fx->manager->messageManager()->handleStanza(doc.documentElement()));
        };
        for (const QString &answer : answers) {
            if (answer == QLatin1String("receipt")) {
                offer(QStringLiteral("<message xmlns='jabber:client' from='%1'><received "
                                     "xmlns='%2' id='%3' timestamp='1700000000000'/></message>")
                          .arg(QLatin1String(kSessionDomain), Xmpp::serverReceiptsNamespace(),
                               sent[0].id));
            } else if (answer == QLatin1String("refusal")) {
                offer(QStringLiteral(
                          "<message xmlns='jabber:client' type='error' id='%1' from='%2'><error "
                          "type='cancel'><item-not-found "
                          "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><text "
                          "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>no file of the "
                          "group</text></error></message>")
                          .arg(sent[0].id, sent[0].to));
            } else {
                _fx->tick(61);
                QVERIFY(!_fx->manager->messageManager()->hasTask(sent[0].id));
            }
        }
        QStringList rows;
        for (const char *uid : {"g0", "g1", "p0"})
            if (m->nodeByUID(uid)) rows << QString::fromLatin1(uid);
        QCOMPARE(rows, rowsAfter);
        const bool taken = rowsAfter.size() < 3;
        QCOMPARE(_host.lines.filter("decrease"),
                 taken ? QStringList{"decrease -2 2"} : QStringList());
        QCOMPARE(_host.told, told);
        // The chat loses the files as the page does, once.
        QCOMPARE(fromChat.size(), taken ? 1 : 0);
        if (taken) {
            QCOMPARE(fromChat[0][0].toString(), group);
            QStringList uids = fromChat[0][1].toStringList();
            uids.sort();
            QCOMPARE(uids, (QStringList{"g0", "g1"}));
        }
        // Still listening only while no answer came.
        QCOMPARE(_fx->manager->messageManager()->lateAnswersAwaited(),
                 answers.last() == QLatin1String("silence") ? 1 : 0);
    }

    // A member's page follows the service's push of a Clean File (or any destroy of the
    // shown chat's messages for every member): the rows go with the count, once; another
    // chat's destroy leaves the page alone.
    void destroyedForEveryMember() {
        const QString group = QStringLiteral("u100_2");
        _world->addGroup(group, "Crew", {kChatListSelf, "u2"})->setOwner("u2");
        auto inner = list(group, -2);
        inner->preloadMore();
        QVector<Xmpp::Message *> page = files(group, 3, "d");
        emit _fx->manager->sessionFileQueryReceived(&page, 3, QString());
        OverviewModel *m = inner->model(-2);
        m->addSelectedByUID("d1");
        emit _fx->manager->remoteDestroyReceived(QStringLiteral("u100_1"), {"d0"});
        QVERIFY(m->nodeByUID("d0"));
        emit _fx->manager->remoteDestroyReceived(group, {"d0", "d1"});
        emit _fx->manager->remoteDestroyReceived(group, {"d0", "d1"});
        QVERIFY(!m->nodeByUID("d0") && !m->nodeByUID("d1"));
        QVERIFY(m->nodeByUID("d2"));
        QCOMPARE(m->selectedNodeCount(), 0);
        QCOMPARE(_host.lines.filter("decrease"), QStringList{"decrease -2 2"});
    }

    // An entry the server has not numbered cannot be filed: nothing is asked.
    void filingWithoutNumber() {
        auto inner = list(kChatListSelf, 5);
        inner->preloadMore();
        QVector<Xmpp::Message *> page = files(kChatListSelf, 1, "n");
        emit _fx->manager->queryOrvoCloudCategoryMsgResult(true, 5, page, 1, QString());
        inner->model(5)->addSelectedByUID("n0");
        inner->setSelectMode(true);
        const int before = iqCount();
        inner->setToCategory();
        QCOMPARE(iqCount(), before);
        QCOMPARE(inner->model(5)->selectedNodeCount(), 1);
    }

    // A press and release without moving: what the press starts and what the release does,
    // by list, button, select mode and whether the pressed row was selected.
    void pressAndRelease_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<qint64>("category");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("selectMode");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("selectedAfter");
        const int left = Qt::LeftButton, right = Qt::RightButton;
        const QString self = kChatListSelf;
        QTest::newRow("click at the row's own point")
            << self << qint64(5) << left << false << QStringList() << 3
            << QStringList({"click n1 7,5"}) << QStringList();
        QTest::newRow("right button: no drag, no click")
            << self << qint64(5) << right << false << QStringList() << 0 << QStringList()
            << QStringList();
        QTest::newRow("select mode picks the row")
            << self << qint64(5) << left << true << QStringList({"n2"}) << 3 << QStringList()
            << QStringList({"n1", "n2"});
        QTest::newRow("select mode drops a selected cloud row")
            << self << qint64(5) << left << true << QStringList({"n1", "n2"}) << 1 << QStringList()
            << QStringList({"n2"});
        QTest::newRow("single-chat files: a selected row selects")
            << self << qint64(-3) << left << true << QStringList({"n1"}) << 3 << QStringList()
            << QStringList();
        QTest::newRow("another chat: a selected row selects")
            << "u2" << qint64(-2) << left << true << QStringList({"n1"}) << 3 << QStringList()
            << QStringList();
        QTest::newRow("articles: left click")
            << "c1" << qint64(-4) << left << false << QStringList() << 0
            << QStringList({"click n1 7,5"}) << QStringList();
        QTest::newRow("articles: right click")
            << "c1" << qint64(-4) << right << false << QStringList() << 0
            << QStringList({"right n1 7,5"}) << QStringList();
    }
    void pressAndRelease() {
        QFETCH(QString, peer);
        QFETCH(qint64, category);
        QFETCH(int, button);
        QFETCH(bool, selectMode);
        QFETCH(QStringList, selected);
        QFETCH(int, action);
        QFETCH(QStringList, log);
        QFETCH(QStringList, selectedAfter);
        QStringList clicks;
        auto inner = rowList(peer, category, {"d0", "n1", "n2"}, &clicks);
        OverviewModel *m = inner->model(category);
        for (const QString &uid : selected) m->addSelectedByUID(uid);
        inner->setSelectMode(selectMode);
        const auto b = Qt::MouseButton(button);
        const QPoint at = onRow(inner.get(), "n1");
        mouse(inner.get(), QEvent::MouseButtonPress, at, b, b);
        QCOMPARE(int(inner->dragAction()), action);
        mouse(inner.get(), QEvent::MouseButtonRelease, at, b, Qt::NoButton);
        QCOMPARE(clicks, log);
        QCOMPARE(m->selectedUids(), selectedAfter);
        QCOMPARE(int(inner->dragAction()), int(OverviewInner::NoDrag));
    }

    // Below the last row of a taller list nothing is hovered, and a click there reaches no row.
    void clickBelowRows() {
        QStringList clicks;
        auto inner = rowList("u2", -2, {"n0", "n1"}, &clicks);
        inner->resize(inner->width(), 600);
        mouse(inner.get(), QEvent::MouseMove, onRow(inner.get(), "n1"), Qt::NoButton, Qt::NoButton);
        QVERIFY(inner->model(-2)->hoverNode());
        const QPoint below(onRow(inner.get(), "n1").x(), 400);
        mouse(inner.get(), QEvent::MouseMove, below, Qt::NoButton, Qt::NoButton);
        QVERIFY(!inner->model(-2)->hoverNode());
        mouse(inner.get(), QEvent::MouseButtonPress, below, Qt::LeftButton, Qt::LeftButton);
        mouse(inner.get(), QEvent::MouseButtonRelease, below, Qt::LeftButton, Qt::NoButton);
        QVERIFY(clicks.isEmpty());
        QCOMPARE(inner->cursor().shape(), Qt::ArrowCursor);
    }

    // One pixel short of the start-drag distance keeps the press preparing; the distance
    // itself selects, or, on a selected cloud row, drags.
    void startDragDistance_data() {
        QTest::addColumn<bool>("onSelected");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("select") << false << int(OverviewInner::PrepareSelect)
                                << int(OverviewInner::Selecting);
        QTest::newRow("drag") << true << int(OverviewInner::PrepareDrag)
                              << int(OverviewInner::Dragging);
    }
    void startDragDistance() {
        QFETCH(bool, onSelected);
        QFETCH(int, before);
        QFETCH(int, after);
        int drags = 0;
        HistoryDrag::DragRunner was = HistoryDrag::setDragRunner([&](QDrag *drag) {
            ++drags;
            delete drag;
        });
        QStringList clicks;
        auto inner = rowList(kChatListSelf, 5, {"n0", "n1"}, &clicks);
        if (onSelected) inner->model(5)->addSelectedByUID("n0");
        const QPoint at = onRow(inner.get(), "n0");
        const int distance = QApplication::startDragDistance();
        mouse(inner.get(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouse(inner.get(), QEvent::MouseMove, at + QPoint(distance - 1, 0), Qt::NoButton,
              Qt::LeftButton);
        QCOMPARE(int(inner->dragAction()), before);
        mouse(inner.get(), QEvent::MouseMove, at + QPoint(distance, 0), Qt::NoButton,
              Qt::LeftButton);
        QCOMPARE(int(inner->dragAction()), after);
        QCoreApplication::processEvents();
        QCOMPARE(drags, onSelected ? 1 : 0);
        HistoryDrag::setDragRunner(was);
    }

    // A press and drag over the rows shows the range, scrolls at the edge and selects the
    // range's entries (the date row left out) on release.
    void rangeSelection() {
        QStringList clicks;
        auto inner = rowList("u2", -2, {"n0", "n1", "d2", "n3", "n4", "n5"}, &clicks);
        OverviewModel *m = inner->model(-2);
        mouse(inner.get(), QEvent::MouseButtonPress, onRow(inner.get(), "n1"), Qt::LeftButton,
              Qt::LeftButton);
        mouse(inner.get(), QEvent::MouseMove, onRow(inner.get(), "n4", 30), Qt::NoButton,
              Qt::LeftButton);
        QCOMPARE(int(inner->dragAction()), int(OverviewInner::Selecting));
        QCOMPARE(inner->dragFrom(), 1);
        QCOMPARE(inner->dragTo(), 4);
        QCOMPARE(m->selectedNodeCount(), 0); // shown, not yet taken
        QCOMPARE(_host.scrollAt, onRow(inner.get(), "n4", 30));
        // Below the rows the range reaches the last one.
        const QPoint below(onRow(inner.get(), "n0").x(), inner->height() + 50);
        mouse(inner.get(), QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(inner->dragTo(), 5);
        QCOMPARE(_host.scrollAt, below);
        // Back up to n3, and released.
        mouse(inner.get(), QEvent::MouseMove, onRow(inner.get(), "n3"), Qt::NoButton,
              Qt::LeftButton);
        const int updates = _host.selectionUpdates;
        mouse(inner.get(), QEvent::MouseButtonRelease, onRow(inner.get(), "n3"), Qt::LeftButton,
              Qt::NoButton);
        QCOMPARE(m->selectedUids(), QStringList({"n1", "n3"}));
        QCOMPARE(_host.selectionUpdates, updates + 1);
        QCOMPARE(_host.scrollAt, QPoint(-1, -1));
        QCOMPARE(inner->dragFrom(), -1);
        QVERIFY(clicks.isEmpty());
    }

    // A selecting drag in the cloud folder that reaches the category column takes its range
    // and drags the whole selection out; the next move without a button ends the drag.
    void selectingDragOntoColumn() {
        QStringList dragged;
        OverviewInner *listSeen = nullptr;
        HistoryDrag::DragRunner was = HistoryDrag::setDragRunner([&](QDrag *drag) {
            dragged = listSeen->model(5)->selectedUids();
            delete drag;
        });
        QStringList clicks;
        auto inner = rowList(kChatListSelf, 5, {"n0", "n1", "n2", "n3"}, &clicks);
        listSeen = inner.get();
        inner->model(5)->addSelectedByUID("n3");
        mouse(inner.get(), QEvent::MouseButtonPress, onRow(inner.get(), "n0"), Qt::LeftButton,
              Qt::LeftButton);
        mouse(inner.get(), QEvent::MouseMove, onRow(inner.get(), "n1"), Qt::NoButton,
              Qt::LeftButton);
        QCOMPARE(int(inner->dragAction()), int(OverviewInner::Selecting));
        const QPoint column(-50, onRow(inner.get(), "n1").y());
        mouse(inner.get(), QEvent::MouseMove, column, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(int(inner->dragAction()), int(OverviewInner::Dragging));
        QCoreApplication::processEvents();
        QCOMPARE(dragged, QStringList({"n0", "n1", "n3"}));
        // Left of the screen (beyond the column) a drag does not start.
        mouse(inner.get(), QEvent::MouseMove, column, Qt::NoButton, Qt::NoButton);
        QCOMPARE(int(inner->dragAction()), int(OverviewInner::NoDrag));
        mouse(inner.get(), QEvent::MouseButtonPress, onRow(inner.get(), "n2"), Qt::LeftButton,
              Qt::LeftButton);
        mouse(inner.get(), QEvent::MouseMove, QPoint(-250, column.y()), Qt::NoButton,
              Qt::LeftButton);
        QCOMPARE(int(inner->dragAction()), int(OverviewInner::Selecting));
        HistoryDrag::setDragRunner(was);
    }

    // During a search the range counts the search's rows and selects those entries by uid in
    // the category, not the category's rows at the same places.
    void searchDragSelectsByUid() {
        QStringList clicks;
        auto inner = rowList(kChatListSelf, 5, {"n0", "x1", "n2", "x3", "n4", "x5"}, &clicks);
        _host.searching = true;
        inner->search("x");
        OverviewModel *found = inner->searchModel();
        QCOMPARE(found->rowCount(), 4); // the date row and three entries
        mouse(inner.get(), QEvent::MouseButtonPress, onRow(inner.get(), "x1"), Qt::LeftButton,
              Qt::LeftButton);
        mouse(inner.get(), QEvent::MouseMove, onRow(inner.get(), "x3"), Qt::NoButton,
              Qt::LeftButton);
        mouse(inner.get(), QEvent::MouseButtonRelease, onRow(inner.get(), "x3"), Qt::LeftButton,
              Qt::NoButton);
        QCOMPARE(inner->model(5)->selectedUids(), QStringList({"x1", "x3"}));
        QVERIFY(found->isSelected(QStringLiteral("x3"))); // painted as selected
    }

    // Touch: a tap clicks, a finger drag scrolls the list, a long press selects a range and
    // opens the menu on lifting; the back key goes back.
    void touchInput() {
        QStringList clicks;
        auto inner = rowList("u2", -2, {"n0", "n1", "n2", "n3"}, &clicks);
        QVERIFY(inner->testAttribute(Qt::WA_AcceptTouchEvents));
        const QPoint at = onRow(inner.get(), "n1");
        QVERIFY(touch(inner.get(), QEvent::TouchBegin, at));
        QVERIFY(touch(inner.get(), QEvent::TouchEnd, at));
        QCOMPARE(clicks, QStringList({"click n1 7,5"}));

        QVERIFY(touch(inner.get(), QEvent::TouchBegin, onRow(inner.get(), "n0")));
        inner->touchScroller().onTouchSelectTimer(); // the long press
        QCOMPARE(int(inner->dragAction()), int(OverviewInner::PrepareSelect));
        QVERIFY(touch(inner.get(), QEvent::TouchUpdate, onRow(inner.get(), "n2")));
        QCOMPARE(int(inner->dragAction()), int(OverviewInner::Selecting));
        QVERIFY(touch(inner.get(), QEvent::TouchEnd, onRow(inner.get(), "n2")));
        QCOMPARE(inner->model(-2)->selectedUids(), QStringList({"n0", "n1", "n2"}));
        QVERIFY(inner->contextMenu());
        QCOMPARE(clicks.size(), 1);

        QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
        QApplication::sendEvent(inner.get(), &back);
        QVERIFY(back.isAccepted());
        QCOMPARE(_host.lines.last(), QStringLiteral("back"));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(inner.get(), &escape);
        QVERIFY(!escape.isAccepted()); // the screen's
    }

    // A finger drag on the screen's list scrolls it by the finger's movement.
    void touchScrolls() {
        OverviewWidget screen(nullptr, Xmpp::peerData()->peer("u2"), OverviewFiles, -2);
        screen.resize(700, 300);
        screen.inner()->preloadMore();
        QVector<Xmpp::Message *> page = files("u2", 24, "s");
        emit _fx->manager->sessionFileQueryReceived(&page, 24, QString());
        screen.fastShow(false, 100);
        ScrollArea *scroll = screen.scrollArea();
        QCOMPARE(scroll->scrollTop(), 100);
        OverviewInner *inner = screen.inner();
        const QPoint at(200, 250);
        touch(inner, QEvent::TouchBegin, at);
        touch(inner, QEvent::TouchUpdate, at - QPoint(0, 30));
        touch(inner, QEvent::TouchUpdate, at - QPoint(0, 60));
        QCOMPARE(scroll->scrollTop(), 130); // the move that starts the scroll only starts it
        touch(inner, QEvent::TouchCancel, at - QPoint(0, 60));
        QCOMPARE(int(inner->dragAction()), int(OverviewInner::NoDrag));
    }

    // The selecting auto-scroll: a point one pixel below the visible part scrolls down by
    // one per tick, inside stops it, above scrolls up.
    void selectingAutoScroll() {
        OverviewWidget screen(nullptr, Xmpp::peerData()->peer("u2"), OverviewFiles, -2);
        screen.resize(700, 300);
        screen.inner()->preloadMore();
        QVector<Xmpp::Message *> page = files("u2", 24, "s");
        emit _fx->manager->sessionFileQueryReceived(&page, 24, QString());
        screen.fastShow(false, 500);
        ScrollArea *scroll = screen.scrollArea();
        const int top = scroll->scrollTop(), h = scroll->height();
        screen.checkSelectingScroll(QPoint(10, top + h));
        QVERIFY(screen.selectingScrollTimer().isActive());
        QCOMPARE(screen.selectingScrollTimer().interval(), 15);
        QCOMPARE(screen.selectingScrollDelta(), 1);
        screen.onScrollTimer();
        QCOMPARE(scroll->scrollTop(), top + 1);
        screen.checkSelectingScroll(QPoint(10, top + 1 + h - 1));
        QVERIFY(!screen.selectingScrollTimer().isActive());
        screen.checkSelectingScroll(QPoint(10, top + 1 - 200));
        QCOMPARE(screen.selectingScrollDelta(), -200);
        screen.onScrollTimer();
        QCOMPARE(scroll->scrollTop(), top + 1 - 31);
        screen.noSelectingScroll();
        QVERIFY(!screen.selectingScrollTimer().isActive());
    }

    void selectingScroll_data() {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("step");
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("-1") << -1 << -1;
        QTest::newRow("-200") << -200 << -31;
        QTest::newRow("100") << 100 << 16;
        QTest::newRow("240") << 240 << 37;
        QTest::newRow("1000") << 1000 << 37;
        QTest::newRow("-240") << -240 << -37;
    }
    void selectingScroll() {
        QFETCH(int, delta);
        QFETCH(int, step);
        QCOMPARE(OverviewWidget::selectingScrollStep(delta), step);
    }

    // The point kept in the visible part of a 300 x 200 list scrolled to 100.
    void clampMousePosition_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QPoint>("clamped");
        QTest::newRow("inside") << QPoint(10, 150) << QPoint(10, 150);
        QTest::newRow("left, above") << QPoint(-5, 99) << QPoint(0, 100);
        QTest::newRow("top-left corner") << QPoint(0, 100) << QPoint(0, 100);
        QTest::newRow("right edge") << QPoint(300, 150) << QPoint(299, 150);
        QTest::newRow("last column") << QPoint(299, 150) << QPoint(299, 150);
        QTest::newRow("bottom edge") << QPoint(10, 300) << QPoint(10, 299);
        QTest::newRow("far below") << QPoint(10, 5000) << QPoint(10, 299);
    }
    void clampMousePosition() {
        QFETCH(QPoint, point);
        QFETCH(QPoint, clamped);
        OverviewWidget screen(nullptr, Xmpp::peerData()->peer("u2"), OverviewFiles, -2);
        screen.resize(300, 200);
        screen.inner()->preloadMore();
        QVector<Xmpp::Message *> page = files("u2", 24, "s");
        emit _fx->manager->sessionFileQueryReceived(&page, 24, QString());
        screen.fastShow(false, 100);
        QCOMPARE(screen.scrollArea()->scrollTop(), 100);
        QCOMPARE(screen.scrollArea()->width(), 300);
        QCOMPARE(screen.clampMousePosition(point), clamped);
    }

    // The column: the service's list in id order with its icons, a refetch that only renames,
    // deleting the shown category, filing counts, and results for ids it does not hold.
    void column() {
        QStringList switched;
        QStringList moves;
        OverViewTypeInner column(
            {[&](qint64 id) { switched << QString::number(id); },
             [&](const QVector<int> &seqNos, qint64 to, qint64 from) {
                 moves << QStringLiteral("%1 %2 %3").arg(seqNos.size()).arg(to).arg(from);
             }},
            105);
        column.resizeToWidth(200, 300);
        const auto list = [](const QList<std::tuple<quint64, const char *, quint64>> &rows) {
            auto *records = new std::vector<std::unique_ptr<wire::TavokDirectory>>;
            QVector<wire::TavokDirectory *> out;
            for (const auto &[id, name, count] : rows) {
                records->push_back(std::make_unique<wire::TavokDirectory>());
                records->back()->set_directoryid(id);
                records->back()->set_name(name);
                records->back()->set_count(count);
                out << records->back().get();
            }
            return std::make_pair(
                out, std::unique_ptr<std::vector<std::unique_ptr<wire::TavokDirectory>>>(records));
        };
        auto first = list({{105, "Work", 7}, {1, "Favourites", 2}, {0, "Default", 3}});
        emit _fx->manager->queryOrvoCloudCategoryResult(true, first.first, QString());
        const OverViewTypeCategoryModel &model = column.model();
        QCOMPARE(model.order(), QVector<unsigned long long>({0, 1, 105}));
        QCOMPARE(model.categoryById(0)->icon().cacheKey(), App::overviewDefaultIcon()->cacheKey());
        QCOMPARE(model.categoryById(1)->icon().cacheKey(), App::overviewFavorIcon()->cacheKey());
        QCOMPARE(model.categoryById(105)->icon().cacheKey(),
                 App::overviewCustomerIcon()->cacheKey());
        QCOMPARE(column.height(), qMax(300, 3 * int(st::overviewTypeInnerHeight) +
                                                int(st::overviewTypeInnerItemSkip) +
                                                int(st::overviewTypeInnerHeight)));
        auto again = list({{105, "Work2", 1}});
        emit _fx->manager->queryOrvoCloudCategoryResult(true, again.first, QString());
        QCOMPARE(model.categoryById(105)->name(), QStringLiteral("Work2"));
        QCOMPARE(model.categoryById(105)->msgCount(), 7ULL); // the count stays
        QCOMPARE(model.count(), 3);
        QVERIFY(column.nameTaken("Work2"));
        QVERIFY(!column.nameTaken("work2"));

        LogCapture log;
        emit _fx->manager->queryOrvoCloudCategoryResult(false, {}, "nope");
        emit _fx->manager->deleteOrvoCloudCategoryResult(false, 105, "gone");
        emit _fx->manager->setOrvoCloudCategoryMsgResult(false, 1, {3}, 0, "later");
        for (const char *line : {"onQueryAllCategory falied:nope", "onDeleteCategory falied:gone",
                                 "onSetCategoryMsg falied:later"})
            QVERIFY2(log.contains(line), qPrintable(log.text()));

        // Filing 4 entries out of the default (3) into the favourites: 0 and 6.
        emit _fx->manager->setOrvoCloudCategoryMsgResult(true, 1, {4, 5, 6, 7}, 0, QString());
        QCOMPARE(model.categoryById(0)->msgCount(), 0ULL);
        QCOMPARE(model.categoryById(1)->msgCount(), 6ULL);
        QCOMPARE(moves, QStringList({"4 1 0"}));
        emit _fx->manager->setOrvoCloudCategoryMsgResult(true, 77, {1}, 78, QString());
        QCOMPARE(moves.size(), 1); // neither id is ours

        // The shown category goes with its 7 entries: they count to the default, which shows.
        emit _fx->manager->deleteOrvoCloudCategoryResult(true, 105, QString());
        QCOMPARE(model.categoryById(0)->msgCount(), 7ULL);
        QCOMPARE(model.contains(105), false);
        QCOMPARE(moves.last(), QStringLiteral("0 0 105"));
        QCOMPARE(switched, QStringList({"0"}));
        QCOMPARE(column.currentCategory(), qint64(0));
    }

    void screenTitles_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<qint64>("category");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("cloud");
        QTest::newRow("chat") << "u2" << qint64(-2) << "Files overview" << false;
        QTest::newRow("own cloud") << kChatListSelf << qint64(1) << "Scan Type" << true;
        QTest::newRow("single-chat files")
            << kChatListSelf << qint64(-3) << "Files overview" << false;
        QTest::newRow("channel") << "c1" << qint64(-4) << "History" << false;
    }
    void screenTitles() {
        QFETCH(QString, peer);
        QFETCH(qint64, category);
        QFETCH(QString, title);
        QFETCH(bool, cloud);
        OverviewWidget screen(nullptr, Xmpp::peerData()->peer(peer), OverviewFiles, category);
        QCOMPARE(screen.title(), title);
        QCOMPARE(screen.cloudLayout(), cloud);
        screen.setCountInTopBar(5);
        QCOMPARE(screen.title(), title + QStringLiteral(" (5)"));
        // Removals from the files listed lower the top bar's count with the list, never below
        // nothing; a cloud category's count is that category's own.
        screen.decreaseCategoryMsgCount(category, 2);
        QCOMPARE(screen.title(), title + QString::fromLatin1(category < 0 ? " (3)" : " (5)"));
        screen.decreaseCategoryMsgCount(category, 7);
        QCOMPARE(screen.title(), title + QString::fromLatin1(category < 0 ? " (0)" : " (5)"));
        screen.setCountInTopBar(5);
        screen.decreaseCategoryMsgCount(category == -3 ? -2 : -3, 1); // another list's
        QCOMPARE(screen.title(), title + QStringLiteral(" (5)"));
    }

    // Another kind of the same chat: its own title, the list back at its top with no
    // selection auto-scroll left running; the own cloud keeps its title for every kind. The
    // server's count is that of the files: no other kind carries it, and it is back with them.
    void kindSwitch_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<qint64>("category");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("photos") << "u2" << qint64(-2) << int(OverviewPhotos) << "Photos overview";
        QTest::newRow("videos") << "u2" << qint64(-2) << int(OverviewVideos)
                                << "Video files overview";
        QTest::newRow("songs") << "u2" << qint64(-2) << int(OverviewSongs)
                               << "Audio files overview";
        QTest::newRow("files") << "u2" << qint64(-2) << int(OverviewFiles) << "Files overview";
        QTest::newRow("voice") << "u2" << qint64(-2) << int(OverviewVoiceMessages)
                               << "Voice messages overview";
        QTest::newRow("links") << "u2" << qint64(-2) << int(OverviewLinks)
                               << "Shared links overview";
        QTest::newRow("own cloud")
            << kChatListSelf << qint64(1) << int(OverviewPhotos) << "Scan Type";
        QTest::newRow("single-chat files")
            << kChatListSelf << qint64(-3) << int(OverviewPhotos) << "Photos overview";
    }
    void kindSwitch() {
        QFETCH(QString, peer);
        QFETCH(qint64, category);
        QFETCH(int, kind);
        QFETCH(QString, title);
        OverviewWidget screen(nullptr, Xmpp::peerData()->peer(peer), OverviewVideos, category);
        QCOMPARE(screen.type(), OverviewFiles); // every kind opens on the files
        screen.resize(700, 300);
        ScrollArea *scroll = screen.scrollArea();
        screen.inner()->resize(screen.inner()->width(), 3000);
        scroll->scrollToY(900, -1);
        QCOMPARE(scroll->scrollTop(), 900);
        screen.checkSelectingScroll(QPoint(10, 900 + 600));
        QVERIFY(screen.selectingScrollTimer().isActive());
        screen.setCountInTopBar(1);
        screen.switchType(MediaOverviewType(kind));
        QCOMPARE(screen.type(), MediaOverviewType(kind));
        QCOMPARE(screen.title(), kind == OverviewFiles ? title + QStringLiteral(" (1)") : title);
        QCOMPARE(scroll->scrollTop(), 0);
        QVERIFY(!screen.selectingScrollTimer().isActive());
        screen.switchType(OverviewFiles);
        QVERIFY(screen.title().endsWith(QStringLiteral(" (1)")));
    }

    void columnWidth_data() {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("width");
        const int min = st::overviewTypeInnerMinWidth, max = st::overviewTypeInnerMaxWidth;
        const int rows = st::overviewNodeNormalFileWidth;
        QTest::newRow("narrow") << 400 << min;
        QTest::newRow("between") << min + rows + 200 << qMin(max, min + 40);
        QTest::newRow("wide") << 4000 << max;
    }
    void columnWidth() {
        QFETCH(int, screen);
        QFETCH(int, width);
        QCOMPARE(OverviewWidget::columnWidth(screen), width);
    }

    // Switching the category while a search runs searches the new category.
    void searchFollowsCategory() {
        OverviewWidget screen(nullptr, Xmpp::peerData()->peer(kChatListSelf), OverviewFiles, 5);
        OverviewInner *inner = screen.inner();
        inner->preloadMore();
        QVector<Xmpp::Message *> five = files(kChatListSelf, 1, "v", {"abc.txt"});
        emit _fx->manager->queryOrvoCloudCategoryMsgResult(true, 5, five, 1, QString());
        screen.switchInnerCategory(7);
        QVector<Xmpp::Message *> seven = files(kChatListSelf, 2, "w", {"abd.txt", "zz.txt"});
        emit _fx->manager->queryOrvoCloudCategoryMsgResult(true, 7, seven, 2, QString());
        screen.searchField()->setText("ab");
        screen.onFilterUpdate();
        QVERIFY(screen.inSearch());
        QVERIFY(inner->searchModel()->nodeByUID("w0"));
        screen.switchInnerCategory(5);
        QVERIFY(inner->searchModel()->nodeByUID("v0"));
        QVERIFY(!inner->searchModel()->nodeByUID("w0"));
    }

    // A press on a selected cloud entry drags once it moved the start-drag distance: the
    // move format alone, no addresses.
    void cloudDrag() {
        QStringList drags;
        HistoryDrag::DragRunner before = HistoryDrag::setDragRunner([&](QDrag *drag) {
            drags << drag->mimeData()->formats().join(',') + QLatin1Char('=') +
                         QString::fromLatin1(
                             drag->mimeData()->data(QLatin1String(HistoryDrag::kMoveToOrvoCloud)));
            QVERIFY(!drag->mimeData()->hasUrls());
            delete drag;
        });
        auto inner = list(kChatListSelf, 5);
        inner->resizeToWidth(800, 0, 600);
        inner->show();
        inner->preloadMore();
        QVector<Xmpp::Message *> page = files(kChatListSelf, 1, "g");
        emit _fx->manager->queryOrvoCloudCategoryMsgResult(true, 5, page, 1, QString());
        OverviewModel *m = inner->model(5);
        m->addSelectedByUID("g0");
        const int left = inner->width() / 2;
        const QPoint press(left, 10 + m->nodeByUID("g0")->top + 5);
        const int distance = QApplication::startDragDistance();
        mouse(inner.get(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        mouse(inner.get(), QEvent::MouseMove, press + QPoint(distance, 0), Qt::NoButton,
              Qt::LeftButton);
        QVERIFY(drags.isEmpty()); // it runs once the move is handled
        QCoreApplication::processEvents();
        QCOMPARE(drags, QStringList({QStringLiteral("application/x-tessaly-move-to-orvocloud=1")}));
        HistoryDrag::setDragRunner(before);

        // Dropped on the column: not on the shown category, and only entries with a number.
        OverViewTypeInner column({{}, {}, [&] { return inner->selectedSeqNos(); }}, 5);
        column.resizeToWidth(200, 300);
        auto rows = std::make_unique<wire::TavokDirectory>();
        rows->set_directoryid(5);
        rows->set_name("Five");
        auto other = std::make_unique<wire::TavokDirectory>();
        other->set_directoryid(7);
        other->set_name("Seven");
        emit _fx->manager->queryOrvoCloudCategoryResult(true, {rows.get(), other.get()}, QString());
        const int h = st::overviewTypeInnerHeight;
        QVERIFY(!column.fileDroppedAt(QPoint(5, h / 2)));     // the shown category
        QVERIFY(!column.fileDroppedAt(QPoint(5, h + h / 2))); // nothing numbered
        page[0]->setSeqNo(12);
        QVERIFY(column.fileDroppedAt(QPoint(5, h + h / 2)));
        QVERIFY(!column.fileDroppedAt(QPoint(5, 5 * h)));
    }

    // The screen's column files the list's selection: a drop on another category asks.
    void screenColumnTakesSelection() {
        OverviewWidget screen(nullptr, Xmpp::peerData()->peer(kChatListSelf), OverviewFiles, 5);
        OverviewInner *inner = screen.inner();
        inner->preloadMore();
        QVector<Xmpp::Message *> page = files(kChatListSelf, 1, "h");
        page[0]->setSeqNo(21);
        emit _fx->manager->queryOrvoCloudCategoryMsgResult(true, 5, page, 1, QString());
        inner->model(5)->addSelectedByUID("h0");
        OverViewTypeInner *column = screen.typeInner();
        column->resizeToWidth(200, 300);
        auto five = std::make_unique<wire::TavokDirectory>();
        five->set_directoryid(5);
        five->set_name("Five");
        auto work = std::make_unique<wire::TavokDirectory>();
        work->set_directoryid(7);
        work->set_name("Work");
        emit _fx->manager->queryOrvoCloudCategoryResult(true, {five.get(), work.get()}, QString());
        const int h = st::overviewTypeInnerHeight;
        QVERIFY(column->fileDroppedAt(QPoint(5, h + h / 2)));
    }

    // Where the list opens without a kept scroll top (the bottom for files, the top for
    // links), and a kept scroll top that a resize and a way back keep.
    void scrollKeeping() {
        OverviewWidget screen(nullptr, Xmpp::peerData()->peer("u2"), OverviewFiles, -2);
        screen.resize(700, 300);
        screen.inner()->preloadMore();
        QVector<Xmpp::Message *> page = files("u2", 24, "s");
        emit _fx->manager->sessionFileQueryReceived(&page, 24, QString());
        screen.fastShow(false, -1);
        ScrollArea *scroll = screen.scrollArea();
        QVERIFY(scroll->scrollTopMax() > 300);
        QCOMPARE(scroll->scrollTop(), scroll->scrollTopMax());
        QCOMPARE(screen.countBestScroll(), scroll->scrollTopMax());
        screen.switchType(OverviewLinks);
        QCOMPARE(screen.countBestScroll(), 0);
        screen.switchType(OverviewSongs); // no song plays: the bottom
        QCOMPARE(screen.countBestScroll(), scroll->scrollTopMax());

        scroll->scrollToY(150, -1);
        screen.resize(900, 300);
        QCOMPARE(scroll->scrollTop(), 150);
        screen.resize(650, 420);
        QCOMPARE(scroll->scrollTop(), 150);
        screen.fastShow(true, 120); // back, with the scroll top the stack kept
        QCOMPARE(scroll->scrollTop(), 120);
    }

    // The tip's line: "Store " + the content by the message's type (texts cut to 50
    // characters) + " to " + the category cut to 10; an unknown uid changes nothing.
    void pinnerTips_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("shownCategory");
        const QString longText = QString(60, QLatin1Char('x'));
        QTest::newRow("text cut") << int(Xmpp::Message::Text) << longText << "Work"
                                  << longText.left(50) << "Work";
        QTest::newRow("audio") << int(Xmpp::Message::Audio) << ""
                               << "Favourites and more"
                               << "Audio"
                               << "Favourites";
        QTest::newRow("photo") << int(Xmpp::Message::Image) << ""
                               << "W"
                               << "Photo"
                               << "W";
        QTest::newRow("video") << int(Xmpp::Message::Video) << ""
                               << "W"
                               << "Video"
                               << "W";
        QTest::newRow("file without item") << int(Xmpp::Message::File) << ""
                                           << "W"
                                           << "File"
                                           << "W";
        QTest::newRow("card") << int(Xmpp::Message::Card) << ""
                              << ""
                              << "Contact"
                              << "";
        QTest::newRow("other") << int(Xmpp::Message::Share) << ""
                               << "W"
                               << "..."
                               << "W";
    }
    void pinnerTips() {
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(QString, category);
        QFETCH(QString, shown);
        QFETCH(QString, shownCategory);
        Xmpp::Message *m = registered("p1", "u2", 1700000000, content);
        m->setType(Xmpp::Message::ChatMessageType(type));
        OverViewPinner tip(nullptr);
        tip.resize(600, st::overviewPinnerHeight);
        tip.setMsgUidAndCategory("unknown", "Work");
        QCOMPARE(tip.msgUid(), QString());
        tip.setMsgUidAndCategory("p1", category);
        QCOMPARE(tip.msgUid(), QStringLiteral("p1"));
        QCOMPARE(tip.storeLabel()->text(), QStringLiteral("Store "));
        QCOMPARE(tip.contentLabel()->text(), shown);
        QCOMPARE(tip.categoryLabel()->text(), shownCategory);
        QCOMPARE(tip.toLabel()->isVisibleTo(&tip), !category.isEmpty());
        QCOMPARE(tip.toLabel()->text(), category.isEmpty() ? QString() : QStringLiteral(" to "));
        // Progress of another message, and a picture's, change nothing.
        tip.onDocumentProgress("other");
        tip.onPhotoProgress("p1");
        QVERIFY(!tip.progressLabel()->isVisibleTo(&tip));
        tip.setTips(QString());
        QVERIFY(!tip.storeLabel()->isVisibleTo(&tip));
        QVERIFY(!tip.contentLabel()->isVisibleTo(&tip));
    }

    // A tip that is set lies over the top of the list at every layout.
    void pinnerPlaced() {
        OverviewWidget screen(nullptr, Xmpp::peerData()->peer(kChatListSelf), OverviewFiles, 1);
        screen.resize(900, 500);
        auto *tip = new OverViewPinner(&screen);
        screen.setPinner(tip);
        QCOMPARE(tip->geometry(), QRect(screen.scrollArea()->x(), screen.scrollArea()->y(),
                                        screen.scrollArea()->width(), st::overviewPinnerHeight));
        QVERIFY(screen.scrollArea()->x() > 0); // beside the column
    }

    // The column goes with its screen: a filing result after the screen is gone (the chat's
    // own message menu files while no overview shows) reaches nothing.
    void columnGoesWithScreen() {
        auto screen = std::make_unique<OverviewWidget>(
            nullptr, Xmpp::peerData()->peer(kChatListSelf), OverviewFiles, 0);
        QPointer<OverViewTypeInner> column(screen->typeInner());
        auto work = std::make_unique<wire::TavokDirectory>();
        work->set_directoryid(2);
        work->set_name("Work");
        emit _fx->manager->queryOrvoCloudCategoryResult(true, {work.get()}, QString());
        screen.reset();
        QVERIFY(column.isNull());
        emit _fx->manager->setOrvoCloudCategoryMsgResult(true, 2, {5}, quint64(-1), QString());
    }

private:
    // Resends of the request (the engine's tries) count as the same request.
    int OpsResends(const SentStanza &request) const {
        int same = 0;
        for (const SentStanza &s : _fx->iqs())
            if (s.id == request.id) ++same;
        return same - 1;
    }
};

QTEST_MAIN(OverviewInnerTest)
#include "tst_overviewinner.moc"
