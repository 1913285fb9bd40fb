// The style table at one interface scale per process (TESSALY_STYLE_SCALE: 100, 125, 150,
// 200 or retina; 100 when unset; TESSALY_STYLE_RTL=1 for a right-to-left layout), checked
// from its metadata: every value against its 100 %
// value and the scaling rule, computed here on its own, and the values the program relies on.

#include "core/settings.h"
#include "ui/style/style_auto.h"

#include <QFontInfo>
#include <QtTest>
#include <cmath>

namespace {

// The two indices differ only for retina, where numbers stay at 0 and cells go to 3: metrics are
// checked at their 100 % values while the cells and the sheet are checked at double size.
struct Scale {
    QString name;
    int numbers = 0; // index for numbers and fonts: 0 100 %, 1 125 %, 2 150 %, 3 200 %
    int cells = 0;   // index for sprite cells and the sheet
    bool retina = false;
    bool rtl = false;
};

Scale currentScale() {
    const QString name = qEnvironmentVariable("TESSALY_STYLE_SCALE", QStringLiteral("100"));
    const bool rtl = qEnvironmentVariableIntValue("TESSALY_STYLE_RTL") == 1;
    if (name == QLatin1String("retina")) return {name, 0, 3, true, rtl};
    // The position in this list is also the index into the factors of scaled(), so the two must
    // keep the same order: "150" is at position 2, and factor 2 is 1.5.
    const int index = qMax(QStringList{"100", "125", "150", "200"}.indexOf(name), 0);
    return {name, index, index, false, rtl};
}

// v × factor rounded to the nearest integer, halves toward zero.
double scaled(double v, int index) {
    const double factors[] = {1., 1.25, 1.5, 2.};
    const double x = v * factors[index];
    const double t = std::trunc(x);
    // std::round takes halves away from zero, so an exact half is cut instead: 39 × 1.5 = 58.5
    // gives 58, and -1 × 1.5 gives -1, while 39 × 1.25 = 48.75 still rounds to 49. Comparing with
    // 0.5 by equality works because the four factors have exact binary forms, so a whole number
    // times one of them carries no rounding error.
    return std::fabs(x - t) == 0.5 ? t : std::round(x);
}

// The ratio of relative luminances, as legibility guides measure it.
double contrast(const QColor &a, const QColor &b) {
    // Channels are made linear before they are weighted, as luminance adds up in light and not in
    // stored sRGB values. Alpha plays no part, so the result only describes colours that are drawn
    // opaque.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Taking the lighter colour as the numerator makes the order of the arguments irrelevant. The
    // ratio runs from 1 for equal luminances to 1.05 / 0.05 = 21 for black and white.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// A QSet has no dependable order, so the names are sorted before two sets are compared as lists; a
// failed QCOMPARE can then point at the first name that differs.
QStringList namesOf(const QSet<QString> &set) {
    QStringList list = set.values();
    list.sort();
    return list;
}

} // namespace

// One process tests one scale: initTestCase looks at the table as loaded, applies the settings and
// starts the manager, and the slots after it read the started table. They run in declaration
// order, and the last one stops the manager, so a slot that needs colours or fonts has to be
// declared before it.
class StyleTableTest : public QObject {
    Q_OBJECT

    Scale _scale;
    // Maps an entry's name to its metadata, pointing into the array that tableEntries returns.
    // Since a hash keeps one value per key, a repeated name would make it smaller than the array,
    // which namesAndCounts uses to prove the names unique.
    QHash<QString, const style::TableEntryInfo *> _entries;

private slots:
    void initTestCase() {
        _scale = currentScale();
        qInfo("scale %s%s", qPrintable(_scale.name), _scale.rtl ? ", right to left" : "");
        // Loaded, not started: the 100 % values, empty colours and fonts.
        QCOMPARE(st::fsize, 14.);
        QCOMPARE(QRect(st::boxShadow), QRect(363, 50, 15, 15));
        QVERIFY(!st::mainGreen && !st::normalFont && !st::scrollDef.barColor);
        QCOMPARE(st::scrollDef.width, 10.);

        // The settings have to be in place before the start, which is when the table takes on its
        // scale and its cells are mirrored. The checks above therefore see unmirrored 100 % cells
        // in a right-to-left run as well.
        cSetRtl(_scale.rtl);
        if (_scale.retina) {
            cSetRetina(true);
            cSetRetinaFactor(2.);
            cSetIntRetinaFactor(2);
            cSetRealScale(dbisOneAndHalf); // the start function forces 100 %
        } else {
            // Relies on the scale constants being consecutive and in the order of the index, with
            // 100 % at 1: index 0 becomes DBIScale(1) and index 3 becomes DBIScale(4).
            cSetRealScale(DBIScale(_scale.numbers + 1));
        }
        style::startManager();
        // The scale of one and a half requested above must have been overridden; if it were kept,
        // numbers would be enlarged on top of the doubled cells.
        if (_scale.retina) QCOMPARE(cScale(), dbisOne);
        int count = 0;
        const style::TableEntryInfo *entries = style::tableEntries(&count);
        for (int i = 0; i < count; ++i)
            _entries.insert(QString::fromLatin1(entries[i].name), &entries[i]);
    }

