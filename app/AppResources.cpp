#include "app/AppResources.h"
#include "app/PlatformWindow.h"

#include "app/AppBackground.h"
#include "app/AppCorners.h"
#include "app/HistoryRegistry.h"
#include "core/logs.h"
#include "core/rtl.h"
#include "core/settings.h"
#include "storage/localstorage.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/emoji/emojisprite.h"
#include "ui/images/images.h"
#include "ui/style/style_auto.h"
#include "ui/text/textemojisprite.h"
#include "ui/text/textlinks.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>

#ifdef Q_OS_LINUX
#include <pthread.h>
#include <sched.h>
#endif

static void initArtResources() {
    static const bool once = [] {
        Q_INIT_RESOURCE(app_art);
        return true;
    }();
    Q_UNUSED(once);
}

namespace App {
namespace {

enum IconIndex {
#define TESSALY_APP_ICON_INDEX(accessor, name, width, height, kind) Icon_##accessor,
    TESSALY_APP_ICONS(TESSALY_APP_ICON_INDEX)
#undef TESSALY_APP_ICON_INDEX
        IconCount
};

struct IconFile {
    const char *name;
    ArtKind kind;
};

const IconFile kIconFiles[IconCount] = {
#define TESSALY_APP_ICON_FILE(accessor, name, width, height, kind) {name, ArtKind::kind},
    TESSALY_APP_ICONS(TESSALY_APP_ICON_FILE)
#undef TESSALY_APP_ICON_FILE
};

// An emoji sheet decoding on a worker that gets only what the processors leave over: a sheet
// is wanted when an emoji is first drawn, while the window, the sign-in and the stored chats
// are wanted at once, and a machine may have two cores for all of them. Whoever needs the
// sheet (or drops it) first gives the worker the normal priority back: on a busy machine a
// thread of the lowest priority gets almost no processor time, and the window would stand
// still waiting for it.
class SheetDecoding {
public:
    SheetDecoding() = default;
    explicit SheetDecoding(const QString &file) : _worker(std::make_shared<Worker>()) {
        std::shared_ptr<Worker> worker = _worker;
        _image = std::async(std::launch::async, [file, worker] {
                     worker->start();
                     QImage image(file);
                     worker->finish();
                     return image;
                 }).share();
    }
    SheetDecoding(SheetDecoding &&) = default;
    SheetDecoding &operator=(SheetDecoding &&other) {
        raise();
        _worker = std::move(other._worker);
        _image = std::move(other._image);
        return *this;
    }
    SheetDecoding(const SheetDecoding &) = delete;
    SheetDecoding &operator=(const SheetDecoding &) = delete;
    // The last future of a worker waits for it.
    ~SheetDecoding() { raise(); }

    bool valid() const { return _image.valid(); }
    bool decoding() const {
        return _image.valid() &&
               _image.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    }
    QImage take() {
        raise();
        return _image.get();
    }

private:
    struct Worker {
        std::mutex mutex;
        bool running = false;
        bool raised = false;
#ifdef Q_OS_LINUX
        pthread_t thread{};
#endif
        void start() {
            std::lock_guard<std::mutex> lock(mutex);
            running = true;
#ifdef Q_OS_LINUX
            thread = pthread_self();
            sched_param param{};
            if (!raised) (void)pthread_setschedparam(thread, SCHED_IDLE, &param);
#endif
        }
        void finish() {
            std::lock_guard<std::mutex> lock(mutex);
            running = false;
        }
        // While `running`, the worker's thread is alive: it cannot leave before taking the
        // lock held here.
        void raise() {
            std::lock_guard<std::mutex> lock(mutex);
            raised = true;
#ifdef Q_OS_LINUX
            sched_param param{};
            if (running) (void)pthread_setschedparam(thread, SCHED_OTHER, &param);
#endif
        }
    };

    void raise() {
        if (_worker) _worker->raise();
    }

