#pragma once

// A clickable link of a rich text. A text keeps its links in a list that its blocks point
// into by 1-based index; each link knows its target and what a click on it does, and
// nothing of where it is drawn. Links are created with new and from then on held only by
// shared pointers (TextLinkPtr); the last holder deletes the link. A link never changes
// after construction. Kinds are told apart by type(), one static Latin-1 name per kind.

#include <QLatin1String>
#include <QSharedPointer>
#include <QString>
#include <Qt>

class ITextLink {
public:
    virtual ~ITextLink() = default;

    // Performs the link's action for the button released over it.
    virtual void onClick(Qt::MouseButton button) const = 0;

    // The target. Default: empty.
    virtual const QString &text() const;
    // The target as shown to the user. Default: empty.
    virtual const QString &readable() const;
    // Whether the text shown for the link is the whole target; when not, views show
    // readable() in a tooltip. Default: true.
    virtual bool fullDisplayed() const { return true; }
    // The target in the form in which it is opened or handed on (dragged). Default: empty.
    virtual QString encoded() const { return QString(); }

    // The name of the link's kind.
    virtual const QLatin1String &type() const = 0;
};

typedef QSharedPointer<ITextLink> TextLinkPtr;
