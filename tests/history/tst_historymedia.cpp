// The file, photo, video and voice media: layout by size and offered width, the picture that
// stays once the thumbnail is there and the loading dots' phase, display names and thumbnail
// widths, the save button and links by transfer state, the inline animated picture's size,
// the progress texts made only when their byte count changes, and the voice clip's status by
// player state and its automatic fetch.

#include "MediaBench.h"

#include "app/MediaLinks.h"
#include "files/AudioFileDownloder.h"
#include "files/OrvoCloudFileDownloader.h"
#include "history/HistoryFileMedia.h"
#include "history/HistoryPhotoMedia.h"
#include "history/HistoryVideoMedia.h"
#include "history/HistoryVoiceMedia.h"
#include "history/HistoryVoteMedia.h"
#include "lang/lang.h"
#include "lang/mediatexts.h"
#include "support/ImageBytes.h"
#include "support/MagickPixel.h"
#include "support/RecordingPaintDevice.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeCloudImageLoaders.h"
#include "ui/style/style_auto.h"

#include <QtTest>

using namespace MediaBench;

namespace {

// What a media painted: texts and the sprite cells drawn.
struct Painted {
    // The three lists are copies, so they outlive the recording device that paintRecorded() paints
    // on.
    QStringList texts;
    // Holds the source rectangle of each pixmap recorded, a thumbnail's as well as a sprite
    // cell's. Tests look for a known cell such as st::mediaDocInImg in it. Entry i belongs to
    // entry i of pixmapTargets, since both are appended in the same step.
    QVector<QRect> sprites;
    QVector<QRectF> pixmapTargets;
};

// Draws the media without its item around it and hands back what the device's engine noted down.
// Nothing is rasterised for the caller, so use it for which texts and cells appear, and
// paintImage() for colours. Each call is a real paint, with a paint's side effects: voiceFetch()
// uses it to start a download.
Painted paintRecorded(const MediaItem *item, bool selected = false) {
    RecordingPaintDevice device(QSize(800, 400));
    {
        // The inner scope ends the painter before the engine's lists are read and well before the
        // device is destroyed; a painter must not outlive its device.
        Painter p(&device);
        item->media->draw(p, item, selected);
    }
    Painted painted;
    for (const RecordedText &text : device.engine.texts) painted.texts << text.text;
    for (const RecordedPixmap &pixmap : device.engine.pixmaps) {
        painted.sprites << pixmap.source.toRect();
        painted.pixmapTargets << pixmap.target;
    }
    return painted;
}

// Paints into real pixels at the image's origin, so a point in the media has the same coordinates
// in the image. The grey of 128 lets a test tell three cases apart: a pixel left alone stays 128,
// a dark overlay brings it below 128, and a picture gives it its own colour.
QImage paintImage(const MediaItem *item, bool selected = false) {
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(128, 128, 128));
    {
        Painter p(&image);
        item->media->draw(p, item, selected);
    }
    return image;
}

// Asks the media what lies under a point and reduces the answer to the link's type name, which is
// easy to compare. No link gives an empty string, so the data rows write "" for "nothing to
// click". The cursor state starts at the default, so a media that leaves it alone reports the
// default.
QString linkType(const HistoryMedia *media, const MediaItem *item, int x, int y,
                 HistoryCursorState *stateOut = nullptr) {
    TextLinkPtr link;
    HistoryCursorState state = HistoryDefaultCursorState;
    media->getState(link, state, x, y, item);
    if (stateOut) *stateOut = state;
    return link ? QString(link->type()) : QString();
}

// Writes the document's file at `path` and points the document at it: the file is on disk.
bool putOnDisk(DocumentData *document, const QString &path, const QByteArray &bytes) {
    QFile file(path);
    // A short write counts as failure just like a file that cannot be opened, so callers can wrap
    // the call in QVERIFY and stop there.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
    // Closing flushes the bytes, so the file is complete on disk before the document is pointed at
    // it.
    file.close();
    document->location = FileLocation(StorageFileUnknown, path);
    return true;
}

// Carries out deleteLater() calls at once for all receivers of this thread. The tests run no event
// loop of their own in between, so without this the objects would stay alive into the next test.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