    std::shared_ptr<Worker> _worker;
    std::shared_future<QImage> _image;
};

struct Resources {
    style::Font monofont;
    QPixmap sprite, emoji, emojiLarge;
    // Decoding the two WebP emoji sheets takes a tenth of a second, which the chat list
    // need not wait for: the sheet of the text decodes on a worker from the media's start on,
    // and becomes a pixmap when first drawn from. The larger sheet, a few megabytes decoded,
    // is drawn only by the emoji panel and the emoji box: it decodes once a chat is opened
    // (prepareEmojiLarge), or when first drawn from.
    SheetDecoding emojiDecoding, emojiLargeDecoding;
    // Between the media's start and their complete release.
    bool sheetsWanted = false;
    QPixmap icons[IconCount];
    QHash<uint64, QPixmap> mainEmojiMap;
    QHash<int, QHash<uint64, QPixmap>> otherEmojiMap;
    qint64 serviceImageCacheSize = 0;
};

Resources &resources() {
    static Resources data;
    return data;
}

QString artFile(const char *name, bool twin) {
    return QStringLiteral(":/gui/art/") + QLatin1String(name) +
           (twin ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
}

// The plain file at the interface scale.
QPixmap scaledToInterface(QPixmap plain) {
    if (plain.isNull() || cScale() == dbisOne) return plain;
    return plain.scaledToWidth(convertScale(plain.width()), Qt::SmoothTransformation);
}

// The sheet, once its decoding is done (waiting for it if need be).
const QPixmap &decodedSheet(QPixmap &sheet, SheetDecoding &decoding) {
    if (sheet.isNull() && decoding.valid()) {
        sheet = QPixmap::fromImage(decoding.take());
        decoding = SheetDecoding();
        if (cRetina()) sheet.setDevicePixelRatio(cRetinaFactor());
    }
    return sheet;
}

void releaseSheets() {
    Resources &r = resources();
    r.emojiDecoding = SheetDecoding();
    r.emojiLargeDecoding = SheetDecoding();
    r.sheetsWanted = false;
    r.sprite = r.emoji = r.emojiLarge = QPixmap();
    r.mainEmojiMap.clear();
    r.otherEmojiMap.clear();
}

// The emoji sheet for the text engine, taken from the decoding when first drawn from.
class DecodedEmojiSprite final : public TextEmojiSprite {
public:
    const QPixmap &sheet() const override { return sprite().sheet(); }
    QRect cell(const EmojiData *emoji) const override { return sprite().cell(emoji); }

private:
    const EmojiSprite &sprite() const {
        if (!_sprite) _sprite = std::make_unique<EmojiSprite>(App::emoji());
        return *_sprite;
    }
    mutable std::unique_ptr<EmojiSprite> _sprite;
};

} // namespace

#define TESSALY_APP_ICON_DEFINE(accessor, name, width, height, kind)                               \
    const QPixmap *accessor() { return &resources().icons[Icon_##accessor]; }
TESSALY_APP_ICONS(TESSALY_APP_ICON_DEFINE)
#undef TESSALY_APP_ICON_DEFINE
#define TESSALY_APP_ICON_ALIAS_DEFINE(alias, accessor)                                             \
    const QPixmap *alias() { return accessor(); }
TESSALY_APP_ICON_ALIASES(TESSALY_APP_ICON_ALIAS_DEFINE)
#undef TESSALY_APP_ICON_ALIAS_DEFINE

QPixmap loadArt(const char *name, ArtKind kind) {
    initArtResources();
    switch (kind) {
    case ArtKind::Common:
        if (cRetina()) {
            QPixmap twin(artFile(name, true));
            twin.setDevicePixelRatio(cRetinaFactor());
            return twin;
        }
        return scaledToInterface(QPixmap(artFile(name, false)));
    case ArtKind::Circled: {
        const QPixmap source(artFile(name, cRetina()));
        if (source.isNull()) return QPixmap();
        const int side = int(st::dlgPhotoSize);
        std::unique_ptr<Image> image(getImage(source, "PNG"));
        QPixmap circled = image->pixCircled(side, side);
        circled.detach();
        circled.setDevicePixelRatio(cRetinaFactor());
        return circled;
    }
    case ArtKind::AsIs: return QPixmap(artFile(name, false));
    case ArtKind::Stretched: {
        const QPixmap plain(artFile(name, false));
        if (cRetina() && !plain.isNull()) {
            return plain.scaledToWidth(plain.width() * 2, Qt::SmoothTransformation);
        }
        return scaledToInterface(plain);
    }
    }
    return QPixmap();
}

const style::Font &monofont() { return resources().monofont; }
const QPixmap &sprite() { return resources().sprite; }
const QPixmap &emoji() {
    Resources &r = resources();
    return decodedSheet(r.emoji, r.emojiDecoding);
}
void prepareEmojiLarge() {
    Resources &r = resources();
    if (!r.sheetsWanted || !r.emojiLarge.isNull() || r.emojiLargeDecoding.valid()) return;
    if (EIndex >= 0 && EIndex + 1 < kEmojiSheetCount)
        r.emojiLargeDecoding = SheetDecoding(QString::fromLatin1(EmojiNames[EIndex + 1]));
}
const QPixmap &emojiLarge() {
    prepareEmojiLarge();
    Resources &r = resources();
    return decodedSheet(r.emojiLarge, r.emojiLargeDecoding);
}
qint64 serviceImageCacheSize() { return resources().serviceImageCacheSize; }

void tryFontFamily(QString &chosen, const QString &candidate) {
    if (!chosen.isEmpty()) return;
    const QFontInfo info{QFont(candidate)};
    if (info.family().trimmed().compare(candidate, Qt::CaseInsensitive) == 0) chosen = candidate;
}

const QPixmap &emojiSingle(const EmojiData *emoji, int textHeight) {
    static const QPixmap empty;
    if (!emoji || textHeight <= 0) return empty;
    Resources &r = resources();
    QHash<uint64, QPixmap> &map =
        (st::taDefFlat.font->height == textHeight) ? r.mainEmojiMap : r.otherEmojiMap[textHeight];
    const uint64 key = emojiKey(emoji);
    auto i = map.find(key);
    if (i != map.end()) return i.value();

    const int factor = cIntRetinaFactor();
    const int padding = int(st::emojiPadding * factor);
    QImage image(int(ESize + 2 * st::emojiPadding * factor), textHeight * factor,
                 QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&image);
        const QPainter::CompositionMode mode = p.compositionMode();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(image.rect(), Qt::transparent);
        p.setCompositionMode(mode);
        // In device pixels: the cell is drawn at its own size whatever the sheet's ratio.
        const TextEmojiSprite *source = textEmojiSprite();
        const QRect cell = source->cell(emoji);
        if (!cell.isEmpty()) {
            const QRect target(padding, (textHeight * factor - ESize) / 2, ESize, ESize);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(target, source->sheet(), cell);
        }
    }
    if (cRetina()) image.setDevicePixelRatio(cRetinaFactor());
    return map.insert(key, QPixmap::fromImage(image, Qt::ColorOnly)).value();
}

BuiltInMedia::BuiltInMedia() = default;

BuiltInMedia::~BuiltInMedia() {
    unregister();
    Resources &r = resources();
    r.emojiDecoding = SheetDecoding();
    r.emojiLargeDecoding = SheetDecoding();
    // No decoding starts after the media are gone (a late paint asking for the larger sheet).
    r.sheetsWanted = false;
}

bool emojiSheetsDecoding() {
    const Resources &r = resources();
    return r.emojiDecoding.decoding() || r.emojiLargeDecoding.decoding();
}

void BuiltInMedia::unregister() {
    if (!_registered) return;
    _registered = false;
    if (Ui::mediaServices() == this) Ui::setMediaServices(nullptr);
    if (_emojiSprite && textEmojiSprite() == _emojiSprite) setTextEmojiSprite(nullptr);
    delete std::exchange(_emojiSprite, nullptr);
    Local::setBackgroundApplier(nullptr);
}

void BuiltInMedia::initMedia() {
    LOG_I(QStringLiteral("init media"));
    deinitMedia(false);
    initArtResources();
    Resources &r = resources();

    if (!r.monofont) {
        QString family;
        for (const char *candidate : {"Consolas", "Liberation Mono", "Menlo", "Courier"}) {
            tryFontFamily(family, QString::fromLatin1(candidate));
        }
        if (family.isEmpty()) family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        // Some platforms (the offscreen one among them) name a proportional family as their
        // fixed font: then the font system's own choice for a typewriter face.
        if (!QFontInfo(QFont(family)).fixedPitch()) {
            QFont typewriter(QStringLiteral("monospace"));
            typewriter.setStyleHint(QFont::TypeWriter);
            const QFontInfo info(typewriter);
            if (info.fixedPitch()) family = info.family();
        }
        r.monofont = style::Font(st::normalFont->size(), 0, family);
    }

    if (r.sprite.isNull()) {
        QImage sheet(st::spriteFile);
        if (rtl()) sheet = sheet.mirrored(true, false);
        r.sprite = QPixmap::fromImage(sheet);
        if (cRetina()) r.sprite.setDevicePixelRatio(cRetinaFactor());
    }

    for (int i = 0; i < IconCount; ++i) {
        if (r.icons[i].isNull()) r.icons[i] = loadArt(kIconFiles[i].name, kIconFiles[i].kind);
    }

    emojiInit();
    if (r.emoji.isNull() && !r.emojiDecoding.valid() && EIndex >= 0) {
        r.emojiDecoding = SheetDecoding(EName);
    }
    r.sheetsWanted = true;

    prepareAllCorners();

    if (!_registered) {
        _registered = true;
        Ui::setMediaServices(this);
        Local::setBackgroundApplier([](int32 id, const QImage &image, bool noWrite) {
            initBackground(id, image, noWrite);
        });
    }
    if (!_emojiSprite && (!r.emoji.isNull() || r.emojiDecoding.valid())) {
        _emojiSprite = new DecodedEmojiSprite;
        setTextEmojiSprite(_emojiSprite);
    }
}

void BuiltInMedia::deinitMedia(bool completely) {
    setTextlnkOver(TextLinkPtr());
    textlnkDown(TextLinkPtr());
    if (HistoryRegistry *registry = historyRegistry()) registry->clear();
    if (completely) {
        unregister();
        releaseSheets();
        releaseCorners();
        clearAllImages();
    } else {
        cSetServerBackgrounds(QList<WallPaper>());
    }
    resources().serviceImageCacheSize = imageCacheSize();
}

QPixmap BuiltInMedia::networkUnavailable() const { return *networkUnavailableIcon(); }

QPixmap BuiltInMedia::titleIcon() const { return *App::titleIcon(); }

QPixmap BuiltInMedia::upgradeIcon() const { return *App::upgradeIcon(); }

QPixmap BuiltInMedia::informIcon() const { return *App::informIcon(); }

const QPixmap &BuiltInMedia::sprite() const { return App::sprite(); }
const QPixmap &BuiltInMedia::checkedIcon() const { return *App::checkedIcon(); }
const QPixmap &BuiltInMedia::checkedGrayIcon() const { return *App::checkedGrayIcon(); }
const QPixmap &BuiltInMedia::uncheckedIcon() const { return *App::uncheckedIcon(); }
const QPixmap &BuiltInMedia::uncheckedGrayIcon() const { return *App::uncheckedGrayIcon(); }
const QPixmap &BuiltInMedia::voteTypeSelectIcon() const { return *App::voteTypeSelectIcon(); }
const QPixmap &BuiltInMedia::voteTypeUnselectIcon() const { return *App::voteTypeUnselectIcon(); }

void BuiltInMedia::roundRect(QPainter &p, const QRect &rect, const style::Color &bg) const {
    App::roundRect(&p, rect.x(), rect.y(), rect.width(), rect.height(), bg);
}

const style::Color &BuiltInMedia::msgServiceBg() const { return App::msgServiceBg(); }

const QImage *BuiltInMedia::cornersMask() const {
    const QImage *masks = App::cornersMask();
    return masks[0].isNull() ? nullptr : masks;
}

bool BuiltInMedia::translucentWindows() const { return psCompositingActive(); }

const QPixmap &BuiltInMedia::emojiSingle(const EmojiData *emoji, int fontHeight) const {
    return App::emojiSingle(emoji, fontHeight);
}

} // namespace App
