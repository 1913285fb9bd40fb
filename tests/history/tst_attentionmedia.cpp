// The attention tree's media bubbles: the picture's size table (wide, tall, flat, unknown and
// broken sizes), the bubble around a picture that quotes a message, clicks and menu entries
// that exist only over the painted picture; the video and file bubbles' status lines, side
// button, menu entries by download state, and the file's link line; the voice bubble's
// download rule and its reading of the player's state.

#include "HistoryWorld.h"
#include "MediaBench.h"

#include "app/AppResources.h"
#include "app/MediaRegistries.h"
#include "app/structs.h"
#include "files/AudioFileDownloder.h"
#include "files/OrvoCloudFileDownloader.h"
#include "history/HistoryTexts.h"
#include "history/HistoryVoiceMedia.h"
#include "history/historyUI/HistoryItemAdapter.h"
#include "history/historyUI/items/HistoryItemAudio.h"
#include "history/historyUI/items/HistoryItemFile.h"
#include "history/historyUI/items/HistoryItemImage.h"
#include "history/historyUI/items/HistoryItemVideo.h"
#include "session/login/sessionstate.h"
#include "session/message/Attachment.h"
#include "session/sync/UserSettings.h"
#include "storage/filelocation.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeSessionServices.h"
#include "ui/images/images.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <set>

using namespace HistoryWorld;
using HB = HistoryItemBase;

namespace {

// Both message builders put their messages in this one conversation and mark them as group chat,
// the setting in which the avatar and sender name rules of the bubbles are checked.
const QString kMediaGroup = QStringLiteral("u1_2");

// A null menu gives an empty list. A check that an entry is absent therefore also holds when an
// item offers no menu at all, while a check that an entry is present fails.
QStringList menuEntries(PopupMenu *menu) {
    QStringList out;
    if (!menu) return out;
    for (QAction *a : menu->actions()) out << a->text();
    return out;
}

} // namespace

// Each test builds a message, lets HistoryItemAdapter turn it into an item, changes the item's
// media record or the fake player, and then reads the item's texts, rectangles and menus. The
// rectangles count only after paint(), so tests paint before they click. The environment, media
// registries and audio module live for the whole run; the world, session services and records are
// renewed around every test and every data row. The message builders note the ids of pictures and
// videos, which cleanup() needs to find their images.
class AttentionMediaTest : public QObject {
    Q_OBJECT

private slots:
    // The output device and the player factory are replaced before audioInit(), because _player is
    // filled only when the factory runs. The final check stops the run if audioInit() did not ask
    // the factory for a player.
    void initTestCase() {
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        _media = std::make_unique<App::BuiltInMedia>();
        _media->initMedia();
        historyInit();
        _outputBefore = setAudioOutputDevice(&_noOutput);
        // The caller of the factory owns the player; _player is only a second, non-owning pointer
        // through which voicePlayerState() sets the state the items will read.
        _factoryBefore = setAudioPlayerFactory([this] {
            auto made = std::make_unique<MediaBench::VoicePlayer>();
            _player = made.get();
            return std::unique_ptr<AudioPlayer>(std::move(made));
        });
        audioInit();
        QVERIFY(_player);
    }
    // Audio is finished while the replaced factory and device are still installed, and the earlier
    // ones are put back afterwards. The environment was created first and goes last.
    void cleanupTestCase() {
        audioFinish();
        setAudioPlayerFactory(_factoryBefore);
        setAudioOutputDevice(_outputBefore);
        clearAllImages();
        _media->deinitMedia(true);
        _media.reset();
        _env.reset();
    }
    // u1 is the session's own user, u2 sends the incoming messages and u3 is the author of the
    // quoted one. QtTest calls this before every data row too, so no record or message is carried
    // from one row to the next.
    void init() {
        _world = std::make_unique<World>();
        _services = std::make_unique<TestSupport::FakeSessionServices>(QStringLiteral("u1"));
        _useServices = std::make_unique<TestSupport::ScopedSessionServices>(_services.get());
        Xmpp::setSelf(QStringLiteral("u1"));
        _world->addUser(QStringLiteral("u1"));
        _world->addUser(QStringLiteral("u2"));
        _world->addUser(QStringLiteral("u3"));
    }
    // The order matters: the image pointers are collected while the records can still be looked
    // up, then the registries are cleared, and only then are the images deleted. QtTest runs this
    // after a failed test as well.
    void cleanup() {
        // The cloud images of the records belong to the image cache, not the registries.
        for (const QString &id : qAsConst(_photoIds)) {
            // imageMessage() notes the id before any record need exist, so the lookup may find
            // nothing for it. The set keeps an image that is reached twice, as thumbnail and full
            // picture or through two records, from being deleted twice.
            if (PhotoData *photo = App::photo(id)) {
                if (!photo->thumb->isNull()) _images.insert(photo->thumb.get());
                if (!photo->full->isNull()) _images.insert(photo->full.get());
            }
        }
        _photoIds.clear();
        for (const QString &id : qAsConst(_videoIds)) {
            if (VideoData *video = App::video(id); !video->thumb->isNull()) {
                _images.insert(video->thumb.get());
            }
        }
        _videoIds.clear();
        (void)App::clearMediaRegistries();
        for (Image *image : _images) delete image;
        _images.clear();
        Xmpp::setSelf(QString());
        // The scope object was given a raw pointer to the services, so it has to go before they
        // do.
        _useServices.reset();
        _services.reset();
        _world.reset();
    }

