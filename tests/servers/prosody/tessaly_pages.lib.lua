-- A part of the local service (mod_tessaly_service.lua, which loads the parts in order): the
-- pages: attention messages, polls and reviews, a chat's files.

-- ---- a group's attention messages, for its members only: the page
-- "sessiongroupattentionmessage" (the messages of the account's session of the group that
-- were sent as attention messages or marked since, older than the number asked, newest
-- first), the mark "attentionmessagemanagement" by a member (kept per message, pushed to
-- every member's clients by the presence of the same path with that member's own numbers)
-- and the confirmation "sessiongrouptopmessageconfirm" (kept per account and session).
local attention_marks = {};     -- [group][message id] = true (marked) or false (unmarked)
attention_confirmed = {}; -- [user][session][seq] = true

function attention_session(user, session)
	if type(session) ~= "string" then return nil; end
	local name = session_peer(user, session);
	local group = name and groups:get(name);
	if not group or not is_member(group, user) then return nil; end
	return name, group;
end

local function attention_sent_as(entry)
	return attention_word(entry_values(entry)[attention_property]);
end

function attention_of(name, entry)
	local mark = (attention_marks[name] or {})[entry.id];
	if mark ~= nil then return mark; end
	return attention_sent_as(entry);
end

-- The stanza as a page carries it: with the attention property when it was marked later,
-- and with the server's time and number it was kept with (a client files the message by
-- them; without them it would take the marked message for the chat's newest).
function attention_stanza_xml(entry)
	if attention_sent_as(entry) then return entry.xml; end
	local stanza = require "util.xml".parse(entry.xml);
	local props = stanza and stanza:get_child("properties", props_ns);
	if not props then return entry.xml; end
	props:tag("property"):text_tag("name", attention_property)
		:tag("value", { type = "string" }):text("1"):up():up();
	return tostring(stanza);
end

-- The fields of an IMMessage that name the member who marked the entry for attention by
-- the marking request (attentionMarker 9) and the place of the mark in the reader's own
-- session (attentionMarkPlace 10), while that mark stands; nothing for any other entry (one
-- sent as an attention message, or unmarked since).
function group_history.mark_fields(name, entry)
	if not entry.marker or not name or not attention_of(name, entry) then return ""; end
	return wire.bytes(9, entry.marker) .. wire.uint(10, entry.mark_place or 0);
end

-- A kept group message's stanza with the attention mark as a member set or cleared it
-- since: what the history gives from then on (a pull afresh, the session list) carries the
-- mark as it stands, with the time and number the stanza was kept with.
function group_history.marked(xml, on)
	local stanza = require "util.xml".parse(xml);
	local props = stanza and stanza:get_child("properties", props_ns);
	if not props then return xml; end
	guard.unmark(props);
	if on then
		props:tag("property"):text_tag("name", attention_property)
			:tag("value", { type = "string" }):text("1"):up():up();
	end
	return tostring(stanza);
end

