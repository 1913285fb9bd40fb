// The media kinds of the chat history in a window, for a person to look at and for the check
// on a real X server: files, pictures, videos and voice messages, incoming in the left
// 600-pixel column and outgoing in the right one, plain, selected, uploading, downloading,
// failed and on disk; a poll, a review, a link preview, a share and a person's card; then the
// items between the messages (a day separator, a tips pill, an unread bar) and the channel
// articles: a channel's three-article and one-article cards, and an article forwarded into a
// group.
//
//   history_media_gallery [--shot <file.png>]
//
// With --shot it saves a picture of the window and quits. Without it, it reports on standard
// output, a line each, once shown: "geometry <name> x y w h" (on the screen) for the incoming
// file's bubble ("filein"), its save button ("button") and the outgoing file's bubble
// ("fileout"), the title band over the first picture of the three-article card ("band") and
// the day separator's pill ("datepill"), then "ready"; it runs until it is ended.

#include "HistoryWorld.h"
#include "MediaBench.h"

#include "app/AppCorners.h"
#include "files/OrvoCloudFileDownloader.h"
#include "history/HistoryArticles.h"
#include "history/HistoryContactMedia.h"
#include "history/HistoryDateMsg.h"
#include "history/HistoryFileMedia.h"
#include "history/HistoryPhotoMedia.h"
#include "history/HistoryTipsMsg.h"
#include "history/HistoryVideoMedia.h"
#include "history/HistoryVoiceMedia.h"
#include "history/HistoryVoteMedia.h"
#include "history/HistoryWebPageMedia.h"
#include "session/peer/Group.h"
#include "session/registry/Tips.h"
#include "support/ImageBytes.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeCloudImageLoaders.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <vector>

using namespace MediaBench;

