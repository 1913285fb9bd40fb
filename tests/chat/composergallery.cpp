// The composer of a group on a window of its own, with a recorder that runs on its own
// thread and counts 48000 samples a second of real time, and the emoji panel over it as the
// chat screen hangs it on the emoji button. For a person, and for tst_xcomposer and
// tst_xemojipan on an X server: it prints "geometry <part> x y width height" for the window,
// the composer, the record button's place, the emoji button, the panel's people tab and the
// third people emoji once that tab has scrolled its section to the top, "ready" once shown,
// and one line "onAudioRecordDone <samples>" for each recording the chat screen would upload.
// The floating helpers over it and their lines: floatingpanels.h.

#include "app/AppResources.h"
#include "chat/ComposerHost.h"
#include "chat/EmojiPan.h"
#include "chat/InputToolBar.h"
#include "core/settings.h"
#include "floatingpanels.h"
#include "lang/lang.h"
#include "support/fakes/SilentFieldDelegate.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatcheckbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

void report(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void reportGeometry(const QString &name, QWidget *w, QRect r = QRect()) {
    if (r.isNull()) r = w->rect();
    const QPoint global = w->mapToGlobal(r.topLeft());
    report(QStringLiteral("geometry %1 %2 %3 %4 %5")
               .arg(name)
               .arg(global.x())
               .arg(global.y())
               .arg(r.width())
               .arg(r.height()));
}

// Counts a tenth of a second of samples per update, on a thread of its own, while it runs.
class ThreadRecorder final : public ComposerRecorder {
public:
    ThreadRecorder() {
        _worker.moveToThread(&_thread);
        _thread.start();
        QMetaObject::invokeMethod(&_worker, [this] {
            _timer = new QTimer(&_worker);
            QObject::connect(_timer, &QTimer::timeout, &_worker, [this] {
                emit onUpdate(qint16(6000), qint32(_clock.elapsed() * 48));
            });
        });
    }
    ~ThreadRecorder() override {
        _thread.quit();
        _thread.wait();
    }
    void start() override {
        QMetaObject::invokeMethod(&_worker, [this] {
            _clock.start();
            _timer->start(100);
        });
    }
    void stop(bool needResult) override {
        QMetaObject::invokeMethod(&_worker, [this, needResult] {
            _timer->stop();
            if (needResult) emit onDone(QByteArray("voice"), qint32(_clock.elapsed() * 48));
        });
    }

private:
    QThread _thread;
    QObject _worker;
    QTimer *_timer = nullptr; // the worker's, on its thread
    QElapsedTimer _clock;
};

class GalleryHost final : public ComposerHost {
public:
    ThreadRecorder rec;
    ComposerRecorder *recorder() override { return &rec; }
    void activateContent() override {}
    // A group is open; the composer only carries its name.
    QString openChatName() const override { return QStringLiteral("group"); }
};

// The chat screen of a group, as far as the composer asks.
class GroupChat final : public TestSupport::SilentFieldDelegate {
public:
    void onAudioRecordDone(QByteArray, int samples, QString) override {
        report(QStringLiteral("onAudioRecordDone %1").arg(samples));
    }
    void onClickURL(QString url) override { report(QStringLiteral("url ") + url); }
    void onClickText(QString text) override { report(QStringLiteral("text ") + text); }
    void onAudioRecordDoneFor(const QString &, QByteArray, int samples) override {
        report(QStringLiteral("onAudioRecordDone %1").arg(samples));
    }
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    style::startManager();
    anim::startManager();
    App::BuiltInMedia media;
    media.initMedia();
    cSetHasAudioCapture(true);
    int result = 0;
    {
        GalleryHost host;
        Chat::setComposerHost(&host);
        GroupChat chat;
        QWidget window;
        window.resize(720, 520);
        window.setObjectName(QStringLiteral("gallery"));
        window.setStyleSheet(QStringLiteral("#gallery { background: #eeeeee }"));
        auto *composer = new InputToolBar(&window, &chat, st::taMsgField, lang(lng_message_ph));
        composer->resize(720, 100);
        composer->updateRecordStatus();
        composer->setBotMenu(
            QStringLiteral(R"([{"name":"Site","content":"https://example.com","type":0},)"
                           R"({"name":"Hello","content":"hello","type":1}])"));
        composer->move(0, window.height() - composer->height());

        // The panel as the chat screen keeps it: hidden, just above the composer at the
        // right, as high as the room there allows, on the emoji button.
        auto *pan = new EmojiPan(&window);
        pan->hide();
        auto placePan = [&window, composer, pan] {
            const QMargins pad = st::dropdownDef.padding;
            pan->setMaxHeight(composer->y() - pad.top() - pad.bottom());
            pan->move(window.width() - pan->width(), composer->y() - pan->height() + pad.bottom());
        };
        placePan();
        composer->installEmojiEventFilter(pan);
        QObject::connect(pan, &EmojiPan::emojiSelected, composer, &InputToolBar::emojiSelected);
        GalleryPanels panels(&window, composer, report);
        window.show();

        auto *poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, [&window, composer, pan, placePan, poll] {
            if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
            poll->stop();
            composer->move(0, window.height() - composer->height());
            placePan();
            reportGeometry(QStringLiteral("window"), &window);
            reportGeometry(QStringLiteral("composer"), composer);
            InputToolBarText *bar = composer->textBar();
            reportGeometry(QStringLiteral("record"), bar,
                           bar->control(InputToolBarText::Control::Send)->geometry());
            reportGeometry(QStringLiteral("emoji"), bar,
                           bar->control(InputToolBarText::Control::Emoji)->geometry());
            reportGeometry(QStringLiteral("emojiPan"), pan);
            FlatRadiobutton *people = pan->tab(dbietPeople);
            reportGeometry(QStringLiteral("peopleTab"), people);
            EmojiPanInner *grid = pan->inner();
            const int third = EmojiPanInner::kSectionStep + 2;
            reportGeometry(QStringLiteral("peopleThird"), pan->scrollArea()->viewport(),
                           grid->emojiRect(third).translated(grid->x(), -grid->sectionTop(1)));
            report(QStringLiteral("ready"));
        });
        poll->start(20);
        result = app.exec();
        Chat::setComposerHost(nullptr);
    }
    media.deinitMedia(true);
    anim::stopManager();
    return result;
}