    // The expected sizes are computed from the style's limits, so the table follows a change of
    // style. It still assumes a maximum below 1000 and a minimum above 20; otherwise the wide,
    // tall and flat rows would no longer reach the rule they are named after.
    void imageSizeTable_data() {
        const int maxSize = int(st::maxMediaSize), minSize = int(st::minPhotoSize);
        QTest::addColumn<QSize>("full");
        QTest::addColumn<int>("room");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("wide: room width, half height")
            << QSize(2000, 1000) << maxSize << QSize(maxSize, maxSize / 2);
        // The height is cut to the maximum and the width shrinks by the same factor: with a
        // maximum of 300, a picture of 100 x 1000 would be shown as 30 x 300. The width is not
        // raised to the minimum side.
        QTest::newRow("tall: highest, narrow")
            << QSize(100, 1000) << maxSize << QSize(int(double(maxSize) * 100 / 1000), maxSize);
        // The height is raised to the minimum and the width grows with it, to 20 times that
        // minimum (400 / 20). The expected width is not cut back to the room.
        QTest::newRow("flat: raised to the smallest height")
            << QSize(400, 20) << maxSize << QSize(int(double(minSize) * 400 / 20), minSize);
        // A picture within the limits is not enlarged to fill the room. This row needs a maximum
        // of at least 200 and a minimum of at most 150.
        QTest::newRow("fits as it is") << QSize(200, 150) << maxSize << QSize(200, 150);
        // One square of the minimum side stands for every case without a usable ratio: a zero
        // side, a negative side, or no room to draw in.
        const QSize placeholder(minSize, minSize);
        QTest::newRow("height 0") << QSize(100, 0) << maxSize << placeholder;
        QTest::newRow("width 0") << QSize(0, 100) << maxSize << placeholder;
        // -32768 is the lowest value a signed 16-bit number can hold.
        QTest::newRow("negative 16-bit side") << QSize(-32768, 50) << maxSize << placeholder;
        QTest::newRow("no room") << QSize(100, 100) << 0 << placeholder;
    }
    void imageSizeTable() {
        QFETCH(QSize, full);
        QFETCH(int, room);
        QFETCH(QSize, shown);
        QCOMPARE(HistoryItemImage::imageSizeFor(full, room), shown);
    }

