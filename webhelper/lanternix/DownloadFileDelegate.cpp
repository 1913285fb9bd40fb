#include "webhelper/lanternix/DownloadFileDelegate.h"

#include "webhelper/lanternix/DownloadFileModel.h"
#include "webhelper/lanternix/ILink.h"
#include "webhelper/lanternix/LanternixConfigure.h"
#include "webhelper/lanternix/ModelItemFile.h"
#include "webhelper/lanternix/Resource.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QDateTime>
#include <QPainter>
#include <QPixmap>

using LC = LanternixConfigure;

namespace {

const QColor DayBackground(238, 238, 238);
const QColor GreyText(153, 153, 153);
const QColor TrackColour(194, 194, 194);
const QColor TrackFill(108, 165, 209);
const QColor Separator(226, 226, 226);
const QColor HoveredRow(250, 250, 250);

QFont delegateFont(int pixelSize) {
    QFont font = LC::font();
    font.setPixelSize(pixelSize);
    return font;
}

// An image's size in device-independent pixels.
QSize delegateImageSize(const QPixmap *image) {
    if (!image || image->isNull()) return QSize();
    return (QSizeF(image->size()) / image->devicePixelRatio()).toSize();
}

} // namespace

DownloadFileDelegate::DownloadFileDelegate(QObject *parent)
    : QStyledItemDelegate(parent),
      _rowWidth(LC::byScale({300, 375, 450, 600})),
      _dayHeight(LC::byScale({30, 37, 45, 60})),
      _fileHeight(LC::byScale({120, 150, 180, 240})),
      _sideMargin(LC::byScale({58, 72, 87, 116})),
      _fileMargin(LC::byScale({40, 50, 60, 80})),
      _trackLength(LC::byScale({150, 187, 225, 300})),
      _trackWidth(LC::byScale({10, 12, 15, 20})),
      _trackGap(LC::byScale({17, 21, 25, 34})),
      _iconGap(LC::byScale({10, 12, 15, 20})),
      _lineGap(LC::byScale({16, 20, 24, 32})),
      _deleteTop(LC::byScale({14, 17, 21, 28})),
      _linkInset(LC::byScale({5, 6, 7, 10})),
      _smallFont(delegateFont(LC::byScale({12, 15, 18, 24}))),
      _largeFont(delegateFont(LC::byScale({14, 17, 21, 28}))),
      _smallMetrics(_smallFont),
      _largeMetrics(_largeFont) {}

