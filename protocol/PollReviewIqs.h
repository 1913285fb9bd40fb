#pragma once

// Group polls and reviews. Every poll IQ has the element "mucvote" and every review IQ
// "mucreview"; the namespace suffix names the operation. Poll and review ids are 64-bit,
// as in the wire schema.

#include "protocol/ProtoBufIqNames.h"

namespace Xmpp {

class CreateGroupVote : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit CreateGroupVote(QString group);
    ~CreateGroupVote() override;
    QString groupName() const { return m_group; }

private:
    QString m_group;
};

class QueryGroupVote : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    QueryGroupVote(QString group, quint64 voteId);
    ~QueryGroupVote() override;
    QString groupName() const { return m_group; }

private:
    QString m_group;
    quint64 m_voteId;
};

class QueryGroupVoteList : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit QueryGroupVoteList(QString group);
    ~QueryGroupVoteList() override;
    QString groupName() const { return m_group; }

private:
    QString m_group;
};

class PollerGroupVote : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    PollerGroupVote(QString group, quint64 voteId);
    ~PollerGroupVote() override;
    QString groupName() const { return m_group; }
    quint64 voteID() const { return m_voteId; }

private:
    QString m_group;
    quint64 m_voteId;
};

class CloseGroupVote : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    CloseGroupVote(QString group, quint64 voteId);
    ~CloseGroupVote() override;
    QString groupName() const { return m_group; }
    quint64 voteID() const { return m_voteId; }

private:
    QString m_group;
    quint64 m_voteId;
};

class DeleteGroupVote : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    DeleteGroupVote(QString group, quint64 voteId);
    ~DeleteGroupVote() override;
    QString groupName() const { return m_group; }
    quint64 voteID() const { return m_voteId; }

private:
    QString m_group;
    quint64 m_voteId;
};

class CreateGroupReview : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit CreateGroupReview(QString group);
    ~CreateGroupReview() override;
    QString groupName() const { return m_group; }

private:
    QString m_group;
};

class QueryGroupReviewList : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit QueryGroupReviewList(QString group);
    ~QueryGroupReviewList() override;
    QString groupName() const { return m_group; }

private:
    QString m_group;
};

class QueryGroupReview : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    QueryGroupReview(QString group, quint64 reviewId);
    ~QueryGroupReview() override;
    QString groupName() const { return m_group; }

private:
    QString m_group;
    quint64 m_reviewId;
};

class SubmitGroupReview : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    SubmitGroupReview(QString group, quint64 reviewId);
    ~SubmitGroupReview() override;
    QString groupName() const { return m_group; }
    quint64 reviewID() const { return m_reviewId; }

private:
    QString m_group;
    quint64 m_reviewId;
};

class CloseGroupReview : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    CloseGroupReview(QString group, quint64 reviewId);
    ~CloseGroupReview() override;
    QString groupName() const { return m_group; }
    quint64 reviewID() const { return m_reviewId; }

private:
    QString m_group;
    quint64 m_reviewId;
};

class DeleteGroupReview : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    DeleteGroupReview(QString group, quint64 reviewId);
    ~DeleteGroupReview() override;
    QString groupName() const { return m_group; }
    quint64 reviewID() const { return m_reviewId; }

private:
    QString m_group;
    quint64 m_reviewId;
};

} // namespace Xmpp
