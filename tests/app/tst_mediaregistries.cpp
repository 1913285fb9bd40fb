// The media registries: records made on lookup and completed in place, the recent-photo list
// of 50, records moved to a new id, records fed from attachment JSON (written by Python), the
// cards, the item maps, forgetting pictures, the image cache bound, and the clearing.

#include "app/MediaRegistries.h"
#include "session/message/Attachment.h"
#include "session/message/Message.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"
#include "ui/images/images.h"

#include <QtTest>

#include <set>

// Tests the App media registries through their free functions: a slot looks records up by id,
// completes them with set or feed calls, then compares fields, pointers and the side tables. The
// registries outlive a slot, so cleanup() clears them after each one, which is why ids such as "p"
// or "d" can be reused. Images pass through kept(), which notes them so that cleanup() can delete
// them once the records are gone. Attachment and card texts mostly come from a real Python run, so
// parsing is checked against the bytes Python's json writes. HistoryItem is an empty class here
// because the item map test needs only an address.
class HistoryItem {};

namespace {

// Refused JSON only logs a warning and the attachment is returned anyway, so the failure shows up
// in the caller's comparisons, with the warning naming the text.
Xmpp::Attachment attachmentFrom(const QString &json) {
    Xmpp::Attachment attachment;
    if (!attachment.loadFromLocal(json)) qWarning("attachment JSON refused: %s", qPrintable(json));
    return attachment;
}

// The attachment body as Python's json writes it.
QString pythonJson(const QString &pythonDict) {
    // The argument is pasted in as Python source, not JSON, hence the single-quoted keys in the
    // callers. Escapes pass through two readers: 'D\\n' in C++ reaches Python as \n and becomes a
    // real newline in the value. The trimming below drops the line end that print adds.
    const TestSupport::PythonResult result =
        TestSupport::runPython("import json; print(json.dumps(" + pythonDict + "))");
    return QString::fromUtf8(result.output).trimmed();
}

// The fill matters because a new QPixmap has undefined contents. Tests choose different sizes
// where they need to tell pictures apart.
ImagePtr picture(int w, int h) {
    QPixmap pixmap(w, h);
    pixmap.fill(Qt::blue);
    return ImagePtr(pixmap, "PNG");
}

} // namespace

// Qt Test runs cleanup() after each test function and after each data row, so articleSite() gets
// it five times.
class MediaRegistriesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    // Images the registries hand out but do not own (the image cache's): freed here.
    std::set<Image *> _images;

    // Returns its argument so that it can wrap an expression. The set makes it harmless to note
    // one image twice, which would otherwise be deleted twice.
    ImagePtr kept(const ImagePtr &image) {
        if (!image->isNull()) _images.insert(image.get());
        return image;
    }

