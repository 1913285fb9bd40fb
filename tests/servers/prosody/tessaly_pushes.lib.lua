-- A part of the local service (mod_tessaly_service.lua, which loads the parts in order):
-- offline messages, the pushes of changes, friendships, the rooms' join presence and the
-- road's requests.

local st = require "util.stanza";
local jid = require "util.jid";
local base64 = require "util.encodings".base64;
local rostermanager = require "core.rostermanager";

-- ---- versions of the friends' records ----
-- Every write of an account or of its public record here moves the generation the friends
-- section's version is made of, so the next account-data sync of every friend carries the
-- records again.
for _, store in ipairs({ accounts, own_public }) do
	local set = store.set;
	store.set = function(self, ...)
		profiles_changed();
		return set(self, ...);
	end
end
-- ---- end of versions of the friends' records ----

-- ---- messages to the seeded contacts ----
-- A seeded contact (tessaly-service --contacts) has no password, session or code: nobody ever
-- signs in as one, so nothing sent to it is kept for a later sign-in. A first sign-in sends
-- such a contact a delivery receipt for each message it pulls, and storing those cost the
-- service more than answering the pull itself. Accounts are never removed while the service
-- runs, so what was found stays known.
local unreachable = {};
module:hook("message/offline/handle", function(event)
	local stanza = event.stanza;
	local user = event.username or (stanza and jid.split(stanza.attr.to));
	if type(user) ~= "string" then return; end
	local known = unreachable[user];
	if known == nil then
		local account = accounts:get(user);
		known = account ~= nil and not account.password and not account.session
			and not account.code;
		unreachable[user] = known;
	end
	if known then return true; end
end, 10);
-- ---- end of messages to the seeded contacts ----