    void namesAndCounts() {
        int count = 0;
        const style::TableEntryInfo *entries = style::tableEntries(&count);
        // The kinds below add up to 996 and the record types to the 114 records among them. Adding
        // an entry therefore means changing this total, the unique count, its kind and, for a
        // record, its type.
        QCOMPARE(count, 996);
        QCOMPARE(_entries.size(), 996); // unique
        QMap<QString, int> kinds, records;
        for (int i = 0; i < count; ++i) {
            ++kinds[QString::fromLatin1(entries[i].kind)];
            // The record type is an empty string for plain entries, which are counted by kind
            // alone.
            if (*entries[i].recordType) ++records[QString::fromLatin1(entries[i].recordType)];
        }
        const QMap<QString, int> expectedKinds{
            {"number", 506}, {"point", 19},  {"size", 16}, {"margins", 27}, {"transition", 8},
            {"string", 4},   {"color", 173}, {"font", 70}, {"sprite", 59},  {"record", 114}};
        QCOMPARE(kinds, expectedKinds);
        const QMap<QString, int> expectedRecords{
            {"flatButton", 21},   {"iconedButton", 13}, {"flatScroll", 12},  {"textStyle", 12},
            {"flatCheckbox", 10}, {"flatInput", 8},     {"linkButton", 7},   {"BoxButton", 6},
            {"sysButton", 6},     {"flatLabel", 5},     {"flatTextarea", 4}, {"InputField", 2},
            {"PopupMenu", 2},     {"Radiobutton", 2},   {"dropdown", 2},     {"InputArea", 1},
            {"countryInput", 1}};
        QCOMPARE(records, expectedRecords);
    }

    // Exactly these keep their value at every scale.
    void unscaledValues() {
        const QSet<QString> unscaledNumbers{"layerAlpha",           "boxBlueCloseDuration",
                                            "slideDuration",        "slideShift",
                                            "slideFadeOut",         "updateBlinkDuration",
                                            "introSlideDuration",   "introErrDuration",
                                            "setPhotoDuration",     "topBarDuration",
                                            "topBarForwardAlpha",   "topBarBackAlpha",
                                            "activeFadeInDuration", "activeFadeOutDuration",
                                            "layerSlideDuration",   "layerHideDuration",
                                            "notifySlowHide",       "notifyWaitLongHide",
                                            "notifyFastAnim",       "emojiPanDuration",
                                            "botKbDuration",        "mvBgOpacity",
                                            "mvIconOpacity",        "mvIconOverOpacity",
                                            "mvControlBgOpacity",   "mvWaitHide",
                                            "mvHideDuration",       "mvShowDuration",
                                            "mvFadeDuration",       "medviewSaveMsgShowing",
                                            "medviewSaveMsgShown",  "medviewSaveMsgHiding",
                                            "macEnableFilterAdd",   "macEnableFilterTop",
                                            "macSelectorTop",       "macAlwaysThisAppTop",
                                            "macAppHintTop",        "photoLoaderCnt",
                                            "photoLoaderPeriod",    "photoLoaderDelta",
                                            "photoLoaderDuration1", "photoLoaderDuration2",
                                            "photoLoaderAlphaMin",  "suppressAll",
                                            "suppressSong",         "groupWaterMarkLeanAngle"};
        // The names form a set, so a name typed twice would vanish silently; the size catches
        // that.
        QCOMPARE(unscaledNumbers.size(), 46);
        QSet<QString> numbers, sizes, fields, fieldNames;
        int count = 0;
        const style::TableValueInfo *values = style::tableValues(&count);
        for (int i = 0; i < count; ++i) {
            const auto &v = values[i];
            if (v.scaled) continue;
            const QString kind = QString::fromLatin1(v.kind);
            // Colour channels have no scale to follow, so they are left out here;
            // everyValueAtThisScale checks that they are unchanged.
            if (kind == QLatin1String("color")) continue;
            // A value inside a record is noted by its field name and not by the record's, so many
            // records collapse into the four names expected below. This test comes before the ones
            // on kind, so an unscaled field is accepted here whatever its kind and judged by its
            // name afterwards.
            if (*v.field) {
                fieldNames.insert(QString::fromLatin1(v.field));
            } else if (kind == QLatin1String("number")) {
                numbers.insert(QString::fromLatin1(v.entry));
            } else if (kind == QLatin1String("size")) {
                sizes.insert(QString::fromLatin1(v.entry));
            } else {
                // Outside records, just numbers and sizes may be unscaled. A point, margins, font
                // or sprite without scaling ends the test here with its name.
                QFAIL(qPrintable(QStringLiteral("unscaled %1 %2").arg(kind, v.entry)));
            }
        }
        QCOMPARE(namesOf(numbers), namesOf(unscaledNumbers));
        QCOMPARE(namesOf(sizes), QStringList({"macAccessory", "macCautionIconSize"}));
        QCOMPARE(namesOf(fieldNames),
                 QStringList({"duration", "hideDelay", "opacity", "overOpacity"}));
        // Every duration field of every record is among them.
        for (int i = 0; i < count; ++i) {
            // The set above shows that some duration is unscaled, but it would look the same if
            // one record's duration were scaled by mistake. This second pass finds such a record.
            if (QByteArray(values[i].field) == "duration") QVERIFY(!values[i].scaled);
        }
    }

