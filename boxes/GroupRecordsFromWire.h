#pragma once

// The only place where the server's poll and review records become the windows' records.
// Each converter copies what it reads: the wire records stay with the caller (the session
// manager frees them when its signal returns) and no record keeps a pointer into them. The
// converters also fill in the group's members who have not answered, from the group as the
// peer registry knows it (none when the registry does not hold the group), in the group's
// member order.
//
// A poll is unusable, and gives null, with fewer than 2 non-empty options or more option
// counts than options. A poll or review whose wire id does not fit in 32 bits gives null with
// a warning: the windows address polls and reviews by 32-bit ids, and any close, delete or
// submit for it would reach another one. Counts, option indexes and scores are copied as they
// come; whoever reads them checks them against the options.
//
// User-interface thread only.

#include "boxes/GroupReviewInfo.h"
#include "boxes/GroupVoteInfo.h"

namespace wire {
class MucReviewInfo;
class MucVoteInfo;
class UserMucReviewResult;
class UserMucVoteResult;
} // namespace wire

// New records that the caller owns, or null (see above).
GroupVoteInfo *GroupVoteInfoFrom(const wire::MucVoteInfo *info);
GroupVoteInfo::UserMucVoteResult *GroupVoteInfoFrom(const wire::UserMucVoteResult *result);
GroupReviewInfo *GroupReviewInfoFrom(const wire::MucReviewInfo *info);
GroupReviewInfo::UserMucReviewResult *GroupReviewInfoFrom(const wire::UserMucReviewResult *result);
