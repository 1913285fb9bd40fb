/*
 * Holds the window's settings as static values: initFor fills in the defaults for the display,
 * then parseConfigCmd replaces them one by one as named values arrive. The display scale has to be
 * settled first, since many defaults and all received images are sized by it. Images are not kept
 * here but handed on to Resource. For most settings an unusable value leaves the present one in
 * force.
 */
#include "webhelper/lanternix/LanternixConfigure.h"

#include "webhelper/lanternix/Resource.h"
#include "webhelper/protocol/WebFrame.h"
#include "webhelper/protocol/WebProtocol.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QScreen>
#include <QStringList>

#include <functional>

using LC = LanternixConfigure;

// What the screen's dpi asks for. It applies only while _RealScale is dbisNone.
LC::DBIScale LC::_ScreenScale = LC::dbisNone;
bool LC::_Retina = false;
double LC::_RetinaFactor = 0.0;
LC::DBIScale LC::_ConfigScale = LC::dbisNone;
// Overrides the screen's scale once set; initFor sets it only for a device pixel ratio above 1.
LC::DBIScale LC::_RealScale = LC::dbisNone;
QString LC::_Title;
int LC::_TitleHeight = 0;
int LC::_TitleLeft = 0;
int LC::_TitleRight = 0;
int LC::_TitleSkip = 0;
QBrush LC::_TitleBG;
QBrush LC::_ContainerBG;
QColor LC::_ShadowColor;
QString LC::_TitleRefreshText;
QString LC::_TitleCollectText;
QString LC::_TitleShareText;
QString LC::_TitleChannelText;
QString LC::_TitleOpenOutsideText;
QString LC::_TitleWebFileText;
QString LC::_WebFileEmptyText;
QString LC::_WebFileSuccessText;
QString LC::_WebFileFailedText;
QString LC::_WebFileOpenInFolderText;
QString LC::_WebFileBackText;
QString LC::_WebFileRedownloadText;
QString LC::_WebFileMissedText;
QString LC::_WebFileRemoveAllText;
QString LC::_WebFileRemoveTipsText;
QString LC::_WebFileRemoveAllTipsText;
QString LC::_InfoOK;
QString LC::_InfoCancel;
QString LC::_InfoDelete;
QString LC::_InfoClean;
QSize LC::_InfoBoxSize;
QMargins LC::_InfoBoxMargins;
// Set from the defaults and the configuration, then overwritten by Lanternix whenever its window
// is resized.
QRect LC::_Geometry;
bool LC::_Maxsized = false;
int LC::_MiniWidth = 0;
QString LC::_AccessToken;
bool LC::_TitleOpenOutsideShow = false;
bool LC::_TitleStoreToOrvoShow = false;
bool LC::_TitleShareToFriendShow = false;
bool LC::_TitleCheckChannelShow = false;
QFont LC::_font;

namespace {

// The column of a scale table: 100, 125, 150 and 200 %.
int column(LC::DBIScale scale) {
    // dbisNone and 100 % both fall to column 0, so sizes can be asked for even before initFor has
    // run.
    switch (scale) {
    case LC::dbisOneAndQuarter: return 1;
    case LC::dbisOneAndHalf: return 2;
    case LC::dbisTwo: return 3;
    default: return 0;
    }
}

QStringList numbers(const QString &text) { return text.split(QLatin1Char(',')); }

// Gives 0 for text that is no number. A bad piece in a list therefore counts as 0, and setPositive
// can turn it away by its sign test.
int number(const QString &text) { return text.toInt(); }

// The payload as an image adapted to the display; unreadable or oversized bytes give an
// empty image.
QPixmap *imageFrom(const QByteArray &bytes) {
    // Made with new and returned on every path. After a failure the caller gets a null pixmap, not
    // a null pointer, and parseConfigCmd passes it to the setter all the same.
    auto *result = new QPixmap();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the image's header, so an oversized picture is refused before memory is
    // spent on decoding it. The product is taken in 64 bits: 50000 x 50000 is 2,500,000,000 and
    // would overflow an int.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > LC::MaxImagePixels) {
        return result;
    }
    const QImage image = reader.read();
    if (image.isNull()) return result;
    *result = QPixmap::fromImage(image);
    // With a device pixel ratio all pixels are kept and only marked as denser: 40 pixels at a
    // ratio of 2 are drawn 20 wide. Otherwise the picture itself is resized to the scale.
    if (LC::Retina()) {
        result->setDevicePixelRatio(LC::RetinaFactor());
    } else if (LC::EffectiveScale() != LC::dbisOne) {
        // Adding 0.49 before the cut rounds to the nearest pixel, with halves going down: at 125 %
        // a width of 19 gives 23.75 and becomes 24, while 18 gives 22.5 and becomes 22. The height
        // follows in proportion.
        const double factor = LC::scaleFactor(LC::EffectiveScale());
        if (factor != 1.0) {
            *result = result->scaledToWidth(int(result->width() * factor + 0.49),
                                            Qt::SmoothTransformation);
        }
    }
    return result;
}

