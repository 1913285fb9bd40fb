// The media and message links for a person to try: one button per link class over test
// records (a downloaded video, a voice message and a document without copies, a song, a
// photo, message links with test names), and below them what each click did, as the
// recording doubles of the main content, the history items, the file opening and the save
// dialog saw it; beside them the peers' default pictures and the eight peer colours.
// "--shot <file.png>" clicks every link once, saves the window's picture and quits.

#include "app/DefaultAvatars.h"
#include "app/MediaLinks.h"
#include "app/MessageLinks.h"
#include "app/structs.h"
#include "core/settings.h"
#include "storage/localdb.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeLinkTargets.h"
#include "support/fakes/FakeSaveDialog.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/filedialog.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

using namespace TestSupport;

namespace {

// The default pictures in a row and the peer colours as discs.
class Pictures : public QWidget {
public:
    Pictures() { setFixedSize(5 * 64 + 8 * 40 + 60, 120); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        int x = 4;
        for (const ImagePtr &image : {userDefAvatar(0), userDefAvatar(1), groupDefAvatar(),
                                      channelDefAvatar(), botDefAvatar()}) {
            p.drawPixmap(x, 4, image->pixCircled(60, 60));
            x += 64;
        }
        x = 4;
        for (int i = 0; i < 8; ++i) {
            p.drawPixmap(x, 70, userDefPhoto(i)->pix(44, 44));
            x += 48;
        }
        for (int i = 0; i < 8; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(peerColor(i)->color);
            p.drawEllipse(QRect(330 + 40 * i, 20, 32, 32));
        }
    }
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    TempWorkingDir dir;
    if (!Local::DB::initDB(QStringLiteral("gallery"), QByteArray(32, 'g'))) return 1;
    style::startManager();

    CallLog log;
    FakeMainContentTargets content(&log);
    FakeHistoryRegistry histories(&log);
    FakeLinkItems items(&log, &histories);
    FakeFileOpener opener(&log);
    ScopedMainContentTargets useContent(&content);
    ScopedLinkItems useItems(&items);
    ScopedFileOpener useOpener(&opener);
    // The save dialog answers with a file in the gallery's folder and says so in the log.
    FakeSaveDialog dialog;
    dialog.answerFor = [&log, &dir](const QStringList &shown) -> QString {
        const QString name = QFileInfo(shown[1]).fileName();
        log.add(QStringLiteral("dialog \"%1\" %2 [%3]").arg(shown[0], name, shown[2]));
        return dir.path() + QStringLiteral("chosen-") + name;
    };
    setFileDialogBackend(&dialog);
    cSetAskDownloadPath(true);
    cSetDialogLastPath(dir.path());

    // The records: a downloaded video, a voice message and a document without copies, a song.
    const QString clip = dir.path() + QStringLiteral("clip.mp4");
    QFile(clip).open(QIODevice::WriteOnly);
    VideoData video("gallery-video", "v-key", 1000, 3, 2, 2, ImagePtr(), false, {}, 10);
    video.location = FileLocation(StorageFileUnknown, clip);
    AudioData audio("gallery-voice", "a-key", 1000, 10, false, {}, 1, "audio/mp3");
    DocumentData document("gallery-doc", "report.pdf", "d-key", 1000, "application/pdf", ImagePtr(),
                          false, {}, 10);
    PhotoData photo("gallery-photo", 1000, ImagePtr(), ImagePtr(), ImagePtr());

    const std::vector<std::pair<QString, TextLinkPtr>> links = {
        {"PhotoLink", TextLinkPtr(new PhotoLink(&photo))},
        {"VideoOpenLink", TextLinkPtr(new VideoOpenLink(&video))},
        {"VideoSaveLink", TextLinkPtr(new VideoSaveLink(&video))},
        {"VideoCancelLink", TextLinkPtr(new VideoCancelLink(&video))},
        {"AudioOpenLink", TextLinkPtr(new AudioOpenLink(&audio))},
        {"AudioSaveLink", TextLinkPtr(new AudioSaveLink(&audio))},
        {"AudioCancelLink", TextLinkPtr(new AudioCancelLink(&audio))},
        {"DocumentOpenLink", TextLinkPtr(new DocumentOpenLink(&document))},
        {"DocumentSaveLink", TextLinkPtr(new DocumentSaveLink(&document))},
        {"DocumentCancelLink", TextLinkPtr(new DocumentCancelLink(&document))},
        {"DocumentOpenInFolderLink", TextLinkPtr(new DocumentOpenInFolderLink(&document))},
        {"DocumentSaveAsLink", TextLinkPtr(new DocumentSaveAsLink(&document))},
        {"GroupVoteOpenLink", TextLinkPtr(new GroupVoteOpenLink("team", 7))},
        {"GroupReviewOpenLink", TextLinkPtr(new GroupReviewOpenLink("team", 8))},
        {"FailedMsgResendLink", TextLinkPtr(new FailedMsgResendLink("ann", "m-1"))},
        {"GroupReadStateLink", TextLinkPtr(new GroupReadStateLink("team", "m-2"))},
        {"ShareMsgOpenLink", TextLinkPtr(new ShareMsgOpenLink(" https://share.example/p "))},
        {"ChannelArticleOpenLink", TextLinkPtr(new ChannelArticleOpenLink("news", "a1", "{}"))},
        {"MessageLink", TextLinkPtr(new MessageLink("bob", "m-3"))},
        {"CommentsLink", TextLinkPtr(new CommentsLink())},
        {"PeerLink", TextLinkPtr(new Xmpp::PeerLink("carol"))},
    };

    QWidget window;
    window.setWindowTitle(QStringLiteral("Links"));
    auto *layout = new QGridLayout(&window);
    auto *output = new QPlainTextEdit;
    output->setReadOnly(true);
    output->setMinimumSize(900, 480);
    const auto click = [&](const QString &name, const TextLinkPtr &link) {
        log.clear();
        link->onClick(Qt::LeftButton);
        const QString did = log.calls().isEmpty() ? QStringLiteral("(nothing)")
                                                  : log.calls().join(QStringLiteral("; "));
        output->appendPlainText(name + QStringLiteral(" [") + link->type() + QStringLiteral("]: ") +
                                did);
    };
    int i = 0;
    for (const auto &entry : links) {
        auto *button = new QPushButton(entry.first);
        QObject::connect(button, &QPushButton::clicked,
                         [&, entry] { click(entry.first, entry.second); });
        layout->addWidget(button, i / 4, i % 4);
        ++i;
    }
    layout->addWidget(new Pictures, i / 4 + 1, 0, 1, 4);
    layout->addWidget(output, i / 4 + 2, 0, 1, 4);
    window.show();

    const QStringList args = app.arguments();
    const int shot = args.indexOf(QStringLiteral("--shot"));
    if (shot >= 0 && shot + 1 < args.size()) {
        for (const auto &entry : links) click(entry.first, entry.second);
        QTimer::singleShot(200, [&] {
            const bool saved = window.grab().save(args[shot + 1]);
            app.exit(saved ? 0 : 1);
        });
    }
    const int code = app.exec();
    setFileDialogBackend(nullptr);
    clearAllImages();
    Local::DB::closeDB();
    return code;
}
