/*
 * Each row's node travels as the raw pointer inside its model index, so sizing and painting go
 * straight to the node and never ask the model for data. Painting also drives the read report: the
 * node's own painted flag decides whether itemRead goes out.
 */
#include "history/historyUI/HistoryDelegate.h"

#include "history/historyUI/items/HistoryItemBase.h"

#include <QCursor>
#include <QPainter>
#include <QWidget>

HistoryDelegate::HistoryDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

namespace {

HistoryItemBase *attentionNodeOf(const QModelIndex &index) {
    return index.isValid() ? static_cast<HistoryItemBase *>(index.internalPointer()) : nullptr;
}

} // namespace

QSize HistoryDelegate::sizeHint(const QStyleOptionViewItem &option,
                                const QModelIndex &index) const {
    HistoryItemBase *item = attentionNodeOf(index);
    if (!item) return QSize(0, 0);
    return QSize(option.rect.width(), item->heightByWidth(option.rect.width()));
}

// Audio, video, file and tip nodes fall to the default, so painting them reports nothing.
bool HistoryDelegate::readableKind(const HistoryItemBase *item) {
    if (!item) return false;
    switch (item->itemType()) {
    case HistoryItemBase::ItemText:
    case HistoryItemBase::ItemImage:
    case HistoryItemBase::ItemCard:
    case HistoryItemBase::ItemVote:
    case HistoryItemBase::ItemReview:
    case HistoryItemBase::ItemArticle:
    case HistoryItemBase::ItemShare: return true;
    default: return false;
    }
}

void HistoryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const {
    HistoryItemBase *item = attentionNodeOf(index);
    if (!item) return;
    HistoryItemBase::PaintOption paintOption;
    paintOption.rect = option.rect;
    // Global cursor position in the view's own coordinates; without a widget the option keeps its
    // default.
    if (option.widget) paintOption.cursorPos = option.widget->mapFromGlobal(QCursor::pos());
    item->paint(painter, paintOption);
    // The flag must be tested before markPainted() sets it, or the signal would never be sent.
    if (!item->isPainted() && readableKind(item)) emit itemRead(item->key());
    item->markPainted();
}