    // Every value, plain or in a record, holds its 100 % value scaled by the rule (numbers and
    // fonts at 100 % on a high-density display, cells doubled), and colours are unchanged.
    void everyValueAtThisScale() {
        int count = 0;
        const style::TableValueInfo *values = style::tableValues(&count);
        QStringList wrong;
        for (int i = 0; i < count; ++i) {
            const auto &v = values[i];
            const QString kind = QString::fromLatin1(v.kind);
            // Cells follow the sheet and everything else follows the interface scale; the two
            // indices part on a high-density display, where a cell is doubled and a number is not.
            const int index = kind == QLatin1String("sprite") ? _scale.cells : _scale.numbers;
            QVector<double> expected, actual;
            for (int k = 0; k < v.count; ++k) {
                // A font's base holds size, flags and family in that order, and only the size may
                // grow: {14, 4, 0} at 200 % is {28, 4, 0}. Scaling the others would turn flags and
                // family numbers into different ones.
                const bool component = v.scaled && !(kind == QLatin1String("font") && k > 0);
                expected << (component ? scaled(v.base[k], index) : v.base[k]);
            }
            if (kind == QLatin1String("sprite") && _scale.rtl) {
                // Mirroring comes after scaling, because the sheet width is already that of this
                // scale. At 100 % the cell at x 363 with width 15 moves to 396 - 363 - 15 = 18.
                expected[0] = style::_spriteWidth - expected[0] - expected[2];
            }
            if (kind == QLatin1String("number")) {
                // The metadata gives an untyped pointer, and the kind is the only guide to what
                // lies behind it, so the cast in each branch has to match its kind exactly. A kind
                // without a branch leaves the actual list empty and is reported as wrong as soon
                // as it has components.
                actual << *static_cast<const double *>(v.object);
            } else if (kind == QLatin1String("point")) {
                const QPoint &p = *static_cast<const QPoint *>(v.object);
                actual << p.x() << p.y();
            } else if (kind == QLatin1String("size")) {
                const QSize &s = *static_cast<const QSize *>(v.object);
                actual << s.width() << s.height();
            } else if (kind == QLatin1String("margins")) {
                const QMargins &m = *static_cast<const QMargins *>(v.object);
                actual << m.left() << m.top() << m.right() << m.bottom();
            } else if (kind == QLatin1String("sprite")) {
                const QRect &r = *static_cast<const style::sprite *>(v.object);
                actual << r.x() << r.y() << r.width() << r.height();
            } else if (kind == QLatin1String("color")) {
                const style::Color &c = *static_cast<const style::Color *>(v.object);
                // An empty handle is not dereferenced; the list stays empty, differs in length
                // from the four expected channels, and the entry is reported by name instead of
                // crashing the test.
                if (c)
                    actual << c->color.red() << c->color.green() << c->color.blue()
                           << c->color.alpha();
            } else if (kind == QLatin1String("font")) {
                const style::Font &f = *static_cast<const style::Font *>(v.object);
                if (f) actual << f->size() << f->flags() << f->family();
                // The extra element makes the list longer than the expected three, so a QFont
                // whose pixel size disagrees with the stored size fails the comparison even when
                // size, flags and family are right.
                if (f && f->qfont.pixelSize() != int(f->size())) actual << -1;
            }
            if (actual != expected) {
                wrong << QStringLiteral("%1.%2").arg(v.entry, v.field);
            }
        }
        // Mismatches are gathered first, so one run shows up to twenty of them and not just the
        // first.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 20).join(QStringLiteral(", "))));
        // Without a lower bound, an empty or cut-off table would pass, as the loop would find
        // nothing wrong in it.
        QVERIFY(count > 1500);
    }