// An empty text keeps the present one, so a label cannot be blanked by the configuration.
void setText(void (*setter)(QString), const QString &text) {
    if (!text.isEmpty()) setter(text);
}

// Zero, negative and unreadable values leave the setting as it is.
void setPositive(void (*setter)(int), const QString &text) {
    const int value = number(text);
    if (value > 0) setter(value);
}

// Four comma-separated components, or nothing when there are fewer.
bool colourOf(const QString &text, QColor *colour) {
    // The order is red, green, blue, alpha: "255,0,0,128" is a half-transparent red. Pieces after
    // the fourth are ignored, and with fewer than four the caller's colour stays untouched.
    const QStringList parts = numbers(text);
    if (parts.size() < 4) return false;
    *colour = QColor(number(parts[0]), number(parts[1]), number(parts[2]), number(parts[3]));
    return true;
}

} // namespace

LC::DBIScale LC::EffectiveScale() { return _RealScale != dbisNone ? _RealScale : _ScreenScale; }

// The four values stand for 100, 125, 150 and 200 %: byScale({5, 6, 7, 10}) gives 7 at 150 %.
int LC::byScale(const int (&values)[4]) { return values[column(EffectiveScale())]; }

double LC::scaleFactor(DBIScale scale) {
    static const double factors[] = {1.0, 1.25, 1.5, 2.0};
    return factors[column(scale)];
}

// Without a screen or an application object it falls back to 96 dpi and a ratio of 1, which means
// 100 %.
void LC::init() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    initFor(dpi, ratio);
}

// Sets the scale first and the sized defaults after it, because byScale reads the scale members.
// The access token and the show flags for opening outside and for the channel check are not
// touched, so they survive a second call.
void LC::initFor(double dpi, double ratio, const QString &fontResource) {
    _ScreenScale = dbisOne;
    _Retina = false;
    _RetinaFactor = 1.0;
    _ConfigScale = dbisNone;
    _RealScale = dbisNone;
    // 120 dpi gives 125 %, 144 gives 150 % and 192 gives 200 %. A limit itself belongs to the
    // lower step: exactly 108 dpi stays at 100 %.
    _ScreenScale = dpi > 168   ? dbisTwo
                   : dpi > 132 ? dbisOneAndHalf
                   : dpi > 108 ? dbisOneAndQuarter
                               : dbisOne;
    // At such a ratio Qt already enlarges what is drawn, and scaling the sizes as well would
    // enlarge it twice. With 192 dpi and a ratio of 2 the screen asks for 200 %, yet byScale
    // returns the 100 % column.
    if (ratio > 1) {
        _Retina = true;
        _RetinaFactor = ratio;
        _ConfigScale = dbisOne;
        _RealScale = dbisOne;
    }
    // The title bar's measures and the minimum width are plain numbers here and do not grow with
    // the scale.
    _TitleHeight = 40;
    _TitleLeft = 5;
    _TitleRight = 5;
    _TitleSkip = 5;
    _MiniWidth = 520;
    _TitleBG = QBrush(Qt::lightGray);
    _ContainerBG = QBrush(Qt::white);
    _ShadowColor = QColor(Qt::gray);
    _TitleRefreshText = QStringLiteral("Refresh");
    _TitleCollectText = QStringLiteral("Collect");
    _TitleShareText = QStringLiteral("Share");
    _TitleChannelText = QStringLiteral("Channel");
    _TitleOpenOutsideText = QStringLiteral("Open Outside");
    _TitleWebFileText = QStringLiteral("Download History");
    _WebFileEmptyText = QStringLiteral("Download Empty");
    _WebFileSuccessText = QStringLiteral("Download succeeded");
    _WebFileFailedText = QStringLiteral("Download failed");
    _WebFileOpenInFolderText = QStringLiteral("Open in folder");
    _WebFileBackText = QStringLiteral("Back");
    _WebFileRedownloadText = QStringLiteral("Download again");
    _WebFileMissedText = QStringLiteral("File has been moved or deleted");
    _WebFileRemoveAllText = QStringLiteral("Clean");
    _WebFileRemoveTipsText = QStringLiteral("Delete this download record?");
    _WebFileRemoveAllTipsText = QStringLiteral("Clean all download records?");
    // At 100 % the window starts as 520 x 850 at 10,10; at 150 % as 780 x 1275 at 15,15.
    const int corner = LC::byScale({10, 12, 15, 20});
    _Geometry = QRect(corner, corner, LC::byScale({520, 650, 780, 1040}),
                      LC::byScale({850, 1062, 1275, 1700}));
    _Maxsized = false;
    _InfoOK = QStringLiteral("Ok");
    _InfoCancel = QStringLiteral("Cancel");
    _InfoBoxSize = QSize(LC::byScale({300, 375, 450, 600}), LC::byScale({100, 125, 150, 200}));
    _InfoBoxMargins = QMargins(LC::byScale({20, 25, 30, 40}), LC::byScale({20, 25, 30, 40}),
                               LC::byScale({22, 27, 33, 44}), LC::byScale({16, 20, 24, 32}));
    _InfoDelete = QStringLiteral("Delete");
    _InfoClean = QStringLiteral("Clean");
    // addApplicationFont returns -1 when the font cannot be loaded. The default font then stands
    // in; as it may be sized in points, users of font() cannot rely on its pixel size.
    const int fontId = QFontDatabase::addApplicationFont(fontResource);
    if (fontId >= 0 && !QFontDatabase::applicationFontFamilies(fontId).isEmpty()) {
        _font = QFont(QStringLiteral("Open Sans"));
        _font.setPixelSize(LC::byScale({14, 17, 21, 28}));
    } else {
        _font = QFont();
    }
    _TitleStoreToOrvoShow = true;
    _TitleShareToFriendShow = true;
}

