// Scrolling through a chat list of 1,000 chats whose rows are the program's own: each with a
// picture, a name, a time, an unread count and the preview of its last message drawn by the
// message item itself (texts, pictures, files, replies; in groups with the sender's name), as
// the program's item factory makes them and no preview drawer stands in. One wheel step
// moves the list by what a wheel notch scrolls and repaints the whole screen of it (the most
// a step can cost); the goal is under 8 ms of program time a step. Beside it, as the
// reference, the same screen filled with plain lines of text drawn with QPainter, two a row
// (the name and the preview). Printed last: the time a wheel step takes and its ratio to the
// reference. With TESSALY_BENCH_SHOT=<file.png> the last screen painted is saved there.

#include "main/dialogs/dialogsinner.h"

#include "BenchRatio.h"
#include "app/AppCorners.h"
#include "history/HistoryMessageFactory.h"
#include "history/HistoryTexts.h"
#include "session/message/Attachment.h"
#include "session/message/Message.h"
#include "support/ChatListWorld.h"
#include "support/fakes/FakeDialogsHost.h"
#include "support/fakes/FakePeerEnvironment.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>

namespace {

constexpr int kChats = 1000;
constexpr int kWidth = 350;
constexpr int kScreen = 600;
// A wheel notch: the platform's lines per notch of 20 pixels, as the list's scroll area
// steps.
constexpr int kLineStep = 20;

// Every chat shows the same green picture.
class Environment : public TestSupport::FakePeerEnvironment {
public:
    Xmpp::PeerImagePtr userDefAvatar(int) override { return _avatar; }
    Xmpp::PeerImagePtr groupDefAvatar() override { return _avatar; }

private:
    Xmpp::PeerImagePtr _avatar{new TestSupport::FakePeerImage("avatar", true, QColor(20, 160, 80))};
};

struct ChatList {
    Environment environment;
    TestSupport::ScopedPeerEnvironment useEnvironment{&environment};
    TestSupport::ChatListWorld world;
    HistoryMessageFactory factory;
    TestSupport::ChatListWorld::ScopedFactory useFactory{&factory};
    TestSupport::CallLog log;
    TestSupport::FakeDialogsHost host{&log};
    TestSupport::ScopedDialogsHost useHost{&host};
    QWidget parent;
    std::unique_ptr<DialogsInner> list;

    ChatList() {
        parent.resize(kWidth, kScreen);
        list = std::make_unique<DialogsInner>(&parent, &host);
        list->resize(kWidth, list->height());
        world.host.list = list.get();
        const QStringList first = {"Anna", "Ben", "Carl", "Dana", "Erik", "Fran", "Gus", "Hana"};
        QStringList contacts;
        for (int i = 0; i < kChats; ++i) {
            const QString user = QStringLiteral("u%1").arg(1000 + i);
            world.addUser(user, first[i % first.size()] + QStringLiteral(" Lindqvist %1").arg(i));
            contacts << user;
            // Every fourth chat is a group whose last message comes from one of its members.
            const bool group = i % 4 == 3;
            const QString chat = group ? QStringLiteral("u100_%1").arg(i) : user;
            if (group)
                world.addGroup(chat, QStringLiteral("Project team %1").arg(i),
                               {QStringLiteral("u100"), user});
            Xmpp::Message *m = world.message(chat + "-last", chat, 1700000000 + i, preview(i));
            if (group) {
                m->setChatType(Xmpp::Message::GroupChat);
                m->setSrc(user);
            }
            Xmpp::Attachment attachment;
            switch (i % 5) {
            case 1:
                m->setType(Xmpp::Message::Image);
                m->setContent(QString());
                (void)attachment.setWidth(640);
                (void)attachment.setHeight(480);
                attachment.setThumbKey(QStringLiteral("thumb%1").arg(i));
                m->setAttachment(attachment);
                break;
            case 2:
                m->setType(Xmpp::Message::File);
                m->setContent(QString());
                attachment.setSourceUrl(QStringLiteral("/home/u/Minutes %1.docx").arg(i));
                (void)attachment.setSourceSize(250000 + i);
                m->setAttachment(attachment);
                break;
            case 3:
                m->setType(Xmpp::Message::Text);
                m->setReplyInfo(preview(i + 1), Xmpp::Message::Text, user,
                                QStringLiteral("q%1").arg(i), QString());
                m->setReplyState(true);
                break;
            default: m->setType(Xmpp::Message::Text); break;
            }
            History *h = world.history(chat);
            h->setLastMessage(h->addToHistory(m), true);
            if (i % 3 == 0) h->setUnreadCount(1 + i % 40, false);
        }
        Xmpp::peerData()->setContacts(contacts, false);
    }
    ~ChatList() {
        world.host.list = nullptr;
        list.reset();
    }

