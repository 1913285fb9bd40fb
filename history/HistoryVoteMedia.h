#pragma once

// The announcement cards of a group's poll and review: a fixed-width bubble with the logo,
// the subject cut to at most 100 characters and three lines, and for a poll up to two of its
// options (two under a one-line subject, one under two lines, none under three). A click
// below the sender's name opens the poll or review window for the group; a card whose id is
// -1 has no link. Built once from the message text; a text that is not JSON gives id 0 and
// an empty subject.

#include "history/HistoryItem.h"

#include <QJsonObject>

#include <memory>

class HistoryGroupCard : public HistoryMedia {
public:
    // The style values of one kind of card.
    struct Look {
        const double &width, &marginLeft, &marginRight, &marginTop, &marginBottom;
        const double &logoSize, &logoSubjectSkip, &subjectMarginTop;
        const style::Font &subjectFont;
    };

    ~HistoryGroupCard() override;

    // The id read from the card; -1 for none.
    int id() const { return _id; }
    // The subject as shown (shortened, "..." when three lines were not enough).
    QString subjectText() const { return _subject.original(); }
    // The subject's number of lines, 0 to 3.
    int subjectLines() const { return _subjectLines; }

    QString inHistoryText() const override { return QString(); }
    bool hasPoint(int x, int y, const HistoryItem *parent, int width = -1) const override;
    void initDimensions(const HistoryItem *parent) override;
    void getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                  const HistoryItem *parent, int width = -1) const override;
    void draw(Painter &p, const HistoryItem *parent, bool selected, int width = -1) const override;

    // The first 100 characters of the subject, shortened with "..." until it takes at most
    // three lines at the width; 1 or 2 characters are never shortened. Never splits a
    // surrogate pair.
    static QString shortenSubject(const QString &subject, const style::Font &font, int width);

protected:
    HistoryGroupCard(const Look &look, const QString &group, const QString &json, const char *idKey,
                     const char *subjectKey, const QPixmap &logo);

    // The width left of the logo for the subject and the options.
    int textWidth() const;
    // What a kind draws under the subject (from y), at the text's left and width.
    virtual void drawUnderSubject(Painter &p, int left, int y, int width) const;
    virtual TextLinkPtr makeLink(const QString &group, int id) const = 0;
    // Links can only be made once the kind is built: the constructors of the kinds call it.
    void setUpLink();

    QJsonObject json() const;

    Look _look;
    QString _group;
    QString _json;
    int _id = -1;
    std::unique_ptr<Image> _icon;
    Text _subject;
    int _subjectLines = 1;
    int _subjectHeight = 0;
    TextLinkPtr _openl;
};

class HistoryVote : public HistoryGroupCard {
public:
    HistoryVote(const QString &group, const QString &json);

    int voteID() const { return id(); }
    QString option1() const { return _option1.original(); }
    QString option2() const { return _option2.original(); }

    int type() const override { return MediaTypeVote; }
    QString inDialogsText(const QString &fromName, bool out, bool group) const override;

private:
    void drawUnderSubject(Painter &p, int left, int y, int width) const override;
    TextLinkPtr makeLink(const QString &group, int id) const override;

    Text _option1, _option2;
};

class HistoryReview : public HistoryGroupCard {
public:
    HistoryReview(const QString &group, const QString &json);

    int reviewID() const { return id(); }

    int type() const override { return MediaTypeReview; }
    QString inDialogsText(const QString &fromName, bool out, bool group) const override;

private:
    TextLinkPtr makeLink(const QString &group, int id) const override;
};