local function attention_seqs(fields)
	local seqs = {};
	for _, seq in ipairs(fields[2] or {}) do
		if math.type(seq) == "integer" and seq > 0 then seqs[#seqs + 1] = seq; end
	end
	return seqs;
end

-- The session, the starting number, how many are wanted and the member's name of a query
-- { sessionId 1, messageSeqNo 2, len 3 (negative) } of a group's marked messages; nil and the
-- answer when the query is malformed or the user is not a member.
function attention_query(user, fields)
	local session, start, len = wire.first(fields, 1), wire.first(fields, 2), wire.first(fields, 3);
	if type(session) ~= "string" or math.type(start) ~= "integer" or math.type(len) ~= "integer" then
		return nil, { error = "bad-request", text = "sessionId, messageSeqNo and len are required" };
	end
	local name = attention_session(user, session);
	if not name then return nil, refused(403, "not a member of the group"); end
	return session, start, len < 0 and -len or len, name;
end

-- GroupAttentionMessageGetRequest { sessionId 1, messageSeqNo 2, len 3 (negative) }
serve("sessiongroupattentionmessage", "sessiongroupattentionmessage", function(user, fields)
	local session, start, want, name = attention_query(user, fields);
	if not session then return start; end
	local list = session_list(user, session);
	local out, given = { ok_result }, {};
	for i = #list, 1, -1 do
		if #given >= want then break; end
		local entry = list[i];
		if entry.seq < start and not entry.destroyed and attention_of(name, entry) then
			given[#given + 1] = tostring(entry.seq);
			-- IMMessage { id 1, seqNo 2, timestamp 3, content 4, status 6, security 7,
			-- attentionMarker 9, attentionMarkPlace 10 }
			out[#out + 1] = wire.msg(2, wire.bytes(1, entry.id) .. wire.uint(2, entry.seq)
				.. wire.uint(3, entry.ts) .. wire.bytes(4, attention_stanza_xml(entry))
				.. wire.uint(6, 0) .. wire.bool(7, entry.security)
				.. group_history.mark_fields(name, entry));
		end
	end
	module:log("info", "tessaly-service: attention page of %s for %s before %d (len %d): %s",
		name, user, start, len, table.concat(given, ","));
	return table.concat(out);
end);

-- AttentionMessageManagementRequest { sessionId 1, seqNos 2, cancel 3 }
serve("attentionmessagemanagement", "attentionmessagemanagement", function(user, fields)
	local session = wire.first(fields, 1);
	local name, group = attention_session(user, session);
	if not name then return refused(403, "not a member of the group"); end
	local cancel = wire.first(fields, 3, 0) == 1;
	local ids = {};
	for _, seq in ipairs(attention_seqs(fields)) do
		for _, entry in ipairs(session_list(user, session)) do
			if entry.seq == seq and not entry.destroyed then
				-- A request naming a message the member may not mark changes nothing.
				if not guard.may_mark(group, user, entry) then
					return refused(403, "This member may not mark that message for attention.");
				end
				ids[entry.id] = true;
			end
		end
	end
	local marks = attention_marks[name] or {};
	attention_marks[name] = marks;
	for id in pairs(ids) do marks[id] = not cancel; end
	for _, member in ipairs(group.members or {}) do
		local own = member .. "_" .. name;
		local payload = { wire.bytes(1, own) };
		local list = session_list(member, own);
		local place = #list > 0 and list[#list].seq or 0;
		for _, entry in ipairs(list) do
			if ids[entry.id] then
				payload[#payload + 1] = wire.uint(2, entry.seq);
				entry.xml = group_history.marked(entry.xml, not cancel);
				-- Who marked it, and where this member's session stood then: the service's
				-- own word, which nothing a member sends can write.
				entry.marker = not cancel and user or nil;
				entry.mark_place = not cancel and place or nil;
			end
		end
		if #payload > 1 then
			payload[#payload + 1] = wire.bool(3, cancel);
			push_to_other_clients(member, nil, "attentionmessagemanagement", table.concat(payload));
		end
	end
	return ok_result;
end);

-- GroupTopMessageConfirmRequest { sessionId 1, seqNos 2 }
serve("sessiongrouptopmessageconfirm", "sessiongrouptopmessageconfirm", function(user, fields)
	local session = wire.first(fields, 1);
	local name = attention_session(user, session);
	if not name then return refused(403, "not a member of the group"); end
	local mine = attention_confirmed[user] or {};
	attention_confirmed[user] = mine;
	local seen = mine[session] or {};
	mine[session] = seen;
	local seqs = attention_seqs(fields);
	local shown = {};
	for _, seq in ipairs(seqs) do
		seen[seq] = true;
		shown[#shown + 1] = tostring(seq);
	end
	module:log("info", "tessaly-service: %s confirmed in %s: %s", user, name, table.concat(shown, ","));
	return ok_result;
end);

-- ---- group polls and reviews: kept per group (store "tessaly_polls", { next, polls,
-- reviews }), for its members only. "mucvote#create" (MucVoteCreateRequest) and
-- "mucreview#create" (MucReviewCreateRequest) add one, refused in a muted group (only_owner_voice)
-- unless the owner or a manager asks, and in a voice-only group (only_audio); the answer carries
-- the new id. "mucvote#list"/"mucreview#list" answer all of the group's, oldest first, and
-- "mucvote#query"/"mucreview#query" one, each with the asker's own answer, the counts and every
-- member's answer (MucVoteInfo / MucReviewInfo).
local task_store = module:open_store("tessaly_polls");

local function task_group(user, name)
	local group = type(name) == "string" and groups:get(name);
	if not group then return nil, refused(404, "No such group."); end
	if not is_member(group, user) then return nil, refused(403, "Only members see the group's polls."); end
	return group;
end

local function tasks_of(name)
	return task_store:get(name) or { next = 1, polls = {}, reviews = {} };
end

local function may_create(group, user)
	local switches = group.switches or {};
	if switches[8] and group.owner ~= user and not is_manager(group, user) then
		return refused(403, "The group is muted.");
	end
	if switches[9] then return refused(403, "The group is voice only."); end
	return nil;
end

local function attachments_from(list)
	local out = {};
	for _, bytes in ipairs(list or {}) do
		local entry = wire.decode(bytes) or {};
		local url = wire.first(entry, 1, "");
		if type(url) == "string" and url ~= "" then
			out[#out + 1] = { url = url, name = wire.first(entry, 2, "") };
		end
	end
	return out;
end

local function attachments_wire(no, list)
	local out = {};
	for _, entry in ipairs(list or {}) do
		out[#out + 1] = wire.msg(no, wire.bytes(1, entry.url) .. wire.bytes(2, entry.name or ""));
	end
	return table.concat(out);
end

local function vote_wire(vote)
	local out = { wire.bytes(1, vote.voter) };
	for _, index in ipairs(vote.indexes or {}) do out[#out + 1] = wire.uint(2, index); end
	if (vote.feedback or "") ~= "" then out[#out + 1] = wire.bytes(3, vote.feedback); end
	return table.concat(out);
end

local function poll_wire(name, poll, user)
	local out = { wire.bytes(1, name), wire.uint(2, poll.id), wire.bytes(3, poll.originator),
		wire.bytes(4, poll.subject) };
	for _, option in ipairs(poll.options) do out[#out + 1] = wire.bytes(5, option); end
	out[#out + 1] = wire.uint(6, poll.max);
	out[#out + 1] = attachments_wire(7, poll.attachments);
	out[#out + 1] = wire.uint(8, poll.status or 0);
	local counts, result, total = {}, {}, 0;
	for i = 1, #poll.options do counts[i] = 0; end
	for _, vote in ipairs(poll.votes or {}) do
		total = total + 1;
		for _, index in ipairs(vote.indexes or {}) do
			if counts[index + 1] then counts[index + 1] = counts[index + 1] + 1; end
		end
		if vote.voter == user then result[#result + 1] = wire.msg(1, vote_wire(vote)); end
	end
	result[#result + 1] = wire.uint(2, total);
	for _, count in ipairs(counts) do result[#result + 1] = wire.uint(3, count); end
	for _, vote in ipairs(poll.votes or {}) do result[#result + 1] = wire.msg(4, vote_wire(vote)); end
	out[#out + 1] = wire.msg(9, table.concat(result));
	out[#out + 1] = wire.uint(10, poll.visible or 0);
	return table.concat(out);
end

local function items_wire(no, items, scores)
	local out = {};
	for i, item in ipairs(items or {}) do
		local body = { wire.uint(1, item.id), wire.bytes(2, item.name or ""),
			wire.bytes(3, item.range or "") };
		if scores and scores[i] then body[#body + 1] = wire.bytes(4, scores[i]); end
		out[#out + 1] = wire.msg(no, table.concat(body));
	end
	return table.concat(out);
end

local function answer_wire(review, answer)
	return wire.bytes(1, answer.reviewer) .. wire.bytes(2, answer.feedback or "")
		.. items_wire(3, review.items, answer.scores);
end

local function review_wire(name, review, user)
	local out = { wire.bytes(1, name), wire.uint(2, review.id), wire.bytes(3, review.originator),
		wire.bytes(4, review.subject), attachments_wire(5, review.attachments),
		wire.uint(6, review.status or 0) };
	local result = {};
	for _, answer in ipairs(review.answers or {}) do
		if answer.reviewer == user then result[#result + 1] = wire.msg(1, answer_wire(review, answer)); end
	end
	result[#result + 1] = wire.uint(2, #(review.answers or {}));
	for _, answer in ipairs(review.answers or {}) do
		result[#result + 1] = wire.msg(3, answer_wire(review, answer));
	end
	out[#out + 1] = wire.msg(7, table.concat(result));
	out[#out + 1] = wire.uint(8, review.visible or 0);
	out[#out + 1] = items_wire(9, review.items);
	return table.concat(out);
end

local function find_task(list, id)
	for _, task in ipairs(list) do
		if task.id == id then return task; end
	end
	return nil;
end

serve("mucvote#create", "mucvote", function(user, fields)
	local name = wire.first(fields, 1);
	local group, why = task_group(user, name);
	if not group then return why; end
	local refusal = may_create(group, user);
	if refusal then return refusal; end
	local options = {};
	for _, option in ipairs(fields[3] or {}) do
		if option ~= "" then options[#options + 1] = option; end
	end
	local max = wire.first(fields, 4, 0);
	if #options < 2 or max < 1 or max > #options then
		return refused(400, "A poll has 2 options or more and a maximum within them.");
	end
	local store = tasks_of(name);
	local poll = { id = store.next, originator = user, subject = wire.first(fields, 2, ""),
		options = options, max = max, attachments = attachments_from(fields[5]), status = 0,
		visible = wire.first(fields, 6, 0), votes = {} };
	store.next = store.next + 1;
	store.polls[#store.polls + 1] = poll;
	task_store:set(name, store);
	return wire.msg(1, wire.result(0, "")) .. wire.uint(2, poll.id);
end);

serve("mucvote#list", "mucvote", function(user, fields)
	local name = wire.first(fields, 1);
	local group, why = task_group(user, name);
	if not group then return why; end
	local out = { wire.msg(1, wire.result(0, "")) };
	for _, poll in ipairs(tasks_of(name).polls) do out[#out + 1] = wire.msg(2, poll_wire(name, poll, user)); end
	return table.concat(out);
end);

serve("mucvote#query", "mucvote", function(user, fields)
	local name = wire.first(fields, 1);
	local group, why = task_group(user, name);
	if not group then return why; end
	local poll = find_task(tasks_of(name).polls, wire.first(fields, 2));
	if not poll then return refused(404, "No such poll."); end
	return wire.msg(1, wire.result(0, "")) .. wire.msg(2, poll_wire(name, poll, user));
end);

serve("mucreview#create", "mucreview", function(user, fields)
	local name = wire.first(fields, 1);
	local group, why = task_group(user, name);
	if not group then return why; end
	local refusal = may_create(group, user);
	if refusal then return refusal; end
	local items = {};
	for _, bytes in ipairs(fields[5] or {}) do
		local item = wire.decode(bytes) or {};
		items[#items + 1] = { id = wire.first(item, 1, #items), name = wire.first(item, 2, ""),
			range = wire.first(item, 3, "") };
	end
	local store = tasks_of(name);
	local review = { id = store.next, originator = user, subject = wire.first(fields, 2, ""),
		attachments = attachments_from(fields[3]), visible = wire.first(fields, 4, 0),
		status = 0, items = items, answers = {} };
	store.next = store.next + 1;
	store.reviews[#store.reviews + 1] = review;
	task_store:set(name, store);
	return wire.msg(1, wire.result(0, "")) .. wire.uint(2, review.id);
end);

serve("mucreview#list", "mucreview", function(user, fields)
	local name = wire.first(fields, 1);
	local group, why = task_group(user, name);
	if not group then return why; end
	local out = { wire.msg(1, wire.result(0, "")) };
	for _, review in ipairs(tasks_of(name).reviews) do
		out[#out + 1] = wire.msg(2, review_wire(name, review, user));
	end
	return table.concat(out);
end);

serve("mucreview#query", "mucreview", function(user, fields)
	local name = wire.first(fields, 1);
	local group, why = task_group(user, name);
	if not group then return why; end
	local review = find_task(tasks_of(name).reviews, wire.first(fields, 2));
	if not review then return refused(404, "No such review."); end
	return wire.msg(1, wire.result(0, "")) .. wire.msg(2, review_wire(name, review, user));
end);

-- ---- voting on, closing and deleting a group's polls: "mucvote#vote" (MucVoteRequest) by a
-- member of a running poll, 1 to the poll's maximum of its options (a second vote replaces the
-- first); "mucvote#close" and "mucvote#delete" (MucVoteCloseRequest, MucVoteDeleteRequest) by
-- the poll's originator or the group's owner.
serve("mucvote#vote", "mucvote", function(user, fields)
	local name = wire.first(fields, 1);
	local group, why = task_group(user, name);
	if not group then return why; end
	local store = tasks_of(name);
	local poll = find_task(store.polls, wire.first(fields, 2));
	if not poll then return refused(404, "No such poll."); end
	if (poll.status or 0) ~= 0 then return refused(403, "The poll is closed."); end
	local mine = wire.decode(wire.first(fields, 3, "")) or {};
	local indexes, seen = {}, {};
	for _, index in ipairs(mine[2] or {}) do
		if index < 0 or index >= #poll.options or seen[index] then
			return refused(400, "No such option.");
		end
		seen[index] = true;
		indexes[#indexes + 1] = index;
	end
	if #indexes < 1 or #indexes > poll.max then
		return refused(400, "Choose 1 to " .. poll.max .. " options.");
	end
	local feedback = wire.first(mine, 3, "");
	local votes = {};
	for _, vote in ipairs(poll.votes or {}) do
		if vote.voter ~= user then votes[#votes + 1] = vote; end
	end
	votes[#votes + 1] = { voter = user, indexes = indexes, feedback = feedback };
	poll.votes = votes;
	task_store:set(name, store);
	return ok_result;
end);

local function poll_of_decider(user, fields)
	local name = wire.first(fields, 1);
	local group, why = task_group(user, name);
	if not group then return nil, why; end
	local store = tasks_of(name);
	local id = wire.first(fields, 2);
	local poll = find_task(store.polls, id);
	if not poll then return nil, refused(404, "No such poll."); end
	if poll.originator ~= user and group.owner ~= user then
		return nil, refused(403, "Only the originator and the owner do that.");
	end
	return store, name, poll;
end

serve("mucvote#close", "mucvote", function(user, fields)
	local store, name, poll = poll_of_decider(user, fields);
	if not store then return name; end
	poll.status = 1;
	task_store:set(name, store);
	return ok_result;
end);

serve("mucvote#delete", "mucvote", function(user, fields)
	local store, name, poll = poll_of_decider(user, fields);
	if not store then return name; end
	for i = #store.polls, 1, -1 do
		if store.polls[i] == poll then table.remove(store.polls, i); end
	end
	task_store:set(name, store);
	return ok_result;
end);

-- ---- reviewing, closing and deleting a group's reviews: "mucreview#review" (MucReviewRequest:
-- group 1, review 2, the own answer 3 with feedback 2 and scores 3) by a member of a running
-- review: the first scores stay (a later answer changes the feedback only), and every score lies
-- within its index's range when that range is numeric or letters; "mucreview#close" and
-- "mucreview#delete" by the review's originator or the group's owner.
local function score_fits(range, score)
	local low, high = range:match("^(%d*)%-(%d*)$");
	if low then
		local value = tonumber(score);
		return value ~= nil and math.type(value) == "integer" and value >= (tonumber(low) or 0)
			and value <= (tonumber(high) or 0);
	end
	local a, b = range:match("^(%a)%-(%a)$");
	if a then
		if #score ~= 1 or not score:match("%a") then return false; end
		local lo, hi = math.min(a:byte(), b:byte()), math.max(a:byte(), b:byte());
		return score:byte() >= lo and score:byte() <= hi;
	end
	return score ~= "";
end

serve("mucreview#review", "mucreview", function(user, fields)
	local name = wire.first(fields, 1);
	local group, why = task_group(user, name);
	if not group then return why; end
	local store = tasks_of(name);
	local review = find_task(store.reviews, wire.first(fields, 2));
	if not review then return refused(404, "No such review."); end
	if (review.status or 0) ~= 0 then return refused(403, "The review is closed."); end
	local mine = wire.decode(wire.first(fields, 3, "")) or {};
	local feedback = wire.first(mine, 2, "");
	local scores = {};
	for i, bytes in ipairs(mine[3] or {}) do
		local item = wire.decode(bytes) or {};
		scores[i] = wire.first(item, 4, "");
	end
	local answers, before = {}, nil;
	for _, answer in ipairs(review.answers or {}) do
		if answer.reviewer == user then before = answer; else answers[#answers + 1] = answer; end
	end
	if before and #(before.scores or {}) > 0 then
		for i, score in ipairs(scores) do
			if before.scores[i] ~= score then return refused(403, "Scores cannot change."); end
		end
		scores = before.scores;
	else
		for i, item in ipairs(review.items or {}) do
			if scores[i] and not score_fits(item.range or "", scores[i]) then
				return refused(400, "A score lies outside its range.");
			end
		end
	end
	answers[#answers + 1] = { reviewer = user, feedback = feedback, scores = scores };
	review.answers = answers;
	task_store:set(name, store);
	return ok_result;
end);

local function review_of_decider(user, fields)
	local name = wire.first(fields, 1);
	local group, why = task_group(user, name);
	if not group then return nil, why; end
	local store = tasks_of(name);
	local review = find_task(store.reviews, wire.first(fields, 2));
	if not review then return nil, refused(404, "No such review."); end
	if review.originator ~= user and group.owner ~= user then
		return nil, refused(403, "Only the originator and the owner do that.");
	end
	return store, name, review;
end

serve("mucreview#close", "mucreview", function(user, fields)
	local store, name, review = review_of_decider(user, fields);
	if not store then return name; end
	review.status = 1;
	task_store:set(name, store);
	return ok_result;
end);

serve("mucreview#delete", "mucreview", function(user, fields)
	local store, name, review = review_of_decider(user, fields);
	if not store then return name; end
	for i = #store.reviews, 1, -1 do
		if store.reviews[i] == review then table.remove(store.reviews, i); end
	end
	task_store:set(name, store);
	return ok_result;
end);

-- ---- the file pages of a chat, for the shared-files screen: its file messages (file_entry).

-- The files of one session, newest first, as the page [index, index + len) with the count.
local function file_page(list, index, len)
	local found = {};
	for i = #list, 1, -1 do
		if file_entry(list[i]) then found[#found + 1] = list[i].xml; end
	end
	local out = { ok_result, wire.uint(2, #found) };
	for i = index + 1, math.min(#found, index + len) do out[#out + 1] = wire.bytes(3, found[i]); end
	return table.concat(out);
end

local function page_bounds(fields)
	local index = tonumber(wire.first(fields, 2, 0)) or 0;
	local len = tonumber(wire.first(fields, 3, 24)) or 24;
	if index < 0 then index = 0; end
	if len < 0 or len > 200 then len = 200; end
	return index, len;
end

-- MessageManagementGetRequest { sessionId 1, index 2, len 3, msgtype 4, filter 5 } ->
-- { result 1, totalCount 2, msgContent 3 }: the file messages of one of the account's own
-- one-to-one sessions ("<self>_<peer>"); a session of another account is refused. Only the
-- kind File (4) is kept; the filter is not applied.
serve("messagemanagement", "messagemanagement", function(user, fields)
	local session = wire.first(fields, 1);
	if type(session) ~= "string" or session:sub(1, #user + 1) ~= user .. "_" then
		return refused(403, "Not a session of this account.");
	end
	local index, len = page_bounds(fields);
	return file_page(session_list(user, session), index, len);
end);

-- CapacityManagementGetRequest { name 1, index 2, len 3, type 4, filter 6, sortType 7 }: a
-- group's files in the member's own session of it, newest first; for the own account the
-- files of all its one-to-one sessions, newest first (the size order the client asks for is
-- not kept here). The size-ordered list (sortType 0, the single-chat files) counts its
-- entries from 1, as the client asks for it; the time-ordered one from 0.
serve("capacitymanagement", "capacitymanagement", function(user, fields)
	local name = wire.first(fields, 1);
	if type(name) ~= "string" or name == "" then
		return { error = "bad-request", text = "name missing" };
	end
	local index, len = page_bounds(fields);
	if tonumber(wire.first(fields, 7, 1)) == 0 and index > 0 then index = index - 1; end
	if name == user then
		local all = {};
		for session, list in pairs(history_of(user)) do
			local peer = session:sub(#user + 2);
			if session:sub(1, #user + 1) == user .. "_" and not groups:get(peer) then
				for _, entry in ipairs(list) do all[#all + 1] = entry; end
			end
		end
		table.sort(all, function(a, b) return (a.ts or 0) < (b.ts or 0); end);
		return file_page(all, index, len);
	end
	local group = groups:get(name);
	if not group or not is_member(group, user) then return refused(403, "not a member"); end
	return file_page(session_list(user, user .. "_" .. name), index, len);
end);
