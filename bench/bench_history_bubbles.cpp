// Scrolling through a chat of 2,000 messages drawn with the program's own bubbles: texts of
// differing lengths, pictures, files and replies, incoming and outgoing, made by the
// program's item factory. One wheel step moves the view by what a wheel notch scrolls and
// repaints the whole screen of the list (the most a step can cost); the goal is under 8 ms
// of program time a step. Beside it, as the reference, the same screen filled with plain
// lines of text drawn with QPainter, one line per row a screen holds. Printed last: the time a
// wheel step takes and its ratio to the reference. With TESSALY_BENCH_SHOT=<file.png> the
// last screen painted is saved there.

#include "history/HistoryInner.h"

#include "BenchRatio.h"
#include "app/AppCorners.h"
#include "history/BubbleWorld.h"
#include "history/HistoryMessageFactory.h"
#include "history/HistoryTexts.h"
#include "history/ListWorld.h"
#include "session/message/Attachment.h"
#include "session/message/Message.h"
#include "support/ShownWindow.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeWindowScreens.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <memory>

namespace {

constexpr int kMessages = 2000;
constexpr int kWidth = 520;
constexpr int kScreen = 600;

// What one wheel notch scrolls: the platform's lines per notch, of the list's line step.
int wheelStep(const ScrollArea *scroll) {
    return QApplication::wheelScrollLines() * scroll->verticalScrollBar()->singleStep();
}

struct Chat {
    BubbleWorld::World world;
    HistoryMessageFactory factory;
    HistoryWorld::ScopedFactory useFactory{&factory};
    TestSupport::FakeWindowScreens screens{&world.history.log};
    TestSupport::ScopedWindowScreens useScreens{&screens};
    TestSupport::ShownWindow shown;
    std::unique_ptr<ListWorld::RecordingChatScreen> screen;
    ScrollArea *scroll = nullptr;
    HistoryInner *list = nullptr;
    History *history = nullptr;

    Chat() {
        history = world.single;
        const qint64 start = 1700000000000LL;
        for (int i = 0; i < kMessages; ++i) {
            const bool out = i % 3 == 0;
            Xmpp::Message *m = world.message(QStringLiteral("m%1").arg(i), history, out, text(i));
            m->setTimestamp(QString::number(start + qint64(i) * 90000));
            m->setReadState(Xmpp::Message::Read);
            m->setState(Xmpp::Message::Success);
            m->setSeqNo(i + 1);
            Xmpp::Attachment attachment;
            switch (i % 10) {
            case 3: // a picture
                m->setType(Xmpp::Message::Image);
                m->setContent(QString());
                (void)attachment.setWidth(640 + i % 7 * 40);
                (void)attachment.setHeight(480);
                attachment.setThumbKey(QStringLiteral("thumb%1").arg(i));
                attachment.setSourceKey(QStringLiteral("photo%1").arg(i));
                m->setAttachment(attachment);
                break;
            case 6: // a file
                m->setType(Xmpp::Message::File);
                m->setContent(QString());
                attachment.setSourceUrl(QStringLiteral("/home/u/Quarterly report %1.pdf").arg(i));
                (void)attachment.setSourceSize(1300000 + i * 17);
                attachment.setSourceKey(QStringLiteral("file%1").arg(i));
                m->setAttachment(attachment);
                break;
            case 8: // a reply to the message before
                BubbleWorld::World::quote(m, QStringLiteral("u8"), Xmpp::Message::Text,
                                          text(i - 1));
                break;
            default: break;
            }
            history->addNewMessage(m, NewMessageLast);
        }
        screen = std::make_unique<ListWorld::RecordingChatScreen>(&world.history.log);
        screen->resize(kWidth, kScreen);
        scroll = new ScrollArea(screen.get(), st::historyScroll, false);
        scroll->setGeometry(0, 0, kWidth, kScreen);
        list = new HistoryInner(screen.get(), scroll, history);
        scroll->setWidget(list);
        screen->show();
        list->recountMsgHeight(nullptr);
        list->updateListViewSize(false, false, true, false, 0);
        scroll->scrollToY(0);
    }
    ~Chat() {
        delete list;
        screen.reset();
    }