    static QString preview(int i) {
        return QStringLiteral("See you at the review on Thursday, the notes for item %1 are in "
                              "the shared folder")
            .arg(i);
    }
};

ChatList *gList = nullptr;

int wheelStep() { return QApplication::wheelScrollLines() * kLineStep; }

// One wheel step down (up again at the end), then the screen repainted.
void BM_WheelStepRealRows(benchmark::State &state) {
    ChatList &chats = *gList;
    QImage canvas(kWidth, kScreen, QImage::Format_ARGB32_Premultiplied);
    const int step = wheelStep();
    const int bottom = chats.list->height() - kScreen;
    int top = 0;
    int direction = 1;
    for (auto _ : state) {
        if (top + step * direction > bottom || top + step * direction < 0) direction = -direction;
        top += step * direction;
        canvas.fill(Qt::white);
        Painter p(&canvas);
        p.translate(0, -top);
        chats.list->paintRegion(p, QRegion(0, top, kWidth, kScreen), false);
        p.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
    const QString shot = qEnvironmentVariable("TESSALY_BENCH_SHOT");
    if (!shot.isEmpty()) (void)canvas.save(shot);
    state.counters["rowsPerScreen"] = double(kScreen) / st::dlgHeight + 1;
    state.counters["stepPx"] = step;
}

// The same screen, two plain lines of text a row.
void BM_PlainLinesReference(benchmark::State &state) {
    QImage canvas(kWidth, kScreen, QImage::Format_ARGB32_Premultiplied);
    const int rows = kScreen / st::dlgHeight + 1;
    int first = 0;
    for (auto _ : state) {
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        p.setFont(st::dlgHistFont->qfont);
        p.setPen(Qt::black);
        for (int r = 0; r < rows; ++r) {
            const int y = r * st::dlgHeight;
            p.drawText(70, y + 24, QStringLiteral("Anna Lindqvist %1").arg(first + r));
            p.drawText(70, y + 48, ChatList::preview(first + r).left(40));
        }
        p.end();
        ++first;
        benchmark::DoNotOptimize(canvas.constBits());
    }
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    style::startManager();
    anim::startManager();
    historyInit();
    App::prepareAllCorners();
    benchmark::Initialize(&argc, argv);
    double stepMs = -1;
    {
        ChatList chats;
        gList = &chats;
        benchmark::RegisterBenchmark("BM_WheelStepRealRows", BM_WheelStepRealRows)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5);
        benchmark::RegisterBenchmark("BM_PlainLinesReference", BM_PlainLinesReference)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5);
        TimeKeepingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.printTimeRatio("BM_WheelStepRealRows/repeats:5",
                                "BM_PlainLinesReference/repeats:5");
        stepMs = reporter.time("BM_WheelStepRealRows/repeats:5");
        gList = nullptr;
    }
    if (stepMs >= 0)
        std::printf("program time per wheel step, %d real chat rows: %.2f ms (goal: under 8 ms)\n",
                    kChats, stepMs);
    App::releaseCorners();
    benchmark::Shutdown();
    anim::stopManager();
    return 0;
}
