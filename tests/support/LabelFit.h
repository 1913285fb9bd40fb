#pragma once

// Whether the texts of a form show whole: every shown label of a widget is as wide as its text
// and no shown sibling covers that text. Header-only.

#include <QLabel>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

namespace TestSupport {

// The first shown label of `parent` cut by its own width or covered by a shown sibling, as
// "text" or "text under ClassName"; empty when every label shows whole.
inline QString clippedLabel(const QWidget *parent) {
    const QList<QWidget *> children =
        parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget *child : children) {
        const auto *label = qobject_cast<const QLabel *>(child);
        if (!label || label->isHidden()) continue;
        const QRect text(label->pos(), label->sizeHint());
        if (label->width() < text.width()) return label->text();
        for (const QWidget *other : children) {
            if (other == child || other->isHidden() || !text.intersects(other->geometry()))
                continue;
            return label->text() + QStringLiteral(" under ") +
                   QString::fromLatin1(other->metaObject()->className());
        }
    }
    return QString();
}

} // namespace TestSupport
