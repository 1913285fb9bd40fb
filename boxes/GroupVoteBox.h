#pragma once

// The group poll window (see boxes/GroupTaskBox.h for the frame it shares with the review
// window). It also takes the outcome of the poll form's creations: the submit button comes
// back for any outcome; a failure shows in the form when it is the form's last request; a
// success counts only for the window's group and the form's last request (the late success of
// an abandoned request neither hides a new form nor files its uploads under another poll), and
// records the creator's own attachments as the local copies of the new poll's files.
//
// User-interface thread only.

#include "boxes/GroupTaskBox.h"

#include <QList>
#include <QString>

namespace wire {
class MucVoteInfo;
}

class GroupVoteBox : public GroupTaskBox {
    Q_OBJECT

public:
    GroupVoteBox(const QString &group, unsigned long long pollId);

    void showNextVote() { showNextTask(); }
    void showPreVote() { showPreviousTask(); }

public slots:
    void onCreateVoteResult(bool ok, QString group, QString requestId, unsigned long long pollId,
                            QString info);
    void onQueryGroupVoteResult(bool ok, QString group, void *record, QString info);
    void onQueryGroupVoteListResult(bool ok, QString group, QList<wire::MucVoteInfo *> *list,
                                    QString info);
    void onSubmitGroupVoteResult(bool ok, QString group, unsigned long long pollId, QString info,
                                 int code);
    void onCloseGroupVoteResult(bool ok, QString group, unsigned long long pollId, QString info);
    void onDeleteGroupVoteResult(bool ok, QString group, unsigned long long pollId, QString info);
};
