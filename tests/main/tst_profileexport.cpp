// The group profile's two CSV exports and the QR code of the group, channel and bot pages:
// the files byte for byte and read back by Python's csv module (names with commas, quotes,
// line breaks and formula signs), the refusals and a folder that cannot be written; the QR
// request's text and its replies, over HTTPS to the application server's stand-in.

#include "app/BackgroundWidget.h"
#include "app/MediaRegistries.h"
#include "app/apputils.h"
#include "app/window.h"
#include "core/settings.h"
#include "history/History.h"
#include "main/mainwidget.h"
#include "main/profile/profilegroupexport.h"
#include "main/profile/profilegroupinner.h"
#include "main/profile/profileqrcode.h"
#include "main/profile/profilewidget.h"
#include "mainframeworld.h"
#include "servers/AppServerStandIn.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/message/Message.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "storage/localdb.h"
#include "support/PythonScript.h"
#include "support/WidgetTestEnv.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/filedialog.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <ctime>
#include <memory>
#include <vector>

using namespace TestSupport;
using TestServers::AppServerStandIn;

namespace {

// Each test builds an ExportWorld, which sets up one group in the shared peer registry, installs a
// page factory and a save dialog for its own lifetime, and opens the group profile inside a framed
// main window. The tests then call the page's export slots or emit its QR link's signal, and check
// the file at the dialog's answer, the box on the window's layer or the request the local server
// received. A history export advances only while the event loop runs, so a test must wait for
// exportingHistory() to turn false before it reads the file. The remaining tests call the CSV
// writer and the QR and message-text helpers directly, without a page.
class ExportPages : public Pages {
public:
    using Pages::Pages;
    // ExportWorld::open() casts the window's profile to ProfileWidget, so the installed pages must
    // create that type; with another one open() returns nullptr and the tests stop at their
    // QVERIFY(page).
    MainProfile *createProfile(MainWidget *parent, Xmpp::Peer *peer, bool fromRequest) override {
        return new ProfileWidget(parent, peer, fromRequest);
    }
};

// The save dialog answers `answer` and keeps what it was shown.
class SaveDialog : public FileDialogBackend {
public:
    QStringList getOpenFileNames(QWidget *, const QString &, const QString &,
                                 const QString &) override {
        return {};
    }
    QString getOpenFileName(QWidget *, const QString &, const QString &, const QString &) override {
        return {};
    }
    QString getSaveFileName(QWidget *, const QString &caption, const QString &suggested,
                            const QString &shownFilter) override {
        // The count lets a test prove that a refused export never reached the dialog, which an
        // unchanged file alone would not show.
        ++asked;
        this->caption = caption;
        this->suggested = suggested;
        filter = shownFilter;
        return answer;
    }
    QString getExistingDirectory(QWidget *, const QString &, const QString &) override {
        return {};
    }
    void writeUserSettings() override {}