-- ---- changes pushed to the clients they concern ----
-- What an account changes reaches its clients (the one that asked too: its settings page
-- shows what the service kept, not what it asked for) and, for its public record, its
-- friends' clients, as the pushes a client applies at once before it reads the section
-- again: "presence.prop.update.info" (UserPublicPresenceMessage { username 1, update_fields
-- 2, userversioncode 3, friendsversioncode 4 }) from the account's address, and
-- "presence.privateprop.update.info" (UserPrivateSyncResponse { username 1, versioncode 2,
-- the changed settings }) from it to its own clients. The own photo (photo_thumb_url 7,
-- photo_original_url 8) and the switches show_phone_switch 13 and screenshot_punish 16 are
-- kept in the account's record and carried in its public profile under the same numbers
-- (the switches always, as first set when never changed).
own_public_keepers[#own_public_keepers + 1] = function(account, fields)
	local thumb, original = wire.first(fields, 7), wire.first(fields, 8);
	if type(thumb) == "string" then account.photo_thumb = thumb; end
	if type(original) == "string" then account.photo_original = original; end
	for no, key in pairs({ [13] = "show_phone", [16] = "screenshot_punish" }) do
		local value = wire.first(fields, no);
		if math.tointeger(value) then account[key] = value ~= 0; end
	end
end;

local profile_extras_unkept = public_profile_extras;
public_profile_extras = function(user, account)
	account = account or accounts:get(user) or {};
	local out = { profile_extras_unkept(user, account) };
	if type(account.photo_thumb) == "string" then
		out[#out + 1] = wire.bytes(7, account.photo_thumb) .. wire.bytes(8, account.photo_original or "");
	end
	-- An account that never set its switches has them as a new client's settings do: the
	-- phone shown to contacts, no screenshot punishment.
	out[#out + 1] = wire.bool(13, account.show_phone ~= false);
	out[#out + 1] = wire.bool(16, account.screenshot_punish == true);
	return table.concat(out);
end;

-- A presence whose first property carries the Base64 of a payload.
local function property_push(from, name, payload)
	return st.presence({ from = from }):tag("properties", { xmlns = props_ns }):tag("property")
		:text_tag("name", name):tag("value", { type = "string" }):text(base64.encode(payload))
		:up():up():up();
end

-- The fields of UserPublicSetRequest this service keeps, as they are pushed: a nickname or a
-- public id only when not empty (an empty one changes nothing here).
local pushed_public_fields = {
	{ 3, "name" }, { 7, "text" }, { 8, "text" }, { 13, "bool" }, { 14, "name" }, { 16, "bool" },
	{ 19, "uint" }, { 20, "text" }, { 23, "text" },
};
own_public_changed = function(user, fields)
	local out = {};
	for _, field in ipairs(pushed_public_fields) do
		local no, kind = field[1], field[2];
		local value = wire.first(fields, no);
		if type(value) == "string" and (kind == "text" or (kind == "name" and value ~= "")) then
			out[#out + 1] = wire.bytes(no, value);
		elseif math.tointeger(value) and kind == "bool" then
			out[#out + 1] = wire.bool(no, value ~= 0);
		elseif math.tointeger(value) and kind == "uint" then
			out[#out + 1] = wire.uint(no, value);
		end
	end
	if #out == 0 then return; end
	local push = property_push(user .. "@" .. host, "presence.prop.update.info", wire.bytes(1, user)
		.. wire.msg(2, table.concat(out)) .. wire.uint(3, 1) .. wire.uint(4, 1));
	send_to_account(user, push);
	for _, friend in ipairs(friends_of(user)) do send_to_account(friend, push); end
end;

own_settings_changed = function(user, request)
	local changed = {};
	for key, value in pairs(request) do
		if own_setting_fields[key] and (value == "on" or value == "off") then
			changed[#changed + 1] = key;
		end
	end
	if #changed == 0 then return; end
	table.sort(changed, function(a, b) return own_setting_fields[a] < own_setting_fields[b]; end);
	local out = { wire.bytes(1, user), wire.uint(2, 1) };
	for _, key in ipairs(changed) do
		out[#out + 1] = wire.bool(own_setting_fields[key], request[key] == "on");
	end
	send_to_account(user, property_push(user .. "@" .. host, "presence.privateprop.update.info",
		table.concat(out)));
end;
-- ---- end of changes pushed to the clients they concern ----

-- ---- friendships made and ended ----
-- A friendship is the roster's mutual subscription. When the subscription presences of
-- either side make or end one, both accounts' clients hear of it by the push "newsubscribe"
-- (SubscribedMessage { type 1: Subscribed 0 or UnSubscribed 1, subscriber 2, authorizer 3,
-- authorizerFullJid 4, friendsVersioncode 7 }) from the server, and read their friends again.
-- The friends section names what changed since the version a client holds: a friend made
-- since as added, a friendship ended since as deleted; a client without a version (0) reads
-- the friends whole and drops the others itself, one holding a version not known here hears
-- of every ended one. Each account numbers the versions it was served in order and keeps,
-- for each change, the number the first version after it got or will get.
-- Store tessaly_friendships: { next, served = { [version] = n }, made = { [name] = n },
-- ended = { [name] = n } } per account.
do
local friendships = module:open_store("tessaly_friendships");
local kept_versions = 200;

local function friendship_record(user)
	local record = friendships:get(user) or {};
	record.next = record.next or 0;
	record.served = record.served or {};
	record.made = record.made or {};
	record.ended = record.ended or {};
	return record;
end

friends_since = function(user, held, version)
	local record = friendship_record(user);
	local key = tostring(version);
	if not record.served[key] then
		record.next = record.next + 1;
		record.served[key] = record.next;
		for old, n in pairs(record.served) do
			if n <= record.next - kept_versions then record.served[old] = nil; end
		end
		friendships:set(user, record);
	end
	local since = record.served[tostring(held)];
	local made, ended = {}, {};
	if held == 0 then return made, ended; end
	for name, n in pairs(record.made) do
		if since and n > since then made[name] = true; end
	end
	for name, n in pairs(record.ended) do
		if not since or n > since then ended[#ended + 1] = name; end
	end
	table.sort(ended);
	return made, ended;
end;

local function mutual(user, contact)
	local item = (rostermanager.load_roster(user, host) or {})[contact .. "@" .. host];
	return item ~= nil and item.subscription == "both";
end

local subscription_presences = {
	subscribe = true, subscribed = true, unsubscribe = true, unsubscribed = true,
};
-- Before the server handles a subscription presence of a client, and once it has.
module:hook("pre-presence/bare", function(event)
	local origin, stanza = event.origin, event.stanza;
	if origin.type ~= "c2s" or not origin.username then return; end
	if not subscription_presences[stanza.attr.type] then return; end
	local contact, contact_host = jid.split(stanza.attr.to);
	local user = origin.username;
	if not contact or contact_host ~= host or contact == user then return; end
	local before = mutual(user, contact);
	module:add_timer(0, function()
		local now = mutual(user, contact);
		if now == before then return; end
		for _, pair in ipairs({ { user, contact }, { contact, user } }) do
			local record = friendship_record(pair[1]);
			(now and record.made or record.ended)[pair[2]] = record.next + 1;
			(now and record.ended or record.made)[pair[2]] = nil;
			friendships:set(pair[1], record);
		end
		local push = st.presence({ from = host })
			:tag("x", { xmlns = "http://jabber.org/protocol/newsubscribe" })
			:text(base64.encode(wire.uint(1, now and 0 or 1) .. wire.bytes(2, contact)
				.. wire.bytes(3, user) .. wire.bytes(4, "") .. wire.uint(7, 1))):up();
		send_to_account(user, push);
		send_to_account(contact, push);
	end);
end, 100);
end
-- ---- end of friendships made and ended

-- ---- a group room's join presence: a client enters each of its rooms with a presence that
-- it sends again until the service confirms it by a server receipt naming the presence, as
-- it does for a message (without one, every room was entered again six times, ten seconds
-- apart, and each time the room sent all its occupants' presences back).
--
-- The group rooms are the service's own (its groups, and the names its new groups take,
-- "<account>_<number>"): nothing a client sends to one reaches Prosody's multi-user chat,
-- whose occupants' presences, subjects, invitations, kicks and role changes would reach the
-- members from the group's address as if the service had sent them. A message there that
-- the service does not relay (on_chat_message) gets an error, a request an error too, and a
-- presence goes no further; the service's groups reach their members without the rooms.
function guard.service_room(to)
	local node, room_host = jid.split(to or "");
	if room_host ~= muc_host or not node then return nil; end
	if groups:get(node) then return node; end
	local creator = node:match("^(.+)_%d+$");
	if creator and user_known(creator) then return node; end
end

module:hook("pre-presence/full", function(event)
	local origin, stanza = event.origin, event.stanza;
	if origin.type ~= "c2s" or not origin.username then return; end
	local _, room_host = jid.split(stanza.attr.to);
	if room_host ~= muc_host then return; end
	if stanza.attr.type == nil and stanza.attr.id and stanza.attr.id ~= ""
		and stanza:get_child("x", "http://jabber.org/protocol/muc") then
		server_receipt(origin, stanza.attr.id);
	end
	if guard.service_room(stanza.attr.to) then return true; end
end, 100);

module:hook("pre-presence/bare", function(event)
	if event.origin.type == "c2s" and guard.service_room(event.stanza.attr.to) then return true; end
end, 100);

for _, to_kind in ipairs({ "bare", "full" }) do
	-- After on_chat_message (10), which relays a member's messages of the chat types.
	module:hook("pre-message/" .. to_kind, function(event)
		local origin, stanza = event.origin, event.stanza;
		if origin.type ~= "c2s" or not guard.service_room(stanza.attr.to) then return; end
		return guard.refuse(origin, stanza, "not-acceptable",
			"not a message of the group's chat", "a message to the room " .. stanza.attr.to);
	end, 5);
	module:hook("pre-iq/" .. to_kind, function(event)
		local origin, stanza = event.origin, event.stanza;
		if origin.type ~= "c2s" or not guard.service_room(stanza.attr.to) then return; end
		if stanza.attr.type == "get" or stanza.attr.type == "set" then
			origin.send(st.error_reply(stanza, "cancel", "service-unavailable"));
		end
		return true;
	end, 5);
end
-- ---- end of a group room's join presence

-- ---- the requests of the sign-in and chat road that only need their answer or a state the
-- service can give: the push registration, the delivery states of the own session's
-- messages, and a group's pinned messages (those that concern the member).

-- The push registration ("pondrapush": compact JSON { username, operation add | remove |
-- away | chat, ... }): a desktop has no push service here; the operation is checked and
-- taken.
local push_operations = { add = true, remove = true, away = true, chat = true };
serve_json("pondrapush", "pondrapush", function(user, request)
	if request.username ~= nil and request.username ~= user then
		return 403, "Only the own registration.";
	end
	if not push_operations[request.operation or ""] then return 400, "Unknown operation."; end
	return 0;
end);

-- receipts_seen[writer][reader][message id] = 1 (received) or 2 (read): the receipts a chat
-- message's recipient sent back, in memory for the service's run. A burn receipt ("destroy_receipts")
-- of a message that burns after reading, from the one it was written to, makes it gone from
-- both sides' copies (Destroyed), a mark kept across restarts.
local receipts_seen = {};
local receipt_levels = { recv_receipts = 1, read_receipts = 2, destroy_receipts = 2 };

local function burn_single_entry(reader, writer, id)
	if reader == writer then return; end
	local entry = guard.message_of(writer, reader, id);
	if not entry or not is_burn(entry) then return; end
	local function this(e) return e.id == id; end
	destroy_entries(reader, reader .. "_" .. writer, this, 5);
	destroy_entries(writer, writer .. "_" .. reader, this, 5);
end

local function note_receipt(event)
	local origin, stanza = event.origin, event.stanza;
	if origin.type ~= "c2s" or not origin.username then return; end
	local props = stanza:get_child("properties", props_ns);
	local kind = props and property(props, "message.prop.ctrl.msgtype") or "";
	local level = receipt_levels[kind];
	local writer, writer_host = jid.split(stanza.attr.to or "");
	if not level or writer_host ~= host or not writer then return; end
	local id = stanza:get_child_text("body") or "";
	local reader = origin.username;
	-- A receipt counts for a message of the writer's in this chat only (the reader's other
	-- chats, the writer's chats with others, are not this reader's to tell of).
	if id == "" or reader == writer or guard.carries_push(stanza)
		or not guard.message_of(writer, reader, id) then
		return;
	end
	local seen = receipts_seen[writer] or {};
	receipts_seen[writer] = seen;
	local by_reader = seen[reader] or {};
	seen[reader] = by_reader;
	if (by_reader[id] or 0) < level then by_reader[id] = level; end
	if kind == "destroy_receipts" then burn_single_entry(reader, writer, id); end
end
module:hook("pre-message/bare", note_receipt, 20);
module:hook("pre-message/full", note_receipt, 20);

-- The state of one live entry of the account's session (MessageStatus: Sended 0, Received 1,
-- Readed 2, SomeReaded 3, AllReaded 4, SomeDestroyed 6): the own messages as far as the
-- receipts went, another's as sent. (A gone entry has its state of its own.)
local function entry_status(user, session, entry)
	if entry.src ~= user then return 0; end
	local name = session_peer(user, session);
	local group = name and groups:get(name);
	if group then
		local burners = (group_burners[name] or {})[entry.id];
		if burners and next(burners) then return 6; end
		local readers = (group_readers[name] or {})[entry.id] or {};
		local some, all = false, true;
		for _, member in ipairs(group.members or {}) do
			if member ~= user then
				if readers[member] then some = true; else all = false; end
			end
		end
		if some and all then return 4; end
		return some and 3 or 0;
	end
	return ((receipts_seen[user] or {})[session_peer(user, session) or ""] or {})[entry.id] or 0;
end
pulled_entry_status = entry_status;

-- ChatSessionMessageStatusGetRequest { sessionId 1, firstMessageSeqNo 2, lastMessageSeqNo 3 }
-- -> ChatSessionMessageStatusGetResponse { result 1, msgs 2 (IMMessageStatus { id 1, seqNo 2,
-- status 3 }) }: the live entries of the range, and the burnt or remotely destroyed ones.
serve("sessionmessagestatus", "sessionmessagestatus", function(user, fields)
	local session, first, last = wire.first(fields, 1), wire.first(fields, 2), wire.first(fields, 3);
	if type(session) ~= "string" or math.type(first) ~= "integer" or math.type(last) ~= "integer" then
		return { error = "bad-request", text = "sessionId and the range are required" };
	end
	if not session_peer(user, session) then return refused(403, "not your session"); end
	local out = { ok_result };
	for _, entry in ipairs(session_list(user, session)) do
		if entry.seq >= first and entry.seq <= last and (not entry.destroyed or entry.gone)
			and entry.id ~= "" then
			out[#out + 1] = wire.msg(2, wire.bytes(1, entry.id) .. wire.uint(2, entry.seq)
				.. wire.uint(3, entry.gone or entry_status(user, session, entry)));
		end
	end
	return table.concat(out);
end);

-- Whether a group message concerns the member: sent or marked as an attention message,
-- naming the member among those it mentions, read as the clients read a mention, or a reply
-- quoting a message of the member's, read as the clients read one: a reply is a message
-- carrying the quoted message's uid, and the quoted sender ("message.prop.ref_src", a
-- jid or a bare name) is its name before any "@".
local function concerns(user, name, entry)
	if attention_of(name, entry) then return true; end
	local values = entry_values(entry);
	if mentions(values[mention_property], user) then return true; end
	local quoted = values["message.prop.ref_src"];
	return values["message.prop.ref_uid"] ~= nil and type(quoted) == "string"
		and (quoted:match("^([^@]*)@") or quoted) == user;
end

-- The newest message pinned for the member: another member's that concerns it and that it
-- has not confirmed as seen.
function group_history.newest_pinned(user, session)
	local name = attention_session(user, session);
	if not name then return nil; end
	local seen = (attention_confirmed[user] or {})[session] or {};
	local list = session_list(user, session);
	for i = #list, 1, -1 do
		local entry = list[i];
		if not entry.destroyed and entry.src ~= nil and entry.src ~= user and not seen[entry.seq]
			and concerns(user, name, entry) then
			return entry;
		end
	end
end

-- GroupUnconfirmedTopMessageGetRequest { sessionId 1, messageSeqNo 2, len 3 (negative) } ->
-- GroupUnconfirmedTopMessageGetResponse { result 1, msgs 2 (IMMessage with isTop 8, and a
-- member's mark: group_history.mark_fields) }: the messages of the member's session of the
-- group older than the number asked that concern the member, newest first, those it
-- confirmed with status Confirmed (9).
serve("sessiongrouptopmessagequery", "sessiongrouptopmessagequery", function(user, fields)
	local session, start, want, name = attention_query(user, fields);
	if not session then return start; end
	local seen = (attention_confirmed[user] or {})[session] or {};
	local list = session_list(user, session);
	local out, given = { ok_result }, 0;
	for i = #list, 1, -1 do
		if given >= want then break; end
		local entry = list[i];
		if entry.seq < start and not entry.destroyed and entry.src ~= user
			and concerns(user, name, entry) then
			given = given + 1;
			out[#out + 1] = wire.msg(2, wire.bytes(1, entry.id) .. wire.uint(2, entry.seq)
				.. wire.uint(3, entry.ts) .. wire.bytes(4, attention_of(name, entry)
					and attention_stanza_xml(entry) or entry.xml)
				.. wire.uint(6, seen[entry.seq] and 9 or 0) .. wire.bool(7, entry.security)
				.. wire.bool(8, true) .. group_history.mark_fields(name, entry));
		end
	end
	return table.concat(out);
end);
-- ---- end of the road's requests
