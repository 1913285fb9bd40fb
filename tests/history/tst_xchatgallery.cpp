// The chat of 300 stored messages on a real X server of the test's own (Xvfb on a free
// display): the real wheel (xdotool click 4) walks up through the older pages, and every page
// that arrives above the view leaves the rows on screen where they were — pictures taken by
// ImageMagick's import before and after each page, compared by ImageMagick's compare on the
// strip of the list beside the scroll bar (whose handle does change). Once the store is
// exhausted the server is asked once for the 20 messages below the smallest loaded sequence
// number, and they page in. Skipped when the X tools are missing.

#include "support/WidgetShots.h"
#include "support/XServerSession.h"

#include <QtTest>

using namespace TestSupport;

namespace {

constexpr int kScrollBarStrip = 20;

// The number of differing pixels between two pictures, by ImageMagick; -1 when it failed.
qint64 differingPixels(const QImage &a, const QImage &b, const QString &dir, int page) {
    const QString left = QDir(dir).filePath(QStringLiteral("page%1-before.png").arg(page));
    const QString right = QDir(dir).filePath(QStringLiteral("page%1-after.png").arg(page));
    if (!a.save(left) || !b.save(right)) return -1;
    QProcess compare;
    compare.start(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), left,
                                              right, QStringLiteral("null:")});
    if (!compare.waitForFinished(20000)) return -1;
    bool ok = false;
    const qint64 n = QString::fromUtf8(compare.readAllStandardError())
                         .trimmed()
                         .split(' ')
                         .value(0)
                         .toLongLong(&ok);
    return ok ? n : -1;
}

} // namespace

class XChatGalleryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const QString missing =
            XServerSession::missingTool({QStringLiteral("Xvfb"), QStringLiteral("import"),
                                         QStringLiteral("compare"), QStringLiteral("xdotool")});
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/history_chat_gallery");
        QVERIFY2(QFile::exists(gallery), qPrintable(gallery));
        QVERIFY2(_x.startServer(QStringLiteral("640x700x24")), qPrintable(_x.error()));
        QVERIFY2(_x.startProgram(gallery, {QStringLiteral("--page-delay"), QStringLiteral("700")},
                                 30000),
                 qPrintable(_x.error()));
    }
    void cleanupTestCase() { _x.stop(); }

    void wheelWalksUpWithoutAJump() {
        const QRect list = _x.geometry(QStringLiteral("list"));
        QVERIFY(list.isValid());
        const QRect strip(list.x(), list.y(), list.width() - kScrollBarStrip, list.height());
        QVERIFY(_x.xdotool({QStringLiteral("mousemove"), QString::number(list.center().x()),
                            QString::number(list.center().y())}));
        int pages = 0;
        QStringList jumps;
        for (int click = 0; click < 400; ++click) {
            if (!_x.lineStarting(QStringLiteral("loaded 320 ")).isEmpty()) break;
            QVERIFY(_x.xdotool({QStringLiteral("click"), QStringLiteral("--repeat"),
                                QStringLiteral("3"), QStringLiteral("4")}));
            if (!_x.waitForLine(QStringLiteral("older "), 120)) continue;
            // The page is held on the worker for 700 ms: the view is still as it was.
            const QImage before = _x.screen().copy(strip);
            QVERIFY2(_x.waitForLine(QStringLiteral("loaded "), 10000), "no page arrived");
            QTest::qWait(150);
            const QImage after = _x.screen().copy(strip);
            ++pages;
            const qint64 differ = differingPixels(before, after, testOutputDir(), pages);
            if (differ != 0) {
                jumps << QStringLiteral("page %1 (%2): %3 pixels")
                             .arg(pages)
                             .arg(_x.lineStarting(QStringLiteral("loaded ")))
                             .arg(differ);
            }
        }
        QVERIFY2(!_x.lineStarting(QStringLiteral("loaded 320 ")).isEmpty(),
                 qPrintable(_x.lines().join(QLatin1Char('\n'))));
        QVERIFY2(jumps.isEmpty(), qPrintable(jumps.join(QStringLiteral("; "))));
        // Six store pages above the first and the one with the pulled messages.
        QVERIFY2(pages >= 6, qPrintable(QString::number(pages)));
        // The server was asked once, below the smallest stored number (21), for 20.
        QCOMPARE(_x.lines().filter(QRegularExpression(QStringLiteral("^pull "))),
                 QStringList{QStringLiteral("pull u8 21 20")});
    }

private:
    XServerSession _x;
};

QTEST_MAIN(XChatGalleryTest)

#include "tst_xchatgallery.moc"