    // Lines of differing lengths, a link now and then, as in a real chat.
    static QString text(int i) {
        QString t = QStringLiteral("Message %1 about the plan for the week").arg(i);
        for (int k = 0; k < i % 5; ++k)
            t += QStringLiteral(", and a few more words on the next step of it");
        if (i % 7 == 0) t += QStringLiteral(" https://example.org/notes/%1").arg(i);
        return t;
    }
};

Chat *gChat = nullptr;
int gRowsPerScreen = 0; // rows a step drew, for the reference

// One wheel step down (up again at the end), then the screen repainted.
void BM_WheelStepRealBubbles(benchmark::State &state) {
    Chat &chat = *gChat;
    QImage image(kWidth, kScreen, QImage::Format_ARGB32_Premultiplied);
    const int step = wheelStep(chat.scroll);
    const int bottom = chat.list->height() - kScreen;
    int top = 0;
    int direction = 1;
    for (auto _ : state) {
        if (top + step * direction > bottom || top + step * direction < 0) direction = -direction;
        top += step * direction;
        chat.scroll->scrollToY(top);
        const int shown = chat.scroll->scrollTop();
        image.fill(Qt::white); // the window's background under the list
        chat.list->render(&image, QPoint(), QRegion(QRect(0, shown, kWidth, kScreen)),
                          QWidget::RenderFlags());
        benchmark::DoNotOptimize(image.constBits());
    }
    // To look at what was measured: TESSALY_BENCH_SHOT names a picture of the last screen.
    const QString shot = qEnvironmentVariable("TESSALY_BENCH_SHOT");
    if (!shot.isEmpty()) (void)image.save(shot);
    // Rows on a screen, on average over the chat.
    gRowsPerScreen = int(qint64(kMessages) * kScreen / qMax(1, chat.list->height())) + 1;
    state.counters["rowsPerScreen"] = double(gRowsPerScreen);
    state.counters["stepPx"] = step;
}

// The same screen, its rows as plain lines of text.
void BM_PlainLinesReference(benchmark::State &state) {
    QImage image(kWidth, kScreen, QImage::Format_ARGB32_Premultiplied);
    const int rows = qMax(1, gRowsPerScreen);
    const int line = kScreen / rows;
    int first = 0;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(st::msgFont->qfont);
        p.setPen(Qt::black);
        for (int r = 0; r < rows; ++r)
            p.drawText(10, r * line + line - 4, Chat::text(first + r).left(60));
        p.end();
        ++first;
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestSupport::TempWorkingDir dir(false);
    style::startManager();
    anim::startManager();
    historyInit();
    App::prepareAllCorners();
    BubbleWorld::setBubbleIcons();
    benchmark::Initialize(&argc, argv);
    double stepMs = -1;
    {
        Chat chat;
        gChat = &chat;
        benchmark::RegisterBenchmark("BM_WheelStepRealBubbles", BM_WheelStepRealBubbles)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5);
        benchmark::RegisterBenchmark("BM_PlainLinesReference", BM_PlainLinesReference)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5);
        TimeKeepingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.printTimeRatio("BM_WheelStepRealBubbles/repeats:5",
                                "BM_PlainLinesReference/repeats:5");
        stepMs = reporter.time("BM_WheelStepRealBubbles/repeats:5");
        gChat = nullptr;
    }
    if (stepMs >= 0)
        std::printf("program time per wheel step, %d real bubbles: %.2f ms (goal: under 8 ms)\n",
                    kMessages, stepMs);
    BubbleWorld::clearBubbleIcons();
    App::releaseCorners();
    benchmark::Shutdown();
    anim::stopManager();
    return 0;
}