    // The values the program relies on, at 100 % (a fixed list), then scaled by the rule above.
    void tellingValues() {
        // The 100 % values are written out here instead of being read from the metadata.
        // everyValueAtThisScale compares the table with its own base values, so a base changed by
        // accident would pass there and fail here.
        const int s = _scale.numbers;
        QCOMPARE(st::fsize, scaled(14, s));
        QCOMPARE(st::emojiSize, scaled(18, s));
        QCOMPARE(QSize(st::wndMinWidth, st::wndMinHeight), QSize(scaled(680, s), scaled(600, s)));
        QCOMPARE(QSize(st::wndDefWidth, st::wndDefHeight), QSize(scaled(1000, s), scaled(620, s)));
        QCOMPARE(st::wideModeWidth, scaled(720, s));
        QCOMPARE(st::boxWidth, scaled(320, s));
        QCOMPARE(st::boxWideWidth, scaled(364, s));
        QCOMPARE(st::boxTitleHeight, scaled(54, s));
        QCOMPARE(st::msgMinWidth, scaled(190, s));
        QCOMPARE(st::msgRadius, scaled(3, s));
        QCOMPARE(st::dlgHeight, scaled(62, s));
        QCOMPARE(st::dlgPhotoSize, scaled(46, s));
        QCOMPARE(QSize(st::notifyWidth, st::notifyHeight), QSize(scaled(316, s), scaled(80, s)));
        QCOMPARE(st::boxPadding,
                 QMargins(scaled(26, s), scaled(30, s), scaled(34, s), scaled(8, s)));
        QCOMPARE(st::msgPadding,
                 QMargins(scaled(13, s), scaled(7, s), scaled(13, s), scaled(8, s)));
        QCOMPARE(st::msgMargin, QMargins(scaled(13, s), scaled(4, s), scaled(73, s), scaled(4, s)));
        QCOMPARE(st::layerAlpha, 0.5);
        QCOMPARE(st::slideDuration, 240.);
        QCOMPARE(st::slideShift, 0.3);
        QVERIFY(st::slideFunction == anim::easeOutCirc);
        QCOMPARE(st::macAccessory, QSize(450, 90));
        QCOMPARE(st::macCautionIconSize, QSize(16, 16));

        const auto rgb = [](const style::Color &c) { return c->color; };
        QCOMPARE(rgb(st::mainGreen), QColor(100, 174, 111));
        QCOMPARE(rgb(st::lightGreen), QColor(104, 199, 122));
        QCOMPARE(rgb(st::gray), QColor(153, 153, 153));
        QCOMPARE(rgb(st::transparent), QColor(255, 255, 255, 0));
        QCOMPARE(rgb(st::color1), QColor(192, 61, 51));
        QCOMPARE(rgb(st::color8), QColor(206, 103, 27));
        // This compares data pointers, not colours: separate names in the table with the same
        // channels must have met in the colour registry.
        QCOMPARE(st::titleBG.v(), st::mainGreen.v()); // equal values share one object
        QCOMPARE(st::dlgActiveBG.v(), st::mainGreen.v());
        QCOMPARE(rgb(st::dlgHoverBG), QColor(245, 245, 245));
        QCOMPARE(rgb(st::msgOutBg), QColor(239, 253, 222));
        QCOMPARE(rgb(st::msgServiceBg), QColor(137, 160, 180, 127));
        QCOMPARE(rgb(st::btnYesColor), QColor(0, 128, 192));
        QCOMPARE(rgb(st::counterBG), QColor(242, 60, 52));
        QCOMPARE(rgb(st::counterMuteBG), QColor(136, 136, 136));

        const auto font = [](const style::Font &f) {
            // Lists size, flags and family, where flag 1 is bold, flag 4 is underline and family 1
            // is the semibold face. A semibold font therefore has flags 0: its weight comes from
            // the family and not from the bold flag.
            return QVector<uint>{f->size(), f->flags(), f->family()};
        };
        // Font sizes follow the same rounding as numbers: 14 × 1.25 = 17.5 gives 17 pixels at 125
        // %, not 18.
        const uint fs = uint(scaled(14, s));
        QCOMPARE(font(st::normalFont), (QVector<uint>{fs, 0, 0}));
        QCOMPARE(font(st::semiboldFont), (QVector<uint>{fs, 0, 1}));
        QCOMPARE(font(st::msgNameFont), (QVector<uint>{fs, 0, 1}));
        QCOMPARE(font(st::msgDateFont), (QVector<uint>{uint(scaled(13, s)), 0, 0}));
        QCOMPARE(font(st::boxTitleFont), (QVector<uint>{fs, 1, 0}));
        QCOMPARE(font(st::linkOverFont), (QVector<uint>{fs, 4, 0}));

        QCOMPARE(st::msgBG, QStringLiteral(":/gui/art/bg.jpg"));
        QCOMPARE(st::msgBG0, QStringLiteral(":/gui/art/bg0.jpg"));
        QCOMPARE(st::newMsgSound, QStringLiteral(":/gui/art/newmsg.wav"));

        // Records.
        QCOMPARE(st::defaultBoxButton.duration, 200.);
        QCOMPARE(st::defaultBoxButton.height, scaled(36, s));
        // Negative numbers go through the same rule: -24 becomes -30 at 125 % and -48 at 200 %.
        QCOMPARE(st::defaultBoxButton.width, scaled(-24, s));
        QCOMPARE(rgb(st::defaultBoxButton.overBgColor), QColor(237, 247, 255));
        QCOMPARE(rgb(st::defaultBoxButton.textColor), QColor(47, 159, 234));
        QCOMPARE(rgb(st::cancelBoxButton.textColor), QColor(174, 174, 174));
        QCOMPARE(font(st::defaultBoxButton.font), (QVector<uint>{fs, 0, 1}));
        QCOMPARE(rgb(st::btnDefLink.downColor), QColor(0, 115, 173));
        QCOMPARE(rgb(st::defaultBoxLinkButton.downColor), QColor(0, 115, 173));
        QCOMPARE(font(st::btnDefLink.overFont), (QVector<uint>{fs, 4, 0}));
        QCOMPARE(rgb(st::cbDefFlat.bgColor), QColor(255, 255, 255, 0));
        QVERIFY(st::cbDefFlat.transition == anim::easeOutCirc);
        QCOMPARE(st::cbDefFlat.cursor, Qt::PointingHandCursor);
        QCOMPARE(st::cbDefFlat.disabledCursor, Qt::ArrowCursor);
        QCOMPARE(st::cbDefFlat.textLeft, scaled(34, s));
        QCOMPARE(st::scrollDef.hideDelay, 1000.);
        QCOMPARE(st::scrollDef.duration, 150.);
        QCOMPARE(rgb(st::scrollDef.barColor), QColor(0, 0, 0, 83));
        QCOMPARE(st::defaultPopupMenu.itemPadding,
                 QMargins(scaled(20, s), scaled(8, s), scaled(20, s), scaled(7, s)));
        QCOMPARE(st::defaultPopupMenu.widthMax, scaled(300, s));
        QCOMPARE(rgb(st::defaultTextStyle.extraColor), QColor(194, 220, 242));
        QCOMPARE(rgb(st::defaultTextStyle.selectOverlayColor), QColor(53, 140, 212, 76));
        QCOMPARE(st::defaultInputField.placeholderAlign, style::al_topleft);
        QCOMPARE(st::defaultInputField.textMargins, QMargins(0, scaled(6, s), 0, scaled(4, s)));
        QCOMPARE(rgb(st::dropdownDef.borderColor), QColor(235, 235, 235));
        QCOMPARE(st::sysCls.size, QSize(scaled(31, s), scaled(39, s)));
        QCOMPARE(st::historyToEnd.opacity, 0.78);
        QCOMPARE(rgb(st::defaultRadiobutton.checkActiveColor), QColor(78, 179, 238));
    }

