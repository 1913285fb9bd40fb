/*
 * Drives the static settings store through its two entrances, the setup from a screen's dpi and
 * pixel ratio, and the named messages that carry Base64 values, then reads the result through its
 * getters. The store is shared by the whole process, so each test first sets it up with init or
 * initFor and reads afterwards. Message rows go as name and text pairs through parseConfigCmd, and
 * field turns the one value under test into text, so that numbers, colours, sizes and rectangles
 * compare as strings. The image tests build their PNG bytes in memory.
 */
#include "webhelper/lanternix/LanternixConfigure.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPixmap>
#include <QtTest>

namespace {

using LC = LanternixConfigure;

// Names a resource that does not exist. A setup given this path leaves the font at Qt's default
// QFont, which fontWithoutItsResource checks.
const QString MissingFont = QStringLiteral(":/font/missing.ttf");

QString b64(const QString &text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

// An invalid QColor still answers 0,0,0,255 for its components, the same as opaque black. It needs
// its own word, or the rows "component out of range" and "bits above 23 only" could not be told
// apart.
QString colour(const QColor &c) {
    return c.isValid() ? QStringLiteral("%1,%2,%3,%4")
                             .arg(c.red())
                             .arg(c.green())
                             .arg(c.blue())
                             .arg(c.alpha())
                       : QStringLiteral("invalid");
}

// A field's value as text, by the field's name.
QString field(const QString &name) {
    if (name == "TitleHeight") return QString::number(LC::TitleHeight());
    if (name == "TitleRefreshText") return LC::TitleRefreshText();
    if (name == "AccessToken") return LC::AccessToken();
    if (name == "TitleBG") return colour(LC::TitleBG().color());
    if (name == "ShadowColor") return colour(LC::ShadowColor());
    if (name == "ContainerBG") return colour(LC::ContainerBG().color());
    if (name == "InfoBoxSize") {
        return QStringLiteral("%1x%2")
            .arg(LC::InfoBoxSize().width())
            .arg(LC::InfoBoxSize().height());
    }
    if (name == "InfoBoxMargins") {
        const QMargins m = LC::InfoBoxMargins();
        return QStringLiteral("%1,%2,%3,%4")
            .arg(m.left())
            .arg(m.top())
            .arg(m.right())
            .arg(m.bottom());
    }
    // The maximised flag is joined to the rectangle because one message, windowsRect, sets both.
    if (name == "Geometry") {
        const QRect r = LC::Geometry();
        return QStringLiteral("%1,%2,%3,%4 %5")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .arg(LC::Maxsized() ? "max" : "normal");
    }
    if (name == "WebFileRemoveTipsText") return LC::WebFileRemoveTipsText();
    // No row expects "?", so a misspelt probe name fails its row instead of passing unnoticed.
    return QStringLiteral("?");
}

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The CRC-32 that PNG chunks carry, one bit at a time. The term 0u - (crc & 1u) is all ones when
// the low bit is set and zero otherwise, so the polynomial is mixed in without a branch. The nine
// digits "123456789" give cbf43926.
quint32 crc32(const QByteArray &data) {
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG whose header claims `width`×`height` pixels (with a valid checksum).
QByteArray claimedPng(quint32 width, quint32 height) {
    // In a PNG the 8 signature bytes and the 4 length bytes come first, so the IHDR type starts at
    // 12, the width at 16, the height at 20 and the checksum at 29. The checksum covers type and
    // data, 4 + 13 = 17 bytes, and has to be written after both sizes.
    QByteArray bytes = png(1, 1);
    auto put = [&](int at, quint32 value) {
        // PNG numbers are big-endian: 20000 is 0x4e20 and is written as 00 00 4e 20.
        for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (24 - 8 * i));
    };
    put(16, width);
    put(20, height);
    put(29, crc32(bytes.mid(12, 17)));
    return bytes;
}

} // namespace

class ConfigurationTest : public QObject {
    Q_OBJECT

private slots:
    void screenScaleByDpi_data() {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("scale");
        // Both sides of every step: 108 is the last dpi of scale 1, 132 of scale 2 and 168 of
        // scale 3.
        const double dpis[] = {108, 109, 132, 133, 168, 169};
        const int scales[] = {1, 2, 2, 3, 3, 4};
        for (int i = 0; i < 6; ++i) {
            QTest::addRow("%g", dpis[i]) << dpis[i] << scales[i];
        }
    }
    void screenScaleByDpi() {
        QFETCH(double, dpi);
        QFETCH(int, scale);
        LC::initFor(dpi, 1.0, MissingFont);
        QCOMPARE(int(LC::ScreenScale()), scale);
        QCOMPARE(int(LC::EffectiveScale()), scale);
        QVERIFY(!LC::Retina());
    }