    int asked = 0;
    // An empty answer acts as a cancelled dialog. ExportWorld::written() opens the same path, so
    // changing the answer changes both where the page saves and what the test reads back.
    QString answer, caption, suggested, filter;
};

// The QR code boxes asked for: "image <content>" or "text <content>".
class QrBoxes : public Boxes {
public:
    QrBoxes() : Boxes(&log) {}
    LayeredWidget *createQRCodeBox(const QString &content, bool image) override {
        asked << (image ? QStringLiteral("image ") : QStringLiteral("text ")) + content;
        return new InformBox(QStringLiteral("qr"));
    }
    CallLog log;
    QStringList asked;
};

// Encodes a real picture in memory, because the reply tests expect an image only when the code
// holds a loadable one. The buffer writes into `png`, so the array is declared first and outlives
// it.
QByteArray pngBase64() {
    QImage picture(21, 21, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png.toBase64();
}

// u9 owns the group, u1 manages it, u2, u5 and the own account are members.
struct ExportWorld {
    // The peers live in a registry shared by the tests, so the names, roles and genders the tests
    // rely on are set anew here. history(), for one, renames u9 and the group, and the next world
    // puts "Boss" and "Team" back.
    ExportWorld() {
        Xmpp::Peers *peers = Xmpp::peerData();
        Xmpp::Group *group = peers->group("u1_7");
        group->setOwner("u9");
        group->setManagers(QVariantMap{{"u1", "u1"}});
        group->setMembers({"u1", "u2", "u5", "u9", kSessionSelf});
        group->setNickname("Team");
        group->setLastMessage(QString());
        // The nicknames each exercise one CSV rule: a comma, quotes with a line break, and a
        // leading equals sign. Only u9 has a department, so the other rows start with an empty
        // cell, and u2's Unknown gender tests the empty last cell.
        const struct {
            const char *name;
            const char *nickname;
            Xmpp::User::Gender gender;
            const char *departmentGroup;
        } users[] = {
            {"u9", "Boss", Xmpp::User::Male, "Sales"},
            {"u1", "Ann, the manager", Xmpp::User::Female, ""},
            {"u2", "Bob \"B\"\nsecond line", Xmpp::User::Unknown, ""},
            {"u5", "=1+1", Xmpp::User::Male, ""},
            {kSessionSelf, "Me", Xmpp::User::Female, ""},
        };
        for (const auto &u : users) {
            Xmpp::User *user = peers->user(u.name);
            user->setNickname(QString::fromUtf8(u.nickname));
            user->setGender(u.gender);
            user->setDepartmentGroup(QString::fromUtf8(u.departmentGroup));
        }
        frame.session.clientState = 2;
        dialog.answer = dir.filePath("out.csv");
    }
    // This body runs before the members are destroyed, so the message registry is emptied and the
    // databases are closed while the session and the temporary folder still exist. The registry is
    // shared, and messages left in it would show up in the next world's history.
    ~ExportWorld() {
        Xmpp::messageData()->clear();
        if (databases) Local::DB::closeDB();
    }
    // The own account's databases in the session's folder: messages made from now on are
    // stored, and a message the registry no longer holds is loaded from there.
    bool openDatabases() {
        // The result is kept so that the destructor closes the databases only when this world did
        // open them.
        databases = Local::DB::initDB(QLatin1String(kSessionSelf) + QLatin1Char('@') +
                                          QLatin1String(kSessionDomain),
                                      QByteArray(32, '\x5a'));
        return databases;
    }
    // `count` texts of u1, oldest first, from one second past `time` on.
    void texts(int count, quint64 time) {
        // Message i has the uid "t<i>", the time `time` + 1000 * i in milliseconds and the content
        // "text <i>". With a count of 3, t0 stands at `time` itself and t2 at `time` + 2000.
        for (int i = 0; i < count; ++i)
            message(QStringLiteral("t%1").arg(i), "u1", time + 1000 * quint64(i),
                    Xmpp::Message::Text, QStringLiteral("text %1").arg(i));
    }
    // The export is a child object of the page, so it can be found once onExportHistory() has
    // started it, and it is destroyed along with the page.
    ProfileExport::HistoryExport *historyExport(ProfileGroupInner *page) const {
        return page->findChild<ProfileExport::HistoryExport *>();
    }
    ProfileGroupInner *open() {
        frame.main()->showPeerProfile(frame.peer("u1_7"), false, -1, false);
        auto *profile = qobject_cast<ProfileWidget *>(frame.main()->profileWidget());
        if (!profile) return nullptr;
        // Passing the whole slide duration brings the opening animation to its end in one step, so
        // no test has to wait for it before using the page.
        profile->animStep_show(st::slideDuration);
        return qobject_cast<ProfileGroupInner *>(profile->inner());
    }
    // A message of the group from `src`, registered into its history.
    void message(const QString &uid, const QString &src, quint64 time,
                 Xmpp::Message::ChatMessageType type, const QString &content = QString(),
                 bool burn = false) {
        // The message is filled in completely before cacheMessage() hands it over, so the
        // registry, and the storage when it is open, get the final sender, time and type.
        auto *m = new Xmpp::Message(uid);
        m->setType(type);
        m->setContent(content);
        m->setWith("u1_7");
        m->setSrc(src);
        m->setTimestamp(QString::number(time));
        m->setChatType(Xmpp::Message::GroupChat);
        // The direction follows from the sender, and the exported wording depends on it: a picture
        // from the own account reads "You sent a picture", while incoming types get wording such
        // as "sent you a file".
        m->setDir(src == kSessionSelf ? Xmpp::Message::Send : Xmpp::Message::Recv);
        m->setReadState(Xmpp::Message::Read);
        m->setState(Xmpp::Message::Success);
        if (burn) m->setBurnType(Xmpp::Message::BurnShould);
        Xmpp::messageData()->cacheMessage("u1_7", m);
        // A message the registry did not take stays the test's.
        if (Xmpp::messageData()->message(uid) != m) refused.emplace_back(m);
    }
    QString box() const {
        BackgroundWidget *host = frame.window()->layerHost();
        // The cast gives null for a box of any class other than ConfirmBox, so "none" means that
        // no such box is on top, not necessarily that the layer is empty.
        auto *shown = qobject_cast<ConfirmBox *>(host ? host->currentBox() : nullptr);
        return shown ? shown->message().text().original() : QStringLiteral("none");
    }
    QByteArray written() const {
        QFile file(dialog.answer);
        // The marker keeps a file that cannot be opened apart from an empty one. The file is
        // opened without the Text flag, so the \r\n line ends reach the comparison unchanged.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
    }

    bool databases = false;
    std::vector<std::unique_ptr<Xmpp::Message>> refused;
    QTemporaryDir dir;
    // Members are destroyed in reverse order, so the declaration order matters: each installer
    // goes before the pages or dialog it points to, the pages go before the frame whose log they
    // use, and the folder goes after all of these.
    Frame frame{true};
    ExportPages pages{&frame.log};
    ScopedInstall<MainPages, &setMainPages> usePages{&pages};
    SaveDialog dialog;
    ScopedInstall<FileDialogBackend, &setFileDialogBackend> useDialog{&dialog};
};

// The file as Python's csv module reads it, as JSON rows.
QJsonArray csvRows(const QString &path) {
    // newline='' hands the line breaks to the csv module untouched, which it needs to tell a break
    // inside a quoted cell from the end of a row. The rows come back through standard output as
    // JSON.
    const PythonResult read =
        runPython(QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f))))\n"),
                  {path});
    // An empty array means that the script did not run or failed. Callers compare the raw bytes
    // first and skip only the read-back checks that follow.
    if (!read.ok) return QJsonArray();
    return QJsonDocument::fromJson(read.output).array();
}

