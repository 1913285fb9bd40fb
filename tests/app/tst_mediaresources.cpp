// The media resources loaded at start, at one screen kind per process (TESSALY_MEDIA_SCALE:
// 100, 150 or retina; 100 when unset; the retina run has QT_SCALE_FACTOR=2): every icon's
// size by its loading rule, what a second start and a complete release keep, the single
// emoji cache, and the services the widgets and the text engine get.

#include "app/AppBackground.h"
#include "app/AppCorners.h"
#include "app/AppResources.h"
#include "app/GenderIcon.h"
#include "core/settings.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeHistoryRegistry.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/images/images.h"
#include "ui/style/style_auto.h"
#include "ui/text/textemojisprite.h"
#include "ui/widgets/mediaservices.h"

#include <QtTest>

#include <memory>

namespace {

// One expected icon. The row holds the getter and not the pixmap, because the table is built
// before any media is loaded; width and height are the size at 100 %, from which each mode's
// expected size is worked out.
struct IconRow {
    const char *accessor;
    const QPixmap *(*get)();
    const char *name;
    int width, height;
    App::ArtKind kind;
};

// Expanded from the same TESSALY_APP_ICONS list that names the accessors, so an icon added there
// is checked here with no edit. The macro argument serves twice: as text for the test row's name
// and as the function whose address is taken.
const IconRow kIcons[] = {
#define ICON_ROW(accessor, name, width, height, kind)                                              \
    {#accessor, &App::accessor, name, width, height, App::ArtKind::kind},
    TESSALY_APP_ICONS(ICON_ROW)
#undef ICON_ROW
};

enum class Mode { Normal, OneAndHalf, Retina };

// Any value other than "retina" and "150" means Normal, so a misspelt one runs the 100 % checks
// instead of failing.
Mode currentMode() {
    const QString name = qEnvironmentVariable("TESSALY_MEDIA_SCALE", QStringLiteral("100"));
    if (name == QLatin1String("retina")) return Mode::Retina;
    if (name == QLatin1String("150")) return Mode::OneAndHalf;
    return Mode::Normal;
}

class CountingRegistry : public TestSupport::FakeHistoryRegistry {
public:
    CountingRegistry() : FakeHistoryRegistry(&log) {}
    // Counts the call and does not pass it on to the fake, so a test can tell exactly how many
    // times a start or a release cleared the histories.
    void clear() override { ++clears; }
    TestSupport::CallLog log;
    int clears = 0;
};

} // namespace

class MediaResourcesTest : public QObject {
    Q_OBJECT

    Mode _mode = Mode::Normal;
    // Declared before _media, so it is destroyed after it: the working directory outlives the
    // media object.
    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    // One object serves all the tests, and they expect it started. A test that releases it has to
    // call initMedia() again before it ends, or the tests after it find null sheets and no
    // services.
    App::BuiltInMedia _media;

private slots:
    // The scale settings come first, so that both the style manager and the media loading see
    // their final values. A failed check here keeps the other tests from running.
    void initTestCase() {
        _dir = std::make_unique<TestSupport::TempWorkingDir>();
        _mode = currentMode();
        if (_mode == Mode::Retina) {
            // Stops a retina run that was started without QT_SCALE_FACTOR=2 right here, instead of
            // letting it fail later on icon sizes.
            QCOMPARE(qApp->devicePixelRatio(), 2.);
            cSetRetina(true);
            cSetRetinaFactor(2.);
            cSetIntRetinaFactor(2);
        } else if (_mode == Mode::OneAndHalf) {
            // Only the style scale changes in this mode; the retina factor is left alone, which is
            // why the icons are expected at ratio 1 with more pixels.
            cSetRealScale(dbisOneAndHalf);
        }
        style::startManager();
        QVERIFY(App::titleIcon()->isNull()); // never null, empty before the start
        QVERIFY(!Ui::mediaServices());
        TestSupport::LogCapture log;
        _media.initMedia();
        QVERIFY(log.contains(QStringLiteral("init media")));
    }
    void cleanupTestCase() { _media.deinitMedia(true); }

