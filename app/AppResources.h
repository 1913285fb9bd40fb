#pragma once

// The media the interface paints with that do not depend on the account: the sprite sheet,
// the icons (app/AppIcons.h), the emoji sheets with single emoji cut from them for text
// fields, and a monospace font, loaded when the media start (App::initMedia) for the screen's
// density and the interface scale; the corner pictures of app/AppCorners.h come with them.
//
// BuiltInMedia is the provider of the shell's media interface (App::MediaResources) and of
// the widgets' (Ui::MediaServices); the program registers it at start. Loaded resources stay
// until the process ends, except what a complete release frees: the sprite and emoji sheets,
// the corners, the single emoji and the cached images. A resource file that is missing gives
// a null pixmap, which paints nothing.
//
// User-interface thread only.

#include "app/AppIcons.h"
#include "app/AppMedia.h"
#include "ui/widgets/mediaservices.h"

#include <QPixmap>
#include <QString>

struct EmojiData;
class EmojiSprite;
class TextEmojiSprite;

namespace style {
class Font;
} // namespace style

namespace App {

// One accessor per icon; never null: an empty pixmap until the media are loaded.
#define TESSALY_APP_ICON_ACCESSOR(accessor, name, width, height, kind) const QPixmap *accessor();
TESSALY_APP_ICONS(TESSALY_APP_ICON_ACCESSOR)
#undef TESSALY_APP_ICON_ACCESSOR
#define TESSALY_APP_ICON_ALIAS(alias, accessor) const QPixmap *alias();
TESSALY_APP_ICON_ALIASES(TESSALY_APP_ICON_ALIAS)
#undef TESSALY_APP_ICON_ALIAS

// How a picture of the program's resources is loaded (see app/AppIcons.h).
enum class ArtKind { Common, Circled, AsIs, Stretched };
// The picture ":/gui/art/<name>.png" (or its "@2x" twin) loaded that way for the current
// screen and interface scale; a null pixmap when the file is missing.
QPixmap loadArt(const char *name, ArtKind kind);

// The monospace font (empty until the media are loaded), the sprite sheet, and the emoji
// sheets of the current scale and of the next larger one.
const style::Font &monofont();
const QPixmap &sprite();
const QPixmap &emoji();
const QPixmap &emojiLarge();
// Starts decoding the larger emoji sheet where it is neither decoded nor decoding (and the
// media are loaded), so that the emoji panel finds it ready: a screen that shows the panel
// calls it when it opens.
void prepareEmojiLarge();

// One emoji for text of that font height (logical pixels): the sheet's cell centred in a
// picture as tall as the text and as wide as the cell plus the emoji padding on both sides.
// Cached per emoji key and height; the reference stays valid until a complete release.
const QPixmap &emojiSingle(const EmojiData *emoji, int textHeight);

// Sets chosen to candidate when chosen is still empty and the font system resolves candidate
// to a family of that name (trimmed, ignoring case).
void tryFontFamily(QString &chosen, const QString &candidate);

// The image-cache size measured at the last release of the media: what the interface holds
// without any account's pictures.
qint64 serviceImageCacheSize();

// Whether an emoji sheet is still decoding on its worker.
bool emojiSheetsDecoding();

class BuiltInMedia final : public MediaResources, public Ui::MediaServices {
public:
    BuiltInMedia();
    // Waits for the emoji sheets still decoding: the decoder uses Qt's image plugins, which
    // are gone once the program's main returns.
    ~BuiltInMedia() override;

    // MediaResources: loads everything (the corners always anew) and registers this as the
    // widgets' media services, the text engine's emoji sheet and the stored background's
    // applier; the complete release takes all three back.
    void initMedia() override;
    void deinitMedia(bool completely) override;
    QPixmap networkUnavailable() const override;
    QPixmap titleIcon() const override;
    QPixmap upgradeIcon() const override;
    QPixmap informIcon() const override;

    // Ui::MediaServices.
    const QPixmap &sprite() const override;
    const QPixmap &checkedIcon() const override;
    const QPixmap &checkedGrayIcon() const override;
    const QPixmap &uncheckedIcon() const override;
    const QPixmap &uncheckedGrayIcon() const override;
    const QPixmap &voteTypeSelectIcon() const override;
    const QPixmap &voteTypeUnselectIcon() const override;
    void roundRect(QPainter &p, const QRect &rect, const style::Color &bg) const override;
    const style::Color &msgServiceBg() const override;
    const QImage *cornersMask() const override;
    const QPixmap &emojiSingle(const EmojiData *emoji, int fontHeight) const override;
    bool translucentWindows() const override;

private:
    void unregister();

    // The text engine's emoji sheet: the decoded sheet's cells once it is first drawn from.
    TextEmojiSprite *_emojiSprite = nullptr;
    bool _registered = false;
};

} // namespace App
