/*
 * Checks the images that a Resource hands out against the scale set in LanternixConfigure. The
 * scale is static state that outlives a test, so tests that depend on sizes call initFor() before
 * they build their store. Data-driven tests take their rows from the matching _data() slot.
 * Pointer comparisons check which stored image is chosen, while pixel and width comparisons check
 * what was loaded into it.
 */
#include "webhelper/lanternix/LanternixConfigure.h"
#include "webhelper/lanternix/Resource.h"

#include <QPixmap>
#include <QtTest>

#include <thread>

namespace {

using LC = LanternixConfigure;
const QString NoFont = QStringLiteral(":/font/missing.ttf");

} // namespace

class ImagesTest : public QObject {
    Q_OBJECT

private slots:
    // The rows pin the edges of the name matching: "report.PDF" falls to "other", so case counts,
    // and "slidesppt" does too, because an ending without its dot is not enough.
    void fileTypes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("capital ending") << "report.PDF"
                                        << "other";
        QTest::newRow("jpeg") << "photo.jpeg"
                              << "other";
        QTest::newRow("no dot") << "slidesppt"
                                << "other";
        QTest::newRow("tar.gz") << "backup.tar.gz"
                                << "archive";
        QTest::newRow("pptx") << "deck.pptx"
                              << "presentation";
        QTest::newRow("png") << "a.png"
                             << "picture";
        QTest::newRow("mp4") << "a.mp4"
                             << "video";
        QTest::newRow("log") << "a.log"
                             << "text";
        QTest::newRow("docx") << "a.docx"
                              << "document";
    }
    void fileTypes() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        LC::initFor(96, 1.0, NoFont);
        Resource store;
        // Holds the accessors' own pointers, so the comparisons below pass only if fileIcon() and
        // fileGrayIcon() return those same objects, not equal copies.
        const QHash<QString, QPair<QPixmap *, QPixmap *>> icons{
            {"other", {store.otherIcon(), store.otherGrayIcon()}},
            {"archive", {store.rarIcon(), store.rarGrayIcon()}},
            {"presentation", {store.pptIcon(), store.pptGrayIcon()}},
            {"picture", {store.imgIcon(), store.imgGrayIcon()}},
            {"video", {store.videoIcon(), store.videoGrayIcon()}},
            {"text", {store.txtIcon(), store.txtGrayIcon()}},
            {"document", {store.docIcon(), store.docGrayIcon()}},
        };
        QCOMPARE(store.fileIcon(name), icons[type].first);
        QCOMPARE(store.fileGrayIcon(name), icons[type].second);
    }

    void slotsHoldTheirOwnImages() {
        LC::initFor(96, 1.0, NoFont);
        Resource store;
        const auto same = [](QPixmap *image, const char *path) {
            // QImage equality also compares the pixel format, so the file's image is first
            // converted to the format the pixmap yields.
            return image->toImage() ==
                   QImage(QString::fromLatin1(path)).convertToFormat(image->toImage().format());
        };
        QVERIFY(same(store.rarGrayIcon(), ":/art/overview_icon_file_rar_gray.png"));
        QVERIFY(same(store.videoIcon(), ":/art/overview_icon_file_video.png"));
        QVERIFY(same(store.fileHistoryDeleteIcon(), ":/gui/icons/x.png"));
        QVERIFY(!same(store.rarIcon(), ":/art/overview_icon_file_rar_gray.png"));
    }

    void sizesByScale_data() {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("fileIcon");
        QTest::newRow("100 %") << 96.0 << 23 << 48;
        QTest::newRow("125 %") << 120.0 << 29 << 60;
        // The scale goes in steps: 140 / 96 is about 1.46, which would make a 48 pixel icon 70
        // wide, but the expected 72 is 48 × 1.5.
        QTest::newRow("150 %") << 140.0 << 34 << 72;
        QTest::newRow("200 %") << 200.0 << 46 << 96;
    }
    void sizesByScale() {
        QFETCH(double, dpi);
        QFETCH(int, button);
        QFETCH(int, fileIcon);
        LC::initFor(dpi, 1.0, NoFont);
        Resource store;
        store.init();
        QCOMPARE(store.miniIcon()->width(), button);
        QCOMPARE(store.pdfIcon()->width(), fileIcon);
        QCOMPARE(store.pdfIcon()->devicePixelRatio(), 1.0);
    }

    void doubleSizeImagesOnRetina() {
        LC::initFor(96, 2.0, NoFont);
        Resource store;
        store.init();
        // At ratio 2 the button is 47 pixels wide, not 2 × 23 = 46, so the expected size can't be
        // derived from the 96 dpi row above.
        QCOMPARE(store.miniIcon()->size(), QSize(47, 38));
        QCOMPARE(store.miniIcon()->devicePixelRatio(), 2.0);
        QCOMPARE(store.windowIcon()->width(), 512);
        // This placeholder has no 2x form: a missing resource gives a null image.
        QVERIFY(store.fileEmptyLog()->isNull());
    }

    void emptyTitleSlotIsWhite() {
        Resource store;
        QPixmap *logo = store.channelLogo();
        QCOMPARE(logo->size(), QSize(16, 16));
        QCOMPARE(logo->toImage().pixelColor(8, 8), QColor(Qt::white));
        // A second call must return the same pointer: the white placeholder is kept, not made
        // anew.
        QCOMPARE(store.channelLogo(), logo);
        auto *replacement = new QPixmap(3, 3);
        store.setChannelLogo(replacement);
        QCOMPARE(store.channelLogo(), replacement);
    }

    void createdOnceFromTwoThreads() {
        LC::initFor(96, 1.0, NoFont);
        Resource *first = nullptr;
        Resource *second = nullptr;
        std::thread a([&] { first = Resource::ShareInstance(); });
        std::thread b([&] { second = Resource::ShareInstance(); });
        // Both joins must come before the pointers are read, since the threads write them without
        // a lock.
        a.join();
        b.join();
        QVERIFY(first);
        QCOMPARE(first, second);
        QCOMPARE(Resource::ShareInstance(), first);
        QCOMPARE(first->closeIcon()->width(), 23);
    }
};

// Supplies the application object, which must exist before any QPixmap is made.
QTEST_MAIN(ImagesTest)
#include "tst_images.moc"
