#pragma once

// The browser helper's whole configuration: built-in English defaults set at start, then
// overwritten field by field by the main program's configuration messages. Nothing is
// stored on disk. Read and written on the user-interface thread only.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

class QPixmap;

#define LANTERNIX_FIELD(Type, Name)                                                                \
public:                                                                                            \
    static Type Name() { return _##Name; }                                                         \
    static void Set##Name(Type value) { _##Name = value; }                                         \
                                                                                                   \
private:                                                                                           \
    static Type _##Name;

class LanternixConfigure {
public:
    enum DBIScale {
        dbisNone = 0,
        dbisOne = 1,
        dbisOneAndQuarter = 2,
        dbisOneAndHalf = 3,
        dbisTwo = 4,
    };

    // The defaults for the primary screen.
    static void init();
    // The defaults for a screen of `dpi` logical dots per inch and the device pixel ratio
    // `ratio`; the font from the font file at `fontResource`.
    static void
    initFor(double dpi, double ratio,
            const QString &fontResource = QStringLiteral(":/font/OpenSans-Regular.ttf"));

    // RealScale when it is set, else ScreenScale.
    static DBIScale EffectiveScale();
    // The value of a size table (100, 125, 150 and 200 %) at the effective scale; every other
    // scale code takes the 100 % value.
    static int byScale(const int (&values)[4]);
    // 1.25, 1.5 and 2 for the three larger scales, else 1.
    static double scaleFactor(DBIScale scale);
    // A value given at 100 % at the effective scale, by the fixed table of each value.
    static QFont font() { return _font; }

    // Applies one configuration message: its name and its Base64 payload text.
    static void parseConfigCmd(const QString &name, const QString &payload);

    // The images live in the image store, which owns what it is given.
    static QPixmap *WindowIcon();
    static QPixmap *TitleChannelLogo();
    static QPixmap *TitleMiniIcon();
    static QPixmap *TitleMaxIcon();
    static QPixmap *TitleRestoreIcon();
    static QPixmap *TitleCloseIcon();
    static void SetWindowIcon(QPixmap *image);
    static void SetTitleChannelLogo(QPixmap *image);
    static void SetTitleMiniIcon(QPixmap *image);
    static void SetTitleMaxIcon(QPixmap *image);
    static void SetTitleRestoreIcon(QPixmap *image);
    static void SetTitleCloseIcon(QPixmap *image);

    // Image payloads larger than this many pixels are not decoded.
    static constexpr qint64 MaxImagePixels = 4096 * 4096;

    LANTERNIX_FIELD(DBIScale, ScreenScale)
    LANTERNIX_FIELD(bool, Retina)
    LANTERNIX_FIELD(double, RetinaFactor)
    LANTERNIX_FIELD(DBIScale, ConfigScale)
    LANTERNIX_FIELD(DBIScale, RealScale)
    LANTERNIX_FIELD(QString, Title)
    LANTERNIX_FIELD(int, TitleHeight)
    LANTERNIX_FIELD(int, TitleLeft)
    LANTERNIX_FIELD(int, TitleRight)
    LANTERNIX_FIELD(int, TitleSkip)
    LANTERNIX_FIELD(QBrush, TitleBG)
    LANTERNIX_FIELD(QBrush, ContainerBG)
    LANTERNIX_FIELD(QColor, ShadowColor)
    LANTERNIX_FIELD(QString, TitleRefreshText)
    LANTERNIX_FIELD(QString, TitleCollectText)
    LANTERNIX_FIELD(QString, TitleShareText)
    LANTERNIX_FIELD(QString, TitleChannelText)
    LANTERNIX_FIELD(QString, TitleOpenOutsideText)
    LANTERNIX_FIELD(QString, TitleWebFileText)
    LANTERNIX_FIELD(QString, WebFileEmptyText)
    LANTERNIX_FIELD(QString, WebFileSuccessText)
    LANTERNIX_FIELD(QString, WebFileFailedText)
    LANTERNIX_FIELD(QString, WebFileOpenInFolderText)
    LANTERNIX_FIELD(QString, WebFileBackText)
    LANTERNIX_FIELD(QString, WebFileRedownloadText)
    LANTERNIX_FIELD(QString, WebFileMissedText)
    LANTERNIX_FIELD(QString, WebFileRemoveAllText)
    LANTERNIX_FIELD(QString, WebFileRemoveTipsText)
    LANTERNIX_FIELD(QString, WebFileRemoveAllTipsText)
    LANTERNIX_FIELD(QString, InfoOK)
    LANTERNIX_FIELD(QString, InfoCancel)
    LANTERNIX_FIELD(QString, InfoDelete)
    LANTERNIX_FIELD(QString, InfoClean)
    LANTERNIX_FIELD(QSize, InfoBoxSize)
    LANTERNIX_FIELD(QMargins, InfoBoxMargins)
    LANTERNIX_FIELD(QRect, Geometry)
    LANTERNIX_FIELD(bool, Maxsized)
    LANTERNIX_FIELD(int, MiniWidth)
    LANTERNIX_FIELD(QString, AccessToken)
    LANTERNIX_FIELD(bool, TitleOpenOutsideShow)
    LANTERNIX_FIELD(bool, TitleStoreToOrvoShow)
    LANTERNIX_FIELD(bool, TitleShareToFriendShow)
    LANTERNIX_FIELD(bool, TitleCheckChannelShow)

private:
    static QFont _font;
};

#undef LANTERNIX_FIELD
