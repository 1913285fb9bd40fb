// The labels on the real text engine: the rich-text label's size, its links under press,
// release and hover, plain text shown as written; the self-hiding label; the waiting label's
// dots and timer; the scrollable label's plain text, scrolling and height bounds.

#include "scrollablelabelcases.h"
#include "support/WidgetEvents.h"
#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"
#include "ui/widgets/flatlabel.h"
#include "ui/widgets/plaintextarea.h"

#include <QAbstractEventDispatcher>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

const TextParseOptions kLabelOptions = {TextParseMultiline, 0, 0, Qt::LayoutDirectionAuto};

// Records where link clicks would go.
class ClickTargets : public TextClickTargets {
public:
    void openLocalUrl(const QString &url) override { opened << url; }
    void openPeerByName(const QString &, bool, const QString &) override {}
    void sendBotCommand(const QString &, const QString &) override {}
    QString mousedItemPeer() const override { return QString(); }
    void showTopicHistory(const QString &, const QString &) override {}
    bool isDownloadable(const QString &) const override { return false; }
    bool browserHelperInstalled() const override { return false; }
    void showInBrowserHelper(const QString &) override {}
    void confirmLink(const QString &url) override { opened << url; }
    void openWith(const QString &) override {}

    QStringList opened;
};

style::flatLabel labelStyle(int width) {
    return style::flatLabel(style::al_topleft, st::normalFont, 0., double(width),
                            Qt::Uninitialized);
}

const QString kLinked = QStringLiteral("[a href=\"nv://open\"]open[/a] and a few more words");

} // namespace

class LabelsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    ClickTargets _targets;

    QPoint onLink() const { return QPoint(4, st::normalFont->height / 2); }
    // Inside the 400 px label, right of the words.
    QPoint besideText() const { return QPoint(390, st::normalFont->height / 2); }

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        setTextClickTargets(&_targets);
    }
    void cleanupTestCase() {
        setTextClickTargets(nullptr);
        _env.reset();
    }
    void init() {
        _targets.opened.clear();
        setTextlnkOver(TextLinkPtr());
        textlnkDown(TextLinkPtr());
    }

    void flatLabelSize_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("natural width") << 0;
        QTest::newRow("wrapped to 60") << 60;
    }

    void flatLabelSize() {
        QFETCH(int, width);
        const QString text = QStringLiteral("Sign in with [b]your[/b] phone number to go on");
        FlatLabel label(nullptr, text, labelStyle(width), st::defaultTextStyle);
        Text reference(width ? width : 0x7FFFFF);
        reference.setRichText(st::normalFont, text, kLabelOptions);
        const int expectedWidth = width ? width : reference.maxWidth();
        QCOMPARE(label.width(), expectedWidth);
        QCOMPARE(label.height(), reference.countHeight(expectedWidth));
        if (width) QVERIFY(label.height() >= 3 * reference.minHeight()); // wrapped
        else QCOMPARE(label.height(), reference.minHeight());
        QVERIFY(!label.hasMouseTracking());
    }

    void setTextKeepsTrackingAndShowsMarkup() {
        FlatLabel label(nullptr, kLinked, labelStyle(0), st::defaultTextStyle);
        QVERIFY(label.hasMouseTracking());
        const QString marked = QStringLiteral("plain [b]text[/b] \\[a]");
        label.setText(marked);
        QVERIFY(label.hasMouseTracking());
        Text plain, rich;
        plain.setText(st::normalFont, marked, kLabelOptions);
        rich.setRichText(st::normalFont, marked, kLabelOptions);
        QCOMPARE(label.width(), plain.maxWidth());
        QVERIFY(label.width() > rich.maxWidth());
        label.setRichText(QStringLiteral("no links"));
        QVERIFY(!label.hasMouseTracking());
    }

    void linkClick_data() {
        QTest::addColumn<bool>("releaseOnLink");
        QTest::newRow("press and release on the link") << true;
        QTest::newRow("release elsewhere") << false;
    }

    void linkClick() {
        QFETCH(bool, releaseOnLink);
        FlatLabel label(nullptr, kLinked, labelStyle(400), st::defaultTextStyle);
        sendMouse(&label, QEvent::MouseMove, onLink(), Qt::NoButton);
        QVERIFY(textlnkOver());
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
        sendMouse(&label, QEvent::MouseButtonPress, onLink(), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(textlnkDown(), textlnkOver());
        const QPoint releaseAt = releaseOnLink ? onLink() : besideText();
        sendMouse(&label, QEvent::MouseButtonRelease, releaseAt, Qt::LeftButton);
        QCOMPARE(_targets.opened,
                 releaseOnLink ? QStringList{QStringLiteral("nv://open")} : QStringList());
        QVERIFY(!textlnkDown());
    }

    void hoveredLink() {
        FlatLabel label(nullptr, kLinked, labelStyle(400), st::defaultTextStyle);
        sendMouse(&label, QEvent::MouseMove, onLink(), Qt::NoButton);
        const TextLinkPtr mine = textlnkOver();
        QVERIFY(mine);
        sendMouse(&label, QEvent::MouseMove, besideText(), Qt::NoButton);
        QVERIFY(!textlnkOver());
        QCOMPARE(label.cursor().shape(), Qt::ArrowCursor);

        // Another widget's link: kept for a point outside the label, cleared inside it.
        const TextLinkPtr other(new TextLink(QStringLiteral("https://example.com/")));
        sendMouse(&label, QEvent::MouseMove, onLink(), Qt::NoButton);
        setTextlnkOver(other);
        sendMouse(&label, QEvent::MouseMove, QPoint(600, 300), Qt::NoButton);
        QCOMPARE(textlnkOver(), other);
        sendMouse(&label, QEvent::MouseMove, besideText(), Qt::NoButton);
        QVERIFY(!textlnkOver());

        // Leaving releases the label's own hovered link.
        sendMouse(&label, QEvent::MouseMove, onLink(), Qt::NoButton);
        QVERIFY(textlnkOver());
        sendLeave(&label);
        QVERIFY(!textlnkOver());
    }

    void autoHideLabel() {
        AutoHideLabel label;
        label.setText(QStringLiteral("Saved"));
        auto *timer = label.findChild<QTimer *>();
        QVERIFY(timer);
        QVERIFY(!timer->isActive());
        label.show();
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 2000);
        timer->start(0); // the two seconds run out now
        QTRY_VERIFY(label.isHidden());
        label.show(); // every showing counts down again
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 2000);
    }

    void waitingLabel() {
        QWidget window;
        window.resize(400, 100);
        WaitingLabel label(&window, QStringLiteral("Exporting topic"), 3600000);
        const QSize size = label.size();
        const QMargins &padding = st::msgServicePadding;
        Text laidOut(static_cast<int>(st::dlgMinWidth));
        laidOut.setText(st::msgServiceFont, QStringLiteral("Exporting topic"), _defaultOptions);
        QCOMPARE(size, QSize(laidOut.maxWidth() + padding.left() + padding.right(),
                             laidOut.minHeight() + padding.top() + padding.bottom()));
        QCOMPARE(label.displayText(), QStringLiteral("Exporting topic"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto timers = [&label] {
            return QAbstractEventDispatcher::instance()->registeredTimers(&label).size();
        };
        QCOMPARE(timers(), 1);
        auto tick = [&label] {
            QTimerEvent e(0);
            QApplication::sendEvent(&label, &e);
            return label.displayText();
        };
        QCOMPARE(tick(), QStringLiteral("Exporting topic.."));
        QCOMPARE(tick(), QStringLiteral("Exporting topic..."));
        QCOMPARE(tick(), QStringLiteral("Exporting topic."));
        QCOMPARE(label.size(), size);

        const int before = _env->media->roundRects;
        label.repaint();
        QVERIFY(_env->media->roundRects > before); // the service bubble

        // The first tick while hidden stops the timer and steps nothing.
        label.hide();
        QCOMPARE(tick(), QStringLiteral("Exporting topic."));
        QCOMPARE(timers(), 0);
        label.show(); // the dots go on where they were
        QCOMPARE(timers(), 1);
        QCOMPARE(tick(), QStringLiteral("Exporting topic.."));
    }

    void scrollableLabelShowsPlainText() {
        ScrollableLabelCases::showsPlainText([](MultilineTextArea *inner) {
            auto *plain = qobject_cast<PlainTextArea *>(inner);
            return plain ? plain->plainText() : QStringLiteral("(not the plain area)");
        });
    }
    void scrollableLabelScrolling() { ScrollableLabelCases::scrolling(); }
    void scrollableLabelFontChange() { ScrollableLabelCases::fontChangeRefits(); }
    void scrollableLabelBounds_data() { ScrollableLabelCases::boundsData(); }
    void scrollableLabelBounds() { ScrollableLabelCases::bounds(); }
};

QTEST_MAIN(LabelsTest)
#include "tst_labels.moc"