    // The examples of each scale.
    void scaleExamples() {
        // The expected results are literals, so this slot also guards the rounding rule itself: a
        // mistake made both in scaled() and in the table would agree everywhere else and show up
        // here.
        const QString &name = _scale.name;
        if (name == QLatin1String("100")) {
            QCOMPARE(st::boxShadow, style::sprite(363, 50, 15, 15));
            QCOMPARE(st::titleHeight, 39.);
            QCOMPARE(st::spriteFile, QStringLiteral(":/gui/art/sprite.png"));
            QCOMPARE(style::_spriteWidth, 396);
        } else if (name == QLatin1String("125")) {
            // A position is rounded one coordinate at a time, so x and y may go different ways at
            // the same scale.
            QCOMPARE(st::boxTitlePosition, QPoint(32, 35));
            QCOMPARE(st::boxBlueTitlePosition, QPoint(29, 22));
            QCOMPARE(st::titleHeight, 49.);
            QCOMPARE(st::msgMaxWidth, 537.);
            QCOMPARE(QRect(st::slideShadow), QRect(435, 89, 60, 1));
            QCOMPARE(st::spriteFile, QStringLiteral(":/gui/art/sprite_125x.png"));
            QCOMPARE(style::_spriteWidth, 495);
        } else if (name == QLatin1String("150")) {
            QCOMPARE(st::titleHeight, 58.);
            // A width of 1 becomes 1.5 and is cut back to 1, so the line stays one pixel thick
            // until 200 %. The -1 below goes the same way, from -1.5 to -1, which shows that
            // halves move toward zero on both sides.
            QCOMPARE(st::lineWidth, 1.);
            QCOMPARE(st::setHeaderLeft, -1.);
            QCOMPARE(st::defaultRadiobutton.diameter, 33.);
            QCOMPARE(st::defaultRadiobutton.dotInset, 97.);
            QCOMPARE(st::defaultRadiobutton.thickness, 3.);
            QCOMPARE(st::spriteFile, QStringLiteral(":/gui/art/sprite_150x.png"));
            QCOMPARE(style::_spriteWidth, 594);
        } else if (name == QLatin1String("200")) {
            QCOMPARE(st::titleHeight, 78.);
            QCOMPARE(st::lineWidth, 2.);
            QCOMPARE(st::setHeaderLeft, -2.);
            QCOMPARE(st::spriteFile, QStringLiteral(":/gui/art/sprite_200x.png"));
            QCOMPARE(style::_spriteWidth, 792);
        } else {
            // Cells are twice their 100 % values, so 363, 50, 15, 15 becomes 726, 100, 30, 30.
            // pxSize divides by the density again and gives 22 for a cell 44 wide, while the
            // numbers further down keep their 100 % values.
            QCOMPARE(QRect(st::boxShadow), QRect(726, 100, 30, 30));
            QCOMPARE(QRect(st::cbDefFlat.checkedIcon), QRect(240, 136, 44, 44));
            QCOMPARE(st::cbDefFlat.checkedIcon.pxSize(), QSize(22, 22));
            QCOMPARE(style::_spriteWidth, 792);
            QCOMPARE(st::spriteFile, QStringLiteral(":/gui/art/sprite_200x.png"));
            QCOMPARE(st::emojiSize, 18.);
            QCOMPARE(st::fsize, 14.);
            QCOMPARE(st::titleHeight, 39.);
            QCOMPARE(st::normalFont->size(), 14u);
        }
    }

