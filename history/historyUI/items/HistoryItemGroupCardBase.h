#pragma once

// What the attention tree's poll and review bubbles share: a fixed-width card with the kind's
// logo, the subject beside it in at most three lines, a divider and the info line; a click on
// the logo row opens the group's poll or review window. The ids are read as 64-bit numbers
// (ids above 2^31 are real); -1 gives a link that opens nothing. Content that is not a JSON
// object gives id 0 and an empty subject.

#include "history/historyUI/items/HistoryItemCardFrame.h"
#include "ui/text/text.h"

#include <QJsonObject>
#include <QPixmap>

class HistoryItemGroupCardBase : public HistoryItemCardFrame {
    Q_OBJECT

public:
    // The style values of one kind of card.
    struct Look {
        const double &width, &marginLeft, &marginRight, &marginTop, &marginBottom;
        const double &logoSize, &logoSubjectSkip, &subjectMarginTop;
        const style::Font &subjectFont;
    };

    HistoryItemGroupCardBase(const Look &look, QString key, QObject *parent);

    qint64 cardId() const { return _id; }
    QString subjectText() const { return _subjectText.original(); }
    QRect clickRect() const { return activeRect(); }
    // The subject's width beside the logo.
    int subjectWidth() const;

    void paint(QPainter *painter, const PaintOption &option) override;

    // A JSON number as a 64-bit id: 0 for anything that is not a whole number.
    static qint64 readId(const QJsonObject &object, const char *key);

protected:
    // Reads id and subject, makes the link; the kinds call it from their setContent.
    QJsonObject readCard(const QString &group, const QString &content, const char *idKey,
                         const char *subjectKey);
    virtual TextLinkPtr makeLink(const QString &group, qint64 id) const = 0;
    virtual QPixmap logo() const = 0;
    // What a kind draws under the subject (from y) at the subject's left and width.
    virtual void paintUnderSubject(QPainter *painter, int x, int y, int width);

    void activate() override;
    void updateBubbleWidth() override;
    void updateBubbleHeight() override;

    Look _look;
    QString _content;
    QString _group;
    qint64 _id = 0;
    Text _subjectText;
    int _subjectHeight = 0;
    TextLinkPtr _openLink;
};