    // Through the adapter: the room follows the row and the avatar column; a message whose
    // picture size is broken lays out to the placeholder without a division by zero.
    void imageThroughAdapter_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("row");
        QTest::addColumn<QSize>("shown");
        const int maxSize = int(st::maxMediaSize), minSize = int(st::minPhotoSize);
        // The room left in a row 300 wide once the message margins and the avatar with its gap are
        // taken off. The narrow case expects the picture to fill exactly this width, with half of
        // it as height, rounded down.
        const int narrowRoom = 300 - st::msgMargin.left() - st::msgMargin.right() -
                               st::msgPhotoSize - st::msgPhotoSkip;
        QTest::newRow("wide row") << 2000 << 1000 << 2000 << QSize(maxSize, maxSize / 2);
        QTest::newRow("narrow row")
            << 2000 << 1000 << 300 << QSize(narrowRoom, narrowRoom * 1000 / 2000);
        // This case reaches the layout only if the attachment accepts negative sides; if it
        // refused them, imageMessage() would return null and the test would stop at its first
        // check.
        QTest::newRow("negative size") << -5 << -7 << 2000 << QSize(minSize, minSize);
    }
    void imageThroughAdapter() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, row);
        QFETCH(QSize, shown);
        std::unique_ptr<HistoryItemImage> item(imageItem(QStringLiteral("i1"), w, h, false));
        QVERIFY(item);
        // The item must use the registry's own record for the message id, not a private one, since
        // cleanup() finds the images through that registry.
        QCOMPARE(item->photo(), App::photo(QStringLiteral("i1")));
        item->heightByWidth(row);
        QCOMPARE(item->imageSize(), shown);
        QCOMPARE(item->bubbleSize().width(), shown.width());
        // A very low picture does not make the bubble equally low: its height never falls below
        // mentionPhotoSize, while its width follows the picture exactly.
        QCOMPARE(item->bubbleSize().height(), qMax(int(st::mentionPhotoSize), shown.height()));
        // With -1 the item is expected to answer with the height of the layout made just before
        // for the given row, which is the bubble plus the margins above and below.
        QCOMPARE(item->heightByWidth(-1),
                 st::msgMargin.top() + item->bubbleSize().height() + st::msgMargin.bottom());
    }

    // A picture quoting a message: name line, reply block and media padding around it; the
    // picture below them; clicks and menu entries on the picture only.
    void imageWithQuote() {
        // The item is used before and after its first paint on purpose: the same calls that must
        // be refused at first have to work once paint() has given the picture its rectangle.
        std::unique_ptr<HistoryItemImage> item(imageItem(QStringLiteral("i2"), 400, 300, true));
        QVERIFY(item);
        // Before the first paint nothing of the picture reacts.
        QVERIFY(!item->mouseClick(QPoint(40, 40)));
        Qt::CursorShape shape = Qt::ArrowCursor;
        QVERIFY(!item->mouseShape(QPoint(40, 40), shape));

        const int row = 1200;
        paint(item.get(), row);
        QVERIFY(item->needDisplayName());
        QVERIFY(!item->needDisplayImageHoverdName());
        const QRect image = item->imageRect();
        QVERIFY(image.isValid());
        QCOMPARE(image.size(), item->imageSize());
        const QRect bubble = item->bubbleRect();
        QCOMPARE(image.left(), bubble.left() + st::mediaPadding.left());
        QVERIFY(item->replyContentRect().isValid());
        QVERIFY(item->replyContentRect().bottom() <= image.top());
        QVERIFY(item->nameRect().isValid());
        QVERIFY(bubble.width() <= item->imageRoom());
        const int inner = bubble.width() - st::mediaPadding.left() - st::mediaPadding.right();
        // The picture has to fit between the side paddings. One that stands at exactly the maximum
        // height passes without that bound.
        QVERIFY(image.width() <= inner || image.height() == int(st::maxMediaSize));

        const QStringList imageActions{QStringLiteral("Open Image"),
                                       QStringLiteral("Save Image As..."),
                                       QStringLiteral("Copy Image")};
        HB::ShowContextOption onPicture{image.center()};
        std::unique_ptr<PopupMenu> menu(item->contextPopMenu(onPicture));
        const QStringList on = menuEntries(menu.get());
        for (const QString &entry : imageActions) QVERIFY2(on.contains(entry), qPrintable(entry));

        // The point keeps the picture's horizontal centre but takes its height from the reply
        // block, so it lies inside the bubble and outside the picture. That separates a test
        // against the picture's rectangle from one against the bubble's.
        HB::ShowContextOption aboveIt{
            QPoint(image.center().x(), item->replyContentRect().center().y())};
        QVERIFY(bubble.contains(aboveIt.pos));
        std::unique_ptr<PopupMenu> other(item->contextPopMenu(aboveIt));
        const QStringList off = menuEntries(other.get());
        for (const QString &entry : imageActions) QVERIFY2(!off.contains(entry), qPrintable(entry));

        // The shape was an arrow before the first paint; the item reports the hand through the
        // reference and returns true to say that it handled the position.
        QVERIFY(item->mouseShape(image.center(), shape));
        QCOMPARE(shape, Qt::PointingHandCursor);
        QVERIFY(item->mouseClick(image.center()));
    }

    // A picture sent without a thumbnail has a thumbnail with nothing to fetch, which counts
    // as loaded: the picture itself is drawn, not the empty thumbnail.
    void imageWithoutThumbnail() {
        std::unique_ptr<HistoryItemImage> item(imageItem(QStringLiteral("i9"), 400, 300, false));
        QVERIFY(item);
        PhotoData *photo = item->photo();
        QVERIFY(photo);
        QVERIFY(photo->thumb->loaded());
        QCOMPARE(photo->thumb->originWidth(), 0);
        // The record's present full image is about to be replaced, and cleanup() will find only
        // the new one through the record. The old one is noted here so that it is deleted too.
        if (!photo->full->isNull()) _images.insert(photo->full.get());
        QPixmap red(400, 300);
        red.fill(Qt::red);
        photo->full = ImagePtr(red, "PNG");
        QVERIFY(photo->full->loaded());
        const int width = 1200;
        item->heightByWidth(width);
        // The test paints into an image of its own, because the one inside paint() is gone when
        // that helper returns and the pixels have to be read here.
        QImage image(width, item->heightByWidth(-1), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            // The block ends the painter before the pixels are read.
            QPainter p(&image);
            HB::PaintOption option;
            option.rect = image.rect();
            item->paint(&p, option);
        }
        const QRect shown = item->imageRect();
        QVERIFY(shown.isValid());
        // The sample lies a quarter of the height below the centre: for a picture 300 high that is
        // 75 pixels down. The background was filled white, so red can come only from the full
        // picture.
        QCOMPARE(QColor(image.pixel(shown.center() + QPoint(0, shown.height() / 4))),
                 QColor(Qt::red));
    }

    // A bare picture: no name line, the name badge only for a known group sender.
    void bareImageRules() {
        // An incoming group picture without a quote shows the avatar and allows the name badge,
        // but has no name line. With no padding around it, picture and bubble share their top left
        // corner, unlike the quoted picture, which is inset.
        std::unique_ptr<HistoryItemImage> in(imageItem(QStringLiteral("i3"), 400, 300, false));
        QVERIFY(!in->needDisplayName());
        QVERIFY(in->needDisplayAvatar());
        QVERIFY(in->needDisplayImageHoverdName());
        paint(in.get(), 1200);
        QVERIFY(!in->nameRect().isValid());
        QCOMPARE(in->imageRect().topLeft(), in->bubbleRect().topLeft());

        Xmpp::Message *m = imageMessage(QStringLiteral("i4"), 400, 300, false);
        // The builder makes an incoming message from u2. Direction and sender are both changed
        // before the item is created, so that the item is built from an outgoing message of the
        // session's own user.
        m->setDir(Xmpp::Message::Send);
        m->setSrc(QStringLiteral("u1"));
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *out = qobject_cast<HistoryItemImage *>(node.get());
        QVERIFY(out);
        QVERIFY(!out->needDisplayAvatar());
        QVERIFY(!out->needDisplayImageHoverdName());
    }

    // The status line and the side button by the record's state; the first rule that applies.
    void mediaStatusTable_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("onDisk");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("button");
        const int V = Xmpp::Message::Video, F = Xmpp::Message::File;
        const int ready = MediaFileReady, up = MediaFileUploading, failed = MediaFileFailed;
        // 2048 bytes, the size mediaMessage() sets, is written with one decimal when idle, but as
        // whole units in a progress line such as "0 / 2 KB".
        const QString size = QStringLiteral("2.0 KB"), dl = QStringLiteral("Download");
        QTest::newRow("video idle") << V << ready << false << false << size << dl;
        QTest::newRow("video downloading: 0 of the size")
            << V << ready << true << false << QStringLiteral("0 / 2 KB")
            << QStringLiteral("Cancel");
        QTest::newRow("video failed")
            << V << failed << false << false << QStringLiteral("Failed") << dl;
        QTest::newRow("video downloading wins over failed")
            << V << failed << true << false << QStringLiteral("0 / 2 KB")
            << QStringLiteral("Cancel");
        // Half of the 2048 bytes counts as sent, since the test sets the upload offset to 1024.
        // The upload does not turn the button into "Cancel"; only a download does.
        QTest::newRow("video uploading")
            << V << up << false << false << QStringLiteral("1 / 2 KB") << dl;
        QTest::newRow("video ready on disk")
            << V << ready << false << true << size << QStringLiteral("Open With");
        QTest::newRow("file idle") << F << ready << false << false << size << dl;
        QTest::newRow("file downloading") << F << ready << true << false
                                          << QStringLiteral("0 / 2 KB") << QStringLiteral("Cancel");
        // Line and button disagree by design of the rules: the failed status decides the text,
        // while the loader that is still set decides the button.
        QTest::newRow("file failed wins over downloading")
            << F << failed << true << false << QStringLiteral("Failed") << QStringLiteral("Cancel");
        QTest::newRow("file uploading wins over downloading")
            << F << up << true << false << QStringLiteral("1 / 2 KB") << QStringLiteral("Cancel");
        QTest::newRow("file on disk")
            << F << ready << false << true << size << QStringLiteral("Open With");
    }
    void mediaStatusTable() {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(bool, loading);
        QFETCH(bool, onDisk);
        QFETCH(QString, line);
        QFETCH(QString, button);
        Xmpp::Message *m = mediaMessage(QStringLiteral("v1"), kind, QStringLiteral("clip.mp4"));
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *media = qobject_cast<HistoryItemMediaBase *>(node.get());
        QVERIFY(media);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip"));
        // The file is closed at the end of this block, so the byte is written before the location
        // is built from the path. The temporary directory lives until the test returns, past the
        // paint.
        if (onDisk) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        // The generic parameter lets one lambda serve the video and the document record, which
        // have these fields under the same names. The upload offset is set for every row, so the
        // rows that are not uploading also show that it is ignored there.
        auto setState = [&](auto *record) {
            record->status = status;
            record->uploadOffset = 1024;
            if (loading) record->loader = newLoader();
            if (onDisk) record->location = FileLocation(StorageFileUnknown, path);
        };
        QString shown;
        if (auto *video = qobject_cast<HistoryItemVideo *>(media)) {
            setState(video->video());
            shown = video->statusText();
        } else {
            auto *file = qobject_cast<HistoryItemFile *>(media);
            QVERIFY(file);
            setState(file->document());
            shown = file->statusText();
        }
        QCOMPARE(shown, line);
        QCOMPARE(media->buttonText(), button);
        paint(media, 900);
        QVERIFY(media->buttonRect().isValid());
        QCOMPARE(media->buttonRect().size(), media->buttonSize());
        // The button stands outside the bubble, to its right, so a click on it cannot also fall on
        // the row.
        QVERIFY(media->buttonRect().left() > media->bubbleRect().right());
    }

    // The menu on the row by download state; "Cancel Download" cancels the record's download.
    void mediaMenuByDownload() {
        Xmpp::Message *m =
            mediaMessage(QStringLiteral("f1"), Xmpp::Message::File, QStringLiteral("report.pdf"));
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *file = qobject_cast<HistoryItemFile *>(node.get());
        QVERIFY(file);
        // No menu entry of the file before the row was painted.
        HB::ShowContextOption early{QPoint(30, 30)};
        // The position means nothing until the first paint has set the row's rectangle, so the
        // file's own entries must be missing here.
        std::unique_ptr<PopupMenu> none(file->contextPopMenu(early));
        QVERIFY(!menuEntries(none.get()).contains(QStringLiteral("Open File")));

        paint(file, 900);
        HB::ShowContextOption onRow{file->rowRect().center()};
        std::unique_ptr<PopupMenu> idle(file->contextPopMenu(onRow));
        QStringList entries = menuEntries(idle.get());
        QVERIFY(entries.contains(QStringLiteral("Open File")));
        QVERIFY(entries.contains(QStringLiteral("Save File As...")));
        QVERIFY(!entries.contains(QStringLiteral("Cancel Download")));
        QVERIFY(!entries.contains(QStringLiteral("Show in Folder")));

        // The loader is only attached to the record, not started by the test. Its presence alone
        // is what has to switch the menu.
        file->document()->loader = newLoader();
        std::unique_ptr<PopupMenu> busy(file->contextPopMenu(onRow));
        entries = menuEntries(busy.get());
        QVERIFY(!entries.contains(QStringLiteral("Open File")));
        QAction *cancel = nullptr;
        for (QAction *a : busy->actions()) {
            if (a->text() == QStringLiteral("Cancel Download")) cancel = a;
        }
        QVERIFY(cancel);
        // trigger() runs the connected slot before it returns, so the record's loader must already
        // be null on the next line.
        cancel->trigger();
        QCOMPARE(file->document()->loader, nullptr);
        // No event loop runs between the steps of a test, so an object released with deleteLater()
        // would stay alive. This call carries out such deletions now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The side button cancels a running download too, and a click on the row while one
        // runs is handled without opening anything.
        file->document()->loader = newLoader();
        // The row and button rectangles still come from the paint before the download was
        // attached. The row click must return true and leave the loader in place; only the click
        // on the button removes it.
        QVERIFY(file->mouseClick(file->rowRect().center()));
        QVERIFY(file->document()->loader);
        QVERIFY(file->mouseClick(file->buttonRect().center()));
        QCOMPARE(file->document()->loader, nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The file's name and width, its link line once on disk, the gap between the two links.
    void fileNameAndLinkLine() {
        // With an empty name the source address ends right after its last slash, which leaves no
        // file name to show, and the item falls back to "Document".
        Xmpp::Message *nameless =
            mediaMessage(QStringLiteral("f2"), Xmpp::Message::File, QString());
        std::unique_ptr<HistoryItemBase> a(HistoryItemAdapter::messageToItem(nameless));
        auto *plain = qobject_cast<HistoryItemFile *>(a.get());
        QVERIFY(plain);
        QCOMPARE(plain->name(), QStringLiteral("Document"));
        plain->heightByWidth(1200);
        const int narrow = plain->bubbleSize().width();
        // For a short name mediaMaxWidth acts as the smallest content width. The long name below
        // shows that the bubble may grow beyond it, up to the room of the row.
        QCOMPARE(narrow, st::msgPadding.left() + int(st::mediaMaxWidth) + st::msgPadding.right());

        Xmpp::Message *longName = mediaMessage(QStringLiteral("f3"), Xmpp::Message::File,
                                               QString(200, QLatin1Char('w')) + ".txt");
        std::unique_ptr<HistoryItemBase> b(HistoryItemAdapter::messageToItem(longName));
        auto *wide = qobject_cast<HistoryItemFile *>(b.get());
        QVERIFY(wide);
        wide->heightByWidth(600);
        const int room = 600 - st::msgMargin.left() - st::msgMargin.right() - st::msgPhotoSize -
                         st::msgPhotoSkip;
        // The 204 characters of the name need more than the row offers, so the content stops at
        // the room. The bubble's own paddings are added on top of that room, not taken out of it.
        QCOMPARE(wide->bubbleSize().width(), st::msgPadding.left() + room + st::msgPadding.right());

        // Not on disk: no link line, and no link reacts.
        paint(plain, 1200);
        QVERIFY(!plain->saveAsRect().isValid());
        QVERIFY(!plain->showInFolderRect().isValid());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        // Closing writes the byte to disk before the location is built from this path.
        f.close();
        plain->document()->location = FileLocation(StorageFileUnknown, path);
        // Setting the location does not move anything by itself; the two link rectangles are laid
        // out anew by this second paint.
        paint(plain, 1200);
        const QRect save = plain->saveAsRect(), folder = plain->showInFolderRect();
        QVERIFY(save.isValid() && folder.isValid());
        QCOMPARE(save.width(), st::msgDateFont->width(QStringLiteral("Save As...")));
        QCOMPARE(folder.width(), st::msgDateFont->width(QStringLiteral("Show in Folder")));
        // QRect::right() is the last column inside the rectangle, hence the extra 1. If the folder
        // link covered columns 10 to 59 and the other link began at 68, the gap would be 68 - 59 -
        // 1 = 8 pixels.
        QCOMPARE(save.left() - folder.right() - 1, int(st::msgDocLinkskip));
        QVERIFY(save.top() < plain->bubbleRect().bottom());
        QVERIFY(folder.top() >= plain->rowRect().bottom());
        // With a gap of zero, the column after the folder link already belongs to the other link,
        // so the check makes sense only for a positive gap.
        if (st::msgDocLinkskip > 0) {
            const QPoint gap(folder.right() + 1, folder.center().y());
            QVERIFY(!save.contains(gap) && !folder.contains(gap));
        }
        HB::ShowContextOption onRow{plain->rowRect().center()};
        std::unique_ptr<PopupMenu> menu(plain->contextPopMenu(onRow));
        QVERIFY(menuEntries(menu.get()).contains(QStringLiteral("Show in Folder")));
        // The record gives up the path before the temporary directory is removed at the end of the
        // test.
        plain->document()->location = FileLocation();
    }

    // An outgoing video: no side button, clicks only on the row.
    void outgoingVideoHasNoButton() {
        // Direction and sender are changed before the item is created, as for the outgoing
        // picture. Without the side button the bubble still has the usual smallest width.
        Xmpp::Message *m = mediaMessage(QStringLiteral("v2"), Xmpp::Message::Video, QString());
        m->setDir(Xmpp::Message::Send);
        m->setSrc(QStringLiteral("u1"));
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *video = qobject_cast<HistoryItemVideo *>(node.get());
        QVERIFY(video);
        QVERIFY(!video->mouseClick(QPoint(5, 5)));
        paint(video, 900);
        QVERIFY(!video->buttonRect().isValid());
        QVERIFY(video->rowRect().isValid());
        QCOMPARE(video->bubbleSize().width(),
                 st::msgPadding.left() + int(st::mediaMaxWidth) + st::msgPadding.right());
    }

    // A clip downloads by itself only below 1 MiB, never over a failure, never twice.
    void voiceAutoFetch_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("inMemory");
        QTest::addColumn<bool>("fetch");
        // The limit itself is excluded: 1048575 bytes are fetched, 1048576 are not. The three rows
        // after these use 100 bytes, so that the size cannot be the reason for their refusal.
        QTest::newRow("one byte below")
            << qint64(1048575) << int(MediaFileReady) << false << false << true;
        QTest::newRow("exactly 1 MiB")
            << qint64(1048576) << int(MediaFileReady) << false << false << false;
        QTest::newRow("failed") << qint64(100) << int(MediaFileFailed) << false << false << false;
        QTest::newRow("already loading")
            << qint64(100) << int(MediaFileReady) << true << false << false;
        QTest::newRow("in memory") << qint64(100) << int(MediaFileReady) << false << true << false;
    }
    void voiceAutoFetch() {
        QFETCH(qint64, size);
        QFETCH(int, status);
        QFETCH(bool, loading);
        QFETCH(bool, inMemory);
        QFETCH(bool, fetch);
        Xmpp::Message *m = voiceMessage(QStringLiteral("a1"), size, 7);
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *voice = qobject_cast<HistoryItemAudio *>(node.get());
        QVERIFY(voice);
        AudioData *audio = voice->audio();
        audio->status = status;
        // Any bytes held by the record make the clip count as present; they are not played here.
        if (inMemory) audio->setData(QByteArray("OggS"));
        if (loading) {
            // The same record must qualify just before the loader is attached. The later refusal
            // can then be due to the loader alone.
            QCOMPARE(HistoryAudio::shouldAutoFetch(audio), true);
            audio->loader = new AudioFileDownloder(QStringLiteral("obj"), QStringLiteral("k"),
                                                   QString(), false, QString(), int(size));
        }
        QCOMPARE(HistoryAudio::shouldAutoFetch(audio), fetch);
        if (loading) {
            // The loader is cancelled and a delayed deletion carried out while the record still
            // exists, before cleanup() clears the registries.
            audio->cancel(false);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCOMPARE(HistoryAudio::shouldAutoFetch(nullptr), false);
    }

    // The status line from the player's state: the position only while this message is the
    // current track in a running or paused state; frequency 0 read as 48000.
    void voicePlayerState_data() {
        QTest::addColumn<QString>("track");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("pauseIcon");
        const QString me = QStringLiteral("a2");
        QTest::newRow("playing, 48 kHz") << me << int(AudioPlayerState::Playing) << 48000
                                         << QStringLiteral("00:05 / 00:07") << true;
        QTest::newRow("frequency 0 read as 48000")
            << me << int(AudioPlayerState::Playing) << 0 << QStringLiteral("00:05 / 00:07") << true;
        // The position is not cut to the length: at 24000 the line reads 10 seconds out of 7.
        // Starting and resuming already show the pause icon, like playing.
        QTest::newRow("starting") << me << int(AudioPlayerState::Starting) << 24000
                                  << QStringLiteral("00:10 / 00:07") << true;
        QTest::newRow("resuming") << me << int(AudioPlayerState::Resuming) << 48000
                                  << QStringLiteral("00:05 / 00:07") << true;
        QTest::newRow("paused: position, play icon") << me << int(AudioPlayerState::Paused) << 48000
                                                     << QStringLiteral("00:05 / 00:07") << false;
        QTest::newRow("pausing") << me << int(AudioPlayerState::Pausing) << 48000
                                 << QStringLiteral("00:05 / 00:07") << false;
        QTest::newRow("paused at end") << me << int(AudioPlayerState::PausedAtEnd) << 48000
                                       << QStringLiteral("00:05 / 00:07") << false;
        QTest::newRow("finishing: duration")
            << me << int(AudioPlayerState::Finishing) << 48000 << QStringLiteral("00:07") << false;
        // The stopped states are given by number, and each must show the length only. newRow()
        // keeps its own copy of the row name, so the temporary string may end with the statement.
        for (int stopped : {1, 2, 3, 4}) {
            QTest::newRow(qPrintable(QStringLiteral("stopped %1").arg(stopped)))
                << me << stopped << 48000 << QStringLiteral("00:07") << false;
        }
        // The player holds the same audio record under another message id. The item must compare
        // the message id as well, or one clip shown in two messages would appear to play in both.
        QTest::newRow("another message plays")
            << QStringLiteral("other") << int(AudioPlayerState::Playing) << 48000
            << QStringLiteral("00:07") << false;
    }
    void voicePlayerState() {
        QFETCH(QString, track);
        QFETCH(int, state);
        QFETCH(int, frequency);
        QFETCH(QString, line);
        QFETCH(bool, pauseIcon);
        Xmpp::Message *m = voiceMessage(QStringLiteral("a2"), 5000, 7);
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *voice = qobject_cast<HistoryItemAudio *>(node.get());
        QVERIFY(voice);
        // Without data the clip would count as not here yet, and the status line would not depend
        // on the player.
        voice->audio()->setData(QByteArray("OggS"));
        _player->voice = AudioMsgUid(voice->audio(), track);
        _player->voiceState = AudioPlayerState(state);
        _player->voicePosition = 240000;
        _player->voiceFrequency = frequency;
        // statusText() returns the line and hands the icon back through this reference. The icons
        // are told apart by their address in the style, not by their content.
        const style::sprite *icon = nullptr;
        QCOMPARE(voice->statusText(icon), line);
        QCOMPARE(icon == &st::mediaPauseInImg, pauseIcon);
        if (!pauseIcon) QCOMPARE(icon, &st::mediaPlayInImg);
        // The player outlives this test, while the audio record it points to is cleared in
        // cleanup(). It is reset so that no later item sees a stale track.
        _player->voice = AudioMsgUid();
        _player->voiceState = AudioPlayerState::Stopped;
    }

    // Not here yet: duration and size, "Failed", and no side button.
    void voiceNotHere() {
        Xmpp::Message *m = voiceMessage(QStringLiteral("a3"), 5000, 7);
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *voice = qobject_cast<HistoryItemAudio *>(node.get());
        QVERIFY(voice);
        const style::sprite *icon = nullptr;
        // At 5000 bytes the clip is well below the automatic download limit, so the failed status
        // is what keeps the paint from starting a loader.
        voice->audio()->status = MediaFileFailed;
        QCOMPARE(voice->statusText(icon), QStringLiteral("Failed"));
        QCOMPARE(icon, &st::mediaAudioInImg);
        paint(voice, 900); // failed: no download starts
        QCOMPARE(voice->audio()->loader, nullptr);
        QVERIFY(!voice->buttonRect().isValid());
        QVERIFY(voice->rowRect().isValid());
    }

private:
    // The attachment is a local copy, so it has to be set on the message again after the change;
    // the size given here replaces the 2048 from mediaMessage(). A size or length that the
    // attachment refuses gives a null message.
    Xmpp::Message *voiceMessage(const QString &uid, qint64 size, int seconds) {
        Xmpp::Message *m = mediaMessage(uid, Xmpp::Message::Audio, QString());
        Xmpp::Attachment attachment = m->attachment();
        if (!attachment.setSourceSize(size) || !attachment.setAudioLength(seconds)) return nullptr;
        m->setAttachment(attachment);
        return m;
    }
    // The caller takes over the loader by storing it in a record, whose cancel releases it. 2048
    // equals the attachment size of mediaMessage(), so that record and loader agree on the total.
    static OrvoCloudFileDownloader *newLoader() {
        return new OrvoCloudFileDownloader(QStringLiteral("obj"), QStringLiteral("k"), 2048, false,
                                           QString(), 0, QString(), true);
    }
    // Gives an incoming, successfully delivered message from u2; tests change direction or sender
    // afterwards where they need to. The kind comes as an int because the data tables hold it as
    // one. The tests do not delete the message themselves.
    Xmpp::Message *mediaMessage(const QString &uid, int kind, const QString &name) {
        Xmpp::Message *m = _world->message(uid, kMediaGroup, 1000);
        // Only videos are noted here, for their thumbnails; pictures are noted in imageMessage().
        if (kind == Xmpp::Message::Video) _videoIds << uid;
        m->setSrc(QStringLiteral("u2"));
        m->setChatType(Xmpp::Message::GroupChat);
        m->setType(Xmpp::Message::ChatMessageType(kind));
        m->setState(Xmpp::Message::Success);
        Xmpp::Attachment attachment = m->attachment();
        attachment.setSourceUrl(QStringLiteral("/files/") + name);
        (void)attachment.setSourceSize(2048);
        m->setAttachment(attachment);
        return m;
    }
    Xmpp::Message *imageMessage(const QString &uid, int w, int h, bool quote) {
        Xmpp::Message *m = _world->message(uid, kMediaGroup, 1000);
        _photoIds << uid;
        m->setSrc(QStringLiteral("u2"));
        m->setChatType(Xmpp::Message::GroupChat);
        m->setType(Xmpp::Message::Image);
        m->setState(Xmpp::Message::Success);
        Xmpp::Attachment attachment = m->attachment();
        // A refused width or height gives null, which imageItem() passes on, so that the test
        // stops at its check of the item.
        if (!attachment.setWidth(w) || !attachment.setHeight(h)) return nullptr;
        m->setAttachment(attachment);
        if (quote) {
            // The quoted author is given as a full address with a resource, not as the bare user
            // id that init() adds. The reply state is set as well, to mark the message as a reply.
            m->setReplyInfo(QStringLiteral("quoted words"), Xmpp::Message::Text,
                            QStringLiteral("u3@example.com/desktop"), QStringLiteral("q1"),
                            QString());
            m->setReplyState(true);
        }
        return m;
    }
    // The caller owns the item. The cast gives null if the adapter made an item of another type.
    HistoryItemImage *imageItem(const QString &uid, int w, int h, bool quote) {
        Xmpp::Message *m = imageMessage(uid, w, h, quote);
        if (!m) return nullptr;
        return qobject_cast<HistoryItemImage *>(HistoryItemAdapter::messageToItem(m));
    }
    // Lays the item out at the given width before painting, which is what makes its rectangles
    // valid for the tests. The height is at least 1, because an image without height is null and
    // cannot be painted on. The picture itself is thrown away.
    void paint(HistoryItemBase *item, int width) {
        item->heightByWidth(width);
        const QRect row(0, 0, width, qMax(1, item->heightByWidth(-1)));
        QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        HB::PaintOption option;
        option.rect = row;
        item->paint(&p, option);
    }

    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    std::unique_ptr<App::BuiltInMedia> _media;
    std::unique_ptr<World> _world;
    std::unique_ptr<TestSupport::FakeSessionServices> _services;
    std::unique_ptr<TestSupport::ScopedSessionServices> _useServices;
    // A member rather than a local, because the audio module keeps its address from initTestCase()
    // until cleanupTestCase() puts the earlier device back.
    MediaBench::NoOutput _noOutput;
    AudioOutputDevice *_outputBefore = nullptr;
    AudioPlayerFactory _factoryBefore;
    MediaBench::VoicePlayer *_player = nullptr;
    QStringList _photoIds;
    QStringList _videoIds;
    // Images that cleanup() has to delete itself, each held once. A test that replaces a record's
    // image must add the old one here.
    std::set<Image *> _images;
};

QTEST_MAIN(AttentionMediaTest)

#include "tst_attentionmedia.moc"