    // The sheet of this scale is a resource of the table, as wide as the cells expect, with
    // every cell drawn in it.
    void spriteSheet() {
        // The image registry mirrors the sheet in a right-to-left layout, as the cells are.
        const QImage sheet = QImage(st::spriteFile).mirrored(_scale.rtl, false);
        // An image that cannot be loaded is null and has width 0, so it fails here, before any
        // pixel is read from it.
        QCOMPARE(sheet.width(), style::_spriteWidth);
        // The sheet is 400 pixels high at 100 % and grows with the cells: 500, 600 and 800 for the
        // larger ones, and 800 on a high-density display too.
        QCOMPARE(sheet.height(), int(scaled(400, _scale.cells)));
        for (const style::sprite &cell :
             {st::boxShadow, st::cbDefFlat.checkedIcon, st::sysCls.icon}) {
            int opaque = 0;
            // QRect's bottom() and right() are the last row and column inside the cell, hence the
            // inclusive comparisons.
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                for (int x = cell.left(); x <= cell.right(); ++x)
                    opaque += qAlpha(sheet.pixel(x, y)) == 255;
            }
            // More than a quarter of the pixels must be fully opaque: a 15 × 15 cell has 225, a
            // quarter of that is 56 in whole numbers, so 57 are enough. A blank area of the sheet,
            // or cells that point beside their drawings, would fall short.
            QVERIFY(opaque > cell.width() * cell.height() / 4);
        }
    }