private slots:
    void initTestCase() { _dir = std::make_unique<TestSupport::TempWorkingDir>(); }
    void cleanup() {
        // Clearing comes before the deletes, so no record is left pointing to a freed image. No
        // clip is passed in, so nothing may be handed back.
        QVERIFY(!App::clearMediaRegistries());
        for (Image *image : _images) delete image;
        _images.clear();
    }
    void cleanupTestCase() { clearAllImages(); }

    void lookupMakesEmptyRecords() {
        PhotoData *photo = App::photo("p");
        // Comparing pointers shows that the first lookup stored the record and the second found it
        // again.
        QCOMPARE(App::photo("p"), photo);
        QCOMPARE(photo->date, uint64(0));
        QVERIFY(photo->thumb->isNull() && photo->full->isNull());
        // A lookup alone does not put a photo in the recent list; that takes a set, as below.
        QVERIFY(App::lastPhotos().isEmpty());
        QCOMPARE(App::webPage("w")->pending, -1);
        QCOMPARE(App::webPage("w")->type, WebPageArticle);
        QCOMPARE(App::audio("a")->cloudKey, MediaCloudKey("a", QString()));
        QCOMPARE(App::normalFileData("n"), App::normalFileData("n"));
        // A later set with a date fills it and puts it in the recent list.
        const ImagePtr image = kept(picture(4, 4));
        // The date is still 0 from the lookup, which leaves the record open to be filled.
        QCOMPARE(App::photoSet("p", 5, image, image, image), photo);
        QCOMPARE(photo->full.get(), image.get());
        QCOMPARE(App::lastPhotos(), QList<PhotoData *>{photo});
        // A known date keeps its images.
        const ImagePtr other = kept(picture(5, 5));
        App::photoSet("p", 6, other, other, other);
        QCOMPARE(photo->full.get(), image.get());
        QCOMPARE(photo->date, uint64(5));
    }

    // The 51st photo makes the oldest forget its pictures; a photo set again only moves.
    void recentPhotos() {
        QList<PhotoData *> photos;
        for (int i = 0; i < 50; ++i) {
            const ImagePtr image = kept(picture(3, 3));
            // Each picture is used once here, before the checks on which of them have been
            // forgotten.
            image->pix(3, 3);
            photos << App::photoSet(QString("p%1").arg(i), 1, image, image, image);
        }
        QCOMPARE(App::lastPhotos(), photos);
        // The record already has date 1, so the null images are ignored and only its place
        // changes: the order is now p1, p2 ... p49, p0.
        App::photoSet("p0", 1, ImagePtr(), ImagePtr(), ImagePtr());
        QVERIFY(!photos[0]->full->isForgotten());
        QCOMPARE(App::lastPhotos().last(), photos[0]);
        const ImagePtr image = kept(picture(3, 3));
        // With 50 entries held, p50 pushes out the front one. That is p1, since p0 has just moved
        // to the back, so the list now starts at p2.
        PhotoData *newest = App::photoSet("p50", 1, image, image, image);
        QCOMPARE(App::lastPhotos().size(), 50);
        QCOMPARE(App::lastPhotos().first(), photos[2]);
        QCOMPARE(App::lastPhotos().last(), newest);
        QVERIFY(photos[1]->full->isForgotten());
        QVERIFY(!photos[2]->full->isForgotten());
        // Leaving the recent list costs p1 its pictures but not its place in the registry.
        QCOMPARE(App::photo("p1"), photos[1]);
    }

    // A record to convert moves to the new id; when the id is taken it stays ours, retired.
    void videoConverted() {
        VideoData *moving = App::video("local-1");
        // The third argument is the record to convert. It keeps its address, so pointers held
        // elsewhere stay valid while its id changes.
        QCOMPARE(App::videoSet("uid-1", "k1", moving, true, "{}", 9, 3, 10, 20, ImagePtr(), 77),
                 moving);
        QCOMPARE(moving->id, QStringLiteral("uid-1"));
        QCOMPARE(moving->cloudKey, MediaCloudKey("uid-1", "k1"));
        QCOMPARE(moving->size, 77);
        QVERIFY(moving->security);
        QCOMPARE(App::video("uid-1"), moving);
        // The old id was released by the move, so this lookup makes a fresh record.
        QVERIFY(App::video("local-1") != moving);

        VideoData *taken = App::video("uid-2");
        VideoData *late = App::video("local-2");
        // Both ids already have records, so the values go into the one under "uid-2" and that is
        // what comes back, not the record passed in.
        QCOMPARE(App::videoSet("uid-2", "k2", late, false, {}, 4, 1, 1, 1, ImagePtr(), 5), taken);
        QCOMPARE(taken->date, uint64(4));
        QCOMPARE(App::video("local-2") == late, false);
        // The retired record is freed with the tables (the leak check sees it otherwise).
    }

    void audioOnADateChange() {
        AudioData *audio = App::audioSet("a", "k", false, "h", 10, "m", 3, 100);
        // The date is 10 again, so none of the new values are taken and the key stays "k".
        QCOMPARE(App::audioSet("a", "k2", true, "h2", 10, "m2", 4, 200)->cloudKey.second,
                 QStringLiteral("k"));
        // Date 0 does not count as a change either: the size stays 100, not 200.
        App::audioSet("a", "k2", true, "h2", 0, "m2", 4, 200);
        QCOMPARE(audio->size(), uint64(100));
        App::audioSet("a", "k3", true, "h3", 11, "m3", 5, 300);
        QCOMPARE(audio->cloudKey, MediaCloudKey("a", "k3"));
        QVERIFY(audio->security);
        QCOMPARE(audio->mime, QStringLiteral("m3"));
        QCOMPARE(audio->duration, 5);
        QCOMPARE(audio->size(), uint64(300));
        // The encrypt head is not refreshed with the other fields: it keeps "h" from the first set
        // even though the date changed.
        QCOMPARE(audio->encryptHead, QStringLiteral("h"));
    }

    void documentThumbReplacedUnlessDominated() {
        const ImagePtr small = kept(picture(10, 10)), wide = kept(picture(20, 5)),
                       big = kept(picture(30, 30));
        DocumentData *document = App::documentSet("d", "a.pdf", "k", false, {}, 5, small, 9);
        // A null thumb never displaces a real one, and the name stays as first set although the
        // date moves from 5 to 6.
        App::documentSet("d", "b.pdf", "k", false, {}, 6, ImagePtr(), 9);
        QCOMPARE(document->thumb.get(), small.get());
        QCOMPARE(document->name, QStringLiteral("a.pdf"));
        // The held 10x10 is narrower than the given 20x5, so it gives way even though it is
        // higher.
        App::documentSet("d", "b.pdf", "k", false, {}, 6, wide, 9);
        QCOMPARE(document->thumb.get(), wide.get());
        // Kept only when at least as wide and as high as the given one.
        App::documentSet("d", "b.pdf", "k", false, {}, 6, small, 9);
        // The held 20x5 was wide enough but only 5 high against 10, so it was replaced. Both sides
        // have to be covered; area does not decide.
        QCOMPARE(document->thumb.get(), small.get());
        App::documentSet("d", "b.pdf", "k", false, {}, 6, big, 9);
        QCOMPARE(document->thumb.get(), big.get());
        // The held 30x30 covers 20x5 on both sides, so it stays.
        App::documentSet("d", "b.pdf", "k", false, {}, 6, wide, 9);
        QCOMPARE(document->thumb.get(), big.get());
    }

    // Fed from attachments that Python wrote: what the records hold is what Python wrote.
    void fedFromAttachments() {
        const Xmpp::Attachment bare = attachmentFrom(
            pythonJson("{'srcUri': 'https://s.example/files/', 'key': 'src/k', 'thumbKey': 'th/k', "
                       "'size': 4096, 'thumbSize': 512, 'encryptHead': '{\"h\":1}'}"));
        PhotoData *photo = App::feedPhoto("p-feed", bare, true, 1234);
        // Feeding made these images itself, so they have to be noted here to be freed. The medium
        // image is the thumb again and needs no call of its own.
        kept(photo->thumb);
        kept(photo->full);
        QCOMPARE(photo->date, uint64(1234));
        // The attachment gives no width or height, so the thumb falls back to a portrait 180x320.
        QCOMPARE(photo->thumb->width(), 180);
        QCOMPARE(photo->thumb->height(), 320);
        QCOMPARE(photo->medium.get(), photo->thumb.get());
        // Fed again (another item of the same message): the same record and images, and no new
        // image made only to be dropped (the leak check at exit would find it).
        const Image *thumb = photo->thumb.get();
        QCOMPARE(App::feedPhoto("p-feed", bare, true, 1234), photo);
        QCOMPARE(photo->thumb.get(), thumb);
        DocumentData *document = App::feedDocument("d-feed", bare, false, 99);
        kept(document->thumb);
        // The name is what follows the last slash of srcUri. This one ends in a slash, so the name
        // is empty; the clip below yields "clip.mp4".
        QCOMPARE(document->name, QString());
        QCOMPARE(document->cloudKey, MediaCloudKey("d-feed", "src/k"));
        QCOMPARE(document->size, 4096);
        // The value is itself JSON text inside a JSON string and has to come through as text, not
        // as a parsed object.
        QCOMPARE(document->encryptHead, QStringLiteral("{\"h\":1}"));

        const Xmpp::Attachment clip = attachmentFrom(
            pythonJson("{'srcUri': 'https://s.example/v/clip.mp4', 'key': 'v/k', 'thumbKey': 't', "
                       "'width': 640, 'height': 360, 'audioLength': 12, 'size': 100000}"));
        VideoData *video = App::feedVideo("v-feed", clip, false, 7);
        kept(video->thumb);
        QCOMPARE(video->width, 640);
        QCOMPARE(video->duration, 12);
        // The clip is 640 wide, but its thumb is made 320 wide.
        QCOMPARE(video->thumb->width(), 320);
        QCOMPARE(App::feedDocument("d2", clip, false, 7)->name, QStringLiteral("clip.mp4"));
        QVERIFY(App::document("d2")->thumb->isNull() == false);
        kept(App::document("d2")->thumb);
        AudioData *audio = App::feedAudio("a-feed", clip, false, 8, QString());
        QCOMPARE(audio->duration, 12);
        QCOMPARE(audio->size(), uint64(100000));

        // From a stored message: its uuid, attachment, security flag and time in ms.
        Xmpp::Message message(QStringLiteral("v-msg"));
        message.setAttachment(clip);
        message.setSecurity(true);
        // This millisecond value does not fit in 32 bits, so the date check below also catches a
        // narrowing conversion.
        message.setTimestamp(QStringLiteral("1700000000123"));
        VideoData *stored = App::feedVideo(&message);
        kept(stored->thumb);
        QCOMPARE(App::video("v-msg"), stored);
        QCOMPARE(stored->date, uint64(1700000000123));
        QCOMPARE(stored->cloudKey, MediaCloudKey("v-msg", "v/k"));
        QVERIFY(stored->security);
        QCOMPARE(stored->height, 360);
        QCOMPARE(App::feedVideo(nullptr), nullptr);
    }

    void cards() {
        const QString share =
            pythonJson("{'ov_share_web_url': ' https://x.example/a ', 'ov_share_app_icon': 'i', "
                       "'ov_share_app_name': ' App ', 'ov_share_web_title': 'T', "
                       "'ov_share_web_des': 'D\\n', 'ov_share_web_thumb': 'th'}");
        // Each feed call returns a new card that the caller owns, hence the unique_ptr and two
        // different pointers for one id.
        std::unique_ptr<WebPageData> first(App::feedWebPage("c", share));
        std::unique_ptr<WebPageData> second(App::feedWebPage("c", share));
        QVERIFY(first.get() != second.get());
        QCOMPARE(first->url, QStringLiteral("https://x.example/a"));
        QCOMPARE(first->appName, QStringLiteral("App"));
        QCOMPARE(first->description, QStringLiteral("D"));
        QCOMPARE(first->type, WebPageProfile);
        QCOMPARE(first->pending, -1);
        // Feeding a card leaves the registry alone: the record under the same id is still empty.
        QVERIFY(App::webPage("c")->url.isEmpty());
        // Text that is not JSON still gives a card, only without a url.
        std::unique_ptr<WebPageData> junk(App::feedWebPage("j", "not json"));
        QVERIFY(junk->url.isEmpty());

        const Xmpp::Attachment article = attachmentFrom(pythonJson(
            "{'aUrl': 'https://mp.weixin.example/s/1', 'aTitle': 'Title', 'aDesc': 'Desc', "
            "'aImgUrl': 'https://img.example/1.png'}"));
        std::unique_ptr<WebPageData> card(App::feedWebPage("a", article));
        // The article has no site name of its own; "wechat" comes from "weixin" in its url, and
        // the icon is the article's image.
        QCOMPARE(card->appName, QStringLiteral("wechat"));
        QCOMPARE(card->title, QStringLiteral("Title"));
        QCOMPARE(card->appIcon, QStringLiteral("https://img.example/1.png"));

        WebPageData *set = App::webPageSet("w", nullptr, "video", "u", "i", "n", "t", "d", nullptr,
                                           nullptr, 0, "th", -5);
        QCOMPARE(set->type, WebPageVideo);
        // The -5 passed in is stored as -1.
        QCOMPARE(set->pending, -1);
        QCOMPARE(set->thumb, QStringLiteral("th"));
        App::webPageSet("w", nullptr, "photo", "u2", "i", "n", "t", "d", nullptr, nullptr, 0, "x",
                        0);
        QCOMPARE(set->url, QStringLiteral("u2"));
        QCOMPARE(set->pending, 0);
        // The second set replaced the url and pending, but a thumb already present is kept over
        // the new "x".
        QCOMPARE(set->thumb, QStringLiteral("th"));
    }

    void articleSite_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("site");
        QTest::newRow("weixin") << "https://mp.weixin.qq.example/s"
                                << "wechat";
        // Here "weixin" is in the path and "sina" in the host, so the row shows both that the
        // whole url is searched and which name wins.
        QTest::newRow("both: weixin first") << "https://sina.example/weixin"
                                            << "wechat";
        QTest::newRow("sina") << "https://news.sina.example/a"
                              << "sina";
        QTest::newRow("case counts") << "https://WEIXIN.example"
                                     << "unknown";
        QTest::newRow("other") << "https://example.com"
                               << "unknown";
    }
    void articleSite() {
        QFETCH(QString, url);
        QFETCH(QString, site);
        QCOMPARE(App::parseArticleSite(url), site);
    }

    void webPageTypes() {
        QCOMPARE(App::toWebPageType("photo"), WebPagePhoto);
        QCOMPARE(App::toWebPageType("profile"), WebPageProfile);
        // Matching is case-sensitive, and an unmatched name falls back to the article type.
        QCOMPARE(App::toWebPageType("Photo"), WebPageArticle);
    }

    void itemMaps() {
        HistoryItem item;
        VideoData *video = App::video("v");
        // Removing an item that was never registered still leaves an empty entry for the video, so
        // callers can meet a key with no items.
        App::unregVideoItem(video, &item);
        QVERIFY(App::videoItems()->contains(video));
        QVERIFY(App::videoItems()->value(video).isEmpty());
        App::regVideoItem(video, &item);
        // Registering the same pair twice counts once.
        App::regVideoItem(video, &item);
        QCOMPARE(App::videoItems()->value(video).size(), 1);
        App::regDocumentItem(App::document("d"), &item);
        QCOMPARE(App::documentItems()->size(), 1);
    }

    // Forgetting drops pictures and the recent list, never a record.
    void forgetMediaDeletesNothing() {
        const ImagePtr image = kept(picture(6, 6));
        image->pix(6, 6);
        PhotoData *photo = App::photoSet("p", 1, image, image, image);
        App::forgetMedia();
        QVERIFY(App::lastPhotos().isEmpty());
        QVERIFY(image->isForgotten());
        QCOMPARE(App::photo("p"), photo);
    }

    // Exactly the baseline plus 64 MiB keeps everything; one byte more forgets, logs and takes
    // a new baseline.
    void imageCacheBound() {
        qint64 measure = 1000;
        // The measure is replaced by a local variable captured by reference, so the test can set
        // the cache size directly. The returned previous measure has to be put back before that
        // variable goes out of scope.
        const auto before = App::setImageCacheMeasure([&measure] { return measure; });
        // Has to follow the line above, so that the baseline is taken from the fake measure: 1000.
        App::resetImageCacheBaseline();
        const ImagePtr image = kept(picture(6, 6));
        image->pix(6, 6);
        App::photoSet("p", 1, image, image, image);
        TestSupport::LogCapture log;
        // This gives 67109864, exactly the limit, and the check must not fire on equality.
        measure = 1000 + 64LL * 1024 * 1024;
        App::checkImageCacheSize();
        QVERIFY(!image->isForgotten());
        QVERIFY(!log.contains("image cache size"));
        // At 67109865 the limit is passed by one byte, which triggers the forgetting.
        ++measure;
        App::checkImageCacheSize();
        QVERIFY(image->isForgotten());
        QVERIFY(log.contains(QString("image cache size %1").arg(measure)));
        // The new baseline is the measure taken after forgetting.
        measure += 64LL * 1024 * 1024;
        // The picture is brought back first, otherwise the check below could not tell whether it
        // was forgotten again. The measure is now 134218729, exactly 64 MiB over the new baseline
        // of 67109865 but far over the old limit.
        image->restore();
        App::checkImageCacheSize();
        QVERIFY(!image->isForgotten());
        App::setImageCacheMeasure(before);
    }

    // The clip the player holds survives the clearing and passes to the caller.
    void clearingKeepsThePlayersClip() {
        AudioData *playing = App::audio("a-play");
        App::audio("a-other");
        // Set to a non-null value so that the check below proves the clearing resets it.
        globalNotifyAllPtr = &globalNotifyAll;
        QCOMPARE(App::clearMediaRegistries(playing), playing);
        QVERIFY(!globalNotifyAllPtr);
        // The kept clip is no longer in the registry, so the id gets a new record. Its address
        // must differ because the old one is still alive.
        QVERIFY(App::audio("a-play") != playing);
        QCOMPARE(playing->id, QStringLiteral("a-play"));
        // Ownership passed to the caller with the return value, so the later clearing in cleanup()
        // does not free this record.
        delete playing;
    }
};

// Supplies main() with a GUI application object, which QPixmap needs. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(MediaRegistriesTest)
#include "tst_mediaregistries.moc"
