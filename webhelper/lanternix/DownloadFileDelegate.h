#pragma once

// Draws the rows of the download list (grey day bands and file rows with their icon, name,
// size or state, progress track, link and delete mark) and tells which clickable spot of a
// row lies under a point. Sizes, fonts and metrics are taken once, at the effective scale of
// the helper's configuration, when the delegate is made. Names come from the main program's
// JSON and are drawn as plain text.

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QStyledItemDelegate>

class ILink;
class ModelItemFile;

class DownloadFileDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit DownloadFileDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // For a point in view coordinates on the row `rect` of `index`: the pointer shape (left
    // as it was over a day row) and, on a clickable spot, a new link the caller deletes.
    void getState(const QPoint &pos, const QRect &rect, const QModelIndex &index,
                  Qt::CursorShape &cursor, ILink *&link) const;

    // Where the parts of a file row go.
    struct FileRowLayout {
        QRect content;
        QRect icon;
        QRect deleteMark;
        QRect link; // the link text, empty when the row shows none
        QString linkText;
        QRect percent; // the percentage text of a running download
        int trackLeft = 0;
        int trackRight = 0;
        int trackY = 0;
        int nameLeft = 0;
        int nameLimit = 0;
    };
    FileRowLayout fileRowLayout(const QRect &row, const ModelItemFile &file) const;

    int dayRowHeight() const { return _dayHeight; }
    int fileRowHeight() const { return _fileHeight; }
    int trackLength() const { return _trackLength; }
    const QFont &smallFont() const { return _smallFont; }
    const QFont &largeFont() const { return _largeFont; }

private:
    void paintDate(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const;
    void paintFile(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const;

    const int _rowWidth;
    const int _dayHeight;
    const int _fileHeight;
    const int _sideMargin;
    const int _fileMargin;
    const int _trackLength;
    const int _trackWidth;
    const int _trackGap;
    const int _iconGap;
    const int _lineGap;
    const int _deleteTop;
    const int _linkInset;
    QFont _smallFont;
    QFont _largeFont;
    QFontMetrics _smallMetrics;
    QFontMetrics _largeMetrics;
};