namespace {

// Column width in pixels, used both to lay items out and to place them: the left column starts at
// x = 20 and the right one at 20 + 600 + 20 = 640. Heights are measured once at this width, so
// layout and placement have to go on using the same constant.
constexpr int kColumn = 600;
constexpr int kMargin = 20;
constexpr int kSkip = 12;

QColor pageColor() { return QColor(200, 210, 220); }

// Flushes after each line: standard output into a pipe is buffered in blocks, and since the
// program runs until it is ended, a reader waiting for "ready" could otherwise wait without end.
void report(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// A message bubble with its media. The item paints from its own origin, so `at`, its top left
// corner in the window, is applied by the painter's translation and by mediaRect().
struct Entry {
    std::unique_ptr<Hosted> hosted;
    bool selected = false;
    QPoint at;
};

// An item of the gallery's own chat, painted across its column.
struct RowEntry {
    // Owned here: row() takes over the bare pointer it is given.
    std::unique_ptr<HistoryItem> item;
    QPoint at;
};

// Builds a compact JSON array of `count` articles; zero gives an empty array. The ids and picture
// keys follow the index (a0 with cover0, a1 with cover1), so the one-article arrays repeat the
// first article of the three-article one.
QString articleJson(int count) {
    const QString titles[] = {
        QStringLiteral("Quarterly planning day: what we decided and what comes next for the teams"),
        QStringLiteral("New office hours"), QStringLiteral("The canteen's autumn menu")};
    QJsonArray array;
    for (int i = 0; i < count; ++i) {
        // The index wraps round the three titles, so a fourth article (i = 3) would get the first
        // title again instead of reading past the array.
        array.append(QJsonObject{
            {"article_id", QStringLiteral("a%1").arg(i)},
            {"channel_inner_id", "news"},
            {"title", titles[i % 3]},
            {"digest", QStringLiteral("Seven steps from the first invitation to the last coffee, "
                                      "with the checklists our teams use every quarter.")},
            {"title_img_key", QStringLiteral("cover%1").arg(i)},
            {"update_time", 1700000000},
            {"channel_name", "News"}});
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

class Gallery : public QWidget {
public:
    // The fake loaders are put in force by the initializer, before the body makes any media, so
    // the picture loads asked for below end up in _loaders and can be finished by hand. `folder`
    // must end with a separator, as the file names are appended to it directly.
    explicit Gallery(const QString &folder) : _useLoaders(&_loaders) {
        QImage picture(300, 150, QImage::Format_RGB32);
        {
            // The painter lives in its own block so that it has ended before the picture is saved
            // and turned into a pixmap.
            QPainter p(&picture);
            QLinearGradient gradient(0, 0, 300, 150);
            gradient.setColorAt(0, QColor(40, 120, 200));
            gradient.setColorAt(1, QColor(240, 180, 60));
            p.fillRect(picture.rect(), gradient);
        }
        const QString thumbPath = folder + QStringLiteral("thumb.png");
        picture.save(thumbPath);
        const QString diskPath = folder + QStringLiteral("report.pdf");
        QFile disk(diskPath);
        // Four bytes, the same size as is given to the _onDisk document below, so the record and
        // the file agree.
        if (disk.open(QIODevice::WriteOnly)) disk.write("%PDF");
        disk.close();

        _pixmapImage = ImagePtr(QPixmap::fromImage(picture), QByteArray("PNG"));
        // One image serves as all three pictures of the photo, so the single delete in the
        // destructor covers them.
        _photo = std::make_unique<PhotoData>(QStringLiteral("photo"), 1, _pixmapImage, _pixmapImage,
                                             _pixmapImage);

        _remote.reset(
            newDocument(QStringLiteral("remote"), QStringLiteral("Quarterly report.pdf"), 1536000));
        _downloading.reset(
            newDocument(QStringLiteral("loading"), QStringLiteral("Site plans.zip"), 4194304));
        // The loader gets the document's own size and is not started here. Its progress is
        // reported by hand with the same key: 1572864 of 4194304 bytes, so the row stands at 37.5
        // percent.
        _downloading->loader = new OrvoCloudFileDownloader(QStringLiteral("key-loading"), QString(),
                                                           _downloading->size, false, QString(),
                                                           LocationTypeDocument, QString(), true);
        _downloading->loader->onTaskProgress(CloudFileKey(QStringLiteral("key-loading"), QString()),
                                             1572864);
        _uploading.reset(newDocument(QStringLiteral("up"), QStringLiteral("Minutes.docx"), 20480));
        // Status and offset are set directly, with no upload running: 10240 of 20480 bytes is
        // half. The video further down is set the same way, at 1048576 of 3145728 bytes, a third.
        _uploading->status = MediaFileUploading;
        _uploading->uploadOffset = 10240;
        _failed.reset(newDocument(QStringLiteral("failed"), QStringLiteral("Budget.xlsx"), 20480));
        _failed->status = MediaFileFailed;
        _onDisk.reset(newDocument(QStringLiteral("disk"), QStringLiteral("Handbook.pdf"), 4,
                                  ImagePtr(thumbPath)));
        // Points the document at the file written above, which is what sets it apart from the
        // remote one.
        _onDisk->location = FileLocation(StorageFileUnknown, diskPath);
        _video.reset(newVideo(QStringLiteral("video"), 3145728, ImagePtr(thumbPath)));
        _videoUp.reset(newVideo(QStringLiteral("videoup"), 3145728));
        _videoUp->status = MediaFileUploading;
        _videoUp->uploadOffset = 1048576;
        _voice.reset(newAudio(QStringLiteral("voice"), 12288, 7));
        // Gives the voice message its bytes in memory; the failed one below gets none.
        _voice->setData(QByteArray(16, 'v'));
        _voiceFailed.reset(newAudio(QStringLiteral("voicefailed"), 12288, 7));
        _voiceFailed->status = MediaFileFailed;

        // The height used so far in each column, counted from below the top margin. add() and
        // row() share these two counters, so the order of the calls is the order down the column,
        // even though the two kinds of item are kept in different vectors.
        int left = 0, right = 0;
        // Hosts the media in a message item at the column's width and puts it under the last item
        // of its column. An item 60 pixels high at the top of the left column sits at y = 20 and
        // moves the next one to 20 + 60 + 12 = 92.
        const auto add = [&](bool out, std::unique_ptr<HistoryMedia> media, bool selected,
                             const QString &name) {
            int &y = out ? right : left;
            Entry entry;
            entry.hosted = std::make_unique<Hosted>(name, out, std::move(media), kColumn);
            entry.selected = selected;
            entry.at = QPoint(kMargin + (out ? kColumn + kMargin : 0), kMargin + y);
            y += entry.hosted->item->height() + kSkip;
            // The index is taken before the push, so it is the place the entry is about to get.
            // Names have to be unique: a second one would replace the first in the hash.
            _names.insert(name, int(_entries.size()));
            _entries.push_back(std::move(entry));
        };
        // The media gets a bare pointer, and one document may serve several bubbles (_remote and
        // _onDisk do), so the documents stay with the gallery and must outlive the entries.
        const auto file = [](DocumentData *data) {
            return std::make_unique<HistoryDocument>(data);
        };
        add(false, file(_remote.get()), false, QStringLiteral("filein"));
        add(true, file(_remote.get()), false, QStringLiteral("fileout"));
        add(false, file(_downloading.get()), true, QStringLiteral("downloading"));
        add(true, file(_uploading.get()), false, QStringLiteral("uploading"));
        add(false, file(_failed.get()), false, QStringLiteral("failed"));
        add(true, file(_onDisk.get()), true, QStringLiteral("diskout"));
        add(false, file(_onDisk.get()), false, QStringLiteral("diskin"));
        add(false, std::make_unique<HistoryVideo>(_video.get()), false, QStringLiteral("videoin"));
        add(true, std::make_unique<HistoryVideo>(_videoUp.get()), false,
            QStringLiteral("videoout"));
        add(false, std::make_unique<HistoryAudio>(_voice.get()), false, QStringLiteral("voicein"));
        add(true, std::make_unique<HistoryAudio>(_voiceFailed.get()), true,
            QStringLiteral("voiceout"));
        add(false, std::make_unique<HistoryPhoto>(_photo.get()), false, QStringLiteral("photoin"));
        add(true, std::make_unique<HistoryPhoto>(_photo.get()), true, QStringLiteral("photoout"));
        add(false,
            std::make_unique<HistoryVote>(
                QStringLiteral("g1"),
                QStringLiteral(R"({"vote_id":3,"vote_subject":"Where do we meet on Friday?",)"
                               R"("vote_option1":"The office","vote_option2":"The park"})")),
            false, QStringLiteral("pollin"));
        // The subject is split over two raw literals that join into one string; the space that
        // ends the first keeps "quarterly" and "planning" apart.
        add(true,
            std::make_unique<HistoryReview>(
                QStringLiteral("g1"),
                QStringLiteral(R"({"review_id":4,"review_subject":"How did the quarterly )"
                               R"(planning day go for you and your team this time?"})")),
            false, QStringLiteral("reviewout"));
        add(false,
            std::make_unique<HistoryWebPage>(new WebPageData(
                QStringLiteral("page"), WebPageArticle,
                QStringLiteral("https://example.org/articles/planning-day"), QString(),
                QStringLiteral("Example"), QStringLiteral("How to plan a day that everyone enjoys"),
                QStringLiteral("Seven steps from the first invitation to the last coffee, with "
                               "the checklists our teams use every quarter."),
                QString(), 0)),
            false, QStringLiteral("pagein"));
        add(true,
            std::make_unique<HistoryShare>(
                QStringLiteral("{}"),
                new WebPageData(QStringLiteral("share"), WebPageArticle,
                                QStringLiteral("https://example.org/s"), QString(),
                                QStringLiteral("Workspace"), QStringLiteral("Team calendar"),
                                QStringLiteral("Every meeting of the quarter in one place"),
                                QString(), 0)),
            false, QStringLiteral("shareout"));
        add(true,
            std::make_unique<HistoryContact>(QStringLiteral(
                R"({"name":"u4242","nickname":"Annie Example","orvoid":"annie42"})")),
            false, QStringLiteral("cardout"));

        // The chat of a group, with a member who forwards an article into it.
        _world.addUser(QStringLiteral("u7"))->setNickname(QStringLiteral("Annie"));
        Xmpp::Group group(QStringLiteral("u1_9"));
        group.setAutoSave(false);
        Xmpp::peerData()->addGroup(&group, false);
        // The group, this history, the tips message and the forwarded message are all given the
        // same id, u1_9.
        History *history = _world.histories->findOrInsert(QStringLiteral("u1_9"), 0);
        history->setWidth(kColumn);
        // The counterpart of add() for items that come ready made. It takes ownership of the item
        // and must lay it out itself: initDimensions(), then resize(), and only then is height()
        // read to place the item and move the column on.
        const auto row = [&](bool out, HistoryItem *item, const QString &name) {
            int &y = out ? right : left;
            item->initDimensions();
            item->resize(kColumn);
            RowEntry entry;
            entry.item.reset(item);
            entry.at = QPoint(kMargin + (out ? kColumn + kMargin : 0), kMargin + y);
            y += item->height() + kSkip;
            _rows.insert(name, int(_rowEntries.size()));
            _rowEntries.push_back(std::move(entry));
        };
        row(false, new HistoryDateMsg(history, nullptr, QDate(2026, 3, 2)), QStringLiteral("date"));
        row(true, new HistoryUnreadBar(history, nullptr, 5, QDateTime::currentDateTime()),
            QStringLiteral("unread"));
        // Kept as a member because the row gets a bare pointer to it.
        _tips = std::make_unique<Xmpp::Message>(QStringLiteral("tips"));
        _tips->setWith(QStringLiteral("u1_9"));
        _tips->setType(Xmpp::Message::Tips);
        _tips->setContent(Xmpp::Tips(Xmpp::Tips::SomeoneQuit, QString(), QStringLiteral("Bob"),
                                     QString(), QString(), false, QString())
                              .dump());
        row(false, new HistoryTipsMsg(history, nullptr, _tips.get()), QStringLiteral("tips"));
        add(false, std::make_unique<HistoryArticles>(QStringLiteral("news"), articleJson(3)), false,
            QStringLiteral("articles"));
        add(false, std::make_unique<HistoryArticles>(QStringLiteral("news"), articleJson(1)), false,
            QStringLiteral("article"));
        _forwarded = _world.message(QStringLiteral("fwd"), QStringLiteral("u1_9"), 1000);
        // The sender is the user given the nickname Annie above.
        _forwarded->setSrc(QStringLiteral("u7"));
        auto *bubble = new MediaItem(_forwarded, history);
        // The media is set before row() is called, since row() measures the item once and its
        // place is not worked out again.
        bubble->media = std::make_unique<HistoryArticle>(QStringLiteral("u1_9"), articleJson(1));
        row(true, bubble, QStringLiteral("forwarded"));
        // New items belong above the loop that follows: it goes through the loaders once, so a
        // load started later would never get its picture.
        add(true, std::make_unique<HistoryArticle>(QStringLiteral("u5"), articleJson(1)), true,
            QStringLiteral("articleout"));
        // The article pictures arrive at once.
        for (const auto &load : _loaders.loaders)
            load->finish(TestSupport::encodedImage(picture, "PNG"));

        // Two columns and three margins make 2 * 600 + 3 * 20 = 1260 pixels. The height follows
        // the taller column; its counter still holds the skip after the last item, so 12 + 20 = 32
        // pixels stay free below it.
        setFixedSize(2 * kColumn + 3 * kMargin, qMax(left, right) + 2 * kMargin);
    }
    ~Gallery() override {
        // The items go first, as they point to the media records, the messages and the picture.
        // The image made from a pixmap is then deleted by hand.
        _rowEntries.clear();
        _entries.clear();
        delete _pixmapImage.get();
    }

    // The media's rectangle in the window: its width and its item's height.
    QRect mediaRect(const QString &name) const {
        // The name must be one given to add(). For an unknown name, or a row's, the hash returns
        // 0, which is the first entry's rectangle.
        const Entry &entry = _entries[size_t(_names.value(name))];
        return QRect(entry.at, QSize(entry.hosted->media()->W(), entry.hosted->item->height()));
    }
    // The pill of a service row in the window: as wide as its text, centred in the row
    // between the side margins.
    QRect pillRect(const QString &name) const {
        // Looks among the rows alone, so the name must be one given to row(); an unknown one gives
        // the first row.
        const RowEntry &entry = _rowEntries[size_t(_rows.value(name))];
        const QMargins &margin = st::msgServiceMargin;
        // The pill is cut to the space between the margins when its text is wider. With a side
        // margin of 10, say, 580 pixels are free: a pill 100 wide starts at 10 + (580 - 100) / 2 =
        // 250 and leaves 250 on its right, while one of 700 is held at 580 and starts at 10.
        const int width = qMin(kColumn - 2 * margin.left(), entry.item->maxWidth());
        const int left = margin.left() + (kColumn - 2 * margin.left() - width) / 2;
        return QRect(entry.at + QPoint(left, margin.top()),
                     QSize(width, entry.item->height() - margin.top() - margin.bottom()));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        Painter p(this);
        p.fillRect(rect(), pageColor());
        for (const Entry &entry : _entries) {
            // Saving and restoring round each item keeps the translations from adding up and one
            // item's pens and fonts from reaching the next.
            p.save();
            p.translate(entry.at);
            entry.hosted->item->draw(p, entry.selected ? 1 : 0);
            p.restore();
        }
        for (const RowEntry &entry : _rowEntries) {
            p.save();
            p.translate(entry.at);
            entry.item->draw(p, 0);
            p.restore();
        }
    }

private:
    // The order of the members matters, as they are destroyed from the last to the first: the
    // entries before the records and messages they point to, then the world, and the fake loaders
    // last, after the object that put them in force.
    TestSupport::FakeCloudImageLoaders _loaders;
    TestSupport::ScopedCloudImageLoaders _useLoaders;
    HistoryWorld::World _world;
    std::unique_ptr<Xmpp::Message> _tips;
    // Made by _world and not deleted here.
    Xmpp::Message *_forwarded = nullptr;
    ImagePtr _pixmapImage;
    std::unique_ptr<PhotoData> _photo;
    std::unique_ptr<DocumentData> _remote, _downloading, _uploading, _failed, _onDisk;
    std::unique_ptr<VideoData> _video, _videoUp;
    std::unique_ptr<AudioData> _voice, _voiceFailed;
    std::vector<Entry> _entries;
    // Holds indexes and not pointers, because the vector moves its entries as it grows.
    QHash<QString, int> _names;
    std::vector<RowEntry> _rowEntries;
    QHash<QString, int> _rows;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A missing option gives -1, and place 0 is the program's name. With "--shot" as the last
    // argument, value() returns an empty string and the window is shown as if the option were not
    // there.
    const int shotAt = int(args.indexOf(QStringLiteral("--shot")));
    const QString shot = shotAt > 0 ? args.value(shotAt + 1) : QString();
    // Declared outside the block so that the result outlives it; the folder and the test
    // environment are gone before the application object is.
    int code = 0;
    {
        TestSupport::TempWorkingDir dir(false);
        TestSupport::WidgetTestEnv env;
        // Done before the gallery is made and undone after it is destroyed, so the corners are
        // there for all of its painting.
        App::prepareAllCorners();
        // Selections are drawn in the current text style, which the chat view sets.
        textstyleSet(&st::defaultTextStyle);
        {
            Gallery gallery(dir.path());
            gallery.move(0, 0);
            if (!shot.isEmpty()) {
                // The widget is rendered without being shown, and a picture that cannot be saved
                // makes the exit code 1.
                code = gallery.grab().save(shot) ? 0 : 1;
            } else {
                gallery.show();
                // The delay gives the window time to appear and take its place, as the positions
                // reported are those on the screen at that moment. With the gallery as context the
                // call is dropped if the gallery is gone.
                QTimer::singleShot(300, &gallery, [&gallery] {
                    const auto line = [&gallery](const QString &name, const QRect &local) {
                        // Only the corner needs mapping; the size is the same in window and screen
                        // coordinates.
                        const QPoint global = gallery.mapToGlobal(local.topLeft());
                        report(QStringLiteral("geometry %1 %2 %3 %4 %5")
                                   .arg(name)
                                   .arg(global.x())
                                   .arg(global.y())
                                   .arg(local.width())
                                   .arg(local.height()));
                    };
                    const QRect in = gallery.mediaRect(QStringLiteral("filein"));
                    // The button's rectangle is worked out from the media's own origin, then moved
                    // to where the media lies in the window.
                    const QRect button =
                        HistoryMediaParts::saveButtonRect(in.width(), 0, in.height())
                            .translated(in.topLeft());
                    // The incoming file's media is wider than its bubble, as it includes the save
                    // button and the gap before it. With a width of 400, a button of 30 and a gap
                    // of 10, the bubble would be 360. The outgoing file below is reported at its
                    // full media width.
                    const int bubble = in.width() - button.width() - int(st::mediaSaveDelta);
                    line(QStringLiteral("filein"), QRect(in.topLeft(), QSize(bubble, in.height())));
                    line(QStringLiteral("button"), button);
                    line(QStringLiteral("fileout"), gallery.mediaRect(QStringLiteral("fileout")));
                    const QRect cards = gallery.mediaRect(QStringLiteral("articles"));
                    const int band = st::articleMsgMultyMainTitleHeight;
                    // The band lies along the lower edge of the main picture. With a top margin of
                    // 10, a picture 180 high and a band of 40, it starts 10 + 180 - 40 = 150 below
                    // the card's top and ends at 190, where the picture does.
                    line(QStringLiteral("band"),
                         QRect(cards.x() + st::articleMsgMainMarginLeft,
                               cards.y() + st::articleMsgMainMarginTop +
                                   st::articleMsgMainImgHeigt - band,
                               cards.width() - st::articleMsgMainMarginLeft -
                                   st::articleMsgMainMarginRight,
                               band));
                    line(QStringLiteral("datepill"), gallery.pillRect(QStringLiteral("date")));
                    // Comes last, so whoever reads it already has all the geometry lines.
                    report(QStringLiteral("ready"));
                });
                code = app.exec();
            }
        }
        App::releaseCorners();
        // The event loop has ended, or with --shot never ran, so objects left to deleteLater() are
        // deleted here, before the images are cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clearAllImages();
    }
    return code;
}