QSize DownloadFileDelegate::sizeHint(const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const {
    const ModelItemBase *item = DownloadFileModel::itemOf(index);
    if (!item) return QStyledItemDelegate::sizeHint(option, index);
    return QSize(_rowWidth, item->itemType() == ModelItemBase::DateItem ? _dayHeight : _fileHeight);
}

void DownloadFileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const {
    const ModelItemBase *item = DownloadFileModel::itemOf(index);
    if (!item) return;
    if (item->itemType() == ModelItemBase::DateItem) {
        paintDate(painter, option, index);
    } else if (item->itemType() == ModelItemBase::FileItem) {
        paintFile(painter, option, index);
    }
}

void DownloadFileDelegate::paintDate(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const {
    const auto *day = static_cast<const ModelItemDate *>(DownloadFileModel::itemOf(index));
    const QRect &row = option.rect;
    painter->save();
    painter->fillRect(row, DayBackground);
    painter->setFont(_smallFont);
    painter->setPen(GreyText);
    const int baseline =
        row.top() + (row.height() - _smallMetrics.height()) / 2 + _smallMetrics.ascent();
    painter->drawText(
        QPoint(row.left() + _sideMargin, baseline),
        QDateTime::fromMSecsSinceEpoch(qint64(day->time())).toString(QStringLiteral("MM-dd")));
    painter->restore();
}

DownloadFileDelegate::FileRowLayout
DownloadFileDelegate::fileRowLayout(const QRect &row, const ModelItemFile &file) const {
    FileRowLayout l;
    l.content = QRect(QPoint(row.left() + _sideMargin, row.top() + _fileMargin),
                      QPoint(row.right() - _sideMargin - _linkInset, row.bottom() - _fileMargin));
    const QSize icon = delegateImageSize(file.icon());
    l.icon =
        QRect(l.content.left(), l.content.top() + int((l.content.height() - icon.height()) * 0.5),
              icon.width(), icon.height());
    const QSize mark = delegateImageSize(Resource::ShareInstance()->fileHistoryDeleteIcon());
    const int markRight = row.right() - _sideMargin;
    l.deleteMark =
        QRect(markRight - mark.width(), row.top() + _deleteTop, mark.width(), mark.height());
    const int textTop = l.content.top() + (l.content.height() - _largeMetrics.height()) / 2;
    const auto rightAligned = [&](const QString &text) {
        const int width = _largeMetrics.horizontalAdvance(text);
        return QRect(l.content.right() - width + 1, textTop, width, _largeMetrics.height());
    };
    l.nameLeft = l.content.left() + icon.width() + _iconGap;
    l.nameLimit = l.deleteMark.left();
    if (file.status() == ModelItemFile::StatusDownloading) {
        l.percent = rightAligned(file.downloadOffsetText());
        l.trackRight = l.percent.left() - _trackGap;
        l.trackLeft = l.trackRight - _trackLength;
        l.trackY = l.content.top() + l.content.height() / 2;
        l.nameLimit = l.trackLeft;
    } else if (file.status() == ModelItemFile::StatusFailed) {
        l.linkText = LC::WebFileRedownloadText();
    } else if (file.status() == ModelItemFile::StatusFinished && file.fileExists()) {
        l.linkText = LC::WebFileOpenInFolderText();
    }
    if (!l.linkText.isEmpty()) {
        l.link = rightAligned(l.linkText);
        l.nameLimit = l.link.left();
    }
    return l;
}

void DownloadFileDelegate::paintFile(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const {
    auto *file = static_cast<ModelItemFile *>(DownloadFileModel::itemOf(index));
    const QRect &row = option.rect;
    const FileRowLayout l = fileRowLayout(row, *file);
    const bool missing = file->status() == ModelItemFile::StatusFinished && !file->fileExists();
    painter->save();
    painter->fillRect(row, (option.state & QStyle::State_MouseOver) ? HoveredRow : Qt::white);
    if (file->icon()) painter->drawPixmap(l.icon.topLeft(), *file->icon());
    if (QPixmap *mark = Resource::ShareInstance()->fileHistoryDeleteIcon()) {
        painter->drawPixmap(l.deleteMark.topLeft(), *mark);
    }
    painter->setFont(_largeFont);
    if (file->status() == ModelItemFile::StatusDownloading) {
        painter->setPen(GreyText);
        painter->drawText(QPoint(l.percent.left(), l.percent.top() + _largeMetrics.ascent()),
                          file->downloadOffsetText());
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(TrackColour, _trackWidth, Qt::SolidLine, Qt::RoundCap));
        painter->drawLine(QPointF(l.trackLeft, l.trackY), QPointF(l.trackRight, l.trackY));
        const double filled = _trackLength * double(file->downloadPercent()) / 100;
        if (filled > 0) {
            painter->setPen(QPen(TrackFill, _trackWidth, Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(QPointF(l.trackLeft, l.trackY),
                              QPointF(l.trackLeft + filled, l.trackY));
        }
        painter->setRenderHint(QPainter::Antialiasing, false);
    } else if (!l.linkText.isEmpty()) {
        QFont font = _largeFont;
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        const QWidget *surface = view ? view->viewport() : option.widget;
        if (surface && l.link.contains(surface->mapFromGlobal(QCursor::pos()))) {
            font.setUnderline(true);
        }
        painter->setFont(font);
        painter->setPen(GreyText);
        painter->drawText(QPoint(l.link.left(), l.link.top() + _largeMetrics.ascent()), l.linkText);
        painter->setFont(_largeFont);
    }

    painter->setPen(missing ? GreyText : QColor(Qt::black));
    painter->drawText(QPoint(l.nameLeft, l.icon.top() + _largeMetrics.ascent()),
                      file->nameText(l.nameLimit - l.nameLeft + 1, _largeMetrics));
    const int secondTop = l.icon.top() + _largeMetrics.height() + _lineGap;
    QString second = file->fileSizeText();
    painter->setPen(GreyText);
    if (file->status() == ModelItemFile::StatusFailed) {
        second = LC::WebFileFailedText();
        painter->setPen(QColor(Qt::red));
    } else if (missing) {
        second = LC::WebFileMissedText();
    }
    painter->drawText(QPoint(l.nameLeft, secondTop + _largeMetrics.ascent()), second);

    const ModelItemBase *day = file->parentItem();
    const ModelItemBase *root = day ? day->parentItem() : nullptr;
    const bool lastOfDay = day && day->isLastChild(file);
    if (!lastOfDay || (root && root->isLastChild(day))) {
        const int right = l.linkText.isEmpty() ? row.right() - _sideMargin : l.content.right();
        painter->setPen(QPen(Separator, 1));
        painter->drawLine(l.content.left(), row.bottom() - 1, right, row.bottom() - 1);
    }
    painter->restore();
}

void DownloadFileDelegate::getState(const QPoint &pos, const QRect &rect, const QModelIndex &index,
                                    Qt::CursorShape &cursor, ILink *&link) const {
    auto *item = DownloadFileModel::itemOf(index);
    if (!item || item->itemType() != ModelItemBase::FileItem) return;
    const auto *file = static_cast<const ModelItemFile *>(item);
    const FileRowLayout l = fileRowLayout(rect, *file);
    if (l.deleteMark.contains(pos)) {
        cursor = Qt::PointingHandCursor;
        link = new RemoveLink(file->key(), nullptr);
        return;
    }
    cursor = Qt::ArrowCursor;
    if (l.link.isEmpty() || !l.link.contains(pos)) return;
    cursor = Qt::PointingHandCursor;
    if (file->status() == ModelItemFile::StatusFailed) {
        link = new RedownloadLink(file->key(), nullptr);
    } else {
        link = new OpenInFolderLink(file->key(), nullptr);
    }
}
