/*
 * Turns a picked category into a server request for the copied sequence numbers, then clears the
 * list's selection if the list still exists.
 */
#include "history/CategoryFiling.h"

#include "history/HistoryInnerBase.h"
#include "history/HistoryListTraffic.h"

#include <QPointer>

std::function<void(quint64)> categoryFilingCallback(const QVector<int> &seqNos,
                                                    HistoryInnerBase *list, bool selection) {
    // Reads as null once the list is destroyed.
    QPointer<HistoryInnerBase> guard(list);
    return [seqNos, guard, selection](quint64 category) {
        // The answer arrives as the session's setOrvoCloudCategoryMsgResult.
        (void)historyListTraffic()->setOrvoCloudCategoryMsg(category, seqNos);
        if (selection && guard) guard->clearSelectedItems(false);
    };
}