    // With a pixel ratio of 1, 200 dpi would lie above the last step and give scale 4. A ratio of
    // 2 makes the dpi irrelevant here: the layout is that of 100 % and the ratio itself does the
    // enlarging.
    void ratioTwoUsesTheHundredPercentColumn() {
        LC::initFor(200, 2.0);
        QVERIFY(LC::Retina());
        QCOMPARE(LC::RetinaFactor(), 2.0);
        QCOMPARE(int(LC::RealScale()), 1);
        QCOMPARE(LC::Geometry(), QRect(10, 10, 520, 850));
        QCOMPARE(LC::font().family(), QStringLiteral("Open Sans"));
        QCOMPARE(LC::font().pixelSize(), 14);
    }

    void realScreen() {
        // Takes dpi and ratio from the running application, so the expected values depend on how
        // the test is started.
        LC::init();
        const double ratio = qApp->devicePixelRatio();
        if (qgetenv("QT_SCALE_FACTOR") == "2") QCOMPARE(ratio, 2.0);
        QCOMPARE(LC::Retina(), ratio > 1);
        if (ratio > 1) {
            // The run with QT_SCALE_FACTOR=2.
            QCOMPARE(LC::RetinaFactor(), 2.0);
            QCOMPARE(LC::Geometry(), QRect(10, 10, 520, 850));
        } else {
            QCOMPARE(LC::RetinaFactor(), 1.0);
        }
    }

    void scaleTwoDefaults() {
        // 120 dpi is scale 2, which is 125 % of the first column, with halves dropped: 850 becomes
        // 1062.5 and then 1062, the margin 22 becomes 27, the font size 14 becomes 17.
        LC::initFor(120, 1.0);
        QCOMPARE(LC::Geometry(), QRect(12, 12, 650, 1062));
        QCOMPARE(LC::InfoBoxSize(), QSize(375, 125));
        QCOMPARE(LC::InfoBoxMargins(), QMargins(25, 25, 27, 20));
        QCOMPARE(LC::font().pixelSize(), 17);
        QCOMPARE(LC::MiniWidth(), 520);
        QCOMPARE(LC::WebFileFailedText(), QStringLiteral("Download failed"));
        QCOMPARE(colour(LC::TitleBG().color()), QStringLiteral("192,192,192,255"));
        QVERIFY(LC::TitleStoreToOrvoShow() && LC::TitleShareToFriendShow());
        QVERIFY(!LC::TitleOpenOutsideShow() && !LC::TitleCheckChannelShow());
    }

    void fontWithoutItsResource() {
        LC::initFor(120, 1.0, MissingFont);
        QCOMPARE(LC::font(), QFont());
    }

