// The chat of 300 stored messages on a real X server of the test's own (Xvfb on a free
// display): the real wheel (xdotool click 4) walks up through the older pages, and every page
// that arrives above the view leaves the rows on screen where they were — pictures taken by
// ImageMagick's import before and after each page, compared by ImageMagick's compare on the
// strip of the list beside the scroll bar (whose handle does change). Once the store is
// exhausted the server is asked once for the 20 messages below the smallest loaded sequence
// number, and they page in. The same messages in a group show the context menu of an own
// message, are copied to the system clipboard by the real Copy shortcut and dragged onto a
// chat row with the forward marker. Skipped when the X tools are missing.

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

    // The same messages in a group of the own account: a right click on an own message shows
    // "Remote Destroy Message" and "Add to Attention" and no "Reply"; three messages selected
    // by a real drag beside them are copied by the real Copy shortcut, and the system
    // clipboard (xclip) holds exactly their entries with the dates in UTC; dragging the
    // selection onto a chat row carries the forward marker.
    void groupMenuCopyAndDrag() {
        const QString gallery =
            QCoreApplication::applicationDirPath() + QStringLiteral("/history_chat_gallery");
        if (!XServerSession::missingTool({QStringLiteral("xclip")}).isEmpty()) {
            QSKIP("xclip is not installed");
        }
        QVERIFY2(_x.startProgram(gallery, {QStringLiteral("--group")}, 30000),
                 qPrintable(_x.error()));
        const QStringList rows = _x.lines().filter(QRegularExpression(QStringLiteral("^row ")));
        QVERIFY2(rows.size() >= 4, qPrintable(_x.lines().join('\n')));
        const auto seqOf = [](const QString &line) { return line.split(' ')[1].mid(1).toInt(); };
        const auto pointOf = [this](int seq) {
            const QStringList parts =
                _x.lineStarting(QStringLiteral("point m%1 ").arg(seq)).split(' ');
            return QPoint(parts.value(2).toInt(), parts.value(3).toInt());
        };
        int own = 0;
        for (const QString &row : rows) {
            if (seqOf(row) % 3 == 0) own = seqOf(row);
        }
        QVERIFY(own > 0);
        const QPoint ownAt = pointOf(own);
        QVERIFY(_x.xdotool(
            {QStringLiteral("mousemove"), QString::number(ownAt.x()), QString::number(ownAt.y())}));
        QVERIFY(_x.xdotool({QStringLiteral("click"), QStringLiteral("3")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("menu "), 10000), "no menu");
        const QStringList menu = _x.lineStarting(QStringLiteral("menu ")).mid(5).split('|');
        QTest::qWait(300);
        _x.screen().save(QDir(testOutputDir()).filePath(QStringLiteral("group-menu.png")));
        QVERIFY2(menu.contains(QStringLiteral("Remote Destroy Message")),
                 qPrintable(menu.join('|')));
        QVERIFY2(menu.contains(QStringLiteral("Add to Attention")), qPrintable(menu.join('|')));
        QVERIFY2(!menu.contains(QStringLiteral("Reply")), qPrintable(menu.join('|')));
        QVERIFY(_x.xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTest::qWait(400);

        // Three consecutive messages, pressed beside the first and dragged to the third.
        const QStringList first = rows[0].split(' '), third = rows[2].split(' ');
        const int x = first[2].toInt();
        const int fromY = first[3].toInt() + first[4].toInt() / 2;
        const int toY = third[3].toInt() + third[4].toInt() / 2;
        QVERIFY(
            _x.xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(fromY)}));
        QVERIFY(_x.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        for (int y = fromY + 6; y < toY; y += 6) {
            QVERIFY(
                _x.xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)}));
        }
        QVERIFY(
            _x.xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(toY)}));
        QVERIFY(_x.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        const QStringList expectedUids = {QStringLiteral("m%1").arg(seqOf(rows[0])),
                                          QStringLiteral("m%1").arg(seqOf(rows[1])),
                                          QStringLiteral("m%1").arg(seqOf(rows[2]))};
        QVERIFY2(_x.waitForLine(QStringLiteral("selection ") + expectedUids.join(' '), 10000),
                 qPrintable(_x.lines().filter(QStringLiteral("selection")).join('\n')));

        QVERIFY(_x.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")}));
        QTest::qWait(500);
        const QByteArray copied =
            _x.run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                             QStringLiteral("clipboard")});
        QStringList entries;
        for (int k = 0; k < 3; ++k) entries << galleryEntry(seqOf(rows[k]));
        QCOMPARE(QString::fromUtf8(copied), entries.join(QStringLiteral("\n\n")));

        // The selection dragged onto the chat row.
        const QPoint grab = pointOf(seqOf(rows[1]));
        const QRect drop = _x.geometry(QStringLiteral("drop"));
        QVERIFY(drop.isValid());
        QVERIFY(_x.xdotool(
            {QStringLiteral("mousemove"), QString::number(grab.x()), QString::number(grab.y())}));
        QVERIFY(_x.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        for (int k = 1; k <= 12; ++k) {
            const QPoint at = grab + (drop.center() - grab) * k / 12;
            QVERIFY(_x.xdotool(
                {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
            QTest::qWait(40);
        }
        QVERIFY(_x.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QVERIFY2(_x.waitForLine(QStringLiteral("dropped "), 10000),
                 qPrintable(_x.lines().join('\n')));
        const QStringList formats = _x.lineStarting(QStringLiteral("dropped ")).mid(8).split(' ');
        QVERIFY2(formats.contains(QStringLiteral("application/x-tessaly-forward-selected")),
                 qPrintable(formats.join(' ')));
    }

private:
    // The gallery's message of that number as the selection's text holds it (the gallery
    // runs with TZ=UTC): sender, bracketed date, text.
    static QString galleryEntry(int seq) {
        const bool out = seq % 3 == 0;
        QString text = QStringLiteral("Message %1").arg(seq);
        for (int k = 0; k < seq % 4; ++k) text += QStringLiteral(" with a few more words in it");
        const QDateTime date =
            QDateTime::fromMSecsSinceEpoch(1700000000000LL + qint64(seq) * 600000, Qt::UTC);
        return (out ? QStringLiteral("Annie") : QStringLiteral("Bert Weaver")) +
               date.toString(QStringLiteral(", [yyyy.MM.dd hh:mm]\n")) + text;
    }

    XServerSession _x;
};

QTEST_MAIN(XChatGalleryTest)

#include "tst_xchatgallery.moc"