// QtTest runs the private slots in the order they are declared, pairs each x() with the rows of
// its x_data(), and calls cleanup() after each row. The environment, fake loaders, hooks and audio
// player are set up once and shared by all rows, so whatever a row changes in them has to be
// undone in cleanup().
class HistoryMediaTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Comes before anything is installed, because several tests need convert to make their
        // pictures.
        if (!TestSupport::haveMagick()) QSKIP("ImageMagick's convert is not installed");
        _dir = std::make_unique<TestSupport::TempWorkingDir>();
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        _useLoaders = std::make_unique<TestSupport::ScopedCloudImageLoaders>(&_loaders);
        _useHooks = std::make_unique<ScopedHooks>(&_hooks);
        _outputBefore = setAudioOutputDevice(&_noOutput);
        // The test keeps a plain pointer to the player while the unique_ptr hands ownership to the
        // caller. That pointer is how rows set position, rate and state, and it must not be used
        // once audioFinish() has run.
        _factoryBefore = setAudioPlayerFactory([this] {
            auto made = std::make_unique<VoicePlayer>();
            _player = made.get();
            return std::unique_ptr<AudioPlayer>(std::move(made));
        });
        // Output device and factory have to be in place by now: the check below passes only if the
        // factory has been called by the time audioInit() returns.
        audioInit();
        QVERIFY(_player);
    }
    void cleanupTestCase() {
        // Audio ends first, while the test's own device is still installed; only then are the
        // previous factory and device put back.
        audioFinish();
        setAudioPlayerFactory(_factoryBefore);
        setAudioOutputDevice(_outputBefore);
        _useHooks.reset();
        _useLoaders.reset();
        _env.reset();
        flushDeletes();
        // Runs before the directory goes, as thumbWidths() makes its pictures from files in there.
        clearAllImages();
        _dir.reset();
    }
    void cleanup() {
        // Pictures of pixmaps and cloud pictures belong to no registry: the test's own.
        for (Image *image : qAsConst(_owned)) delete image;
        // The pointers have just been deleted; left in the list, they would be deleted again after
        // the next row.
        _owned.clear();
        // Assigned in place, because ScopedHooks was given the address of this very object and
        // stays installed for the whole run. Recorded requests and a gif left by a row that
        // stopped early are dropped here.
        _hooks = Hooks();
        if (_player) {
            // The player is shared, so a row that leaves it playing (songStatus() does) would
            // otherwise change what a later row paints. Both the identity and the state are reset,
            // for voice and song alike.
            _player->voice = AudioMsgUid();
            _player->voiceState = AudioPlayerState::Stopped;
            _player->song = SongMsgUid();
            _player->songState = AudioPlayerState::Stopped;
        }
        flushDeletes();
    }

    // ---- Photo ----

    void photoLayout_data() {
        QTest::addColumn<QSize>("full");
        QTest::addColumn<int>("offered");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("element");
        // The picture is scaled to fit 420 on its longer side: 2000 x 1000 becomes 420 x 210,
        // although 600 is offered.
        QTest::newRow("wide, room to spare")
            << QSize(2000, 1000) << 600 << QSize(420, 210) << QSize(420, 210);
        // The offered 300 is now the tighter limit, and the height follows it: 300 x 1000 / 2000 =
        // 150.
        QTest::newRow("wide, narrow column")
            << QSize(2000, 1000) << 300 << QSize(300, 150) << QSize(300, 150);
        // Here the height meets the 420 limit: 420 / 1200 = 0.35, and 300 x 0.35 = 105. That is
        // still above the element's least width of 100, so element and picture agree.
        QTest::newRow("tall, room to spare")
            << QSize(300, 1200) << 600 << QSize(105, 420) << QSize(105, 420);
        // The offered width bounds the height as well: 200 / 1200 of 300 leaves a picture 50 wide.
        // The element stops at its least width of 100, so picture and element differ in this row.
        QTest::newRow("tall, never taller than offered")
            << QSize(300, 1200) << 200 << QSize(50, 200) << QSize(100, 200);
        // A small picture is not enlarged; only the element around it grows to 100 x 100.
        QTest::newRow("tiny") << QSize(10, 10) << 600 << QSize(10, 10) << QSize(100, 100);
    }
    void photoLayout() {
        QFETCH(QSize, full);
        QFETCH(int, offered);
        QFETCH(QSize, picture);
        QFETCH(QSize, element);
        QPixmap pixmap(full);
        pixmap.fill(Qt::red);
        // Only the full size is given. The photo is declared before the Hosted, so it is destroyed
        // after the media that holds its address.
        PhotoData photo(QStringLiteral("p"), 1, ImagePtr(), ImagePtr(),
                        own(ImagePtr(pixmap, QByteArray("PNG"))));
        Hosted hosted(QStringLiteral("m"), false, std::make_unique<HistoryPhoto>(&photo), offered);
        auto *media = static_cast<HistoryPhoto *>(hosted.media());
        // pixWidth() and pixHeight() give the picture as drawn, W() and height() the element that
        // holds it. The rows keep the two apart because the element has a least size and the
        // picture has none.
        QCOMPARE(QSize(media->pixWidth(), media->pixHeight()), picture);
        QCOMPARE(QSize(media->W(), media->height()), element);
    }

    // Nothing, then the thumbnail (the dots go on), then the full image, which never takes
    // the thumbnail's place; a size that reads 0 lays out as 1 x 1 in the smallest element.
    void photoLoading() {
        // Makes a cloud picture of side x side under the name `first`, the same name loaderOf()
        // later finds its loader by. It goes through own(), so cleanup() deletes it.
        const auto cloud = [this](const char *first, int side) {
            return own(
                ImagePtr(QString::fromLatin1(first), QString(), 0, false, QString(), side, side));
        };
        const QPoint centre(50, 50), corner(10, 10);
        {
            PhotoData empty(QStringLiteral("e"), 1, cloud("e-thumb", 0), cloud("e-medium", 0),
                            cloud("e-full", 0));
            Hosted hosted(QStringLiteral("e"), false, std::make_unique<HistoryPhoto>(&empty));
            auto *media = static_cast<HistoryPhoto *>(hosted.media());
            QCOMPARE(QSize(media->pixWidth(), media->pixHeight()), QSize(1, 1));
            QCOMPARE(QSize(media->W(), media->height()), QSize(100, 100));
            QVERIFY(media->animating());
            const QImage shot = paintImage(hosted.item.get());
            // The dots' box darkens the grey page under the empty picture.
            QVERIFY(qRed(shot.pixel(centre)) < 128);
            // Ten pixels from the corner the page is untouched, which shows that the dots' box
            // covers only the middle and that no picture has been drawn.
            QCOMPARE(shot.pixel(corner), QColor(128, 128, 128).rgb());
        }

        PhotoData photo(QStringLiteral("p"), 1, cloud("thumb", 100), cloud("medium", 100),
                        cloud("full", 100));
        Hosted hosted(QStringLiteral("m"), false, std::make_unique<HistoryPhoto>(&photo), 600);
        auto *media = static_cast<HistoryPhoto *>(hosted.media());
        QCOMPARE(QSize(media->pixWidth(), media->pixHeight()), QSize(100, 100));
        QVERIFY(media->animating());
        // Emptied so that the first entry afterwards comes from the paint below and not from the
        // layout before it.
        _hooks.asked.clear();
        QImage shot = paintImage(hosted.item.get());
        // value(0) yields a null item if nothing was asked, so the compare fails cleanly instead
        // of reading past the end.
        QCOMPARE(_hooks.asked.value(0), static_cast<const HistoryItem *>(hosted.item.get()));
        QVERIFY(qRed(shot.pixel(centre)) < 128);

        // Finds the fake loader by the picture's name, or gives null if none was made. The cast on
        // the last return is needed because both returns of a lambda must deduce the same type,
        // which a bare nullptr would not.
        const auto loaderOf = [this](const QString &first) {
            for (const auto &loader : _loaders.loaders) {
                if (loader->first == first) return loader.get();
            }
            return static_cast<TestSupport::FakeCloudImageLoad *>(nullptr);
        };
        QVERIFY(loaderOf("thumb") && loaderOf("full"));
        // Two plain colours tell the sources apart from here on: a red pixel is the thumbnail, a
        // blue one would be the full image.
        QImage red(100, 100, QImage::Format_RGB32), blue(100, 100, QImage::Format_RGB32);
        red.fill(Qt::red);
        blue.fill(Qt::blue);
        loaderOf("thumb")->finish(TestSupport::encodedImage(red, "PNG"));
        shot = paintImage(hosted.item.get());
        QCOMPARE(QColor(shot.pixel(corner)), QColor(Qt::red));
        QVERIFY(shot.pixel(centre) != QColor(Qt::red).rgb()); // the dots still run
        QVERIFY(media->animating());

        loaderOf("full")->finish(TestSupport::encodedImage(blue, "PNG"));
        // Laying out again gives the media its best chance to switch pictures. The shot must still
        // be red at the corner, so the thumbnail keeps its place even then. At the centre red also
        // means that the dots are gone.
        hosted.item->initDimensions();
        hosted.item->resize(600);
        shot = paintImage(hosted.item.get());
        QVERIFY(!media->animating());
        QCOMPARE(QColor(shot.pixel(corner)), QColor(Qt::red));
        QCOMPARE(QColor(shot.pixel(centre)), QColor(Qt::red));
    }

    void loaderDots_data() {
        QTest::addColumn<quint64>("ms");
        QTest::addColumn<int>("dot");
        QTest::addColumn<double>("opacity");
        // Each dot runs 150 ms behind the one before it over the 600 ms period: up in 150 ms,
        // down in 150 ms, then at the 0.1 floor.
        QTest::newRow("start, first dot") << quint64(0) << 0 << 0.1;
        QTest::newRow("start, second dot") << quint64(0) << 1 << 0.1;
        // With the third dot at its top at 0 ms, it began to rise at -150 ms, the second at -300
        // ms and the first at -450 ms. The first two have therefore fallen back to the floor by
        // now.
        QTest::newRow("start, third dot at its top") << quint64(0) << 2 << 1.0;
        QTest::newRow("75 ms, third dot halfway down") << quint64(75) << 2 << 0.55;
        // The first dot starts its next rise at -450 + 600 = 150 ms and reaches its top at 300 ms.
        // At 375 ms it is 75 ms into its fall, halfway between 1.0 and 0.1: 0.55.
        QTest::newRow("375 ms, first dot halfway down") << quint64(375) << 0 << 0.55;
        // The second dot is 150 ms behind, so it starts at 300 ms and at 375 ms is halfway up,
        // with the same 0.55.
        QTest::newRow("375 ms, second dot halfway up") << quint64(375) << 1 << 0.55;
        // 975 - 600 = 375, so the value must equal that of the 375 ms row for the same dot.
        QTest::newRow("one period later") << quint64(975) << 0 << 0.55;
    }
    void loaderDots() {
        QFETCH(quint64, ms);
        QFETCH(int, dot);
        QFETCH(double, opacity);
        // The opacity is computed in floating point, so values like 0.55 are compared with a
        // tolerance.
        QVERIFY(qAbs(HistoryPhoto::loaderDotOpacity(ms, dot) - opacity) < 1e-9);
    }

    // ---- File ----

    void fileNames_data() {
        QTest::addColumn<bool>("song");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("performer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("performer alone") << true << ""
                                         << "Ann"
                                         << "a.mp3"
                                         << "Ann";
        QTest::newRow("title, no performer")
            << true << "Song"
            << ""
            << "a.mp3" << QString::fromUtf8("Song \xe2\x80\x93 Unknown Track");
        // The bytes e2 80 93 are an en dash in UTF-8. The space after the last escape matters: a
        // hex escape takes in all hex digits that follow, so "\x93Ann" would swallow the A.
        QTest::newRow("title and performer")
            << true << "Song"
            << "Ann"
            << "a.mp3" << QString::fromUtf8("Song \xe2\x80\x93 Ann");
        QTest::newRow("song without either") << true << ""
                                             << ""
                                             << "a.mp3"
                                             << "a.mp3";
        // Title and performer are filled in here too and must be ignored: the names come from them
        // only when the document is a song.
        QTest::newRow("plain file") << false << "Song"
                                    << "Ann"
                                    << "r.pdf"
                                    << "r.pdf";
        QTest::newRow("no name") << false << ""
                                 << ""
                                 << ""
                                 << "";
    }
    void fileNames() {
        QFETCH(bool, song);
        QFETCH(QString, title);
        QFETCH(QString, performer);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        std::unique_ptr<DocumentData> data(newDocument(QStringLiteral("d"), name, 10));
        data->kind = song ? 2 : 0;
        // Set for plain files as well, so that the kind alone decides whether title and performer
        // count.
        data->songInfo = std::make_unique<SongInfo>();
        data->songInfo->duration = 7;
        data->songInfo->title = title;
        data->songInfo->performer = performer;
        HistoryDocument media(data.get());
        QCOMPARE(media.name(), shown);
        // name() stays empty for a nameless file, yet the width is measured for the word
        // "Document". Whoever changes that word has to change what nameWidth() measures with it.
        const QString measured = shown.isEmpty() ? QStringLiteral("Document") : shown;
        QCOMPARE(media.nameWidth(), int(st::mediaFont->width(measured) + st::mediaNameSkip));
        QCOMPARE(media.inHistoryText(),
                 shown.isEmpty() ? QStringLiteral("[ File ]") : "[ File: " + shown + " ]");
    }

    void thumbWidths_data() {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("width");
        // The square is 48 x 48. A landscape thumbnail is scaled to 48 high and keeps its ratio:
        // 96 x 48 stays 96 wide.
        QTest::newRow("twice as wide") << "96x48" << 96;
        // 160 x 48 / 90 = 85.3, cut to 85.
        QTest::newRow("landscape 16:9") << "160x90" << 85;
        QTest::newRow("square") << "48x48" << 48;
        // A tall thumbnail is scaled by its width instead, so 30 x 60 fills the square at 48 wide
        // and overhangs in height.
        QTest::newRow("tall") << "30x60" << 48;
        QTest::newRow("none") << "" << 0;
    }
    // File and video alike: the width that fills the square, and the sprite when there is no
    // thumbnail to draw.
    void thumbWidths() {
        QFETCH(QString, size);
        QFETCH(int, width);
        // Stays empty in the "none" row, which is what makes the width 0.
        ImagePtr thumb;
        if (!size.isEmpty()) {
            // The size is part of the name, so rows do not overwrite one another's file in the
            // directory they share.
            const QString path = _dir->path() + "thumb-" + size + ".png";
            QVERIFY(magick(path, size, {QStringLiteral("green")}));
            thumb = ImagePtr(path);
        }
        std::unique_ptr<DocumentData> document(
            newDocument(QStringLiteral("d"), "r.pdf", 10, thumb));
        std::unique_ptr<VideoData> video(newVideo(QStringLiteral("v"), 10, thumb));
        Hosted file(QStringLiteral("m1"), false, std::make_unique<HistoryDocument>(document.get()));
        Hosted clip(QStringLiteral("m2"), false, std::make_unique<HistoryVideo>(video.get()));
        QCOMPARE(static_cast<HistoryDocument *>(file.media())->thumbWidth(), width);
        QCOMPARE(static_cast<HistoryVideo *>(clip.media())->thumbWidth(), width);
        for (const Hosted *hosted : {&file, &clip}) {
            const Painted painted = paintRecorded(hosted->item.get());
            // Works both ways: the file sprite must appear without a thumbnail and must not appear
            // with one.
            QCOMPARE(painted.sprites.contains(st::mediaDocInImg), width == 0);
        }
    }

    void fileButton_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("buttonLink");
        QTest::addColumn<QString>("bodyLink");
        QTest::addColumn<bool>("linkRow");
        QTest::newRow("not here") << "remote"
                                  << "Download"
                                  << "DocumentSaveLink"
                                  << "DocumentOpenLink" << false;
        // While the file loads, the body gives no link at all, and the button is the only thing to
        // click.
        QTest::newRow("downloading") << "downloading"
                                     << "Cancel"
                                     << "DocumentCancelLink"
                                     << "" << false;
        // The button's text changes to "Open With", but its link type is the same as for a file
        // not here yet. Only this state has the row of two links.
        QTest::newRow("on disk") << "disk"
                                 << "Open With"
                                 << "DocumentSaveLink"
                                 << "DocumentOpenLink" << true;
    }
    void fileButton() {
        QFETCH(QString, state);
        QFETCH(QString, button);
        QFETCH(QString, buttonLink);
        QFETCH(QString, bodyLink);
        QFETCH(bool, linkRow);
        std::unique_ptr<DocumentData> data(newDocument(QStringLiteral("d"), "r.pdf", 5000));
        if (state == "downloading") {
            // A loader attached to the document is all that sets this row apart from "not here";
            // no status is changed.
            data->loader = new OrvoCloudFileDownloader(data->cloudKey.first, data->cloudKey.second,
                                                       data->size, false, QString(),
                                                       LocationTypeDocument, QString(), true);
        } else if (state == "disk") {
            // The three bytes written differ from the document's stated 5000, and the row still
            // expects it to count as on disk.
            QVERIFY(putOnDisk(data.get(), _dir->path() + "r.pdf", "pdf"));
        }
        // Both messages show the same document, so any difference between them comes from the
        // direction alone.
        Hosted in(QStringLiteral("in"), false, std::make_unique<HistoryDocument>(data.get()));
        Hosted out(QStringLiteral("out"), true, std::make_unique<HistoryDocument>(data.get()));
        const MediaSaveButtonWidths &widths = mediaSaveButtonWidths();
        // The button stands beside the bubble of an incoming file. Its width and the gap are
        // therefore exactly what an outgoing file is narrower by.
        QCOMPARE(in.media()->maxWidth() - out.media()->maxWidth(),
                 int(st::mediaSaveDelta) + widths.button);

        const Painted painted = paintRecorded(in.item.get());
        const QStringList labels = {"Download", "Cancel", "Open With"};
        // Checks all three labels in each state, so a second label drawn along with the right one
        // fails too.
        for (const QString &label : labels)
            QCOMPARE(painted.texts.contains(label), label == button);
        QCOMPARE(painted.texts.contains(lang(lng_msg_doc_save_as)), linkRow);
        QCOMPARE(painted.texts.contains(lang(lng_msg_doc_open_dir)), linkRow);
        for (const QString &label : labels)
            QVERIFY(!paintRecorded(out.item.get()).texts.contains(label));

        const int width = in.media()->W();
        const int height = in.item->height();
        // The rectangle comes from the shared media helper and not from numbers of the test, so
        // the click follows the button if its place changes.
        const QRect rect = HistoryMediaParts::saveButtonRect(width, 0, height);
        QCOMPARE(linkType(in.media(), in.item.get(), rect.center().x(), rect.center().y()),
                 buttonLink);
        QCOMPARE(linkType(in.media(), in.item.get(), 20, 20), bodyLink);
        // The outgoing file has no button: its right edge is body.
        QCOMPARE(linkType(out.media(), out.item.get(), out.media()->W() - 5, 20), bodyLink);

        // The link row: "Save As..." before the info line, "Show in Folder" left of it.
        const style::Font &font = st::msgDateFont;
        // The bubble's right edge, which is the element's width without button and gap. The places
        // of both links are counted leftwards from here.
        const int body = width - widths.button - int(st::mediaSaveDelta);
        const int saveAsWidth = font->width(lang(lng_msg_doc_save_as));
        const int x1 =
            body - st::msgPadding.right() - st::msgDateDelta.x() - kInfoWidth - saveAsWidth;
        const int x2 = x1 - (font->width(lang(lng_msg_doc_open_dir)) + int(st::msgDocLinkskip));
        HistoryCursorState cursor = HistoryDefaultCursorState;
        // Clicks one pixel inside the link's left edge and two above the bottom. In the states
        // without a link row the same point must give neither a link nor the date cursor.
        QCOMPARE(linkType(in.media(), in.item.get(), x1 + 1, height - 2, &cursor),
                 linkRow ? QString("DocumentSaveAsLink") : QString());
        QCOMPARE(cursor, linkRow ? HistoryInDateCursorState : HistoryDefaultCursorState);
        QCOMPARE(linkType(in.media(), in.item.get(), x2 + 1, height - 2),
                 linkRow ? QString("DocumentOpenInFolderLink") : QString());
    }

    // The links of a file on disk are drawn inside the bubble, left of the info line, and a
    // click on each drawn link opens that link, however wide the info line (a real message's
    // security mark, time and receipt) is beside a short file name.
    void fileLinkRow_data() {
        QTest::addColumn<bool>("out");
        QTest::addColumn<int>("info");
        QTest::newRow("incoming, narrow info") << false << kInfoWidth;
        QTest::newRow("incoming, wide info") << false << 160;
        QTest::newRow("outgoing, wide info") << true << 160;
    }
    void fileLinkRow() {
        QFETCH(bool, out);
        QFETCH(int, info);
        std::unique_ptr<DocumentData> data(newDocument(QStringLiteral("d"), "a.txt", 11));
        QVERIFY(putOnDisk(data.get(), _dir->path() + "a.txt", "hello file\n"));
        Hosted hosted(QStringLiteral("f"), out, std::make_unique<HistoryDocument>(data.get()));
        hosted.item->info = info;
        // The info width was changed after Hosted had laid the item out, so the layout has to be
        // made again before the drawing can take it into account.
        hosted.item->initDimensions();
        hosted.item->resize(600);
        HistoryMedia *media = hosted.media();
        // W() includes the button and gap for an incoming file only; an outgoing one is all
        // bubble.
        const int bubble =
            media->W() - (out ? 0 : mediaSaveButtonWidths().button + int(st::mediaSaveDelta));

        // Painted keeps only the strings, and this test needs each text's position, so it records
        // for itself.
        RecordingPaintDevice device(QSize(800, 400));
        {
            Painter p(&device);
            media->draw(p, hosted.item.get(), false);
        }
        const style::Font &font = st::msgDateFont;
        // Left edge of the info line. A link that ends beyond it would run under the time and
        // receipt, and 160 pixels of info beside the short "a.txt" is the tight case.
        const int infoLeft = bubble - (st::msgPadding.right() - st::msgDateDelta.x()) - info;
        // Counts the links met. Without the count, a paint that drew neither link would skip all
        // checks in the loop and pass.
        int seen = 0;
        for (const RecordedText &text : device.engine.texts) {
            QString expected;
            if (text.text == lang(lng_msg_doc_open_dir)) expected = "DocumentOpenInFolderLink";
            if (text.text == lang(lng_msg_doc_save_as)) expected = "DocumentSaveAsLink";
            if (expected.isEmpty()) continue;
            ++seen;
            const int left = int(text.position.x()), right = left + font->width(text.text);
            QVERIFY2(left >= st::msgPadding.left(), qPrintable(text.text));
            QVERIFY2(right <= infoLeft, qPrintable(text.text));
            // A recorded text position lies on the baseline, so half the ascent up lands in the
            // middle of the letters.
            const int y = int(text.position.y()) - font->ascent / 2;
            QCOMPARE(linkType(media, hosted.item.get(), (left + right) / 2, y), expected);
        }
        QCOMPARE(seen, 2);
    }

    // A file shown as its playing animated picture takes the picture's size, scaled down to a
    // narrower width and never below 1 pixel high.
    void gifMode_data() {
        QTest::addColumn<int>("offered");
        QTest::addColumn<QSize>("element");
        QTest::addColumn<int>("heightAt50");
        // The picture is 200 x 100 and is not enlarged to the 600 offered. The last column is the
        // height asked for a width of 50: 50 x 100 / 200 = 25, whatever the present size.
        QTest::newRow("wider than the picture") << 600 << QSize(200, 100) << 25;
        QTest::newRow("narrower") << 100 << QSize(100, 50) << 25;
        // Half a pixel of height would become 0, and the least height of 1 takes its place.
        QTest::newRow("one pixel") << 1 << QSize(1, 1) << 25;
    }
    void gifMode() {
        QFETCH(int, offered);
        QFETCH(QSize, element);
        QFETCH(int, heightAt50);
        const QString path = _dir->path() + "anim.gif";
        // The directory lasts for the whole run, so the first row makes the file of two colours
        // and the others use it again.
        if (!QFile::exists(path)) QVERIFY(magick(path, "200x100", {"red", "blue"}));
        std::unique_ptr<DocumentData> data(newDocument(QStringLiteral("g"), "anim.gif", 10));
        Hosted hosted(QStringLiteral("gif"), false, std::make_unique<HistoryDocument>(data.get()));
        AnimatedGif gif;
        gif.start(hosted.item.get(), path);
        QVERIFY(!gif.isNull());
        // The hooks are how the media learns that this gif plays in this item. Hosted has already
        // been laid out as a plain file, hence the new initDimensions() below.
        _hooks.gif = &gif;
        _hooks.gifItem = hosted.item.get();
        hosted.item->initDimensions();
        // The picture's width alone: although the message is incoming, no save button is added
        // while the animation shows.
        QCOMPARE(hosted.media()->maxWidth(), 200);
        hosted.item->resize(offered);
        QCOMPARE(QSize(hosted.media()->W(), hosted.media()->height()), element);
        QCOMPARE(hosted.media()->countHeight(hosted.item.get(), 50), heightAt50);
        // The corner (0, 0) is the one point that lies inside the element in all rows, even at 1 x
        // 1.
        QCOMPARE(linkType(hosted.media(), hosted.item.get(), 0, 0), QString("DocumentOpenLink"));
        // The gif is local and dies at the end of this function, while the hooks live on until
        // cleanup(), so the pointer is taken back before the gif stops.
        _hooks.gif = nullptr;
        gif.stop(true);
    }

    void songStatus_data() {
        QTest::addColumn<bool>("here");
        QTest::addColumn<bool>("thisMessage");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("playSprite");
        // Samples divided by the rate: 264600 / 44100 = 6 seconds of 661500 / 44100 = 15.
        QTest::newRow("playing") << true << true << 44100 << "00:06 / 00:15" << true;
        // At 48000 the same samples give 5.5 and 13.8 seconds, and both are cut down to whole
        // seconds.
        QTest::newRow("no sample rate") << true << true << 0 << "00:05 / 00:13" << true;
        // The player's numbers must not leak into this message: it shows the song's own 42 seconds
        // and stays ready to play.
        QTest::newRow("another message") << true << false << 44100 << "00:42" << true;
        // The length is followed by the size, 2048 bytes being 2.0 KB, and the music sprite takes
        // the place of the play sprite.
        QTest::newRow("not here") << false << true << 44100 << "00:42, 2.0 KB" << false;
    }
    // A song on disk or in memory shows the player's position against its length (a rate of
    // 0 read as 48 kHz) while it plays this message, else its own length.
    void songStatus() {
        QFETCH(bool, here);
        QFETCH(bool, thisMessage);
        QFETCH(int, frequency);
        QFETCH(QString, text);
        QFETCH(bool, playSprite);
        std::unique_ptr<DocumentData> data(newDocument(QStringLiteral("s"), "s.mp3", 2048));
        data->kind = 2;
        data->songInfo = std::make_unique<SongInfo>();
        data->songInfo->duration = 42;
        data->songInfo->title = QStringLiteral("Song");
        if (here) data->data = QByteArray(16, 's');
        Hosted hosted(QStringLiteral("song"), false, std::make_unique<HistoryDocument>(data.get()));
        // The document is the same in all rows, so only the message's uuid decides whether it is
        // "this" song. One song sent twice must show as playing in one message.
        _player->song =
            SongMsgUid(data.get(), thisMessage ? hosted.item->uuid() : QStringLiteral("other"));
        _player->songState = AudioPlayerState::Playing;
        _player->songPosition = 264600;
        _player->songDuration = 661500;
        _player->songFrequency = frequency;
        const Painted painted = paintRecorded(hosted.item.get());
        QVERIFY2(painted.texts.contains(text), qPrintable(painted.texts.join('|')));
        QCOMPARE(painted.sprites.contains(st::mediaPlayInImg), playSprite);
        QCOMPARE(painted.sprites.contains(st::mediaMusicInImg), !playSprite);
    }

    // ---- Progress texts ----

    void progressTexts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("download");
        QTest::newRow("file download") << "file" << true;
        QTest::newRow("file upload") << "file" << false;
        QTest::newRow("video download") << "video" << true;
        QTest::newRow("video upload") << "video" << false;
        QTest::newRow("voice upload") << "voice" << false;
    }
    // 100 paints at one byte count make the text once; a new count makes it once more.
    void progressTexts() {
        QFETCH(QString, kind);
        QFETCH(bool, download);
        const int32 size = 2 * 1048576;
        // All three are made in each row although one is used. They are declared before the media,
        // which keeps only their addresses, and so outlive it.
        std::unique_ptr<DocumentData> document(newDocument(QStringLiteral("d"), "r.pdf", size));
        std::unique_ptr<VideoData> video(newVideo(QStringLiteral("v"), size));
        std::unique_ptr<AudioData> audio(newAudio(QStringLiteral("a"), uint64(size), 15));
        OrvoCloudFileDownloader *loader = nullptr;
        std::unique_ptr<HistoryMedia> media;
        int32 *uploadOffset = nullptr;
        // Remembers the loader it returns, as setCount() reports progress through it later.
        const auto makeLoader = [&](const QString &key, int32 bytes, LocationType location) {
            loader = new OrvoCloudFileDownloader(key, QString(), bytes, false, QString(), location,
                                                 QString(), true);
            return loader;
        };
        if (kind == "file") {
            if (download) document->loader = makeLoader("key-d", size, LocationTypeDocument);
            document->status = download ? MediaFileReady : MediaFileUploading;
            uploadOffset = &document->uploadOffset;
            media = std::make_unique<HistoryDocument>(document.get());
        } else if (kind == "video") {
            if (download) video->loader = makeLoader("key-v", size, LocationTypeVideo);
            video->status = download ? MediaFileReady : MediaFileUploading;
            uploadOffset = &video->uploadOffset;
            media = std::make_unique<HistoryVideo>(video.get());
        } else {
            audio->status = MediaFileUploading;
            uploadOffset = &audio->uploadOffset;
            media = std::make_unique<HistoryAudio>(audio.get());
        }
        Hosted hosted(QStringLiteral("m"), true, std::move(media));
        // Downloads take their count from the loader's progress call, uploads from the data's
        // uploadOffset. Either way the media is not told; it has to notice the new count at its
        // next paint.
        const auto setCount = [&](int32 bytes) {
            if (download) {
                // The key is built from the loader's own object id and the empty second part it
                // was created with.
                loader->onTaskProgress(CloudFileKey(loader->objId(), QString()), bytes);
            } else {
                *uploadOffset = bytes;
            }
        };
        setCount(524288);
        // The counter is not reset between rows, so the test compares differences from here and
        // not totals.
        const int before = HistoryMediaParts::progressTextsMade();
        for (int i = 0; i < 100; ++i) paintRecorded(hosted.item.get());
        QCOMPARE(HistoryMediaParts::progressTextsMade() - before, 1);
        QVERIFY(paintRecorded(hosted.item.get()).texts.contains(formatDownloadText(524288, size)));
        setCount(1048576);
        for (int i = 0; i < 100; ++i) paintRecorded(hosted.item.get());
        // Still counted from `before`: one text for the first byte count and one for the second.
        QCOMPARE(HistoryMediaParts::progressTextsMade() - before, 2);
        QVERIFY(paintRecorded(hosted.item.get()).texts.contains("1.0 / 2.0 MB"));
    }

    // ---- Video ----

    void videoWidths() {
        std::unique_ptr<VideoData> video(newVideo(QStringLiteral("v"), 10));
        Hosted out(QStringLiteral("out"), true, std::make_unique<HistoryVideo>(video.get()));
        Hosted in(QStringLiteral("in"), false, std::make_unique<HistoryVideo>(video.get()));
        QCOMPARE(out.media()->maxWidth(), 250);
        // The same 250 as outgoing, plus the gap and the button that only incoming media have.
        QCOMPARE(in.media()->maxWidth(),
                 250 + int(st::mediaSaveDelta) + mediaSaveButtonWidths().button);
        QVERIFY(!paintRecorded(out.item.get()).texts.contains("Download"));
        const Painted painted = paintRecorded(in.item.get());
        QVERIFY(painted.texts.contains("Download"));
        QVERIFY(painted.texts.contains("Video file"));
        QVERIFY(painted.texts.contains(formatSizeText(10)));
    }

    // ---- Voice ----

    void voiceStatus_data() {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<bool>("thisMessage");
        // The player state travels as an int, which QtTest can store without further registration,
        // and is cast back in voiceStatus().
        QTest::addColumn<int>("state");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        const int playing = int(AudioPlayerState::Playing);
        QTest::newRow("playing") << "here" << true << playing << qint64(264600) << 44100
                                 << "00:06 / 00:15"
                                 << "pause";
        // With no rate given, 48000 is assumed: 288000 / 48000 = 6 seconds.
        QTest::newRow("no sample rate")
            << "here" << true << playing << qint64(288000) << 0 << "00:06 / 00:15"
            << "pause";
        QTest::newRow("paused") << "here" << true << int(AudioPlayerState::Paused) << qint64(264600)
                                << 44100 << "00:06 / 00:15"
                                << "play";
        // A clip on its way to a stop already looks stopped: its length alone and the play icon,
        // although the player still names this message and has a position.
        QTest::newRow("fading out to stop") << "here" << true << int(AudioPlayerState::Finishing)
                                            << qint64(264600) << 44100 << "00:15"
                                            << "play";
        QTest::newRow("another message")
            << "here" << false << playing << qint64(264600) << 44100 << "00:15"
            << "play";
        // 716800 / 1024 = 700 KB, with nothing received yet.
        QTest::newRow("downloading")
            << "downloading" << true << playing << qint64(0) << 44100 << "0 / 700 KB"
            << "clip";
        // 2 MB: too big to fetch itself.
        QTest::newRow("not here") << "remote" << true << playing << qint64(0) << 44100
                                  << "00:15, 2.0 MB"
                                  << "clip";
        QTest::newRow("failed") << "failed" << true << playing << qint64(0) << 44100 << "Failed"
                                << "clip";
    }
    void voiceStatus() {
        QFETCH(QString, clip);
        QFETCH(bool, thisMessage);
        QFETCH(int, state);
        QFETCH(qint64, position);
        QFETCH(int, frequency);
        QFETCH(QString, text);
        QFETCH(QString, icon);
        // "remote" needs a size the media does not fetch by itself. With 716800 the paint would
        // start a download, and the row would show progress instead of length and size.
        const uint64 size = clip == "remote" ? 2097152 : 716800;
        std::unique_ptr<AudioData> audio(newAudio(QStringLiteral("a"), size, 15));
        if (clip == "here") audio->setData(QByteArray(16, 'a'));
        if (clip == "downloading") {
            audio->loader = new AudioFileDownloder(audio->cloudKey.first, audio->cloudKey.second,
                                                   QString(), false, QString(), audio->size());
        }
        if (clip == "failed") audio->status = MediaFileFailed;
        Hosted hosted(QStringLiteral("voice"), false, std::make_unique<HistoryAudio>(audio.get()));
        // As with songs, the clip is the same in all rows and the message's uuid tells whether the
        // player is playing this one.
        _player->voice =
            AudioMsgUid(audio.get(), thisMessage ? hosted.item->uuid() : QStringLiteral("other"));
        _player->voiceState = AudioPlayerState(state);
        _player->voicePosition = position;
        _player->voiceFrequency = frequency;
        const Painted painted = paintRecorded(hosted.item.get());
        QVERIFY2(painted.texts.contains(text), qPrintable(painted.texts.join('|')));
        QVERIFY(painted.texts.contains("Voice message"));
        const QRect sprite = icon == "pause"  ? QRect(st::mediaPauseInImg)
                             : icon == "play" ? QRect(st::mediaPlayInImg)
                                              : QRect(st::mediaAudioInImg);
        QVERIFY(painted.sprites.contains(sprite));
        // Called in each row, so the "downloading" row does not leave its loader attached when the
        // clip is destroyed.
        audio->cancel();
    }

    void voiceFetch_data() {
        QTest::addColumn<uint64>("size");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("inMemory");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("700 KB") << uint64(716800) << int(MediaFileReady) << false << true;
        // The limit is exclusive: 1048575 bytes are still fetched, 1048576 are not.
        QTest::newRow("just below 1 MiB")
            << uint64(1048575) << int(MediaFileReady) << false << true;
        QTest::newRow("1 MiB") << uint64(1048576) << int(MediaFileReady) << false << false;
        QTest::newRow("2 MB") << uint64(2097152) << int(MediaFileReady) << false << false;
        // Small enough to fetch, but a failed clip is left alone.
        QTest::newRow("failed upload") << uint64(716800) << int(MediaFileFailed) << false << false;
        QTest::newRow("in memory") << uint64(716800) << int(MediaFileReady) << true << false;
    }
    // The first paint of a small clip that is not here starts its download; later paints
    // leave the running one alone.
    void voiceFetch() {
        QFETCH(uint64, size);
        QFETCH(int, status);
        QFETCH(bool, inMemory);
        QFETCH(bool, fetched);
        std::unique_ptr<AudioData> audio(newAudio(QStringLiteral("a"), size, 15));
        audio->status = status;
        if (inMemory) audio->setData(QByteArray(16, 'a'));
        Hosted hosted(QStringLiteral("voice"), false, std::make_unique<HistoryAudio>(audio.get()));
        // Creating and laying out the message must not start the download; only painting does.
        QVERIFY(!audio->loader);
        paintRecorded(hosted.item.get());
        QCOMPARE(audio->loader != nullptr, fetched);
        AudioFileDownloder *first = audio->loader;
        paintRecorded(hosted.item.get());
        // Holds in both cases: a running download keeps its loader, and a clip that was not
        // fetched still has none after the second paint.
        QCOMPARE(audio->loader, first);
        if (fetched) {
            // While it runs the body gives no link.
            QCOMPARE(linkType(hosted.media(), hosted.item.get(), 20, 20), QString());
        } else {
            // Clips that were not fetched can be clicked, whether they are too big, failed or
            // already in memory.
            QCOMPARE(linkType(hosted.media(), hosted.item.get(), 20, 20), QString("AudioOpenLink"));
        }
        audio->cancel();
    }

    // ---- Poll and review ----

    void pollFields_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("option1");
        QTest::addColumn<QString>("option2");
        QTest::addColumn<QString>("link");
        QTest::newRow("full")
            << R"({"vote_id":7,"vote_subject":"Lunch?","vote_option1":"Yes","vote_option2":"No"})"
            << 7 << "Lunch?"
            << "Yes"
            << "No"
            << "GroupVoteOpenLink";
        // Covers two ways to have no option: the first is present but empty, the second is
        // missing. Both fall back to the numbered default text.
        QTest::newRow("empty options")
            << R"({"vote_id":7,"vote_subject":"Lunch?","vote_option1":""})" << 7 << "Lunch?"
            << "Option 1"
            << "Option 2"
            << "GroupVoteOpenLink";
        // A number sent as a string is not converted and reads as 0. The link stays, since 0 is
        // not treated as "no poll".
        QTest::newRow("id as a string")
            << R"({"vote_id":"7","vote_subject":"Lunch?"})" << 0 << "Lunch?"
            << "Option 1"
            << "Option 2"
            << "GroupVoteOpenLink";
        // Only -1 takes the link away.
        QTest::newRow("id -1: no link")
            << R"({"vote_id":-1,"vote_subject":"Lunch?"})" << -1 << "Lunch?"
            << "Option 1"
            << "Option 2"
            << "";
        // Text that does not parse is not shown as the subject: all fields take their defaults and
        // the id is 0, so the link remains.
        QTest::newRow("not JSON") << "Lunch?" << 0 << ""
                                  << "Option 1"
                                  << "Option 2"
                                  << "GroupVoteOpenLink";
    }
    void pollFields() {
        QFETCH(QString, json);
        QFETCH(int, id);
        QFETCH(QString, subject);
        QFETCH(QString, option1);
        QFETCH(QString, option2);
        QFETCH(QString, link);
        Hosted hosted(QStringLiteral("poll"), false,
                      std::make_unique<HistoryVote>(QStringLiteral("g1"), json));
        auto *vote = static_cast<HistoryVote *>(hosted.media());
        QCOMPARE(vote->voteID(), id);
        QCOMPARE(vote->subjectText(), subject);
        QCOMPARE(vote->option1(), option1);
        QCOMPARE(vote->option2(), option2);
        QCOMPARE(linkType(vote, hosted.item.get(), 20, 20), link);
        QCOMPARE(vote->inHistoryText(), QString());

        // Renaming the key prefix turns each poll row into a review row, so both cards are held to
        // the same reading rules. The copy is needed because replace() changes the string it is
        // called on.
        const QString review = QString(json).replace("vote_", "review_");
        HistoryReview card(QStringLiteral("g1"), review);
        QCOMPARE(card.reviewID(), id);
        QCOMPARE(card.subjectText(), subject);
    }

    void subjectShortening_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shown");
        // The limit of 100 applies even where the width would hold more, and this cut adds no
        // "...".
        QTest::newRow("over 100 characters, room enough")
            << QString(150, 'a') << 5000 << QString(100, 'a');
        // A width of 1 holds nothing, yet one or two characters are returned whole.
        QTest::newRow("two characters never cut") << "WW" << 1 << "WW";
        QTest::newRow("one character never cut") << "W" << 1 << "W";
        const QString pair = QString::fromUtf8("\xf0\x9f\x98\x80"); // one emoji, two units
        // The emoji takes units 100 and 101. A cut at 100 would keep half of the pair, an invalid
        // character, so the whole pair goes and 99 are left.
        QTest::newRow("a pair at the 100th unit")
            << QString(99, 'a') + pair + "tail" << 5000 << QString(99, 'a');
    }
    void subjectShortening() {
        QFETCH(QString, subject);
        QFETCH(int, width);
        QFETCH(QString, shown);
        QCOMPARE(HistoryGroupCard::shortenSubject(subject, st::voteMsgSubjectFont, width), shown);
    }

    // "..." only where three lines do not hold the subject; what is shown then fits in three.
    void subjectBeyondThreeLines() {
        const QString words = QStringLiteral("Where shall we hold the quarterly planning day ");
        const QString subject = words + words; // under 100 characters
        // Two times 47 characters make 94, so the limit of 100 plays no part and only the number
        // of lines can cause the cut.
        QVERIFY(subject.size() < 100);
        const int width = 120;
        const QString shown =
            HistoryGroupCard::shortenSubject(subject, st::voteMsgSubjectFont, width);
        QVERIFY(shown.endsWith("..."));
        // Without its three dots, the shown text must be an unchanged beginning of the subject.
        QVERIFY(subject.startsWith(shown.chopped(3)));
        // Laid out with the same font and width as the shortening was given; with others the line
        // count would prove nothing.
        const Text laid(st::voteMsgSubjectFont, shown, _defaultOptions, 1);
        QVERIFY(laid.countHeight(width) <= 3 * st::voteMsgSubjectFont->height);
        // One character more would not have fitted.
        const QString longer = subject.left(shown.size() - 3 + 1) + "...";
        QVERIFY(Text(st::voteMsgSubjectFont, longer, _defaultOptions, 1).countHeight(width) >
                3 * st::voteMsgSubjectFont->height);
    }

    // One subject line shows both options, two lines the first, three none, an empty subject
    // both; the options are in the incoming colour in an outgoing bubble too.
    void pollOptionsByLines_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("options");
        QTest::newRow("empty subject") << 0 << 2;
        QTest::newRow("one line") << 1 << 2;
        QTest::newRow("two lines") << 2 << 1;
        QTest::newRow("three lines") << 3 << 0;
    }
    void pollOptionsByLines() {
        QFETCH(int, lines);
        QFETCH(int, options);
        QString subject;
        std::unique_ptr<HistoryVote> vote;
        // Builds the whole poll anew from the current subject, as the JSON is passed to the
        // constructor. The subject is made of plain words, so it can go between the quotes without
        // escaping.
        const auto make = [&] {
            const QString json =
                QStringLiteral(R"({"vote_id":1,"vote_subject":"%1",)"
                               R"("vote_option1":"First","vote_option2":"Second"})")
                    .arg(subject);
            vote = std::make_unique<HistoryVote>(QStringLiteral("g1"), json);
        };
        make();
        // Adds words until the subject has the wanted lines, so the test does not depend on the
        // font's widths. With 0 lines wanted the loop does not run and the subject stays empty.
        // The limit of 40 ends the loop if the lines are never reached, and the check after it
        // then reports that.
        for (int words = 1; lines > 0 && vote->subjectLines() < lines && words < 40; ++words) {
            subject += QStringLiteral("word ");
            make();
        }
        QCOMPARE(vote->subjectLines(), lines);
        // The message is outgoing, the case in which a colour chosen by direction would show.
        // `vote` is empty after the move, so the media is reached through `hosted`.
        Hosted hosted(QStringLiteral("poll"), true, std::move(vote));
        RecordingPaintDevice device(QSize(800, 400));
        {
            Painter p(&device);
            hosted.media()->draw(p, hosted.item.get(), false);
        }
        int shown = 0;
        for (const RecordedText &text : device.engine.texts) {
            if (text.text == "First" || text.text == "Second") {
                ++shown;
                // Checked here because paintRecorded() does not keep the pen of a text.
                QCOMPARE(text.pen.color(), st::mediaInColor->color);
            }
        }
        QCOMPARE(shown, options);
    }

private:
    // Notes the picture for deletion in cleanup() and passes it on unchanged, so it can wrap an
    // argument in place. Hand each picture in once only, as a second entry would be deleted twice.
    ImagePtr own(const ImagePtr &image) {
        _owned.append(image.get());
        return image;
    }

    QVector<Image *> _owned;
    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    // Declared before _useLoaders, as _hooks is before _useHooks: members are destroyed in
    // reverse, so the installed object outlives its installer.
    TestSupport::FakeCloudImageLoaders _loaders;
    std::unique_ptr<TestSupport::ScopedCloudImageLoaders> _useLoaders;
    Hooks _hooks;
    std::unique_ptr<ScopedHooks> _useHooks;
    NoOutput _noOutput;
    AudioOutputDevice *_outputBefore = nullptr;
    AudioPlayerFactory _factoryBefore;
    // Owned by the audio layer, not by the test. It stays null until the factory has run, which is
    // why cleanup() tests it first.
    VoicePlayer *_player = nullptr;
};

// The tests lay out and paint with fonts and pixmaps, which need the application object this macro
// creates. The moc file included after it is required because the Q_OBJECT class is defined in a
// source file.
QTEST_MAIN(HistoryMediaTest)

#include "tst_historymedia.moc"