    void messages_data() {
        QTest::addColumn<QStringList>("messages"); // name, text, name, text...
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero height") << QStringList{"titleHeight", "0"} << "TitleHeight"
                                     << "40";
        QTest::newRow("negative height") << QStringList{"titleHeight", "-5"} << "TitleHeight"
                                         << "40";
        QTest::newRow("text height") << QStringList{"titleHeight", "abc"} << "TitleHeight"
                                     << "40";
        QTest::newRow("height") << QStringList{"titleHeight", "60"} << "TitleHeight"
                                << "60";
        // An empty text leaves the earlier one in place, whereas an empty access token, two rows
        // on, does replace the old token.
        QTest::newRow("empty text kept")
            << QStringList{"refreshText", "Again", "refreshText", ""} << "TitleRefreshText"
            << "Again";
        QTest::newRow("name in another case")
            << QStringList{"RefreshText", "x"} << "TitleRefreshText"
            << "Refresh";
        QTest::newRow("empty token clears")
            << QStringList{"accessToken", "t", "accessToken", ""} << "AccessToken"
            << "";
        QTest::newRow("three components")
            << QStringList{"titleBackgroundColor", "255,0,0"} << "TitleBG"
            << "192,192,192,255";
        // Four components are needed and a fifth is ignored. With three, as in the row before, the
        // old colour stays.
        QTest::newRow("half-transparent red")
            << QStringList{"titleBackgroundColor", "255,0,0,128,9"} << "TitleBG"
            << "255,0,0,128";
        // Four components with one beyond 255 are still taken, and the result is an invalid
        // colour, not the default.
        QTest::newRow("component out of range")
            << QStringList{"titleBackgroundColor", "300,0,0,255"} << "TitleBG"
            << "invalid";
        QTest::newRow("shadow") << QStringList{"shadowColor", "1,2,3,4"} << "ShadowColor"
                                << "1,2,3,4";
        QTest::newRow("white number")
            << QStringList{"containerBackgroundColor", "16777215"} << "ContainerBG"
            << "255,255,255,255";
        QTest::newRow("zero number")
            << QStringList{"containerBackgroundColor", "0"} << "ContainerBG"
            << "255,255,255,255";
        // 16777216 is 0x1000000: it is not zero, so it counts as a colour, but its low 24 bits
        // are, which makes black. Plain 0 gives white.
        QTest::newRow("bits above 23 only")
            << QStringList{"containerBackgroundColor", "16777216"} << "ContainerBG"
            << "0,0,0,255";
        QTest::newRow("one size piece") << QStringList{"infoBoxSize", "400"} << "InfoBoxSize"
                                        << "300x100";
        QTest::newRow("size") << QStringList{"infoBoxSize", "400,0"} << "InfoBoxSize"
                              << "400x0";
        QTest::newRow("three margins") << QStringList{"infoBoxMargin", "1,2,3"} << "InfoBoxMargins"
                                       << "20,20,22,16";
        QTest::newRow("margins") << QStringList{"infoBoxMargin", "1,2,3,4"} << "InfoBoxMargins"
                                 << "1,2,3,4";
        QTest::newRow("rect") << QStringList{"windowsRect", "100,50,800,600"} << "Geometry"
                              << "100,50,800,600 normal";
        QTest::newRow("rect maximised")
            << QStringList{"windowsRect", "100,50,800,600,1"} << "Geometry"
            << "100,50,800,600 max";
        // A rectangle without the fifth piece leaves the maximised flag as it was; an explicit 0,
        // as in the next row, clears it.
        QTest::newRow("maximised, then no fifth piece")
            << QStringList{"windowsRect", "1,2,3,4,1", "windowsRect", "100,50,800,600"}
            << "Geometry"
            << "100,50,800,600 max";
        QTest::newRow("maximised, then 0")
            << QStringList{"windowsRect", "1,2,3,4,1", "windowsRect", "100,50,800,600,0"}
            << "Geometry"
            << "100,50,800,600 normal";
        QTest::newRow("three rect pieces") << QStringList{"windowsRect", "1,2,3"} << "Geometry"
                                           << "10,10,520,850 normal";
        QTest::newRow("ignored name")
            << QStringList{"tipsWebFileRemoveItem", "x"} << "WebFileRemoveTipsText"
            << "Delete this download record?";
    }
    void messages() {
        QFETCH(QStringList, messages);
        QFETCH(QString, probe);
        QFETCH(QString, expected);
        // Puts the defaults back, since the store outlives a row: "empty text kept" leaves "Again"
        // behind, and the row after it expects "Refresh".
        LC::initFor(96, 1.0, MissingFont);
        for (int i = 0; i + 1 < messages.size(); i += 2) {
            LC::parseConfigCmd(messages[i], b64(messages[i + 1]));
        }
        QCOMPARE(field(probe), expected);
    }

    // Widths grow by 125 % and lose their fraction: 17 becomes 21.25 and then 21. The last row
    // claims 400 million pixels in a file of one pixel, and must end as an empty image like bytes
    // that are no image.
    void imagesAtScaleTwo_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("width"); // 0: empty image
        QTest::newRow("100 wide") << png(100, 10) << 125;
        QTest::newRow("17 wide") << png(17, 10) << 21;
        QTest::newRow("not an image") << QByteArray("nothing") << 0;
        QTest::newRow("oversized header") << claimedPng(20000, 20000) << 0;
    }
    void imagesAtScaleTwo() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, width);
        LC::initFor(120, 1.0, MissingFont);
        LC::parseConfigCmd(QStringLiteral("titleLogoData"), QString::fromLatin1(bytes.toBase64()));
        QCOMPARE(LC::TitleChannelLogo()->width(), width);
        QCOMPARE(LC::TitleChannelLogo()->isNull(), width == 0);
    }

    // At a ratio of 2 the picture keeps its 46 pixels and is marked with the ratio instead, so it
    // covers 23 units on screen.
    void imageOnRetina() {
        LC::initFor(96, 2.0, MissingFont);
        LC::parseConfigCmd(QStringLiteral("titleCloseIconData"),
                           QString::fromLatin1(png(46, 38).toBase64()));
        QCOMPARE(LC::TitleCloseIcon()->devicePixelRatio(), 2.0);
        QCOMPARE(LC::TitleCloseIcon()->width(), 46);
    }
};

QTEST_MAIN(ConfigurationTest)
#include "tst_configuration.moc"
