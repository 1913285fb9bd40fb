#pragma once

// The checks of the scrollable label, run on each multi-line area it may be built over: the
// plain stand-in of the widgets layer and the flat text area the application registers.
// plainText reads the text the area shows.

#include "ui/style/style_auto.h"
#include "ui/widgets/flatlabel.h"
#include "ui/widgets/multilinetextarea.h"
#include "ui/widgets/scrollarea.h"

#include <QtTest>

#include <functional>

Q_DECLARE_METATYPE(QVector<QPoint>)

namespace ScrollableLabelCases {

using PlainText = std::function<QString(MultilineTextArea *)>;

// Markup is shown as written, the first text included; the area is read-only and disabled.
inline void showsPlainText(const PlainText &plainText) {
    const QString markup = QStringLiteral("<b>poll</b> &amp; <a href=\"x\">review</a>");
    ScrollableLabel label(nullptr, markup, st::taDefFlat);
    QCOMPARE(plainText(label.inner()), markup);
    QVERIFY(!label.inner()->isEnabled());
    label.setText(markup + QStringLiteral("<i>!</i>"));
    QCOMPARE(plainText(label.inner()), markup + QStringLiteral("<i>!</i>"));
}

// A tall text scrolls; the same text again stays where it is, a new one goes to the top.
inline void scrolling() {
    QWidget window;
    window.resize(300, 300);
    QStringList lines;
    for (int i = 0; i < 40; ++i) lines << QStringLiteral("line %1").arg(i);
    const QString text = lines.join(QLatin1Char('\n'));
    ScrollableLabel label(&window, text, st::taDefFlat);
    label.setMaxHeight(100);
    label.resize(300, 100);
    label.inner()->resize(label.inner()->width(), label.inner()->height());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(label.inner()->height() > 400);
    QCOMPARE(label.inner()->width(), 300 - int(st::historyScroll.width));
    ScrollArea *scroll = label.scrollArea();
    scroll->scrollToY(200);
    QCOMPARE(scroll->scrollTop(), 200);
    label.setText(text); // the same text: stays where it is
    QCOMPARE(scroll->scrollTop(), 200);
    label.setText(text + QStringLiteral("\nmore"));
    QCOMPARE(scroll->scrollTop(), 0);
}

// Another font fits the area's height to the text again at once.
inline void fontChangeRefits() {
    ScrollableLabel label(nullptr, QStringLiteral("one\ntwo\nthree"), st::taDefFlat);
    label.resize(300, 20);
    const int before = label.inner()->height();
    QFont big = st::taDefFlat.font->qfont;
    big.setPixelSize(40);
    label.setFont(big);
    QVERIFY2(label.inner()->height() > before + 60,
             qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(label.inner()->height())));
}

// The bound table: x 0 of a call is setMinHeight, 1 setMaxHeight.
inline void boundsData() {
    QTest::addColumn<QVector<QPoint>>("calls");
    QTest::addColumn<int>("minHeight");
    QTest::addColumn<int>("maxHeight");
    QTest::newRow("minimum without a maximum sets it to h + 1")
        << QVector<QPoint>{{0, 40}} << 40 << 41;
    QTest::newRow("maximum below no minimum sets it to h - 1")
        << QVector<QPoint>{{1, -5}} << -6 << -5;
    QTest::newRow("both") << QVector<QPoint>{{1, 100}, {0, 50}} << 50 << 100;
    QTest::newRow("minimum above a positive maximum ignored")
        << QVector<QPoint>{{1, 100}, {0, 150}} << 0 << 100;
    QTest::newRow("maximum below a positive minimum ignored")
        << QVector<QPoint>{{1, 100}, {0, 50}, {1, 30}} << 50 << 100;
}

inline void bounds() {
    QFETCH(QVector<QPoint>, calls);
    QFETCH(int, minHeight);
    QFETCH(int, maxHeight);
    QStringList lines;
    for (int i = 0; i < 40; ++i) lines << QStringLiteral("line %1").arg(i);
    ScrollableLabel label(nullptr, lines.join(QLatin1Char('\n')), st::taDefFlat);
    label.resize(300, 20);
    for (const QPoint &call : calls) {
        if (call.x() == 0) label.setMinHeight(call.y());
        else label.setMaxHeight(call.y());
    }
    QCOMPARE(label.minLabelHeight(), minHeight);
    QCOMPARE(label.maxLabelHeight(), maxHeight);
    label.onInnerResize(); // the tall text fills the label up to its upper bound
    QCOMPARE(label.height(), maxHeight > 0 ? maxHeight : label.inner()->height());
}

} // namespace ScrollableLabelCases
