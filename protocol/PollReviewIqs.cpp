#include "protocol/PollReviewIqs.h"

#include "protocol/ProtoBufIqSupport.h"

namespace Xmpp {

TX_IQ_DEFINE(CreateGroupVote, "mucvote", "mucvote#create")
TX_IQ_DEFINE(QueryGroupVote, "mucvote", "mucvote#query")
TX_IQ_DEFINE(QueryGroupVoteList, "mucvote", "mucvote#list")
TX_IQ_DEFINE(PollerGroupVote, "mucvote", "mucvote#vote")
TX_IQ_DEFINE(CloseGroupVote, "mucvote", "mucvote#close")
TX_IQ_DEFINE(DeleteGroupVote, "mucvote", "mucvote#delete")
TX_IQ_DEFINE(CreateGroupReview, "mucreview", "mucreview#create")
TX_IQ_DEFINE(QueryGroupReviewList, "mucreview", "mucreview#list")
TX_IQ_DEFINE(QueryGroupReview, "mucreview", "mucreview#query")
TX_IQ_DEFINE(SubmitGroupReview, "mucreview", "mucreview#review")
TX_IQ_DEFINE(CloseGroupReview, "mucreview", "mucreview#close")
TX_IQ_DEFINE(DeleteGroupReview, "mucreview", "mucreview#delete")

CreateGroupVote::CreateGroupVote(QString group) : m_group(group) { setRequestType(JxIq::Set); }
CreateGroupVote::~CreateGroupVote() = default;

QueryGroupVote::QueryGroupVote(QString group, quint64 voteId) : m_group(group), m_voteId(voteId) {
    setRequestType(JxIq::Get);
}
QueryGroupVote::~QueryGroupVote() = default;

QueryGroupVoteList::QueryGroupVoteList(QString group) : m_group(group) {
    setRequestType(JxIq::Get);
}
QueryGroupVoteList::~QueryGroupVoteList() = default;

PollerGroupVote::PollerGroupVote(QString group, quint64 voteId) : m_group(group), m_voteId(voteId) {
    setRequestType(JxIq::Set);
}
PollerGroupVote::~PollerGroupVote() = default;

CloseGroupVote::CloseGroupVote(QString group, quint64 voteId) : m_group(group), m_voteId(voteId) {
    setRequestType(JxIq::Set);
}
CloseGroupVote::~CloseGroupVote() = default;

DeleteGroupVote::DeleteGroupVote(QString group, quint64 voteId) : m_group(group), m_voteId(voteId) {
    setRequestType(JxIq::Set);
}
DeleteGroupVote::~DeleteGroupVote() = default;

CreateGroupReview::CreateGroupReview(QString group) : m_group(group) { setRequestType(JxIq::Set); }
CreateGroupReview::~CreateGroupReview() = default;

QueryGroupReviewList::QueryGroupReviewList(QString group) : m_group(group) {
    setRequestType(JxIq::Get);
}
QueryGroupReviewList::~QueryGroupReviewList() = default;

QueryGroupReview::QueryGroupReview(QString group, quint64 reviewId)
    : m_group(group), m_reviewId(reviewId) {
    setRequestType(JxIq::Get);
}
QueryGroupReview::~QueryGroupReview() = default;

SubmitGroupReview::SubmitGroupReview(QString group, quint64 reviewId)
    : m_group(group), m_reviewId(reviewId) {
    setRequestType(JxIq::Set);
}
SubmitGroupReview::~SubmitGroupReview() = default;

CloseGroupReview::CloseGroupReview(QString group, quint64 reviewId)
    : m_group(group), m_reviewId(reviewId) {
    setRequestType(JxIq::Set);
}
CloseGroupReview::~CloseGroupReview() = default;

DeleteGroupReview::DeleteGroupReview(QString group, quint64 reviewId)
    : m_group(group), m_reviewId(reviewId) {
    setRequestType(JxIq::Set);
}
DeleteGroupReview::~DeleteGroupReview() = default;

} // namespace Xmpp