// Looks the name up in three tables, for texts, positive numbers and images, and then among the
// settings with a form of their own. The first match ends the search; an unknown name changes
// nothing.
void LC::parseConfigCmd(const QString &name, const QString &payload) {
    namespace c = orvo_web_protoc::orvo_web_protoc_1_config;
    // Each payload arrives in base64. Images use the decoded bytes as they are, all other settings
    // the text made from them.
    const QByteArray bytes = QByteArray::fromBase64(payload.toLocal8Bit());
    const QString text = webPayloadText(bytes);
    const auto is = [&](const char *wire) { return name == QLatin1String(wire); };

    static const std::pair<const char *, void (*)(QString)> texts[] = {
        {c::_01_title, &SetTitle},
        {c::_30_refreshBtnText, &SetTitleRefreshText},
        {c::_31_collectBtnText, &SetTitleCollectText},
        {c::_32_shareBtnText, &SetTitleShareText},
        {c::_33_channelBtnText, &SetTitleChannelText},
        {c::_34_openoutsideBtnText, &SetTitleOpenOutsideText},
        {c::_80_webFileBtnText, &SetTitleWebFileText},
        {c::_81_webFileEmptyText, &SetWebFileEmptyText},
        {c::_82_webFileSuccessText, &SetWebFileSuccessText},
        {c::_83_webFileFailedText, &SetWebFileFailedText},
        {c::_84_webFileOpenInFolderText, &SetWebFileOpenInFolderText},
        {c::_85_webFileBackText, &SetWebFileBackText},
        {c::_86_webFileRedownloadText, &SetWebFileRedownloadText},
        {c::_87_webFileMissedText, &SetWebFileMissedText},
        {c::_88_webFileRemoveAllText, &SetWebFileRemoveAllText},
        {c::_890_webFileRemoveTipsText, &SetWebFileRemoveTipsText},
        {c::_891_webFileRemoveAllTipsText, &SetWebFileRemoveAllTipsText},
        {c::_60_infoBoxOk, &SetInfoOK},
        {c::_61_infoBoxCancel, &SetInfoCancel},
        {c::_64_infoBoxDelete, &SetInfoDelete},
        {c::_65_infoBoxClean, &SetInfoClean},
    };
    for (const auto &entry : texts) {
        if (is(entry.first)) return setText(entry.second, text);
    }
    static const std::pair<const char *, void (*)(int)> positives[] = {
        {c::_10_titleHeight, &SetTitleHeight}, {c::_11_titleLeft, &SetTitleLeft},
        {c::_12_titleRight, &SetTitleRight},   {c::_13_titleSkip, &SetTitleSkip},
        {c::_51_miniWidth, &SetMiniWidth},
    };
    for (const auto &entry : positives) {
        if (is(entry.first)) return setPositive(entry.second, text);
    }
    static const std::pair<const char *, void (*)(QPixmap *)> images[] = {
        {c::_02_titleIcon, &SetWindowIcon},
        {c::_40_titleLogoData, &SetTitleChannelLogo},
        {c::_41_titleMinisizeIconData, &SetTitleMiniIcon},
        {c::_42_titleMaxsizeIconData, &SetTitleMaxIcon},
        {c::_43_titleRestoreIconData, &SetTitleRestoreIcon},
        {c::_44_titleCloseIconData, &SetTitleCloseIcon},
    };
    for (const auto &entry : images) {
        if (is(entry.first)) return entry.second(imageFrom(bytes));
    }
    QColor colour;
    // Unlike the labels, the token is taken over even when empty, so an empty payload removes it.
    if (is(c::_70_accessToken)) {
        _AccessToken = text;
    } else if (is(c::_20_titleBackgroundColor)) {
        if (colourOf(text, &colour)) _TitleBG = QBrush(colour);
    } else if (is(c::_22_shadowColor)) {
        if (colourOf(text, &colour)) _ShadowColor = colour;
    } else if (is(c::_21_containerBackgroundColor)) {
        // This colour is a single decimal number holding red, green and blue: 16711680 is
        // 0xff0000, a pure red, and is made opaque. toUInt also returns 0 for unreadable text, so
        // 0 keeps the present colour.
        const uint rgb = text.toUInt();
        if (rgb != 0) _ContainerBG = QBrush(QColor::fromRgb(QRgb(rgb | 0xff000000u)));
    } else if (is(c::_62_infoBoxSize)) {
        const QStringList parts = numbers(text);
        // Both numbers are needed; a single one leaves the box size as it was.
        if (parts.size() >= 2) _InfoBoxSize = QSize(number(parts[0]), number(parts[1]));
    } else if (is(c::_63_infoBoxMargin)) {
        const QStringList parts = numbers(text);
        if (parts.size() >= 4) {
            _InfoBoxMargins =
                QMargins(number(parts[0]), number(parts[1]), number(parts[2]), number(parts[3]));
        }
    } else if (is(c::_50_windowsRect)) {
        // "10,20,520,850,1" places a 520 x 850 window at 10,20 and marks it maximised. With fewer
        // than four pieces neither the rectangle nor the state changes.
        const QStringList parts = numbers(text);
        if (parts.size() < 4) return;
        _Geometry = QRect(number(parts[0]), number(parts[1]), number(parts[2]), number(parts[3]));
        // The fifth piece tells the maximised state either way; without it the state stays.
        if (parts.size() >= 5) {
            bool ok = false;
            const int maximised = parts[4].toInt(&ok);
            // The ok flag tells a real 0 from text that is no number; anything but 0 or 1 leaves
            // the state alone.
            if (ok && (maximised == 0 || maximised == 1)) _Maxsized = maximised == 1;
        }
    }
}

