#pragma once

// What a scrollable label needs of the multi-line text area of the inputs layer: plain text
// set at once, a height that follows the text between two bounds, a length limit and the
// mirrored move. The inputs layer registers its own area at start; until it does (and in the
// tests) the plain area over QTextEdit serves (ui/widgets/plaintextarea.h).

#include "core/types.h"
#include "ui/style/style_records.h"
#include "ui/widgets/twidget.h"

class MultilineTextArea : public TWidget {
    Q_OBJECT

public:
    explicit MultilineTextArea(QWidget *parent) : TWidget(parent) {}

    // Replaces the content with plain text (never read as markup) and repaints.
    virtual void setTextFast(const QString &text) = 0;
    // The bounds of the automatic height; the height is fitted again at once. While either
    // bound is negative the height is left alone.
    virtual void setMinHeight(int32 height) = 0;
    virtual void setMaxHeight(int32 height) = 0;
    virtual void setMaxLength(int32 length) = 0;
    virtual void setReadOnly(bool readOnly) = 0;

signals:
    // The height changed to follow the content after a resize or a change of the text.
    void resized();
};

using MultilineTextAreaFactory = MultilineTextArea *(*)(QWidget *parent,
                                                        const style::flatTextarea &st,
                                                        const QString &placeholder,
                                                        const QString &value);

// Builds the registered area, or the plain one when none is registered.
MultilineTextArea *createMultilineTextArea(QWidget *parent, const style::flatTextarea &st,
                                           const QString &placeholder, const QString &value);
// Returns the factory it replaces; null restores the plain area.
MultilineTextAreaFactory setMultilineTextAreaFactory(MultilineTextAreaFactory factory);
