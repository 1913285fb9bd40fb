#pragma once

// The media registry's loans to the widgets, drawn so that a grab tells them apart: the
// sprite sheet is the style table's placeholder sheet for the current scale, and every icon
// is a square of its own solid colour; an emoji is a square of a colour of its key's own.

#include "core/rtl.h"
#include "core/settings.h"
#include "support/fakes/ScopedInstall.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/mediaservices.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace TestSupport {

class FakeMediaServices : public Ui::MediaServices {
public:
    static QColor checkedColor() { return QColor(255, 0, 0); }
    static QColor checkedGrayColor() { return QColor(0, 255, 0); }
    static QColor uncheckedColor() { return QColor(0, 0, 255); }
    static QColor uncheckedGrayColor() { return QColor(255, 255, 0); }
    static QColor voteSelectColor() { return QColor(255, 0, 255); }
    static QColor voteUnselectColor() { return QColor(0, 255, 255); }

    explicit FakeMediaServices(int iconSide = 22) {
        const int factor = cIntRetinaFactor();
        _sprite = QPixmap(st::spriteFile);
        if (rtl()) _sprite = QPixmap::fromImage(_sprite.toImage().mirrored(true, false));
        if (cRetina()) _sprite.setDevicePixelRatio(cRetinaFactor());
        _checked = square(iconSide * factor, checkedColor());
        _checkedGray = square(iconSide * factor, checkedGrayColor());
        _unchecked = square(iconSide * factor, uncheckedColor());
        _uncheckedGray = square(iconSide * factor, uncheckedGrayColor());
        _voteSelect = square(16 * factor, voteSelectColor());
        _voteUnselect = square(16 * factor, voteUnselectColor());
        _serviceBg = style::Color(137, 160, 180, 127);
        makeCornerMasks(st::msgRadius * factor);
    }

    // Corner masks of a quarter circle of that radius in pixels, as the media set-up makes
    // them: an antialiased disc cut into its four quarters.
    void makeCornerMasks(int radius) {
        QImage disc(radius * 2, radius * 2, QImage::Format_ARGB32_Premultiplied);
        disc.fill(Qt::transparent);
        {
            QPainter p(&disc);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(0, 0, radius * 2, radius * 2);
        }
        for (int i = 0; i < 4; ++i) {
            _corners[i] = disc.copy((i % 2) * radius, (i / 2) * radius, radius, radius);
            _corners[i].setDevicePixelRatio(cRetinaFactor());
        }
    }
    // Masks of the test's own.
    void setCornerMasks(const QImage (&masks)[4]) {
        for (int i = 0; i < 4; ++i) _corners[i] = masks[i];
    }

    // A sheet of the test's own in place of the placeholder sheet.
    void setSprite(const QPixmap &sheet) { _sprite = sheet; }

    const QPixmap &sprite() const override { return _sprite; }
    const QPixmap &checkedIcon() const override { return _checked; }
    const QPixmap &checkedGrayIcon() const override { return _checkedGray; }
    const QPixmap &uncheckedIcon() const override { return _unchecked; }
    const QPixmap &uncheckedGrayIcon() const override { return _uncheckedGray; }
    const QPixmap &voteTypeSelectIcon() const override { return _voteSelect; }
    const QPixmap &voteTypeUnselectIcon() const override { return _voteUnselect; }
    void roundRect(QPainter &p, const QRect &rect, const style::Color &bg) const override {
        ++roundRects;
        QPainterPath path;
        path.addRoundedRect(rect, st::msgRadius, st::msgRadius);
        p.fillPath(path, bg->brush);
    }
    const style::Color &msgServiceBg() const override { return _serviceBg; }
    const QImage *cornersMask() const override { return _corners; }
    bool translucentWindows() const override { return translucent; }
    // Whether the screen is said to show see-through windows (a compositing manager runs).
    bool translucent = true;

    // The colour of an emoji's square: from its key's fields (the code and the second code or
    // skin-tone modifier), opaque, never white or transparent.
    static QColor emojiColor(const EmojiData *emoji) {
        const uint key = qHash(emojiFields(emoji));
        return QColor(int(key & 0x7F), int((key >> 8) & 0xFF), int(0x80 | ((key >> 16) & 0x7F)));
    }
    // The emoji picture: font height (times the integer ratio) high and as wide, transparent,
    // with the emoji's square one pixel in from each side. One picture per key and height.
    const QPixmap &emojiSingle(const EmojiData *emoji, int fontHeight) const override {
        ++emojiSingles;
        const auto key = qMakePair(emojiFields(emoji), fontHeight);
        auto i = _emoji.find(key);
        if (i == _emoji.end()) {
            const int side = fontHeight * cIntRetinaFactor();
            QPixmap picture(side, side);
            picture.fill(Qt::transparent);
            {
                QPainter p(&picture);
                p.fillRect(1, 1, side - 2, side - 2, emojiColor(emoji));
            }
            if (cRetina()) picture.setDevicePixelRatio(cRetinaFactor());
            i = _emoji.insert(key, picture);
        }
        return i.value();
    }

    mutable int roundRects = 0;
    mutable int emojiSingles = 0;

private:
    // The fields an emoji key is made of, without calling into the emoji layer.
    static quint64 emojiFields(const EmojiData *emoji) {
        if (!emoji) return 0;
        const uint32 second = emoji->secondCode ? emoji->secondCode
                              : (emoji->color && (emoji->color & 0xFFFF0000U) != 0xFFFF0000U)
                                  ? emoji->color
                                  : 0;
        return (quint64(emoji->code) << 32) | second;
    }

    static QPixmap square(int side, const QColor &color) {
        QPixmap result(side, side);
        result.fill(color);
        if (cRetina()) result.setDevicePixelRatio(cRetinaFactor());
        return result;
    }

    QPixmap _sprite, _checked, _checkedGray, _unchecked, _uncheckedGray, _voteSelect, _voteUnselect;
    style::Color _serviceBg;
    QImage _corners[4];
    mutable QHash<QPair<quint64, int>, QPixmap> _emoji;
};

using ScopedMediaServices = ScopedInstall<Ui::MediaServices, &Ui::setMediaServices>;

} // namespace TestSupport