    // What is drawn over a picture (its time, the delivery marks, a sender's name) sits on a
    // badge and must stand out from it, over a light picture as over a dark one: white marks
    // on a white badge said nothing about whether a picture was read.
    void marksOverPictures() {
        // The sheet is flipped whenever the cells are; with one of the two left unmirrored, the
        // ink would be sampled from another part of the sheet.
        const QImage sheet = QImage(st::spriteFile).mirrored(_scale.rtl, false);
        const auto luma = [](const QColor &c) {
            return 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF();
        };
        // The colour of the marks' opaque pixels.
        const auto ink = [&sheet](const style::sprite &cell) {
            double r = 0, g = 0, b = 0;
            int n = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    const QRgb px = sheet.pixel(x, y);
                    // Soft edge pixels are skipped, as their stored colour need not be that of the
                    // mark and would shift the average.
                    if (qAlpha(px) < 200) continue;
                    r += qRed(px), g += qGreen(px), b += qBlue(px), ++n;
                }
            }
            // A cell with no solid pixels gives an invalid colour. The caller checks for that
            // before comparing, since an invalid QColor reads as black and could pass for a dark
            // mark.
            return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
        };
        // White and black are the two extremes: the backdrop over any other picture lies between
        // these two, channel by channel.
        for (const QColor &picture : {QColor(Qt::white), QColor(Qt::black)}) {
            for (const style::Color *badge : {&st::msgDateImgBg, &st::msgDateImgSelectBg}) {
                const QColor c = (*badge)->color;
                const double a = c.alphaF();
                // Blends the badge over the picture by its alpha, which gives the colour really
                // behind the mark. A black badge with alpha 51, for instance, covers a fifth of a
                // white picture and leaves about 204 in each channel.
                const QColor under(int(c.red() * a + picture.red() * (1 - a)),
                                   int(c.green() * a + picture.green() * (1 - a)),
                                   int(c.blue() * a + picture.blue() * (1 - a)));
                QVERIFY2(qAbs(luma(st::msgDateImgColor->color) - luma(under)) > 0.25,
                         qPrintable(under.name()));
                for (const style::sprite *mark :
                     {&st::msgInvCheckImg, &st::msgInvDblCheckImg, &st::msgInvSendingImg}) {
                    const QColor drawn = ink(*mark);
                    QVERIFY(drawn.isValid());
                    // Luma runs from 0 to 1, so the mark has to differ from its backdrop by more
                    // than a quarter of the range, in either direction.
                    QVERIFY2(qAbs(luma(drawn) - luma(under)) > 0.25,
                             qPrintable(drawn.name() + QLatin1Char(' ') + under.name()));
                }
            }
        }
    }

    void fontFamilies() {
        // The position in this list is the family number that fonts carry, so the order matters as
        // much as the names: swapping the two would give regular text the semibold face. The exact
        // length also shows that no font of the table brings in a third family.
        QCOMPARE(style::_fontFamilies, (QVector<QString>{"Open Sans", "Open Sans Semibold"}));
        // The installed families are the ones asked for, not a fallback.
        for (const style::Font &f : {st::normalFont, st::semiboldFont}) {
            // A QFont repeats the family that was requested, while QFontInfo tells which one was
            // matched, so a fallback can be seen only through the latter.
            const QFontInfo info(f->qfont);
            QCOMPARE(info.family(), style::_fontFamilies[int(f->family())]);
            QCOMPARE(info.pixelSize(), int(f->size()));
            const QFontMetrics m(f->qfont);
            QCOMPARE(f->height, m.height());
            QCOMPARE(f->ascent, m.ascent());
            QCOMPARE(f->descent, m.descent());
            QCOMPARE(f->spaceWidth, m.horizontalAdvance(QLatin1Char(' ')));
            QCOMPARE(f->ellipsisWidth, 3 * m.horizontalAdvance(QLatin1Char('.')));
        }
    }

    // Typed text must not be mistaken for the placeholder it replaces: in every input style its
    // colour stands apart from the placeholder's, focused or not, by a contrast of at least 3
    // (the ratio of relative luminances, as legibility guides measure it).
    void typedTextStandsApartFromPlaceholder_data() {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("placeholder");
        QTest::addColumn<QColor>("placeholderActive");
        // The input styles belong to different record types that share these three field names, so
        // a generic lambda serves them all. It dereferences the colours and therefore needs the
        // started table. The rows are listed by hand, so a new input style is not covered until it
        // gets its own row.
        const auto row = [](const char *name, const auto &st) {
            QTest::newRow(name) << st.textColor->color << st.placeholderColor->color
                                << st.placeholderActiveColor->color;
        };
        row("inpIntroCountryCode", st::inpIntroCountryCode);
        row("inpIntroPhone", st::inpIntroPhone);
        row("inpIntroSignUpPhone", st::inpIntroSignUpPhone);
        row("inpIntroCode", st::inpIntroCode);
        row("inpIntroName", st::inpIntroName);
        row("inpIntroPassword", st::inpIntroPassword);
        row("dlgFilter", st::dlgFilter);
        row("passcodeInput", st::passcodeInput);
        row("taDefFlat", st::taDefFlat);
        row("taMsgField", st::taMsgField);
        row("voteMaxSelectCountField", st::voteMaxSelectCountField);
        row("reviewStyleReviewInfoScoreField", st::reviewStyleReviewInfoScoreField);
        row("defaultInputField", st::defaultInputField);
        row("boxSearchField", st::boxSearchField);
        row("newGroupDescription", st::newGroupDescription);
    }
    void typedTextStandsApartFromPlaceholder() {
        QFETCH(QColor, text);
        QFETCH(QColor, placeholder);
        QFETCH(QColor, placeholderActive);
        QVERIFY2(
            contrast(text, placeholder) >= 3.,
            qPrintable(
                QStringLiteral("text %1, placeholder %2").arg(text.name(), placeholder.name())));
        QVERIFY2(contrast(text, placeholderActive) >= 3.,
                 qPrintable(QStringLiteral("text %1, focused placeholder %2")
                                .arg(text.name(), placeholderActive.name())));
    }

    // A flat button's caption under the pointer stays readable on the background it is drawn
    // on: it never fades towards that background. The house's accent blue on white (about 2.9)
    // is the lightest hover caption it uses; a near-white one on white is about 1.1. Buttons
    // whose background is see-through stand on their parent's colour (the title strip) and are
    // left out.
    void hoveredCaptionsStayReadable() {
        int count = 0;
        const style::TableValueInfo *values = style::tableValues(&count);
        QMap<QString, QMap<QString, QColor>> colours;
        for (int i = 0; i < count; ++i) {
            const style::TableValueInfo &v = values[i];
            // A value knows its entry's name but not its record type, so the type is looked up
            // through the map filled in initTestCase. Plain colours have an empty type and drop
            // out on the next line along with other records.
            const style::TableEntryInfo *entry = _entries.value(QString::fromLatin1(v.entry));
            if (!entry || qstrcmp(entry->recordType, "flatButton") != 0) continue;
            if (qstrcmp(v.kind, "color") != 0) continue;
            // The channels come from the metadata's base values and not from the live handles. For
            // colours the two are equal, as they are not scaled, and the base can be read by field
            // name.
            colours[QString::fromLatin1(v.entry)][QString::fromLatin1(v.field)] =
                QColor(int(v.base[0]), int(v.base[1]), int(v.base[2]), int(v.base[3]));
        }
        // If the lookup or the record type's name stopped matching, the map would be empty and the
        // loop would find nothing faded. A known button must be there for the result to mean
        // anything.
        QVERIFY(colours.contains("btnShareContact"));
        QStringList faded;
        for (auto i = colours.cbegin(); i != colours.cend(); ++i) {
            const QColor bg = i->value("bgColor"), overBg = i->value("overBgColor");
            // contrast() ignores alpha, so a ratio against a see-through background would describe
            // a colour that is not what appears on screen.
            if (bg.alpha() < 255 || overBg.alpha() < 255) continue;
            const QColor text = i->value("overTextColor");
            // The limit lies between the two cases named above: about 2.9 passes and about 1.1 is
            // reported, with the button's name and the caption's colour.
            if (contrast(text, overBg) < 2.5) faded << i.key() + QLatin1Char(' ') + text.name();
        }
        QVERIFY2(faded.isEmpty(), qPrintable(faded.join(QStringLiteral(", "))));
    }

    // A copy of a record refers to the same colour and font data; a record assigned from one
    // whose colours are still empty has empty colours.
    void recordCopies() {
        const style::flatScroll copy = st::scrollDef;
        QCOMPARE(copy.barColor.v(), st::scrollDef.barColor.v());
        QCOMPARE(copy.width, st::scrollDef.width);
        style::BoxButton box = st::defaultBoxButton;
        QCOMPARE(box.font.v(), st::defaultBoxButton.font.v());
        // This record is built after the start, yet its font and colours are empty and its height
        // stays at the 36 it is given, since a number passed to the constructor is not scaled. The
        // last check therefore expects 36 at 200 % as well, where the table's own button has 72.
        const style::BoxButton empty(200, style::Font(Qt::Uninitialized), 36, style::Color(),
                                     style::Color(), style::Color(), style::Color(), 8, 0,
                                     Qt::Uninitialized);
        // The target holds live handles at this point, so the assignment must replace them with
        // empty ones and not skip the empty sources.
        box = empty;
        QVERIFY(!box.font && !box.bgColor);
        QCOMPARE(box.height, 36.);
    }

    void stopEmptiesTheTable() {
        // Makes sure there is something to empty; if the table had not been started, the checks
        // after the stop would pass without proving anything.
        QVERIFY(bool(st::mainGreen));
        style::stopManager();
        QVERIFY(!st::mainGreen);
        QVERIFY(!st::normalFont);
        // Handles inside records must be cleared as well as the plain ones, since they refer to
        // the same registry objects, which do not outlive the stop.
        QVERIFY(!st::defaultRadiobutton.checkActiveColor);
        QVERIFY(!st::defaultPopupMenu.itemFont);
        QVERIFY(style::_colorsMap.isEmpty());
        QVERIFY(style::_fontsMap.isEmpty());
    }
};

QTEST_MAIN(StyleTableTest)
#include "tst_table.moc"
