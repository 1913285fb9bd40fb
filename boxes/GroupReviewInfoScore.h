#pragma once

// The score entry of the review detail: one row per score index of the review with its name,
// its range and an input (or, once the user has reviewed, the score given). A range is
// numeric ("1-10", an empty side 0), letters ("a-e", either order, by character code) or free
// form; typing is filtered against it and every row is checked before a submit. Own scores are
// matched to the indexes by position.
//
// User-interface thread only.

#include "ui/widgets/twidget.h"

#include <QChar>
#include <QList>
#include <QPair>
#include <QString>

class FlatTextarea;
class GroupReviewInfo;
class QLabel;
class GroupReviewInfoScore;

class GroupReviewInfoScoreItem : public TWidget {
    Q_OBJECT

public:
    GroupReviewInfoScoreItem(GroupReviewInfoScore *block, quint64 itemId);

    void setName(const QString &name);
    void setMaxScore(const QString &range);
    void setMyScore(const QString &score);
    void setScoreLabelWidth(int width);
    void setScoreFocus();
    QString submitCheckScoreValid() const;
    QString score() const;
    quint64 itemID() const { return _itemId; }
    FlatTextarea *input() const { return _input; }
    bool numeric() const { return _numeric; }
    bool letters() const { return _letters; }
    int lowBound() const { return _low; }
    int highBound() const { return _high; }

signals:
    void nextFocus();

public slots:
    void onScoreChanged();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    bool letterInRange(const QString &text) const;
    void clearInput();

    quint64 _itemId;
    QLabel *_name;
    QLabel *_range;
    QString _rangeText;
    bool _numeric = false;
    bool _letters = false;
    QChar _lowLetter, _highLetter;
    int _low = 0, _high = 0;
    QLabel *_myScore;
    FlatTextarea *_input;
    int _scoreLabelWidth = 0;
};

class GroupReviewInfoScore : public TWidget {
    Q_OBJECT

public:
    GroupReviewInfoScore(QWidget *detail, GroupReviewInfo *review);

    void resetSore(GroupReviewInfo *review);
    int recountHeight(int width);
    void updateSize();
    QString submitCheckScore();
    QList<QPair<qulonglong, QString>> scores() const;
    QList<GroupReviewInfoScoreItem *> rows() const { return _rows; }

public slots:
    void onNextFocus();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    int _width = 0;
    int _height = 0;
    QLabel *_title;
    QLabel *_nameHeader;
    QLabel *_rangeHeader;
    QLabel *_scoreHeader;
    QList<GroupReviewInfoScoreItem *> _rows;
};