// Row 0 is the first line of the export. An index past the end gives an empty list, because
// QJsonArray::at() returns an undefined value there, so a missing row fails the comparison instead
// of crashing.
QStringList cells(const QJsonArray &rows, int row) {
    QStringList out;
    for (const QJsonValue &cell : rows.at(row).toArray()) out << cell.toString();
    return out;
}

} // namespace

class ProfileExportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> env;

private slots:
    void initTestCase() {
        qunsetenv("DISPLAY");
        // The times expected in history() are UTC clock times, so the zone is fixed before
        // anything formats a time. tzset() makes the C library take up the changed variable.
        qputenv("TZ", "UTC");
        tzset();
        env = std::make_unique<WidgetTestEnv>();
        emojiInit();
    }
    void cleanupTestCase() { env.reset(); }
    void cleanup() { (void)App::clearMediaRegistries(); }
    // These settings are global and are put back before each test. historyEmptyAndRefused() turns
    // security mode off, and a check failing there would otherwise leave it off for the tests
    // after it.
    void init() {
        cSetRetinaFactor(1);
        cSetIntRetinaFactor(1);
        cSetLang(0);
        cSetSecurityMode(true);
    }

    // ---- the member list ----

    void members() {
        ExportWorld world;
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        // The owner comes first, then the manager, then the plain members. Those stand here in the
        // order of their nicknames (=1+1, Bob, Me) and not in the order given to setMembers(); the
        // file below keeps the same order.
        QCOMPARE(page->memberRows(), QStringList({"u9", "u1", "u5", "u2", "u100"}));
        page->onExportMembers();
        QCOMPARE(world.dialog.asked, 1);
        QCOMPARE(world.dialog.caption, QString("Save file"));
        QCOMPARE(world.dialog.filter, QString("Comma Separated Value (*.csv);;All files (*)"));
        // The name carries the time of the export, so only its shape is checked. The pattern is
        // anchored at the end alone, which allows a folder in front of the name.
        QVERIFY(QRegularExpression(R"(members_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.csv$)")
                    .match(world.dialog.suggested)
                    .hasMatch());
        // Every cell as RFC 4180 asks; a formula sign is neutralised; the unknown gender is
        // empty.
        QCOMPARE(world.written(), QByteArray("Organization,Name,Gender\r\n"
                                             "Sales,Boss,male\r\n"
                                             ",\"Ann, the manager\",female\r\n"
                                             ",'=1+1,male\r\n"
                                             ",\"Bob \"\"B\"\"\nsecond line\",\r\n"
                                             ",Me,female\r\n"));
        // (the box's text engine shows the carriage return as a space)
        QVERIFY(world.box().startsWith("Export Success\nSaved At"));
        QVERIFY(world.box().endsWith("\n" + world.dialog.answer));

        const QJsonArray rows = csvRows(world.dialog.answer);
        if (rows.isEmpty()) QSKIP("no python3 to read the file back");
        // The header and five members make 6 rows although the file has seven lines, because the
        // break in Bob's name belongs to its cell. The apostrophe before =1+1 is still there after
        // reading, as it is part of the data.
        QCOMPARE(rows.size(), 6);
        QCOMPARE(cells(rows, 2), QStringList({"", "Ann, the manager", "female"}));
        QCOMPARE(cells(rows, 3), QStringList({"", "'=1+1", "male"}));
        QCOMPARE(cells(rows, 4), QStringList({"", "Bob \"B\"\nsecond line", ""}));
    }

    // A cancelled dialog writes nothing; a folder that cannot be written gets the failure
    // box and no file, and an existing file keeps its content.
    void membersNotWritten() {
        ExportWorld world;
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        world.dialog.answer.clear();
        page->onExportMembers();
        QCOMPARE(world.box(), QString("none"));

        world.dialog.answer = world.dir.filePath("missing/folder/out.csv");
        page->onExportMembers();
        QVERIFY(world.box().startsWith("The file could not be written:\n"));
        QVERIFY(!QFile::exists(world.dialog.answer));
        // No earlier export in this world wrote a file, so an empty list also shows that the
        // failed one left no temporary file in this folder.
        QCOMPARE(QDir(world.dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // ---- the history ----

    void history() {
        ExportWorld world;
        // 2026-01-02 03:04:05.006 UTC, then a second per message.
        const quint64 t = 1767323045006ull;
        // Eight messages go in and six come out: m4, a tip, and m5, whose sender is not in the
        // group, are left out. Their seconds are still used up, so the exported times jump from
        // 03:04:07 to 03:04:10.
        world.message("m1", "u1", t, Xmpp::Message::Text,
                      QString::fromUtf8("hi \xF0\x9F\x98\x80, all"));
        world.message("m2", kSessionSelf, t + 1000, Xmpp::Message::Image);
        world.message("m3", "u2", t + 2000, Xmpp::Message::Image, QString(), true);
        world.message("m4", "u1", t + 3000, Xmpp::Message::Tips, "a tip");
        world.message("m5", "u77", t + 4000, Xmpp::Message::Text, "from nobody known");
        world.message("m6", "u5", t + 5000, Xmpp::Message::Text, "=cmd|' /C calc'!A0");
        world.message("m7", "u9", t + 6000, Xmpp::Message::ChannelArticle);
        world.message("m8", kSessionSelf, t + 7000, Xmpp::Message::GroupVote);
        Xmpp::peerData()->user("u9")->setNickname(QString::fromUtf8("Boss \xF0\x9F\x98\x80"));
        Xmpp::peerData()->group("u1_7")->setNickname(QString::fromUtf8("Team \xF0\x9F\x98\x80"));
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        page->onExportHistory();
        QVERIFY(QRegularExpression(R"(history_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.csv$)")
                    .match(world.dialog.suggested)
                    .hasMatch());
        // The call returns with the export still under way. The wait below runs the event loop
        // that carries it on, and the file may be read only after that.
        QVERIFY(page->exportingHistory());
        QTRY_VERIFY_WITH_TIMEOUT(!page->exportingHistory(), 60000);
        // The title keeps the emoji of the group's name, while the sender and message cells
        // replace theirs with [emoji]. The milliseconds follow a colon, so a time ending in 5006
        // ms reads 05:006. m3 is a picture, but its self-destroy mark decides the text.
        QCOMPARE(QString::fromUtf8(world.written()),
                 QString::fromUtf8(
                     "Team \xF0\x9F\x98\x80's messages\r\n"
                     "Organization,Sender,Time,MSG Content\r\n"
                     ",\"Ann, the manager\",2026-01-02 03:04:05:006,\"hi [emoji], all\"\r\n"
                     ",Me,2026-01-02 03:04:06:006,You sent a picture\r\n"
                     ",\"Bob \"\"B\"\"\nsecond line\",2026-01-02 03:04:07:006,"
                     "sent you a self-destroy message\r\n"
                     ",'=1+1,2026-01-02 03:04:10:006,'=cmd|' /C calc'!A0\r\n"
                     "Sales,Boss [emoji],2026-01-02 03:04:11:006,article\r\n"
                     ",Me,2026-01-02 03:04:12:006,You started a vote\r\n"));
        QVERIFY(world.box().startsWith("Export Success\nSaved At"));
        QVERIFY(world.box().endsWith("\n" + world.dialog.answer));

        const QJsonArray rows = csvRows(world.dialog.answer);
        if (rows.isEmpty()) QSKIP("no python3 to read the file back");
        // The title, the header and six messages make 8 rows. Row 5 is therefore u5's message,
        // after those of Ann, the own account and Bob, and cell 3 is its content.
        QCOMPARE(rows.size(), 8);
        QCOMPARE(cells(rows, 5).value(3), QString("'=cmd|' /C calc'!A0"));
    }

    void historyEmptyAndRefused() {
        ExportWorld world;
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        page->onExportHistory();
        QTRY_VERIFY_WITH_TIMEOUT(!page->exportingHistory(), 60000);
        // A group without messages is not refused: its file holds the title and the header alone.
        QCOMPARE(world.written(),
                 QByteArray("Team's messages\r\nOrganization,Sender,Time,MSG Content\r\n"));

        // Outside security mode nothing is asked or written.
        QVERIFY(QFile::remove(world.dialog.answer));
        cSetSecurityMode(false);
        page->onExportHistory();
        QCOMPARE(world.box(), QString("You should open security mode first"));
        // The count is still 1 from the first export, so the refusal came before the dialog. The
        // first file was removed above so that any new one would be noticed.
        QCOMPARE(world.dialog.asked, 1);
        QVERIFY(!QFile::exists(world.dialog.answer));

        // A folder that cannot be written: the failure box once the worker is done.
        cSetSecurityMode(true);
        world.dialog.answer = world.dir.filePath("missing/out.csv");
        page->onExportHistory();
        QTRY_VERIFY_WITH_TIMEOUT(!page->exportingHistory(), 60000);
        QVERIFY(world.box().startsWith("The file could not be written:\n"));
        QVERIFY(!QFile::exists(world.dialog.answer));
    }

    // The history is read on the window's thread a slice at a time: between two slices the
    // event loop runs. A message read from storage stays cached on that thread (read on a
    // worker it belonged to a thread that ends).
    void historyReadInSlices() {
        ExportWorld world;
        QVERIFY(world.openDatabases());
        // Two full slices and 50 messages more need a third, partly filled one, so the test covers
        // both the step from slice to slice and the shorter end.
        const int count = ProfileExport::HistoryExport::kSliceMessages * 2 + 50;
        world.texts(count, 1767323045006ull);
        Xmpp::messageData()->clear();               // the history is in storage only now
        QVERIFY(Xmpp::messageData()->cached("t0")); // stored
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        page->onExportHistory();
        ProfileExport::HistoryExport *exporting = world.historyExport(page);
        QVERIFY(exporting && page->exportingHistory());
        QCOMPARE(exporting->messagesRead(), 0);
        // Starting the export reads nothing yet, and one pass of the event loop reads exactly one
        // slice. Reading more per pass would hold up the window for longer and fail the next
        // check.
        QCoreApplication::processEvents();
        QCOMPARE(exporting->messagesRead(), int(ProfileExport::HistoryExport::kSliceMessages));
        QTRY_VERIFY_WITH_TIMEOUT(!page->exportingHistory(), 60000);
        // Splitting at \n leaves the \r at the end of each line. Text i stands at index i + 2,
        // after the title and the header, so the last one is at count + 1.
        const QList<QByteArray> lines = world.written().split('\n');
        QCOMPARE(lines.size(), count + 3); // title, header, the texts, the empty end
        QVERIFY(lines.at(2).endsWith(",text 0\r"));
        QVERIFY(lines.at(count + 1).endsWith(QStringLiteral(",text %1\r").arg(count - 1).toUtf8()));
        QCOMPARE(Xmpp::messageData()->message("t0")->thread(),
                 QCoreApplication::instance()->thread());
    }

    // Closing the page or signing out in the middle of an export stops it: the file chosen
    // keeps what it held, no half file or temporary file is left, and no box reports.
    void historyCancelled_data() {
        QTest::addColumn<bool>("logout");
        QTest::newRow("page closed") << false;
        QTest::newRow("signed out") << true;
    }
    void historyCancelled() {
        QFETCH(bool, logout);
        ExportWorld world;
        // Three slices make sure that the export is still reading after the single pass of the
        // event loop below.
        world.texts(ProfileExport::HistoryExport::kSliceMessages * 3, 1767323045006ull);
        {
            // The inner scope closes the file, and so flushes it, before the export starts. Its
            // content later shows whether the export touched the chosen file before it had
            // finished.
            QFile file(world.dialog.answer);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep me");
        }
        // Guarded pointers turn null when their object is deleted, so the closed-page case can
        // check that both the page and its export are gone without touching freed memory.
        QPointer<ProfileGroupInner> page = world.open();
        QVERIFY(page);
        page->onExportHistory();
        QPointer<ProfileExport::HistoryExport> exporting = world.historyExport(page);
        QVERIFY(exporting);
        QCoreApplication::processEvents();
        QVERIFY(page->exportingHistory());
        if (logout) {
            emit world.frame.session.manager->logoutSucceed();
            // Signing out stops the export within the signal itself, as no event is processed
            // between the emit and this check. The page stays open in this case.
            QVERIFY(!page->exportingHistory());
        } else {
            world.frame.main()->showPeerHistory(QString(), QString(), false);
            // The profile goes, then the page it let go of.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!page);
            QVERIFY(!exporting);
        }
        // The extra passes let any step or result still queued be delivered, so the checks below
        // would also catch a late write or box.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QCOMPARE(world.written(), QByteArray("keep me"));
        QCOMPARE(QDir(world.dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList({"out.csv"}));
        QVERIFY(!world.box().startsWith("Export Success"));
    }

    // The file writer stops before the next line once asked, leaving the file as it was.
    void csvWriterCancelled() {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.csv");
        QVERIFY(App::writeCSVFile(path, {{"old"}}));
        int asked = 0;
        QString error = "unset";
        // The callback is asked once before each line. Its first call returns false and "a" goes
        // through, the second returns true before "b", and "c" is never asked about, which leaves
        // the count at 2.
        QVERIFY(!App::writeCSVFile(path, {{"a"}, {"b"}, {"c"}}, &error,
                                   [&asked] { return ++asked == 2; }));
        QCOMPARE(asked, 2);
        // Cancelling returns false with an empty error, so a caller can tell it from a write that
        // failed. The "unset" put in beforehand proves that the writer clears the string.
        QVERIFY(error.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList({"out.csv"}));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old\r\n"));
    }

    // The wording depends on the type, the direction and the self-destroy mark. A plain text gives
    // its own content even when sent, without "You sent", but the mark overrides that and hides
    // the content, as the last row shows.
    void contentTexts_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("burn");
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << int(Xmpp::Message::Text) << true << false << "the text";
        QTest::newRow("audio in") << int(Xmpp::Message::Audio) << false << false
                                  << "sent you a piece of audio";
        QTest::newRow("video out")
            << int(Xmpp::Message::Video) << true << false << "You sent a video";
        QTest::newRow("file in") << int(Xmpp::Message::File) << false << false << "sent you a file";
        QTest::newRow("card out") << int(Xmpp::Message::Card) << true << false << "You sent a card";
        QTest::newRow("review in")
            << int(Xmpp::Message::GroupReview) << false << false << "started a review";
        QTest::newRow("share out")
            << int(Xmpp::Message::Share) << true << false << "You sent a share";
        QTest::newRow("tips") << int(Xmpp::Message::Tips) << false << false << "unkown";
        QTest::newRow("burnt text out")
            << int(Xmpp::Message::Text) << true << true << "You sent a self-destroy message";
    }
    void contentTexts() {
        QFETCH(int, type);
        QFETCH(bool, sent);
        QFETCH(bool, burn);
        Xmpp::Message m(QStringLiteral("x"));
        m.setType(Xmpp::Message::ChatMessageType(type));
        m.setDir(sent ? Xmpp::Message::Send : Xmpp::Message::Recv);
        m.setContent(QStringLiteral("the text"));
        if (burn) m.setBurnType(Xmpp::Message::BurnShould);
        // QTEST fetches the expected value from the "text" column itself, which is why that column
        // has no QFETCH above.
        QTEST(ProfileGroupInner::getExportMsgShowContent(&m), "text");
    }

    // ---- the QR code ----

    void qrRequest() {
        Xmpp::Group group(QStringLiteral("u1_2"));
        const QString request = profileQrRequest(QStringLiteral("groupinfo"), &group);
        const QString bi = QString::fromLatin1(
            QByteArray("eyJpbmZvIjoiIiwibmFtZSI6InUxXzIiLCJ0eXBlIjoiZ3JvdXBpbmZvIn0=").toHex());
        // The description is encoded as base64 and then as hexadecimal, two digits a character, so
        // 60 characters become 120. The 7 characters before it and the 12 after it bring the whole
        // request to 139.
        QCOMPARE(bi.size(), 120);
        QVERIFY(bi.startsWith("65794a70626d5a76"));
        QCOMPARE(request, "{\"bi\":\"" + bi + "\",\"ver\":\"2\"}");
        QCOMPARE(request.size(), 139);
        // The kinds differ only in their word; a public id and non-ASCII names stay UTF-8
        // inside the hexadecimal.
        Xmpp::Channel channel(QStringLiteral("u1_2"));
        channel.setOrvoId(QString::fromUtf8("n\xC3\xA9ws"));
        const QString channelRequest = profileQrRequest(QStringLiteral("channelinfo"), &channel);
        // Undoes the layers from the outside in: the JSON object, the hexadecimal, then the
        // base64. What is left is the description, with the public id under "info" and the peer's
        // own id under "name".
        const QByteArray described = QByteArray::fromBase64(QByteArray::fromHex(
            QJsonDocument::fromJson(channelRequest.toUtf8())["bi"].toString().toLatin1()));
        QCOMPARE(QString::fromUtf8(described),
                 QString::fromUtf8(
                     "{\"info\":\"n\xC3\xA9ws\",\"name\":\"u1_2\",\"type\":\"channelinfo\"}"));
    }

    void qrReply_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("image");
        const QByteArray png = pngBase64();
        QTest::newRow("success") << QByteArray("{\"return_code\":0,\"qr_code\":\"" + png + "\"}")
                                 << true;
        // This reply carries the same picture as the successful one, so the return code alone
        // decides. The next rows show that the code must be present and be the number 0: the text
        // "0" does not count, and 0.5 must not be cut down to 0.
        QTest::newRow("refused") << QByteArray("{\"return_code\":3,\"qr_code\":\"" + png + "\"}")
                                 << false;
        QTest::newRow("no code") << QByteArray("{\"qr_code\":\"" + png + "\"}") << false;
        QTest::newRow("code as text")
            << QByteArray("{\"return_code\":\"0\",\"qr_code\":\"" + png + "\"}") << false;
        QTest::newRow("fraction") << QByteArray("{\"return_code\":0.5,\"qr_code\":\"" + png + "\"}")
                                  << false;
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << false;
        // A return code of 0 is not enough: the content must also load as a picture, or the reply
        // counts as having none.
        QTest::newRow("no picture")
            << QByteArray("{\"return_code\":0,\"qr_code\":\"aGVsbG8=\"}") << false;
        QTest::newRow("empty picture")
            << QByteArray("{\"return_code\":0,\"qr_code\":\"\"}") << false;
    }
    void qrReply() {
        QFETCH(QByteArray, body);
        QFETCH(bool, image);
        QCOMPARE(!profileQrReplyImage(body).isEmpty(), image);
    }

    // Over HTTPS to the stand-in: the body is "info=" and the request as it stands; the
    // server's picture shows, and a refusal or no server shows the code of the request.
    void qrThroughServer() {
        AppServerStandIn app;
        QVERIFY(app.start());
        // The server's certificate is signed by its own authority, which has to be added before
        // the first request or the HTTPS connection would be rejected. The host and port set below
        // are global as well.
        OrvoNetWork::setExtraCaCertificates({app.caCertificate()});
        Xmpp::server().appSrvHost = QStringLiteral("127.0.0.1");
        Xmpp::server().appSrvPort = app.port();
        const QByteArray png = pngBase64();
        app.setRow("/app/get_qr_code", 200, "{\"return_code\":0,\"qr_code\":\"" + png + "\"}");

        ExportWorld world;
        QrBoxes boxes;
        ScopedInstall<MainFeatureBoxes, &setMainFeatureBoxes> useBoxes{&boxes};
        ProfileGroupInner *page = world.open();
        QVERIFY(page);
        // Built from the same registered group as the page's own request, so the two texts must
        // match exactly.
        const QString request =
            profileQrRequest(QStringLiteral("groupinfo"), Xmpp::peerData()->group("u1_7"));
        emit page->qrCodeLink()->clicked();
        // The answer arrives through the event loop, so the test waits for the box. The list grows
        // by one with each click, which makes its size tell which reply has been handled.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.asked.size(), 1, 60000);
        QCOMPARE(boxes.asked.first(), "image " + QString::fromLatin1(png));
        const QList<TestServers::HttpTestServer::Request> sent = app.requestsTo("/app/get_qr_code");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        QCOMPARE(sent.first().body, "info=" + request.toUtf8());

        app.setRow("/app/get_qr_code", 200, "{\"return_code\":1}");
        emit page->qrCodeLink()->clicked();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.asked.size(), 2, 60000);
        QCOMPARE(boxes.asked.last(), "text " + request);

        // An error status, whose body also lacks a return code, ends in the same fallback as a
        // refusal: the box gets the request's text to show as a code.
        app.setRow("/app/get_qr_code", 500, "{}");
        emit page->qrCodeLink()->clicked();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.asked.size(), 3, 60000);
        QCOMPARE(boxes.asked.last(), "text " + request);

        // Takes back the global settings made at the top, so that nothing later in the process is
        // directed to this server once it is gone.
        OrvoNetWork::setExtraCaCertificates({});
        Xmpp::server().appSrvHost.clear();
        Xmpp::server().appSrvPort = 0;
    }
};

// Generates a main() that creates the application object and runs the private slots. The moc
// output is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(ProfileExportTest)
#include "tst_profileexport.moc"
