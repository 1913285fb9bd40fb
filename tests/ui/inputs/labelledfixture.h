#pragma once

// What the tests of the labelled inputs share: emoji texts, and typing by whole characters
// (QTest::keyClicks sends each UTF-16 unit alone, and a text edit refuses half a pair).

#include <QString>
#include <QtTest>

namespace LabelledTests {

inline const QString kGrin = QString::fromUcs4(U"\U0001F600");
inline const QString kFlag = QString::fromUcs4(U"\U0001F1EB\U0001F1F7");

// One key event per code point, carrying its UTF-16 text.
inline void typeText(QWidget *widget, const QString &text) {
    for (const uint code : text.toUcs4()) {
        const QString one = QString::fromUcs4(&code, 1);
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, one, Qt::NoModifier);
    }
}

} // namespace LabelledTests