    // The row carries an index into kIcons, a plain int, so IconRow needs no metatype of its own.
    void iconsByTheirRule_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(std::size(kIcons)); ++i) QTest::newRow(kIcons[i].accessor) << i;
    }
    void iconsByTheirRule() {
        QFETCH(int, row);
        const IconRow &icon = kIcons[row];
        const QPixmap &pix = *icon.get();
        QVERIFY(!pix.isNull());
        const double ratio = pix.devicePixelRatio();
        // Size in logical units: 44 pixels at ratio 2 count as 22. Rounding absorbs what the
        // division by a double leaves over.
        const QSize logical(qRound(pix.width() / ratio), qRound(pix.height() / ratio));
        const QSize plain(icon.width, icon.height);
        switch (icon.kind) {
        case App::ArtKind::Common:
            if (_mode == Mode::Retina) {
                QCOMPARE(ratio, 2.);
                // On retina main_video is held to the ratio only; every other Common icon must
                // have exactly twice the plain pixels, so that its logical size equals the plain
                // one.
                if (QByteArray(icon.name) != "main_video") {
                    QCOMPARE(pix.size(), plain * 2);
                    QCOMPARE(logical, plain);
                }
            } else if (_mode == Mode::OneAndHalf) {
                QCOMPARE(ratio, 1.);
                // Only the width is compared at 150 %, for example 22 becomes 33; the height is
                // left open here.
                QCOMPARE(pix.width(), convertScale(icon.width));
            } else {
                QCOMPARE(pix.size(), plain);
            }
            break;
        case App::ArtKind::Circled: {
            // The row's own width and height play no part for this kind: the result is a square
            // whose side comes from the style, in every mode.
            const int side = int(st::dlgPhotoSize);
            QCOMPARE(logical, QSize(side, side));
            QCOMPARE(ratio, cRetinaFactor());
            // A circle: the corners are clear, the middle is not.
            const QImage image = pix.toImage();
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
            break;
        }
        case App::ArtKind::AsIs:
            // The same expectation in all three modes: the picture keeps its own pixels and ratio
            // 1, even on retina.
            QCOMPARE(ratio, 1.);
            QCOMPARE(pix.size(), plain);
            break;
        case App::ArtKind::Stretched:
            QCOMPARE(ratio, 1.);
            // Ratio 1 in every mode, so the width is in real pixels: a fixed 1600 on retina
            // whatever the row says, otherwise the row's width scaled.
            QCOMPARE(pix.width(), _mode == Mode::Retina ? 1600 : convertScale(icon.width));
            break;
        }
    }

    // Literal numbers on purpose: iconsByTheirRule() takes its expected widths from
    // convertScale(), so an error inside convertScale() would pass there and shows only here. The
    // last check also covers a height, which the other test does not compare at 150 %.
    void scaledWidthsAtOneAndHalf() {
        if (_mode != Mode::OneAndHalf) QSKIP("the 150 % run checks these");
        QCOMPARE(App::checkedIcon()->width(), 33); // 22
        QCOMPARE(App::titleIcon()->width(), 25);   // 17: 25.49
        QCOMPARE(App::QRCodeEnterprise()->size(), QSize(193, 204));
    }

    void aliasesShareOnePixmap() {
        // Comparing the pointers proves that both names give the very same object, not just equal
        // pictures.
        QCOMPARE(App::titleMaximizeIcon(), App::wbBoxMaximizeIcon());
        QCOMPARE(App::titleRestoreIcon(), App::wbBoxRestoreIcon());
        // Loaded from one file, held apart.
        QVERIFY(App::titleCloseIcon() != App::wbBoxCloseIcon());
        QCOMPARE(App::titleCloseIcon()->toImage(), App::wbBoxCloseIcon()->toImage());
        // cacheKey() is equal for pixmaps that share their data, so this holds for a copy as well
        // as for the same object.
        QCOMPARE(_media.networkUnavailable().cacheKey(), App::networkUnavailableIcon()->cacheKey());
    }

    // The sign beside a name: a person who gave no gender shows none (it was the woman's).
    void genderSigns_data() {
        QTest::addColumn<int>("gender");
        QTest::addColumn<QString>("sign");
        QTest::newRow("male") << int(Xmpp::User::Male) << QStringLiteral("n_sex_man_icon");
        QTest::newRow("female") << int(Xmpp::User::Female) << QStringLiteral("n_sex_woman_icon");
        QTest::newRow("unknown") << int(Xmpp::User::Unknown) << QString();
    }
    void genderSigns() {
        QFETCH(int, gender);
        QFETCH(QString, sign);
        // Unlike the icon accessors, which give a valid pointer even before the start,
        // genderIcon() answers nullptr for "no sign", so a caller has to test the pointer before
        // drawing.
        const QPixmap *icon = App::genderIcon(Xmpp::User::Gender(gender));
        if (sign.isEmpty()) {
            QCOMPARE(icon, nullptr);
            return;
        }
        QVERIFY(icon && !icon->isNull());
        const QPixmap *expected =
            sign == QLatin1String("n_sex_man_icon") ? App::sexManIcon() : App::sexWomanIcon();
        QCOMPARE(icon, expected);
    }

    void sheetsAndFont() {
        const QPixmap &sprite = App::sprite();
        QVERIFY(!sprite.isNull());
        QCOMPARE(sprite.devicePixelRatio(), cRetinaFactor());
        // The file is loaded afresh for comparison, so the sheet must keep all its pixels; the
        // retina factor shows only in the ratio checked above.
        QCOMPARE(sprite.size(), QPixmap(st::spriteFile).size());
        QVERIFY(!App::emoji().isNull());
        QCOMPARE(App::emoji().width(), ESize * kEmojiSheetColumns);
        // The large sheet is one step up in EmojiSizes from the normal one, so EIndex must never
        // be the table's last index.
        QCOMPARE(App::emojiLarge().width(), EmojiSizes[EIndex + 1] * kEmojiSheetColumns);
        QVERIFY(bool(App::monofont()));
        // QFontInfo describes the font really found on the machine, not the one asked for, so a
        // fallback to a proportional family is noticed.
        const QFontInfo mono(App::monofont()->qfont);
        QVERIFY2(mono.fixedPitch(), qPrintable(mono.family()));
        QCOMPARE(int(App::monofont()->size()), int(st::normalFont->size()));
    }

    void tryFontFamily() {
        QString chosen;
        App::tryFontFamily(chosen, QStringLiteral("No Such Family Anywhere"));
        QVERIFY(chosen.isEmpty());
        // The family this machine resolves the request to. If DejaVu Sans Mono is not installed
        // this is the substitute's name, so the test still works with a family that exists.
        const QString real = QFontInfo(QFont(QStringLiteral("DejaVu Sans Mono"))).family();
        // The match ignores case, and the name is kept as the caller spelled it, not as the font
        // database has it.
        App::tryFontFamily(chosen, real.toUpper());
        QCOMPARE(chosen, real.toUpper());
        App::tryFontFamily(chosen, real); // the first one stays
        QCOMPARE(chosen, real.toUpper());
    }

    void missingFileIsNull_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("common") << int(App::ArtKind::Common);
        QTest::newRow("circled") << int(App::ArtKind::Circled);
        QTest::newRow("as is") << int(App::ArtKind::AsIs);
        QTest::newRow("stretched") << int(App::ArtKind::Stretched);
    }
    // Each kind treats the picture differently after loading; with no file, none of them may turn
    // nothing into a blank but valid pixmap.
    void missingFileIsNull() {
        QFETCH(int, kind);
        QVERIFY(App::loadArt("no_such_picture", App::ArtKind(kind)).isNull());
    }

    void servicesRegistered() {
        QCOMPARE(Ui::mediaServices(), static_cast<Ui::MediaServices *>(&_media));
        QCOMPARE(_media.checkedIcon().cacheKey(), App::checkedIcon()->cacheKey());
        // Addresses are compared: the services hand out the style's own colour object, so no
        // second copy can drift from it.
        QCOMPARE(&_media.msgServiceBg(), &st::msgServiceBg);
        QCOMPARE(&App::msgServiceBg(), &st::msgServiceBg);
        const QImage *masks = _media.cornersMask();
        QVERIFY(masks);
        // The radius is in logical units and the masks in real pixels, hence the factor: a radius
        // of 3 would give 6 x 6 masks on retina.
        const int r = int(st::msgRadius) * cIntRetinaFactor();
        QCOMPARE(masks[0].size(), QSize(r, r));
        QCOMPARE(masks[0].format(), QImage::Format_ARGB32_Premultiplied);
        // The text engine draws from the loaded sheet, not its placeholder.
        QCOMPARE(textEmojiSprite()->sheet().cacheKey(), App::emoji().cacheKey());
    }

    // Two variants of one base are cached apart; a base (whose colour value has all upper
    // 16 bits set) shares the entry of its code.
    void emojiSingleKeys() {
        const QString thumbsUp = QString::fromUtf8("\xF0\x9F\x91\x8D");
        int length = 0;
        const EmojiPtr base =
            emojiFromText(thumbsUp.constData(), thumbsUp.constData() + thumbsUp.size(), length);
        QVERIFY(base);
        QCOMPARE(base->color & 0xFFFF0000u, 0xFFFF0000u);
        const EmojiPtr light = emojiGet(base, 0xD83CDFFB);
        const EmojiPtr dark = emojiGet(base, 0xD83CDFFF);
        // If a variant fell back to the base or to the other variant, the cache comparisons below
        // would prove nothing.
        QVERIFY(light && dark && light != dark && light != base);
        const int h = st::taDefFlat.font->height;
        // Kept as a reference into the cache and read again after later calls have added entries,
        // so adding an entry must not move the ones already there.
        const QPixmap &a = App::emojiSingle(base, h);
        QCOMPARE(&App::emojiSingle(base, h), &a);
        QCOMPARE(emojiKey(base), uint64(base->code));
        QVERIFY(&App::emojiSingle(light, h) != &App::emojiSingle(dark, h));
        QVERIFY(&App::emojiSingle(light, h) != &a);
        QCOMPARE(&_media.emojiSingle(base, h), &a);

        const int factor = cIntRetinaFactor();
        // ESize is already in real pixels while the padding is logical, so only the padding is
        // multiplied: at factor 2 a padding of 1 on both sides adds 4 pixels.
        QCOMPARE(a.width(), int(ESize + 2 * st::emojiPadding * factor));
        QCOMPARE(a.height(), h * factor);
        QCOMPARE(a.devicePixelRatio(), cRetinaFactor());
        // Another height has its own cache and its own picture.
        const QPixmap &taller = App::emojiSingle(base, h + 10);
        QVERIFY(&taller != &a);
        QCOMPARE(taller.height(), (h + 10) * factor);
        // The cell is drawn centred: the middle row holds the emoji, the top row nothing.
        const QImage image = taller.toImage();
        bool inked = false;
        for (int x = 0; x < image.width(); ++x)
            inked |= qAlpha(image.pixel(x, image.height() / 2)) > 0;
        QVERIFY(inked);
        // The taller picture is used because its 10 extra units leave room above the cell; the top
        // row is empty only if the emoji is centred and not drawn from the top.
        for (int x = 0; x < image.width(); ++x) QCOMPARE(qAlpha(image.pixel(x, 0)), 0);
        QVERIFY(App::emojiSingle(nullptr, h).isNull());
    }

    // A second start keeps what is loaded and renders only the corners again; a complete
    // release frees the sheets and corners but keeps the icons and the font.
    void secondStartAndRelease() {
        // A pixmap's cacheKey() changes when its data is replaced, so these saved values later
        // tell "kept" from "loaded again", even where both pictures look alike.
        const qint64 sprite = App::sprite().cacheKey(), emoji = App::emoji().cacheKey();
        const qint64 icon = App::aboutIcon()->cacheKey();
        const qint64 corner = App::cornerPixmap(App::MsgInBgCorners, App::CornerTopLeft).cacheKey();
        const qint64 mask = App::cornersMask()[0].cacheKey();
        const style::Font font = App::monofont();
        CountingRegistry registry;
        App::HistoryRegistry *before = App::setHistoryRegistry(&registry);
        // One wallpaper is put in so that the empty list after the start proves a clearing.
        App::cSetServerBackgrounds({App::WallPaper()});

        _media.initMedia();
        QCOMPARE(registry.clears, 1);
        QVERIFY(App::cServerBackgrounds().isEmpty());
        QCOMPARE(App::sprite().cacheKey(), sprite);
        QCOMPARE(App::emoji().cacheKey(), emoji);
        QCOMPARE(App::aboutIcon()->cacheKey(), icon);
        QVERIFY(App::monofont() == font);
        QVERIFY(App::cornerPixmap(App::MsgInBgCorners, App::CornerTopLeft).cacheKey() != corner);
        QVERIFY(App::cornersMask()[0].cacheKey() != mask);
        QCOMPARE(App::serviceImageCacheSize(), imageCacheSize());

        _media.deinitMedia(true);
        QCOMPARE(registry.clears, 2);
        QVERIFY(App::sprite().isNull());
        QVERIFY(App::emoji().isNull() && App::emojiLarge().isNull());
        QVERIFY(App::cornerPixmap(App::MsgInBgCorners, App::CornerTopLeft).isNull());
        QVERIFY(App::cornersMask()[0].isNull());
        QVERIFY(!Ui::mediaServices());
        QCOMPARE(App::aboutIcon()->cacheKey(), icon);
        QVERIFY(App::monofont() == font);

        _media.initMedia();
        // The new key shows that the sheet was really loaded again after the release, not brought
        // back from somewhere.
        QVERIFY(!App::sprite().isNull() && App::sprite().cacheKey() != sprite);
        QVERIFY(!App::emoji().isNull());
        QVERIFY(!App::cornerPixmap(App::MsgInBgCorners, App::CornerTopLeft).isNull());
        QCOMPARE(App::aboutIcon()->cacheKey(), icon);
        QCOMPARE(Ui::mediaServices(), static_cast<Ui::MediaServices *>(&_media));
        // The counting registry is a local object, so the former one is put back before it goes
        // out of scope.
        App::setHistoryRegistry(before);
    }

    // A media object let go while its sheets still decode (a short program, a quick quit)
    // waits for them: once main returns, the decoder's image plugins are gone under it.
    void releasedMediaLeavesNoDecoder() {
        // A start keeps sheets that are already loaded, so they are freed first; otherwise the
        // object below would have nothing to decode.
        _media.deinitMedia(true);
        {
            // The inner block is the test: there is no deinitMedia() call, so the destructor alone
            // has to wait for the decoding.
            App::BuiltInMedia quick;
            quick.initMedia();
            QVERIFY(App::emojiSheetsDecoding());
        }
        QVERIFY(!App::emojiSheetsDecoding());
        _media.initMedia();
        // Read straight after the start, when decoding may still run: emoji() has to give the
        // finished sheet, not a null one.
        QVERIFY(!App::emoji().isNull());
        QCOMPARE(Ui::mediaServices(), static_cast<Ui::MediaServices *>(&_media));
    }
};

QTEST_MAIN(MediaResourcesTest)
#include "tst_mediaresources.moc"
