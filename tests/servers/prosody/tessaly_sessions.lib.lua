-- A part of the local service (mod_tessaly_service.lua, which loads the parts in order): the
-- cloud folder's categories, the session list, history pages and deletes.

local st = require "util.stanza";
local base64 = require "util.encodings".base64;
local json = require "util.json";

-- ---- cloud categories of the own cloud folder: { next, list = { { id, name, parent,
-- seqs } } } per account. Every account starts with the default category 0, the
-- favourites 1 and one of its own; files are filed by the sequence numbers of their
-- messages in the account's chat with itself. The ids up to 99 are the service's own:
-- the categories a person makes are numbered from 100, and the client deletes only those.

local categories = module:open_store("tessaly_categories");
local first_own_category = 100;

local function categories_of(user)
	local record = categories:get(user);
	if record then return record; end
	return { next = first_own_category + 1, list = {
		{ id = 0, name = "Default", parent = 0, seqs = {} },
		{ id = 1, name = "Favorites", parent = 0, seqs = {} },
		{ id = first_own_category, name = "Work", parent = 0, seqs = {} },
	} };
end

local function find_category(record, id)
	for index, category in ipairs(record.list) do
		if category.id == id then return category, index; end
	end
end

-- ---- the default category of the own cloud folder: a file, picture, voice clip or video
-- sent to the own chat is in the default category until it is filed into another one (the
-- default category's own list keeps what was filed back into it or left a deleted one).
local cloud_file_kinds = { file = true, image = true, audio = true, video = true };

local function cloud_folder_file(entry)
	if entry.destroyed then return false; end
	local kind = entry_values(entry)["message.prop.ctrl.msgtype"];
	return kind ~= nil and cloud_file_kinds[kind] == true;
end

-- The sequence numbers a category holds: for the default category its own list and every
-- file of the own chat no other category holds; for another, its list.
local function category_seqs(user, record, category)
	if category.id ~= 0 then return category.seqs; end
	local held, seqs = {}, {};
	for _, other in ipairs(record.list) do
		for _, seq in ipairs(other.seqs) do held[seq] = other.id; end
	end
	for _, entry in ipairs(session_list(user, user .. "_" .. user)) do
		local owner = held[entry.seq];
		if not entry.destroyed and (owner == 0 or (owner == nil and cloud_folder_file(entry))) then
			seqs[#seqs + 1] = entry.seq;
		end
	end
	return seqs;
end

-- TavokDirectoryQueryResponse { result 1, tavokDirectory 2 (TavokDirectory { directoryId 1,
-- name 2, count 3, parentDirectoryId 4 }) }; the request carries no message.
serve("tavokdirectoryquery", "tavokdirectoryquery", function(user)
	local out = { ok_result };
	local record = categories_of(user);
	for _, category in ipairs(record.list) do
		out[#out + 1] = wire.msg(2, wire.uint(1, category.id) .. wire.bytes(2, category.name)
			.. wire.uint(3, #category_seqs(user, record, category))
			.. wire.uint(4, category.parent or 0));
	end
	return table.concat(out);
end);

-- TavokDirectoryCreateRequest { name 1, parentDirectoryId 2 } -> { result 1, directoryId 2 }
serve("tavokdirectorycreate", "tavokdirectorycreate", function(user, fields)
	local name = wire.first(fields, 1);
	if type(name) ~= "string" or name == "" then
		return { error = "bad-request", text = "name missing" };
	end
	local record = categories_of(user);
	for _, category in ipairs(record.list) do
		if category.name == name then return refused(409, "The category exists."); end
	end
	local id = record.next;
	record.next = id + 1;
	record.list[#record.list + 1] = { id = id, name = name,
		parent = tonumber(wire.first(fields, 2, 0)) or 0, seqs = {} };
	categories:set(user, record);
	return ok_result .. wire.uint(2, id);
end);

-- TavokDirectoryModifyRequest { directoryId 1, name 2 }
serve("tavokdirectorymodify", "tavokdirectorymodify", function(user, fields)
	local record = categories_of(user);
	local category = find_category(record, wire.first(fields, 1));
	local name = wire.first(fields, 2);
	if not category or category.id <= 1 then return refused(404, "No such category."); end
	if type(name) == "string" and name ~= "" then category.name = name; end
	categories:set(user, record);
	return ok_result;
end);

-- TavokDirectoryDeleteRequest { directoryId 1 }: its files go to the default category.
serve("tavokdirectorydelete", "tavokdirectorydelete", function(user, fields)
	local record = categories_of(user);
	local category, index = find_category(record, wire.first(fields, 1));
	if not category or category.id <= 1 then return refused(404, "No such category."); end
	local default = find_category(record, 0);
	for _, seq in ipairs(category.seqs) do default.seqs[#default.seqs + 1] = seq; end
	table.remove(record.list, index);
	categories:set(user, record);
	return ok_result;
end);

-- TavokMessageSetRequest { directoryId 1, seqNos 2 }: the files move there from any other.
serve("tavokmessageset", "tavokmessageset", function(user, fields)
	local record = categories_of(user);
	local target = find_category(record, wire.first(fields, 1));
	if not target then return refused(404, "No such category."); end
	local moving = {};
	for _, seq in ipairs(fields[2] or {}) do
		if math.type(seq) == "integer" then moving[seq] = true; end
	end
	for _, category in ipairs(record.list) do
		local kept = {};
		for _, seq in ipairs(category.seqs) do
			if not moving[seq] then kept[#kept + 1] = seq; end
		end
		category.seqs = kept;
	end
	for seq in pairs(moving) do target.seqs[#target.seqs + 1] = seq; end
	table.sort(target.seqs);
	categories:set(user, record);
	return ok_result;
end);

-- The session id names its owner first: "<self>_<peer>", a group's "<self>_<creator>_<n>".
function session_peer(user, session)
	if type(session) ~= "string" then return nil; end
	local prefix = user .. "_";
	if session:sub(1, #prefix) ~= prefix then return nil; end
	local peer = session:sub(#prefix + 1);
	return peer ~= "" and peer or nil;
end

-- The newest message of a group's session pinned for the account (set with the pinned
-- messages further down): nil when none, or for a session of one to one.
function group_history.newest_pinned() return nil; end
-- The IMMessage fields of a member's mark of a group's entry for attention (set with the
-- attention marks further down): none for a session of one to one.
function group_history.mark_fields() return ""; end

-- ChatSessionInfo { sessionId 1, username 2, peername 3, firstMessageSeqNo 5,
--                   lastMessageSeqNo 6, unReadCount 7, lastMessage 8, lastTopMessage 9 }
local function session_info(user, session, list, unread)
	local first, last = list[1], list[#list];
	local pinned = group_history.newest_pinned(user, session);
	return wire.bytes(1, session) .. wire.bytes(2, user)
		.. wire.bytes(3, session_peer(user, session) or "")
		.. wire.uint(5, first.seq) .. wire.uint(6, last.seq) .. wire.uint(7, unread)
		.. wire.bytes(8, last_live(list).xml) .. (pinned and wire.bytes(9, pinned.xml) or "");
end

serve("changedmessagesync", "changedmessagesync", function(user, fields)
	-- What the client holds: ChangedChatSessionInfo { sessionId 1, first 2, last 3, unread 4 }
	local held = {};
	for _, entry in ipairs(fields[1] or {}) do
		local info = type(entry) == "string" and wire.decode(entry);
		if not info then return { error = "bad-request", text = "session entry" }; end
		local session = wire.first(info, 1);
		if type(session) == "string" then
			held[session] = { last = tonumber(wire.first(info, 3, 0)) or 0,
				unread = tonumber(wire.first(info, 4, 0)) or 0 };
		end
	end
	local added, updated = {}, {};
	local sessions = {};
	-- The history first: its first read puts the demo messages there, and counts them.
	for session in pairs(history_of(user)) do sessions[#sessions + 1] = session; end
	local counts = unread_of(user);
	table.sort(sessions);
	for _, session in ipairs(sessions) do
		local list = history_of(user)[session];
		if last_live(list) and session_peer(user, session) then
			local unread = unread_listing.count(user, session, list, counts[session] or 0);
			local mine = held[session];
			if mine == nil then
				added[#added + 1] = wire.msg(2, session_info(user, session, list, unread));
			elseif mine.last < list[#list].seq or mine.unread ~= unread then
				updated[#updated + 1] = wire.msg(3, session_info(user, session, list, unread));
			end
		end
	end
	return ok_result .. table.concat(added) .. table.concat(updated);
end);

-- The state of a session's entry as far as the receipts went (set with the delivery states
-- further down): a pulled message carries it, as a status query would answer it.
pulled_entry_status = function() return 0; end

-- ChatSessionMessageGetRequest { sessionId 1, messageSeqNo 2, len 3 (signed) }: forward
-- the messages after the start, backward the start and those before it, each with its state
-- (a burnt or remotely destroyed one too, with that state): a client that pulls its history
-- afresh asks no status of what the pull brought.
serve("sessionmessage", "sessionmessage", function(user, fields)
	local session = wire.first(fields, 1);
	local start = wire.first(fields, 2);
	local len = wire.first(fields, 3);
	if type(session) ~= "string" or math.type(start) ~= "integer" or math.type(len) ~= "integer" then
		return { error = "bad-request", text = "sessionId, messageSeqNo and len are required" };
	end
	if not session_peer(user, session) then return refused(403, "not your session"); end
	local low, high;
	if len >= 0 then low, high = start + 1, start + len;
	else low, high = start + len + 1, start; end
	local out = { ok_result };
	for _, entry in ipairs(session_list(user, session)) do
		if entry.seq >= low and entry.seq <= high and (not entry.destroyed or entry.gone) then
			-- IMMessage { id 1, seqNo 2, timestamp 3, content 4, status 6, security 7,
			-- attentionMarker 9, attentionMarkPlace 10 }
			out[#out + 1] = wire.msg(2, wire.bytes(1, entry.id) .. wire.uint(2, entry.seq)
				.. wire.uint(3, entry.ts) .. wire.bytes(4, entry.xml)
				.. wire.uint(6, entry.gone or pulled_entry_status(user, session, entry))
				.. wire.bool(7, entry.security)
				.. group_history.mark_fields(session_peer(user, session), entry));
		end
	end
	return table.concat(out);
end);

-- ChatSessionCleanUnreadRequest { sessionId 1 }: the session's unread count goes back to
-- none, and the account's other clients hear of it by the push ChatSessionCleanUnreadPresence
-- { sessionId 1 }, a presence from the server.
serve("session#cleanunread", "session", function(user, fields, _, origin)
	local session = wire.first(fields, 1);
	if type(session) ~= "string" then return { error = "bad-request", text = "sessionId missing" }; end
	if not session_peer(user, session) then return refused(403, "not your session"); end
	local counts = unread_of(user);
	if counts[session] then
		counts[session] = nil;
		unread_store:set(user, counts);
	end
	unread_listing.cleared(user, session, history_of(user)[session]);
	local account = prosody.hosts[host].sessions[user];
	for _, other in pairs(account and account.sessions or {}) do
		if other ~= origin then
			other.send(st.presence({ from = host, to = other.full_jid })
				:tag("x", { xmlns = base .. "/protocol/xmpp/presence/session#cleanunread" })
				:text(base64.encode(wire.bytes(1, session))));
		end
	end
	return ok_result;
end);

-- ---- deletes: messages of a session, or the whole session, from the account's own copy
-- of the conversation (each account keeps its own; the other side's copy stays, as a remote
-- destroy is what reaches it). The account's other clients hear of it by the push of the
-- same path. A session the account does not have is refused (404), one of another account
-- too (403).

function push_to_other_clients(user, origin, path, payload)
	local account = prosody.hosts[host].sessions[user];
	for _, other in pairs(account and account.sessions or {}) do
		if other ~= origin then
			other.send(st.presence({ from = host, to = other.full_jid })
				:tag("x", { xmlns = base .. "/protocol/xmpp/presence/" .. path })
				:text(base64.encode(payload)));
		end
	end
end

-- The session named by a delete request, or the refusal.
local function deletable_session(user, fields)
	local session = wire.first(fields, 1);
	if type(session) ~= "string" then return nil, { error = "bad-request", text = "sessionId missing" }; end
	if not session_peer(user, session) then return nil, refused(403, "not your session"); end
	if not last_live(history_of(user)[session] or {}) then return nil, refused(404, "No such chat."); end
	return session;
end

-- ChatMessageDeleteRequest { sessionId 1, seqNos 2 } -> ChatMessageDeleteResponse { result 1 };
-- the push ChatMessageDeletePresence { sessionId 1, seqNos 2 } names the numbers deleted now.
serve("singlechatmessage#delete", "singlechatmessage", function(user, fields, _, origin)
	local session, refusal = deletable_session(user, fields);
	if not session then return refusal; end
	local asked = {};
	for _, seq in ipairs(fields[2] or {}) do
		if math.type(seq) == "integer" then asked[seq] = true; end
	end
	local numbers = {};
	for _, entry in ipairs(session_list(user, session)) do
		if asked[entry.seq] and not entry.destroyed then numbers[#numbers + 1] = entry.seq; end
	end
	destroy_entries(user, session, function(entry) return asked[entry.seq]; end);
	if #numbers > 0 then
		local push = { wire.bytes(1, session) };
		for _, seq in ipairs(numbers) do push[#push + 1] = wire.uint(2, seq); end
		push_to_other_clients(user, origin, "singlechatmessage#delete", table.concat(push));
	end
	return ok_result;
end);

-- ChatSessionDeleteRequest { sessionId 1 } -> ChatSessionDeleteResponse { result 1 }: every
-- message of the session goes, with its unread count; the push ChatSessionDeletePresence
-- { sessionId 1 }.
serve("session#delete", "session", function(user, fields, _, origin)
	local session, refusal = deletable_session(user, fields);
	-- A chat with an account or group that exists but holds nothing here (a contact never
	-- written to, deleted with the contact) is as deleted as the client asks: done.
	local peer = session_peer(user, wire.first(fields, 1));
	if not session and refusal.code == 404 and (exists(peer) or groups:get(peer)) then
		session = wire.first(fields, 1);
	end
	if not session then return refusal; end
	destroy_entries(user, session, function() return true; end);
	local counts = unread_of(user);
	if counts[session] then
		counts[session] = nil;
		unread_store:set(user, counts);
	end
	push_to_other_clients(user, origin, "session#delete", wire.bytes(1, session));
	return ok_result;
end);

-- TavokMessageDirectoryQueryRequest { directoryId 1, index 2, len 3 } ->
-- { result 1, totalCount 2, msgContent 3 }: the category's file messages of the own cloud
-- folder (the account's chat with itself), as stanza texts, oldest first.
serve("tavokmessagedirectoryquery", "tavokmessagedirectoryquery", function(user, fields)
	local record = categories_of(user);
	local category = find_category(record, wire.first(fields, 1));
	if not category then return refused(404, "No such category."); end
	local filed = {};
	for _, seq in ipairs(category_seqs(user, record, category)) do filed[seq] = true; end
	local found = {};
	for _, entry in ipairs(session_list(user, user .. "_" .. user)) do
		if filed[entry.seq] and not entry.destroyed then found[#found + 1] = entry.xml; end
	end
	local index = tonumber(wire.first(fields, 2, 0)) or 0;
	local len = tonumber(wire.first(fields, 3, #found)) or #found;
	local out = { ok_result, wire.uint(2, #found) };
	for i = index + 1, math.min(#found, index + len) do out[#out + 1] = wire.bytes(3, found[i]); end
	return table.concat(out);
end);

serve("mucroomkeysbundlequery", "mucroomkeysbundlequery", function(user, fields)
	local name = wire.first(fields, 1);
	if type(name) ~= "string" then return { error = "bad-request", text = "mucroom missing" }; end
	local group = groups:get(name);
	-- A group's bundle, private keys and all, goes to its members only.
	if not group or not is_member(group, user) then return refused(403, "not a member"); end
	return ok_result .. wire.msg(2, group.bundle);
end);

-- The group requests carry compact JSON in <req>; the answer is <result/>, a refusal an IQ
-- error whose text is {"description", "return_code"}.
function serve_json(path, element, handler)
	local ns = iq_ns(path);
	local function on_iq(event)
		local origin, stanza = event.origin, event.stanza;
		if stanza.attr.type ~= "set" then return; end
		if origin.type ~= "c2s" or not origin.username then
			origin.send(st.error_reply(stanza, "auth", "not-authorized"));
			return true;
		end
		local request = json.decode(stanza.tags[1]:get_child_text("req") or "");
		if type(request) ~= "table" then
			origin.send(st.error_reply(stanza, "modify", "bad-request", "malformed payload"));
			return true;
		end
		local ok, code, text = pcall(handler, origin.username, request);
		if not ok then
			module:log("error", "tessaly-service: %s failed: %s", path, tostring(code));
			code, text = 500, "The service failed.";
		end
		if code and code ~= 0 then
			origin.send(st.error_reply(stanza, "modify", code == 403 and "forbidden" or "bad-request",
				json.encode({ description = text or "", return_code = code })));
		else
			origin.send(st.reply(stanza):tag(element, { xmlns = ns }):tag("result"));
		end
		return true;
	end
	module:hook("iq/host/" .. ns .. ":" .. element, on_iq);
	module:hook("iq/self/" .. ns .. ":" .. element, on_iq);
end
