#pragma once

// The records the group poll and review windows show: what the shared part of a poll and a
// review holds (subject, originator, attachments, audience), and the poll's own part (options,
// counts, the members' votes and who has not voted yet). The review record
// (boxes/GroupReviewInfo.h) is the other variant of the shared part. Records are made only by
// the converters of boxes/GroupRecordsFromWire.h; whoever receives one owns it, and a record
// owns every answer entry it lists (the own answer and a member's answer in the list are two
// entries). Ids are the 32-bit ids the windows address their requests with.
//
// An attachment's local key names its shared file record (App::normalFileData) and the stored
// location of its local copy: "groupvote:<group>:<id>:<url>" for polls and
// "groupreview:<group>:<id>:<url>" for reviews, so the same file attached to a poll and to a
// review (or to two polls) is downloaded and stored for each of them.
//
// User-interface thread only.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

QString voteAttachmentLocalFileKeyFrom(const QString &groupName, unsigned long long voteID,
                                       const QString &url);
QString reviewAttachmentLocalFileKeyFrom(const QString &groupName, unsigned long long reviewID,
                                         const QString &url);

// The part of a poll and of a review that the windows treat alike.
class GroupTaskInfo : public QObject {
    Q_OBJECT

public:
    struct AttachmentInfo {
        AttachmentInfo() = default;
        AttachmentInfo(const QString &url, const QString &name) : url(url), name(name) {}
        QString url;  // the file's cloud URL, also the third part of its local key
        QString name; // the name to show
    };

    // Who may see the results (the wire's VisiblePersonnel).
    enum Visibility { Oneself = 0, OwnerAndAdministrators = 1, Everyone = 2 };

    ~GroupTaskInfo() override;

    // The poll or review id.
    virtual quint32 taskID() const = 0;
    // Running (0) or closed (1).
    virtual int taskStatus() const = 0;
    // Whether the record holds the own user's answer.
    virtual bool hasOwnAnswer() const = 0;
    // The local key of an attachment of this record.
    virtual QString attachmentKey(const QString &url) const = 0;
    // The list row's status line: the status word, with "/Done" when the user answered.
    virtual QString statusLine() const = 0;

    // Stops the downloads of every attachment: each one's shared file record is fetched (made
    // when missing) and cancelled; the local files and their stored locations stay.
    void cancelDownload();

    QString groupName;  // the group's node name
    QString originator; // node name of the member who created it
    QString subject;
    QList<AttachmentInfo> attachmentList; // in the server's order
    qint32 visiblePersonnel = Oneself;

protected:
    GroupTaskInfo() = default;
};

class GroupVoteInfo : public GroupTaskInfo {
    Q_OBJECT

public:
    enum VoteStatus : int { Running = 0, Closed = 1 };

    struct UserMucVoteResult {
        QString voter;                  // a member's node name
        QList<quint32> optionIndexList; // the chosen options, as the server sent them
        QString feedback;
    };

    struct VoteResult {
        UserMucVoteResult *myVotedResult = nullptr; // owned; null when the user has not voted
        qint32 totalCount = 0;
        QList<quint32> optionCountList;       // by position; never longer than the options
        QList<UserMucVoteResult *> pollers;   // owned, in the server's order
        QList<UserMucVoteResult *> unpollers; // owned, in the group's member order
    };

    explicit GroupVoteInfo(unsigned int voteID);
    ~GroupVoteInfo() override;
    GroupVoteInfo(const GroupVoteInfo &) = delete;
    GroupVoteInfo &operator=(const GroupVoteInfo &) = delete;

    // "Running", "Closed", or empty for any other value.
    static QString VoteStatusToString(VoteStatus status);

    quint32 taskID() const override { return voteID; }
    int taskStatus() const override { return status; }
    bool hasOwnAnswer() const override { return result.myVotedResult != nullptr; }
    QString attachmentKey(const QString &url) const override;
    QString statusLine() const override;

    quint32 voteID = 0;
    QStringList optionList; // at least 2 non-empty options
    quint32 maxUserOptionCount = 0;
    VoteStatus status = Running;
    VoteResult result;
};