// The image accessors only forward to the shared Resource. Scaling has to be done before the
// setters are called, as imageFrom does, because they pass the pixmap on unchanged.
QPixmap *LC::WindowIcon() { return Resource::ShareInstance()->windowIcon(); }
QPixmap *LC::TitleChannelLogo() { return Resource::ShareInstance()->channelLogo(); }
QPixmap *LC::TitleMiniIcon() { return Resource::ShareInstance()->miniIcon(); }
QPixmap *LC::TitleMaxIcon() { return Resource::ShareInstance()->maxIcon(); }
QPixmap *LC::TitleRestoreIcon() { return Resource::ShareInstance()->restoreIcon(); }
QPixmap *LC::TitleCloseIcon() { return Resource::ShareInstance()->closeIcon(); }
void LC::SetWindowIcon(QPixmap *image) { Resource::ShareInstance()->setWindowIcon(image); }
void LC::SetTitleChannelLogo(QPixmap *image) { Resource::ShareInstance()->setChannelLogo(image); }
void LC::SetTitleMiniIcon(QPixmap *image) { Resource::ShareInstance()->setMiniIcon(image); }
void LC::SetTitleMaxIcon(QPixmap *image) { Resource::ShareInstance()->setMaxIcon(image); }
void LC::SetTitleRestoreIcon(QPixmap *image) { Resource::ShareInstance()->setRestoreIcon(image); }
void LC::SetTitleCloseIcon(QPixmap *image) { Resource::ShareInstance()->setCloseIcon(image); }
