-- The service's own requests, answered from the state this server keeps, for the local
-- service of tessaly-service (tests/servers/README.md). Switched on for the XMPP host next
-- to mod_auth_tessaly, whose "accounts" store it shares.
--
-- Custom IQs ("<base>/protocol/xmpp/iq/<path>", payload <req>Base64 protobuf</req>, answer
-- <result>Base64 protobuf</result>; the messages are those of protocol/tessaly.proto,
-- written and read by tessaly_wire.lib.lua):
--   keysbundlequery          the own bundle, private keys included
--   friendkeysbundlequery    another account's public bundle
--   allinfosync              the own profile, the own settings (public in the directory)
--                            and the friends (the roster's mutual subscriptions) with
--                            their public bundles: the sections the request names
--   allbotsinfosync          the demo bot (tessaly_demo.lib.lua), with the demo channel in
--                            allinfosync and their messages in every history
--   querychannel, querybot   the demo channel and bot found by a search
--   channelarticlehistory    the demo channel's article list, toparticle the top articles
--   subscribebot, subscribechannel and their unsubscribe requests, kept per account;
--                            externalapplications the demo workspace
--   seaweedfscapacity        the cloud folder's capacity
--   changedmessagesync       the account's sessions with their newest message
--   sessionmessage           a page of a session's history
--   singlechatmessage#delete messages of one of the account's sessions, by number
--   session#delete           a whole session of the account
--   mucroomkeysbundlequery   a group's bundle, to its members only
--   joinallmucroom           answered (group messages reach members without rooms)
--   publicuser               the organisation directory's public people, or those found
--   publicuserdepartment     the demo departments and a department's people
-- and the requests with JSON payloads: the own settings "userpropertiesset" and
-- "user#setsearchswitch" (kept per account, carried in allinfosync), "mucroom" create (the
-- group takes one of the bundles tessaly-service made at start), "mucroom#kickmember" (the
-- owner's), "mucroom#quit" (a member's) and "mucroom#roomdestroy" (the owner's); the new
-- members hear of a group by its invitation, and every member of what changed in it by the
-- push of each change from the group's address (group_push below), on which the clients
-- ask for their groups again (allinfosync carries them whole, with members and bundle).
-- The join applications (mucroom#sub, mucroom#request_new, mucroom#reply) and the own
-- nickname (userpublicinfo): the block at the end; its public id and labels have a block
-- after it.
-- A group's polls and reviews (mucvote#create, #list, #query, #vote, #close, #delete;
-- mucreview#create, #list, #query, #review, #close, #delete), kept per group for its
-- members: the last blocks.
-- Every answer goes only to the account the stream authenticated, about that account: a
-- session of another account is refused. A request this module does not know gets
-- Prosody's "service-unavailable"; a payload that is not a readable message gets
-- "bad-request", and the module keeps serving.
--
-- Chat messages (those carrying the properties extension) from a signed-in client are
-- stamped here before routing: the sender is the stream's own address whatever the stanza
-- claims, the server's timestamp and, except for control messages, the next sequence
-- number of the session (each account numbers its own copy of a conversation, its session
-- "<self>_<peer>"). The sender gets the message back (the reflection, with its own
-- sequence number) and a server receipt; each copy is kept in its account's history, which
-- answers changedmessagesync and sessionmessage. A recipient who is offline gets the
-- message from mod_offline at sign-in. A group message goes to every member's clients (the
-- sender's own included), from the room in the sender's name, numbered in each member's own
-- session of the group; a resend keeps its first number and reaches only its sender again.
-- What a member sends is taken as a service takes it (the block "what a member sends"):
-- only messages of the chat types and the control messages of their roads are relayed,
-- none carrying a group push's children; no message takes an id that names another sender's
-- message of its session; destroys, burns, receipts and attention marks act within the
-- sender's own messages of that chat (a receipt on the other side's); the group rooms are
-- the service's alone (nothing reaches Prosody's multi-user chat there); and every group
-- request is checked against the group's roles and switches.
--
-- Stores (Prosody "internal" storage, seeded by tessaly-service):
--   accounts         { password, session, code, nickname, photo_thumb, photo_original,
--                      show_phone, screenshot_punish, ... }      (shared with the auth module)
--   tessaly_bundles  { bundle = <E2EKeysPrivateBundle bytes> }   per account
--   tessaly_history  archive of the stamped stanzas, "with" = the session id
--   tessaly_groups   { owner, subject, members, removed, bundle, version } per group
--   tessaly_group_bundles  { bundle, used } made at start, one taken per new group
--   tessaly_friendships    the friendships made and ended, per account (at the end)

local st = require "util.stanza";
local jid = require "util.jid";
local base64 = require "util.encodings".base64;
local rostermanager = require "core.rostermanager";
local usermanager = require "core.usermanager";
local wire = module:require("tessaly_wire");
local demo = module:require("tessaly_demo");

local host = module.host;
local base = module:get_option_string("tessaly_namespace_base", "http://im.tessaly.im");
local props_ns = module:get_option_string("tessaly_properties_namespace",
	"http://www.jivesoftware.com/xmlns/xmpp/properties");
local receipts_ns = base .. "/protocol/xmpp/extend/server-receipts";
local capacity_max = module:get_option_number("tessaly_cloud_capacity", 10 * 1024 * 1024 * 1024);

local accounts = module:open_store("accounts");
local bundles = module:open_store("tessaly_bundles");
local groups = module:open_store("tessaly_groups");
local group_bundles = module:open_store("tessaly_group_bundles");
local json = require "util.json";
local muc_host = module:get_option_string("tessaly_muc_host", "conference." .. host);
local archive = module:open_store("tessaly_history", "archive");

local function now_ms()
	return math.floor(require "util.time".now() * 1000);
end

-- ---- history: per account, per session, in memory, loaded from the archive on first use

-- histories[user][session] = { { seq, ts, id, xml, security, src, destroyed, gone }, ... };
-- a destroyed entry keeps its number (the next message must not take it) but is served no
-- more, except one that is gone by a burn or a remote destroy (`gone`, its MessageStatus:
-- Destroyed 5, AllDestroyed 7, Deleted 8): a pull and the status query still list that one
-- with its state, as a real service does, so that a client that holds it drops it and one
-- that pulls it afresh leaves it out.
local histories = {};

local seed_demo; -- below: the demo messages of an account's first sign-in
-- What the history keeps beside the messages: a group's events (group_history.event), its
-- messages' attention marks as they stand now (group_history.marked) and the newest message
-- pinned for a member (group_history.newest_pinned), each set further down. One table holds
-- them: the main chunk is near Lua's limit of 200 locals.
local group_history = {};
-- What the service checks before it relays, keeps or acts on what a member sent (a group
-- push's children, chat types, ids, roles and switches): the functions of the blocks below,
-- in one table for the same reason.
local guard = {};
-- The entries of each session list by id (the newest with each), made on first use and kept
-- up to date by remember: a weak table keyed by the list.
guard.by_id = setmetatable({}, { __mode = "k" });

local function history_of(user)
	local h = histories[user];
	if h then return h; end
	h = {};
	local items = archive:find(user, {});
	if items then
		for _, item, when, with in items do
			local session = with or "";
			local list = h[session];
			if not list then list = {}; h[session] = list; end
			if item.name == "destroyed" then
				-- A remote destroy after the message: it stays destroyed after a restart.
				for _, entry in ipairs(list) do
					if entry.id == item.attr.mid then
						entry.destroyed = true;
						entry.gone = tonumber(item.attr.status);
					end
				end
			else
				list[#list + 1] = {
					seq = tonumber(item.attr.seq) or (#list + 1),
					ts = tonumber(item.attr.ts) or math.floor((when or 0) * 1000),
					id = item.attr.mid or "",
					xml = item:get_child_text("xml") or "",
					security = item.attr.security == "1",
					src = item.attr.src,
				};
			end
		end
	end
	histories[user] = h;
	seed_demo(user, h);
	return h;
end

local function session_list(user, session)
	local h = history_of(user);
	local list = h[session];
	if not list then list = {}; h[session] = list; end
	return list;
end

local function next_seq(user, session)
	local list = session_list(user, session);
	local last = list[#list];
	return last and (last.seq + 1) or 1;
end

-- The entry a message id already has in a session (its newest, a deleted or destroyed one
-- too): a client resends a message until the server reflects it, and a resend keeps its
-- first number instead of taking a new one; and no other sender's message may take an id
-- that names an entry of the session (guard.names_another).
local function known_entry(user, session, id)
	if type(id) ~= "string" or id == "" then return nil; end
	local list = session_list(user, session);
	local index = guard.by_id[list];
	if not index then
		index = {};
		for _, entry in ipairs(list) do
			if entry.id ~= "" then index[entry.id] = entry; end
		end
		guard.by_id[list] = index;
	end
	return index[id];
end

local function remember(user, session, entry)
	local list = session_list(user, session);
	list[#list + 1] = entry;
	local index = guard.by_id[list];
	if index and entry.id ~= "" then index[entry.id] = entry; end
	local item = st.stanza("entry", { seq = tostring(entry.seq), ts = tostring(entry.ts),
		mid = entry.id, security = entry.security and "1" or "0", src = entry.src })
		:text_tag("xml", entry.xml);
	local ok, err = archive:append(user, nil, item, entry.ts // 1000, session);
	if not ok then module:log("error", "cannot keep history of %s: %s", user, tostring(err)); end
end

-- Marks the session's entries that `matches` destroyed, and the mark is kept. Without a
-- `status` (the account deleted them from its own copy) they are served no more, also one
-- that was gone before; with one (5 burnt, 7 burnt by every other member, 8 destroyed
-- remotely) they are gone: listed by a pull and the status query with that state, and left
-- out of everything else. The ids destroyed.
local function destroy_entries(user, session, matches, status)
	local destroyed = {};
	for _, entry in ipairs(session_list(user, session)) do
		local again = status == nil and entry.gone ~= nil;
		if (not entry.destroyed or again) and entry.id ~= "" and matches(entry) then
			entry.destroyed = true;
			entry.gone = status;
			if not again then destroyed[#destroyed + 1] = entry.id; end
			local mark = st.stanza("destroyed", { mid = entry.id,
				status = status and tostring(status) or nil });
			local ok, err = archive:append(user, nil, mark, now_ms() // 1000, session);
			if not ok then module:log("error", "cannot keep a destroy of %s: %s", user, tostring(err)); end
		end
	end
	return destroyed;
end

-- The newest entry of a session that is still served.
local function last_live(list)
	for i = #list, 1, -1 do
		if not list[i].destroyed then return list[i]; end
	end
end

-- ---- unread counts: per account and session, the messages from others since the account
-- last cleared the count; listed with the sessions, kept across restarts.

local unread_store = module:open_store("tessaly_unread");

local function unread_of(user) return unread_store:get(user) or {}; end

local function count_unread(user, session)
	local counts = unread_of(user);
	counts[session] = (counts[session] or 0) + 1;
	local ok, err = unread_store:set(user, counts);
	if not ok then module:log("error", "cannot keep the unread count of %s: %s", user, tostring(err)); end
end

-- What a session's count lists: only what is there to read. A message counted and destroyed
-- since (remotely by its sender, burnt, deleted from the own copy) counts no more: the listed
-- count is never more than the messages from others above the session's number at its last
-- clearing that are still served. The numbers at the clearings are kept across restarts. (A
-- table of functions: the main chunk is near Lua's limit of 200 locals.)
local unread_listing = { marks = module:open_store("tessaly_unread_marks") };

function unread_listing.cleared(user, session, list)
	local marks = unread_listing.marks:get(user) or {};
	marks[session] = list and #list > 0 and list[#list].seq or 0;
	local ok, err = unread_listing.marks:set(user, marks);
	if not ok then module:log("error", "cannot keep the unread mark of %s: %s", user, tostring(err)); end
end

function unread_listing.count(user, session, list, counted)
	if counted == 0 then return 0; end
	local mark = (unread_listing.marks:get(user) or {})[session] or 0;
	local readable = 0;
	for i = #list, 1, -1 do
		local entry = list[i];
		if entry.seq <= mark or readable >= counted then break; end
		if not entry.destroyed and entry.src ~= nil and entry.src ~= user then readable = readable + 1; end
	end
	return readable;
end

-- ---- the custom IQ frame

local function iq_ns(path) return base .. "/protocol/xmpp/iq/" .. path; end

-- A refusal in the payload's own terms: return_code != 0 with a description.
local function refused(code, text) return { refused = true, code = code, text = text }; end

-- ---- large answers ----
-- The reply (its payload element open) with the Base64 text of the answer in <result>. An
-- answer of megabytes (the account data of ten thousand friends is a hundred) goes out as
-- the serialised frame around the text: the stanza builder checks and the serialiser escapes
-- a text character by character, seconds for a Base64 text, which needs neither.
local raw_answer_bytes = 1024 * 1024;
local function send_answer(origin, reply, text)
	if #text < raw_answer_bytes then
		origin.send(reply:text_tag("result", text));
		return;
	end
	local frame = tostring(reply:text_tag("result", "="));
	local at = frame:find("<result>=</result>", 1, true);
	origin.send(frame:sub(1, at + 7) .. text .. frame:sub(at + 9));
end
-- ---- end of large answers ----

-- handler(user, fields, stanza, origin) returns the reply's payload bytes, refused(...) or
-- { error = condition, text = ... } for an IQ error.
local function serve(path, element, handler)
	local ns = iq_ns(path);
	local function on_iq(event)
		local origin, stanza = event.origin, event.stanza;
		local kind = stanza.attr.type;
		if kind ~= "get" and kind ~= "set" then return; end
		if origin.type ~= "c2s" or not origin.username then
			origin.send(st.error_reply(stanza, "auth", "not-authorized"));
			return true;
		end
		local payload = stanza.tags[1];
		local text = payload:get_child_text("req") or "";
		local bytes = text == "" and "" or base64.decode((text:gsub("%s", "")));
		local fields, why = nil, "not Base64";
		if bytes then fields, why = wire.decode(bytes); end
		if not fields then
			module:log("info", "tessaly-service: malformed %s payload from %s: %s", path,
				origin.username, why);
			origin.send(st.error_reply(stanza, "modify", "bad-request", "malformed payload"));
			return true;
		end
		local ok, answer = pcall(handler, origin.username, fields, stanza, origin);
		if not ok then
			module:log("error", "tessaly-service: %s failed: %s", path, tostring(answer));
			origin.send(st.error_reply(stanza, "cancel", "internal-server-error"));
			return true;
		end
		if type(answer) == "table" and answer.error then
			origin.send(st.error_reply(stanza, "modify", answer.error, answer.text));
			return true;
		end
		if type(answer) == "table" and answer.refused then
			answer = wire.msg(1, wire.result(answer.code, answer.text));
		end
		send_answer(origin, st.reply(stanza):tag(element, { xmlns = ns }), base64.encode(answer));
		return true;
	end
	module:hook("iq/self/" .. ns .. ":" .. element, on_iq);
	module:hook("iq/host/" .. ns .. ":" .. element, on_iq);
end

local ok_result = wire.msg(1, wire.result(0, ""));

-- ---- accounts, bundles, friends

local function exists(user)
	return type(user) == "string" and user ~= "" and accounts:get(user) ~= nil;
end

local function stored_bundle(user)
	local record = bundles:get(user);
	return record and record.bundle;
end

-- ---- the public bundles of the account data ----
-- Calls each(item) for every item of the list, in batches with the collector paused and a
-- collection after each: stepping with every allocation, the collector made reading ten
-- thousand stored bundles (tens of kilobytes each) cost ten times the reading itself.
local function each_in_batches(list, each)
	local batch = 500;
	for from = 1, #list, batch do
		collectgarbage("stop");
		local ok, why = pcall(function()
			for i = from, math.min(#list, from + batch - 1) do each(list[i]); end
		end);
		collectgarbage("restart");
		collectgarbage("collect");
		if not ok then error(why, 0); end
	end
end

-- Each account's public bundle, read once: reading a stored bundle parses a file of a
-- hundred key pairs (a millisecond and more), and the account data of ten thousand friends
-- carries all of theirs. A stored bundle is only ever written for an account that has none
-- yet, so an account without one is looked up again each time.
-- The seeded contacts share one bundle in files of their own, read one after another: a
-- stored file with the text of the one read last is not parsed again.
local public_bundles = {};
local last_file, last_public;
local bundle_path = require "util.datamanager".getpath;
local function public_bundle_of(user)
	local public = public_bundles[user];
	if public then return public; end
	local file = io.open(bundle_path(user, host, "tessaly_bundles", "dat") or "", "rb");
	local text = file and file:read("a");
	if file then file:close(); end
	if text and text == last_file then
		public = last_public;
	else
		local bundle = stored_bundle(user);
		public = bundle and wire.public_bundle(bundle);
		if public and text then last_file, last_public = text, public; end
	end
	public_bundles[user] = public or nil;
	return public;
end
module:hook("user-deleted", function(event) public_bundles[event.username] = nil; end);
-- They are read ahead once the accounts are seeded (tessaly-service writes them after this
-- server has started; the count stops moving), a few at a time between the server's other
-- work, so that the first sign-in of an account with thousands of friends finds them read.
do
	local seen, ahead = -1, nil;
	module:add_timer(1, function()
		if not ahead then
			local names = {};
			for name in accounts:users() do names[#names + 1] = name; end
			if #names ~= seen then
				seen = #names;
				return 1;
			end
			ahead = names;
		end
		local batch = {};
		for _ = 1, 100 do batch[#batch + 1] = table.remove(ahead); end
		each_in_batches(batch, public_bundle_of);
		if #ahead == 0 then return nil; end
		return 0.001;
	end);
end
-- ---- end of the public bundles of the account data ----

-- The friends of a signed-in account are read from its roster at each request for its
-- account data; the list is kept with the roster, as long as the roster's version (which
-- every save moves) stays. Callers only read it.
local friends_kept = setmetatable({}, { __mode = "k" });
local function friends_of(user)
	local roster = rostermanager.load_roster(user, host) or {};
	local version = roster[false] and roster[false].version;
	local kept = friends_kept[roster];
	if kept and math.type(version) == "integer" and kept.version == version then
		return kept.friends, version, kept;
	end
	local out = {};
	for contact, item in pairs(roster) do
		if contact and item.subscription == "both" then
			local node, contact_host = jid.split(contact);
			if node and contact_host == host then out[#out + 1] = node; end
		end
	end
	table.sort(out);
	kept = { version = version, friends = out };
	friends_kept[roster] = kept;
	return out, tonumber(version) or 1, kept;
end

-- The fields a later block adds to an account's public record (the organisation's
-- department and duty, see the organisation directory below).
local public_profile_extras = function() return ""; end
-- Set by the block "own public id and labels" at the end: nil, or the refusal of a change.
local own_public_change = function() return nil; end

-- UserPublicSyncResponse { username 1, versioncode 2, nickname 3, publicKeyBundle 22 }
local function public_profile(user, version)
	local account = accounts:get(user) or {};
	local out = wire.bytes(1, user) .. wire.uint(2, version)
		.. wire.bytes(3, account.nickname or user) .. public_profile_extras(user, account);
	local public = public_bundle_of(user);
	if public then out = out .. wire.msg(22, public); end
	return out;
end

serve("keysbundlequery", "keysbundlequery", function(user)
	local bundle = stored_bundle(user);
	if not bundle then return refused(1, "no key bundle"); end
	return ok_result .. wire.msg(2, bundle);
end);

serve("friendkeysbundlequery", "friendkeysbundlequery", function(_, fields)
	local name = wire.first(fields, 1);
	if type(name) ~= "string" then return { error = "bad-request", text = "username missing" }; end
	local public = exists(name) and public_bundle_of(name);
	if not public then return refused(1, "no key bundle"); end
	return ok_result .. wire.msg(2, public);
end);

-- ---- groups: { owner, subject, members = { names }, removed = { names }, bundle, version }

local function is_member(group, user)
	for _, member in ipairs(group.members or {}) do
		if member == user then return true; end
	end
	return false;
end

-- The groups the account belongs to, and those it was removed from.
-- The organisation directory, kept in memory (below): every account's name, nickname and
-- photo, and its department.
local directory_people, directory_person;

-- The groups the account is in and those it left, in name order, with the records read.
local function groups_of(user)
	local mine, gone, records = {}, {}, {};
	for name in groups:users() do
		local group = groups:get(name);
		records[name] = group;
		if group and is_member(group, user) then mine[#mine + 1] = name;
		elseif group then
			for _, removed in ipairs(group.removed or {}) do
				if removed == user then gone[#gone + 1] = name; end
			end
		end
	end
	table.sort(mine);
	table.sort(gone);
	return mine, gone, records;
end

-- MucRoomInfo { mucroommname 1, versioncode 2, subject 3, owner 4, security 6,
--               memberinfolist 13 (MucMemberInfo { username 1, nickname 2 }),
--               privateKeyBundle 21 }
-- What a group's property changes add to its record (set at the end of this module).
local group_info_extras = function() return ""; end
local function group_info(name, group)
	local out = { wire.bytes(1, name), wire.uint(2, group.version or 1),
		wire.bytes(3, group.subject or name), wire.bytes(4, group.owner), wire.bool(6, true),
		group_info_extras(group) };
	for _, member in ipairs(group.members) do
		local person = directory_person(member);
		out[#out + 1] = wire.msg(13, wire.bytes(1, member) .. wire.bytes(2, person and person.nickname or member));
	end
	out[#out + 1] = wire.msg(21, group.bundle);
	return table.concat(out);
end

-- MucRoomSyncResponse { addMucRooms 1, deleteMucRooms 3, versioncode 5 }: every group of
-- the account whole, and those it left.
-- A section's version names its content: equal content, equal version, so a client that
-- holds the version is answered with the version alone. Never 0, which asks for everything.
local sha256 = require "util.hashes".sha256;
local function content_version(content)
	local digest = sha256(content);
	local version = string.unpack(">I8", digest) & 0x3fffffffffffffff;
	return version == 0 and 1 or version;
end

-- The version a request holds of one section: field `no` of AllSyncRequest, a sub-message
-- whose versioncode is field 1; 0 (everything) when absent or unreadable.
local function held_version(fields, no)
	local sub = wire.first(fields or {}, no);
	if type(sub) ~= "string" then return 0; end
	local decoded = wire.decode(sub);
	local version = decoded and wire.first(decoded, 1, 0);
	return math.tointeger(version) or 0;
end

-- The public records of the members of the account's groups who are no friends of it (set
-- with the directory below).
local group_strangers = function() return ""; end

-- MucRoomSyncResponse { addMucRooms 1, deleteMucRooms 3, syncMucStrangers 4, versioncode 5 }:
-- every group of the account whole, those it left and the members it knows from no friends
-- list; the version alone when the client holds this state.
local function groups_section(user, held)
	local mine, gone, records = groups_of(user);
	local out = {};
	for _, name in ipairs(mine) do out[#out + 1] = wire.msg(1, group_info(name, records[name])); end
	for _, name in ipairs(gone) do out[#out + 1] = wire.bytes(3, name); end
	out[#out + 1] = group_strangers(user, mine, records);
	local content = table.concat(out);
	local version = content_version(content);
	if held == version then return wire.uint(5, version); end
	return content .. wire.uint(5, version);
end

-- ---- per-peer settings of an account: the alias it gives a friend and the notification
-- push of a chat, { alias = { friend = text }, push = { peer = bool } }

local peer_settings = module:open_store("tessaly_peer_settings");

local function peer_settings_of(user)
	local record = peer_settings:get(user) or {};
	record.alias = record.alias or {};
	record.push = record.push or {};
	return record;
end

local function sorted_keys(map)
	local names = {};
	for name in pairs(map) do names[#names + 1] = name; end
	table.sort(names);
	return names;
end

-- UserPrivateWithProperties { pushstatus 1 (UserPrivateWithBoolean { with_id 1, value 2 }),
--                             alias 2 (UserPrivateWithString { with_id 1, value 2 }) }
local function peer_settings_section(user)
	local record = peer_settings_of(user);
	local out = {};
	for _, name in ipairs(sorted_keys(record.push)) do
		out[#out + 1] = wire.msg(1, wire.bytes(1, name) .. wire.bool(2, record.push[name]));
	end
	for _, name in ipairs(sorted_keys(record.alias)) do
		out[#out + 1] = wire.msg(2, wire.bytes(1, name) .. wire.bytes(2, record.alias[name]));
	end
	return table.concat(out);
end

-- ---- end of the per-peer settings

-- ---- the own settings the settings page changes ----
-- Kept per account ("userpropertiesset", "user#setsearchswitch" below) and carried in the
-- private section of allinfosync: { key = true|false }. The field numbers are those of the
-- private section; a setting never changed is not sent (the client's default holds), except
-- the public switch, on for every demo account.
local own_settings = module:open_store("tessaly_settings");
local own_setting_fields = {
	sendDestroyReceipts = 3, sendRecvReadReceipts = 4, showReceiptsLabel = 5, phonesearch = 10,
	orvoidsearch = 11, secModeSwitchHidden = 15, publicSwitch = 18,
};
local function own_settings_section(user)
	local stored = own_settings:get(user) or {};
	if stored.publicSwitch == nil then stored.publicSwitch = true; end
	local names = {};
	for name in pairs(stored) do
		if own_setting_fields[name] then names[#names + 1] = name; end
	end
	table.sort(names, function(a, b) return own_setting_fields[a] < own_setting_fields[b]; end);
	local out = {};
	for _, name in ipairs(names) do
		out[#out + 1] = wire.bool(own_setting_fields[name], stored[name]);
	end
	return table.concat(out);
end
-- ---- end of the own settings ----

-- UserPrivateSyncResponse { username 1, versioncode 2, with_properties 14, the own settings
-- (publicSwitch 18 among them) }: every demo account is listed in the organisation directory,
-- so its address book and discovery are open.
local function private_settings(user)
	return wire.bytes(1, user) .. wire.uint(2, 1) .. wire.msg(14, peer_settings_section(user))
		.. own_settings_section(user);
end

-- What the friends' public records are made of besides the friend list: a generation that
-- moves with every change of an account or its public record here, and with every start
-- (the stores may have been written before it). Building the records of ten thousand
-- friends takes seconds, so their version is made without them.
local profiles_generation = now_ms();
local function profiles_changed() profiles_generation = profiles_generation + 1; end
module:hook("user-registered", profiles_changed);
module:hook("user-deleted", profiles_changed);

-- The friends section's version: the friend list with its roster version and the
-- generation of the records.
local function friends_version(friends, roster_version)
	return content_version(table.concat({ tostring(profiles_generation), tostring(roster_version),
		table.concat(friends, "\0") }, "\0"));
end

-- Set by the block "friendships made and ended" at the end: the friends made (a set) and
-- the names ended since the version the client holds.
local friends_since = function() return {}, {}; end

local function friends_section(user, held)
	local friends, roster_version, kept = friends_of(user);
	-- Hashing ten thousand names each time: kept with the list, for the generation it had.
	local version = kept.section_version;
	if kept.generation ~= profiles_generation or not version then
		version = friends_version(friends, roster_version);
		kept.section_version, kept.generation = version, profiles_generation;
	end
	local section = { wire.uint(1, version) };
	-- Unless the client holds this version, every friend as changed: the client makes each a
	-- contact and applies its profile; a friend made since that version as added, and one
	-- who is no friend any more as deleted.
	if held ~= version then
		local made, ended = friends_since(user, held, version);
		each_in_batches(friends, function(friend)
			section[#section + 1] = wire.msg(made[friend] and 2 or 3, public_profile(friend, version));
		end);
		for _, name in ipairs(ended) do section[#section + 1] = wire.bytes(4, name); end
	end
	return table.concat(section);
end

-- ---- the sections a request asks for ----
-- An AllSyncRequest names the sections it asks for (own profile 1, own settings 2,
-- assistant 3, friends 4, groups 5, channels 7, global parameters 8) and is answered with
-- those alone, in the answer's order (AllSyncResponse 2, 3, 5, 6, 8, 9; no assistant here):
-- otherwise the one-section syncs after sign-in and after pushes would carry every friend
-- again. A request that names none (an empty <req/>) asks for all of them.
local account_data_sections = {
	{ asked = 1, answer = 2, make = function(user) return public_profile(user, 1); end },
	{ asked = 2, answer = 3, make = function(user) return private_settings(user); end },
	{ asked = 4, answer = 5, make = function(user, fields)
		return friends_section(user, held_version(fields, 4));
	end },
	{ asked = 5, answer = 6, make = function(user, fields)
		return groups_section(user, held_version(fields, 5));
	end },
	{ asked = 7, answer = 8, make = function(user) return demo.channels_section(user); end },
	{ asked = 8, answer = 9, make = function() return demo.global_params(); end },
};
local function account_data(user, fields)
	local any = false;
	for no = 1, 8 do
		if fields[no] then any = true; end
	end
	local out = { ok_result };
	for _, section in ipairs(account_data_sections) do
		if not any or fields[section.asked] then
			out[#out + 1] = wire.msg(section.answer, section.make(user, fields));
		end
	end
	return table.concat(out);
end
-- ---- end of the sections a request asks for ----

serve("allinfosync", "allinfosync", function(user, fields)
	return account_data(user, fields);
end);

serve("allbotsinfosync", "allbotsinfosync", function(user, fields)
	return demo.bots_answer(ok_result, fields, user);
end);
serve("querychannel", "querychannel", function(_, fields)
	return demo.channel_query(ok_result, fields);
end);
serve("querybot", "querybot", function(_, fields) return demo.bot_query(ok_result, fields); end);
serve("channelarticlehistory", "channelarticlehistory", function(_, fields)
	return demo.article_history(ok_result, fields);
end);
serve("toparticle", "toparticle", function(_, fields)
	return demo.top_articles(ok_result, fields);
end);

-- GetSeaweedfsCapacityRequest { sessionId 1 } -> { result 1, currentcapacity 2, maxcapacity 3 }:
-- what a store holds is what its messages' files take, as the client describes them when an
-- upload completes (the "size" of the JSON in "message.prop.storage"); a message destroyed or
-- deleted gives its bytes back. The session "<self>_<self>" is the own cloud folder,
-- "<self>_<group>" a group's store (every member's files, as the member's copy of the group
-- holds them), "<self>" alone the files the account sent in all its one-to-one chats. Another
-- account's session is refused.
-- Its helpers are local to it: the module's main chunk is near Lua's 200 locals.
do
	local function stored_bytes(entry)
		if entry.destroyed then return 0; end
		local text = entry.xml:match("message%.prop%.storage</name>%s*<value[^>]*>([^<]*)</value>");
		if not text then return 0; end
		text = text:gsub("&quot;", "\""):gsub("&apos;", "'"):gsub("&lt;", "<"):gsub("&gt;", ">")
			:gsub("&amp;", "&");
		local storage = json.decode(text);
		local size = type(storage) == "table" and tonumber(storage.size);
		if not size or size < 0 or size ~= size then return 0; end
		return math.floor(size);
	end

	local function used_bytes(user, session_id)
		local used = 0;
		if session_id == user then
			for session, list in pairs(history_of(user)) do
				local peer = session:sub(#user + 2);
				if session:sub(1, #user + 1) == user .. "_" and not groups:get(peer) then
					for _, entry in ipairs(list) do
						if entry.src == user then used = used + stored_bytes(entry); end
					end
				end
			end
			return used;
		end
		if session_id:sub(1, #user + 1) ~= user .. "_" then
			return nil, refused(403, "Not a session of this account.");
		end
		local peer = session_id:sub(#user + 2);
		local group = groups:get(peer);
		if group and not is_member(group, user) then return nil, refused(403, "not a member"); end
		for _, entry in ipairs(session_list(user, session_id)) do used = used + stored_bytes(entry); end
		return used;
	end

	serve("seaweedfscapacity", "seaweedfscapacity", function(user, fields)
		local session = wire.first(fields, 1);
		if type(session) ~= "string" or session == "" then
			return { error = "bad-request", text = "sessionId missing" };
		end
		local used, refusal = used_bytes(user, session);
		if not used then return refusal; end
		return ok_result .. wire.uint(2, used) .. wire.uint(3, capacity_max);
	end);
end

-- GetUploadTokeRequest { policy 1, duration 2, receiver 3, type 4, size 5 }: a token for
-- one upload to the object store tessaly-service runs beside this server (its address
-- reaches the client through the deployment file and the server configuration). The
-- store takes any token: it listens on 127.0.0.1 only.
serve("uploadtoken", "uploadtoken", function(user, fields)
	local receiver = wire.first(fields, 3);
	if type(wire.first(fields, 1)) ~= "string" or type(receiver) ~= "string" or receiver == "" then
		return { error = "bad-request", text = "policy and receiver are required" };
	end
	local size = wire.first(fields, 5, 0);
	if math.type(size) ~= "integer" or size < 0 or size > capacity_max then
		return refused(413, "The file is larger than the cloud folder.");
	end
	local token = user .. ":" .. require "util.id".long();
	return ok_result .. wire.bytes(2, token);
end);

-- ---- the organisation directory: demo departments, every account public in one of them

-- Department { departmentId 1, name 2, count 3, parentDepartmentId 4, priority 5 }; the
-- accounts, in name order, take the leaf departments in turn.
local demo_departments = {
	{ id = 100, parent = 0, name = "Tessaly Demo", priority = 1 },
	{ id = 110, parent = 100, name = "Engineering", priority = 1 },
	{ id = 120, parent = 100, name = "Sales", priority = 2 },
};
local demo_leaves = { 110, 120 };

-- Every account with its department, in name order, kept in memory: the department requests
-- and every public record (the account data of ten thousand friends) would otherwise read
-- every account's file. It is read whole once, then each account written since is read
-- again before the next answer, so that no answer is older than the store:
--   - a write by this server (this module's, the authentication module's, an account made or
--     removed through the user manager) goes through the data manager, whose callback names
--     the account;
--   - tessaly-service and the test launcher write account files from outside while the
--     server runs (the seeded accounts, a desktop login's session, a new or changed account
--     of a test) and name each in the journal "tessaly_accounts_written.txt" beside the
--     stores, one name a line after the file is in place (ProsodyServer::writeStore).
do
	local datamanager = require "util.datamanager";
	local lfs = require "lfs";
	local journal = datamanager.getpath(nil, host, "tessaly_accounts_written", "txt");
	local people, by_name, written, journal_read = nil, {}, {}, 0;

	local function on_store(username, store_host, store, data)
		if store_host == host and store == "accounts" and type(username) == "string" then
			written[username] = true;
		end
		return username, store_host, store, data;
	end
	datamanager.add_callback(on_store);
	function module.unload() datamanager.remove_callback(on_store); end
	module:hook("user-deleted", function(event) written[event.username] = true; end);
	module:hook("user-registered", function(event) written[event.username] = true; end);

	local function entry(name, account)
		return { name = name, nickname = account.nickname or name,
			photo_thumb = account.photo_thumb, photo_original = account.photo_original };
	end
	-- The accounts in name order take the leaf departments in turn.
	local function place()
		people = {};
		for _, person in pairs(by_name) do people[#people + 1] = person; end
		table.sort(people, function(a, b) return a.name < b.name; end);
		for i, person in ipairs(people) do
			person.department = demo_leaves[(i - 1) % #demo_leaves + 1];
		end
	end
	-- The names the journal added since it was last read (whole lines only: a line being
	-- written is read the next time). False when it was started afresh.
	local function read_journal()
		local size = lfs.attributes(journal, "size") or 0;
		if size == journal_read then return true; end
		if size < journal_read then return false; end
		local file = io.open(journal, "rb");
		if not file then return false; end
		file:seek("set", journal_read);
		local text = file:read(size - journal_read) or "";
		file:close();
		local whole = text:match("^.*\n") or "";
		journal_read = journal_read + #whole;
		for name in whole:gmatch("([^\n]+)\n") do written[name] = true; end
		return true;
	end
	local function read_all()
		journal_read = lfs.attributes(journal, "size") or 0;
		written, by_name = {}, {};
		for name in accounts:users() do by_name[name] = entry(name, accounts:get(name) or {}); end
		place();
	end

	directory_people = function()
		if not people or not read_journal() then
			read_all();
			return people;
		end
		if next(written) == nil then return people; end
		local changed, names = written, false;
		written = {};
		for name in pairs(changed) do
			local account, err = accounts:get(name);
			if account == nil and err ~= nil then account = {}; end -- unreadable: listed, as before
			local person = by_name[name];
			if not account then
				if person then by_name[name], names = nil, true; end
			elseif person then
				local fresh = entry(name, account);
				person.nickname, person.photo_thumb = fresh.nickname, fresh.photo_thumb;
				person.photo_original = fresh.photo_original;
			else
				by_name[name], names = entry(name, account), true;
			end
		end
		if names then place(); end
		return people;
	end
	-- The directory's record of an account, nil when it has none.
	directory_person = function(name)
		directory_people();
		return by_name[name];
	end
end

-- The duty of the people of each leaf department.
local demo_duties = { [110] = "Engineer", [120] = "Account manager" };

-- The photo of an account's public record, as StrangerInfo carries it (photo_thumb_url 6,
-- photo_original_url 7), when it has one.
local function stranger_photo(account)
	if type(account.photo_thumb) ~= "string" then return ""; end
	return wire.bytes(6, account.photo_thumb) .. wire.bytes(7, account.photo_original or "");
end

-- StrangerInfo { username 1, nickname 2, photo 6 and 7, departmentId 10, duty 14 }
local function directory_entry(person)
	return wire.bytes(1, person.name) .. wire.bytes(2, person.nickname) .. stranger_photo(person)
		.. wire.uint(10, person.department) .. wire.bytes(14, demo_duties[person.department] or "");
end

-- syncMucStrangers 4 of the groups section: a member of the account's groups who is neither
-- the account nor its friend comes with his public record, as the directory gives it, once
-- in name order, so that the client names him as it names a friend (in the member list, a
-- message's sender line, the group's tips) and not by a blank.
group_strangers = function(user, mine, records)
	local friends = {};
	for _, friend in ipairs((friends_of(user))) do friends[friend] = true; end
	local seen, names = { [user] = true }, {};
	for _, name in ipairs(mine) do
		for _, member in ipairs(records[name].members or {}) do
			if not seen[member] and not friends[member] then
				seen[member] = true;
				names[#names + 1] = member;
			end
		end
	end
	table.sort(names);
	local out = {};
	for _, member in ipairs(names) do
		local person = directory_person(member);
		local account = not person and accounts:get(member);
		if person then
			out[#out + 1] = wire.msg(4, directory_entry(person));
		elseif account then
			out[#out + 1] = wire.msg(4, wire.bytes(1, member) .. wire.bytes(2, account.nickname or member));
		end
	end
	return table.concat(out);
end

-- The departments with their member counts (a department counts its sub-departments' too).
local function directory_departments(people)
	local counts = {};
	for _, person in ipairs(people) do
		local id = person.department;
		while id and id ~= 0 do
			counts[id] = (counts[id] or 0) + 1;
			local parent;
			for _, d in ipairs(demo_departments) do if d.id == id then parent = d.parent; end end
			id = parent;
		end
	end
	local out = {};
	for _, d in ipairs(demo_departments) do
		out[#out + 1] = wire.msg(2, wire.uint(1, d.id) .. wire.bytes(2, d.name)
			.. wire.uint(3, counts[d.id] or 0) .. wire.uint(4, d.parent) .. wire.uint(5, d.priority));
	end
	return table.concat(out);
end

local function page_of(list, index, len)
	local out = {};
	index = math.tointeger(index) or 0;
	len = math.tointeger(len) or 0;
	for i = index + 1, math.min(#list, index + len) do out[#out + 1] = list[i]; end
	return out;
end

-- PublicUserGetRequest { index 1, len 2, filter 3 } -> { result 1, totalCount 2,
-- publicUserList 3 }: the public people, those whose name or nickname holds the filter
-- (letter case aside) when there is one.
serve("publicuser", "publicuser", function(_, fields)
	local filter = wire.first(fields, 3, "");
	filter = type(filter) == "string" and filter:lower() or "";
	local found = {};
	for _, person in ipairs(directory_people()) do
		if filter == "" or person.name:lower():find(filter, 1, true)
			or person.nickname:lower():find(filter, 1, true) then
			found[#found + 1] = person;
		end
	end
	local out = { ok_result, wire.uint(2, #found) };
	for _, person in ipairs(page_of(found, wire.first(fields, 1, 0), wire.first(fields, 2, 0))) do
		out[#out + 1] = wire.msg(3, directory_entry(person));
	end
	return table.concat(out);
end);

-- PublicUserDepartmentRequest { departmentId 1, needDepartmentId 2, index 3, len 4 } ->
-- { result 1, department 2, totalCount 3, publicUserList 4 }: the departments and a page
-- of the department's own people (department 0: those without one, nobody here).
serve("publicuserdepartment", "publicuserdepartment", function(_, fields)
	local wanted = wire.first(fields, 1, 0);
	local people = directory_people();
	local members = {};
	for _, person in ipairs(people) do
		if person.department == wanted then members[#members + 1] = person; end
	end
	local out = { ok_result, directory_departments(people), wire.uint(3, #members) };
	for _, person in ipairs(page_of(members, wire.first(fields, 3, 0), wire.first(fields, 4, 0))) do
		out[#out + 1] = wire.msg(4, directory_entry(person));
	end
	return table.concat(out);
end);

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
	local kind = entry.xml:match("message%.prop%.ctrl%.msgtype</name>%s*<value[^>]*>(%a+)</value>");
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
local function session_peer(user, session)
	if type(session) ~= "string" then return nil; end
	local prefix = user .. "_";
	if session:sub(1, #prefix) ~= prefix then return nil; end
	local peer = session:sub(#prefix + 1);
	return peer ~= "" and peer or nil;
end

-- The newest message of a group's session pinned for the account (set with the pinned
-- messages further down): nil when none, or for a session of one to one.
function group_history.newest_pinned() return nil; end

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
local pulled_entry_status = function() return 0; end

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
			-- IMMessage { id 1, seqNo 2, timestamp 3, content 4, status 6, security 7 }
			out[#out + 1] = wire.msg(2, wire.bytes(1, entry.id) .. wire.uint(2, entry.seq)
				.. wire.uint(3, entry.ts) .. wire.bytes(4, entry.xml)
				.. wire.uint(6, entry.gone or pulled_entry_status(user, session, entry))
				.. wire.bool(7, entry.security));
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

local function push_to_other_clients(user, origin, path, payload)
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
local function serve_json(path, element, handler)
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

-- ---- what the members hear of a change to their group, as the service pushes it: a
-- message from the group's address to every client of each member signed in now (the acting
-- member's other clients too), on which each applies the change at once, tells it with a
-- tip and reads its groups again. A member signed out reads the group's state at sign-in.
--   membership   <x muc#user><item jid role nickname><actor jid/><reason/></item></x>: role
--                "none" for a member who left (reason "quit") or was removed ("kick"), the
--                member's own clients included; "moderator" for one who joined
--   disbanded    <x muc#user><item><reason>{"reason":"destory"}</reason></item></x> (the
--                service's own word)
--   properties   <x muc#roomupdate><roominfo>{"name", "protoinfo"}</roominfo></x> from
--                "<group>@<muc host>/<actor>": protoinfo the Base64 of
--                MucRoomUpdatePresenceMessage { update_fields 1 (MucRoomSetPropertiesRequest),
--                owner 3, versioncode 5, listversioncode 6 }; one push for each property changed, since a client applies only
--                the first it finds in one; a change of the managers names the member
--                whose role changed in an <item jid affiliation="admin"|"member"/> beside
--                the roominfo, as the list alone does not say it to a client that pulls the
--                push from its history and knows no list before it.
-- The membership, property and invitation pushes are events of the group's history: each
-- is kept in every member's session of the group under the session's next number, as a
-- message is, and carries that number and the server's time (message.prop.seqNo and
-- message.prop.timestamp, in a properties extension after the push's own element), so that
-- a client that pulls its history afresh (Sync Data) tells each one again at its place,
-- and one that missed it finds the gap. They are not counted as unread.
function group_history.event(user, name, push, ts)
	local session = user .. "_" .. name;
	local seq = next_seq(user, session);
	local props = st.stanza("properties", { xmlns = props_ns });
	for _, pair in ipairs({ { "message.prop.timestamp", tostring(ts) },
		{ "message.prop.seqNo", tostring(seq) } }) do
		props:tag("property"):text_tag("name", pair[1])
			:tag("value", { type = "string" }):text(pair[2]):up():up();
	end
	push:add_child(props);
	remember(user, session, { seq = seq, ts = ts, id = push.attr.id or "", xml = tostring(push),
		security = false });
	return push;
end

local group_push_count = 0;
local function group_push(name, users, from, x, keep)
	group_push_count = group_push_count + 1;
	local ts = now_ms();
	-- The service's own id, which no member can have taken before (guard.names_another).
	local id = "group-" .. ts .. "-" .. group_push_count .. "-" .. require "util.id".short();
	for _, user in ipairs(users) do
		local push = st.message({ from = from, to = user .. "@" .. host, id = id })
			:add_child(st.clone(x));
		if keep and exists(user) then group_history.event(user, name, push, ts); end
		local account = prosody.hosts[host].sessions[user];
		for _, session in pairs(account and account.sessions or {}) do
			local copy = st.clone(push);
			copy.attr.to = session.full_jid;
			session.send(copy);
		end
	end
end

local muc_user_ns = "http://jabber.org/protocol/muc#user";

-- A member joined ("moderator") or left ("none", reason "quit" or "kick"), by the actor.
local function membership_push(name, users, member, role, actor, reason)
	local account = accounts:get(member) or {};
	local x = st.stanza("x", { xmlns = muc_user_ns })
		:tag("item", { jid = member .. "@" .. host, role = role,
			affiliation = role == "none" and "none" or "member",
			nickname = account.nickname or member })
		:tag("actor", { jid = actor .. "@" .. host }):up()
		:text_tag("reason", reason);
	group_push(name, users, name .. "@" .. muc_host, x, true);
end

local function disband_push(name, users)
	local x = st.stanza("x", { xmlns = muc_user_ns })
		:tag("item", { affiliation = "none", role = "none" })
		:text_tag("reason", json.encode({ reason = "destory" }));
	group_push(name, users, name .. "@" .. muc_host, x);
end

-- update: the MucRoomSetPropertiesRequest fields after the group's name; owner: the new owner;
-- manager: { name, made } of the member made or unmade a manager.
-- The versions (versioncode 5, listversioncode 6) are the group's.
local function properties_push(name, users, actor, update, owner, manager)
	local version = (groups:get(name) or {}).version or 1;
	local info = wire.msg(1, wire.bytes(1, name) .. (update or ""))
		.. (owner and wire.bytes(3, owner) or "") .. wire.uint(5, version) .. wire.uint(6, version);
	local x = st.stanza("x", { xmlns = "http://jabber.org/protocol/muc#roomupdate" })
		:text_tag("roominfo", json.encode({ name = name, protoinfo = base64.encode(info) }));
	if manager then
		x:tag("item", { jid = manager.name .. "@" .. host,
			affiliation = manager.made and "admin" or "member" }):up();
	end
	group_push(name, users, name .. "@" .. muc_host .. "/" .. actor, x, true);
end

-- Tells the accounts that they are in a new group (or one they were invited back into): an
-- invitation from the group, on which each client reads its groups and greets the group.
-- Kept in each one's session of the group as its first event there (the client's "created"
-- or "joined" tip).
local function invite_to_group(name, users, inviter)
	local ts = now_ms();
	for _, user in ipairs(users) do
		local invite = st.message({ from = name .. "@" .. muc_host, to = user .. "@" .. host,
			id = "group-" .. ts .. "-invite-" .. user .. "-" .. require "util.id".short() })
			:tag("x", { xmlns = "http://jabber.org/protocol/muc#user" })
			:tag("invite", { from = inviter .. "@" .. host }):tag("reason"):up():up():up();
		module:send(group_history.event(user, name, invite, ts));
	end
end

-- A free bundle of those tessaly-service made at start for groups (the server cannot make
-- SM2 keys itself); nil when none is left.
local function take_group_bundle()
	for slot in group_bundles:users() do
		local record = group_bundles:get(slot);
		if record and record.bundle and not record.used then
			record.used = true;
			group_bundles:set(slot, record);
			return record.bundle;
		end
	end
end

serve_json("mucroom", "create", function(user, request)
	local name = request.name;
	if type(name) ~= "string" or not name:match("^" .. user:gsub("%W", "%%%0") .. "_%d+$") then
		return 400, "A new group is named <creator>_<number>.";
	end
	if groups:get(name) then return 409, "The group exists."; end
	local members = { user };
	for _, member in ipairs(type(request.members) == "table" and request.members or {}) do
		if type(member) == "string" and member ~= user and exists(member) then
			members[#members + 1] = member;
		end
	end
	local bundle = take_group_bundle();
	if not bundle then return 503, "No group key bundle is left; restart the service."; end
	groups:set(name, { owner = user, subject = type(request.subject) == "string" and request.subject
		or name, members = members, removed = {}, bundle = bundle, version = 1 });
	invite_to_group(name, members, user);
	return 0;
end);

serve_json("mucroom#kickmember", "kickmember", function(user, request)
	local name = request.name;
	local group = type(name) == "string" and groups:get(name);
	if not group or group.disbanded then return 404, "No such group."; end
	-- The owner removes any other member, a manager the members who are neither owner nor
	-- manager; a request naming one the asker may not remove changes nothing.
	local role = guard.role(group, user);
	if role ~= "owner" and role ~= "manager" then
		return 403, "Only the owner and the managers remove members.";
	end
	local leaving = {};
	for _, member in ipairs(type(request.membersToRemove) == "table" and request.membersToRemove or {}) do
		if member ~= user and is_member(group, member) then
			if role == "manager" and guard.role(group, member) ~= "member" then
				return 403, "A manager removes neither the owner nor another manager.";
			end
			leaving[member] = true;
		end
	end
	local kept, told, gone = {}, {}, {};
	for _, member in ipairs(group.members) do
		told[#told + 1] = member;
		if leaving[member] then
			group.removed[#group.removed + 1] = member;
			gone[#gone + 1] = member;
		else kept[#kept + 1] = member; end
	end
	group.members = kept;
	local managers = {};
	for _, manager in ipairs(group.managers or {}) do
		if not leaving[manager] then managers[#managers + 1] = manager; end
	end
	group.managers = managers;
	group.version = (group.version or 1) + 1;
	groups:set(name, group);
	-- Everyone who was a member hears of each removal, the removed member too.
	for _, member in ipairs(gone) do membership_push(name, told, member, "none", user, "kick"); end
	return 0;
end);

-- Leaving: "mucroom#quit" { name } by a member other than the owner (who hands the group
-- over or disbands it); disbanding: "mucroom#roomdestroy" { name } by the owner. A disbanded
-- group keeps its name, with its members as removed ones, so that their account data names it
-- as left; it has no members, so nobody writes to it or finds it again.
serve_json("mucroom#quit", "quit", function(user, request)
	local name = request.name;
	local group = type(name) == "string" and groups:get(name);
	if not group or group.disbanded then return 404, "No such group."; end
	if not is_member(group, user) then return 403, "Not a member of the group."; end
	if group.owner == user then return 403, "The owner hands the group over or disbands it."; end
	local told = { table.unpack(group.members) };
	local kept = {};
	for _, member in ipairs(group.members) do
		if member ~= user then kept[#kept + 1] = member; end
	end
	group.members = kept;
	group.removed[#group.removed + 1] = user;
	for i = #(group.managers or {}), 1, -1 do
		if group.managers[i] == user then table.remove(group.managers, i); end
	end
	group.version = (group.version or 1) + 1;
	groups:set(name, group);
	membership_push(name, told, user, "none", user, "quit");
	return 0;
end);

serve_json("mucroom#roomdestroy", "roomdestroy", function(user, request)
	local name = request.name;
	local group = type(name) == "string" and groups:get(name);
	if not group or group.disbanded then return 404, "No such group."; end
	if group.owner ~= user then return 403, "Only the owner disbands the group."; end
	local told = group.members;
	for _, member in ipairs(told) do group.removed[#group.removed + 1] = member; end
	group.members, group.managers, group.disbanded = {}, {}, true;
	group.version = (group.version or 1) + 1;
	groups:set(name, group);
	disband_push(name, told);
	return 0;
end);

-- ---- the own settings the settings page changes ----
-- "userpropertiesset": one setting as { key = "on" | "off" }; "user#setsearchswitch" the two
-- search switches, { orvoidsearch = "on" | "off" | "", phonesearch = ... } ("" unchanged).
local own_settings_changed = function() end; -- set at the end: the push of a change
local function store_own_settings(user, request, allowed)
	local stored = own_settings:get(user) or {};
	for key, value in pairs(request) do
		if not allowed[key] then return 400, "unknown setting " .. tostring(key); end
		if value == "on" or value == "off" then
			stored[key] = value == "on";
		elseif value ~= "" then
			return 400, "a setting is on or off";
		end
	end
	own_settings:set(user, stored);
	own_settings_changed(user, request);
	return 0;
end
serve_json("userpropertiesset", "userpropertise", function(user, request)
	return store_own_settings(user, request, { sendDestroyReceipts = true,
		sendRecvReadReceipts = true, showReceiptsLabel = true, secModeSwitchHidden = true,
		publicSwitch = true });
end);
serve_json("user#setsearchswitch", "user", function(user, request)
	return store_own_settings(user, request, { phonesearch = true, orvoidsearch = true });
end);
-- ---- end of the own settings ----

-- Entering every room of the account's groups: the rooms are entered with the account's
-- sessions when a group is made (below), so the request only needs its answer.
local join_ns = iq_ns("joinallmucroom");
local function on_join_all(event)
	local origin, stanza = event.origin, event.stanza;
	if stanza.attr.type ~= "get" and stanza.attr.type ~= "set" then return; end
	origin.send(st.reply(stanza));
	return true;
end
module:hook("iq/self/" .. join_ns .. ":joinallmucroom", on_join_all);
module:hook("iq/host/" .. join_ns .. ":joinallmucroom", on_join_all);

-- ---- chat messages: stamping, reflection, server receipt, history

local on_group_message; -- below

local stamped_names = { ["message.prop.timestamp"] = true, ["message.prop.seqNo"] = true };

local function property(props, name)
	for p in props:childtags("property") do
		if p:get_child_text("name") == name then return p:get_child_text("value"); end
	end
end

-- Pictures, voice clips, videos, files, cards, polls, reviews, shared channel articles and
-- shared pages travel as control messages by their type, yet they are content: numbered and
-- kept in the history like a text, so that a client pulling it afresh finds them again. Only
-- the other control words (receipts, destroys, calls) are control here.
local content_ctrl_kinds = { image = true, audio = true, video = true, file = true,
	card = true, muc_vote = true, muc_review = true, articles = true, webpage = true };

local function is_control(props)
	local kind = property(props, "message.prop.ctrl.msgtype");
	return kind ~= nil and not content_ctrl_kinds[kind];
end

local function set_properties(props, values)
	-- What the client wrote under the server's names is dropped first.
	props:maptags(function(p)
		if p.name == "property" and stamped_names[p:get_child_text("name") or ""] then return nil; end
		return p;
	end);
	for _, pair in ipairs(values) do
		props:tag("property"):text_tag("name", pair[1])
			:tag("value", { type = "string" }):text(pair[2]):up():up();
	end
end

local function stamp(stanza, ts, seq)
	local props = stanza:get_child("properties", props_ns);
	local values = { { "message.prop.timestamp", tostring(ts) } };
	if seq then values[#values + 1] = { "message.prop.seqNo", tostring(seq) }; end
	set_properties(props, values);
	return stanza;
end

-- The demo channel's article and the demo bot's share, each stamped with the first number of
-- its session and the demo's date, in an account's history from its first use on (kept like
-- any message).
seed_demo = function(user, h)
	if not accounts:get(user) then return; end
	for _, message in ipairs(demo.messages(user, host, props_ns)) do
		if not h[message.session] or #h[message.session] == 0 then
			local ts = demo.created;
			local stanza = stamp(message.stanza, ts, 1);
			remember(user, message.session, { seq = 1, ts = ts, id = message.id,
				xml = tostring(stanza), security = false, src = message.src });
			count_unread(user, message.session);
		end
	end
end

local function is_secure(stanza)
	local props = stanza:get_child("properties", props_ns);
	local v = props and property(props, "message.prop.security");
	return v == "1" or v == "true";
end

-- Accounts are never removed while the service runs: one found stays known, which spares
-- a read of its record for every message.
local known_users = {};
local function user_known(user)
	if known_users[user] then return true; end
	local found = usermanager.user_exists(user, host);
	if found then known_users[user] = true; end
	return found;
end

local function send_to_account(user, stanza)
	local account = prosody.hosts[host].sessions[user];
	if not account then return; end
	for _, session in pairs(account.sessions) do
		local copy = st.clone(stanza);
		copy.attr.to = session.full_jid;
		session.send(copy);
	end
end

-- ---- what a member sends, as the service takes it: it relays and keeps from a member only
-- messages of the chat types and the control messages of their roads, never one carrying a
-- group push's children (the service's own pushes come from a group's address, and every
-- client applies them), and no message takes an id that names another sender's entry of its
-- session (a client finds a message, and the service its statuses, destroys, burns and
-- marks, by that id).

guard.push_ns = "http://jabber.org/protocol/muc"; -- muc, muc#user, muc#roomupdate, ...
-- The control messages a member sends to a group's room; the others have their own roads.
guard.room_controls = { screenshot = true, translate_atten_msg = true };
-- The one-to-one receipts whose body names a message of the chat's other side.
guard.receipt_kinds = { recv_receipts = true, read_receipts = true, destroy_receipts = true };

-- Whether the stanza carries what only a group push carries: an x of the multi-user chat's
-- namespaces (a membership, an invitation, the settings, a member's name in the group) or a
-- body naming a group as a join application's notice does.
function guard.carries_push(stanza)
	for _, child in ipairs(stanza.tags) do
		local ns = child.attr.xmlns or "";
		if child.name == "x" and ns:sub(1, #guard.push_ns) == guard.push_ns then return true; end
	end
	local body = stanza:get_child_text("body");
	if not body or not body:find("mucroomname", 1, true) then return false; end
	if stanza.attr.type == nil or stanza.attr.type == "normal" then return true; end
	local decoded = json.decode(body);
	return type(decoded) == "table" and decoded.mucroomname ~= nil;
end

-- Why the service does not relay a member's message to a group's room (to_group) or to an
-- account: an error condition and its text; nil when it relays it. A message that is kept
-- (not a control message) has the chat type of its road ("group" or "single") and an id that
-- is its uid too.
function guard.message_refusal(stanza, props, to_group)
	if guard.carries_push(stanza) then
		return "not-acceptable", "a group push comes from the service alone";
	end
	local control = is_control(props);
	if to_group then
		if stanza.attr.type ~= "groupchat" then
			return "not-acceptable", "a group message is of type groupchat";
		end
		if control and not guard.room_controls[property(props, "message.prop.ctrl.msgtype")] then
			return "not-acceptable", "this control message has a road of its own";
		end
	end
	if control then return nil; end
	if property(props, "message.prop.chattype") ~= (to_group and "group" or "single") then
		return "not-acceptable", "not a message of this chat's type";
	end
	local id = stanza.attr.id or "";
	if id == "" then return "bad-request", "a message has an id"; end
	local uid = property(props, "message.prop.id");
	if uid ~= nil and uid ~= id then return "bad-request", "a message's uid is its id"; end
end

-- Whether the id names an entry of another sender (a group's event too) in one of the
-- sessions, { { account, session }, ... }.
function guard.names_another(id, sender, sessions)
	for _, pair in ipairs(sessions) do
		local entry = known_entry(pair[1], pair[2], id);
		if entry and entry.src ~= sender then return true; end
	end
	return false;
end

-- The entry of the writer's message `id` in the chat of writer and reader, as either side
-- keeps it; nil when the id names none of the writer's messages there.
function guard.message_of(writer, reader, id)
	for _, pair in ipairs({ { writer, reader }, { reader, writer } }) do
		local entry = known_entry(pair[1], pair[1] .. "_" .. pair[2], id);
		if entry and entry.src == writer then return entry; end
	end
end

-- The account's role in the group: "owner", "manager", "member" or nil.
function guard.role(group, user)
	if group.owner == user then return "owner"; end
	if not is_member(group, user) then return nil; end
	for _, manager in ipairs(type(group.managers) == "table" and group.managers or {}) do
		if manager == user then return "manager"; end
	end
	return "member";
end

function guard.decides(group, user)
	local role = guard.role(group, user);
	return role == "owner" or role == "manager";
end

-- Whether the account may mark a message (the entry) of the group for attention or unmark
-- it: the owner and the managers any member's message; a member only its own, while the
-- group lets members send attention messages (memberSendTopMessage, on until turned off) and
-- is not muted (only_owner_voice).
function guard.may_mark(group, user, entry)
	if entry.src == nil then return false; end
	if guard.decides(group, user) then return true; end
	local switches = group.switches or {};
	return is_member(group, user) and entry.src == user and switches[16] ~= false
		and switches[8] ~= true;
end

function guard.attention_sent(props)
	local v = property(props, "message.prop.attention");
	return v ~= nil and v ~= "" and v ~= "0" and v ~= "false";
end

-- The message goes out as an ordinary one: without the attention mark it may not carry.
function guard.unmark(props)
	props:maptags(function(p)
		local key = p.name == "property" and p:get_child_text("name");
		if key == "message.prop.attention" or key == "message.prop.attentionsender" then
			return nil;
		end
		return p;
	end);
end

function guard.set_body(stanza, text)
	local body = stanza:get_child("body");
	if not body then return; end
	for i = #body, 1, -1 do body[i] = nil; end
	body.tags = {};
	body[1] = text;
end

function guard.refuse(origin, stanza, condition, text, what)
	module:log("info", "tessaly-service: refused %s of %s: %s", what, origin.username or "?", text);
	if stanza.attr.type == "error" then return true; end
	origin.send(st.error_reply(stanza, (condition == "forbidden" or condition == "item-not-found"
		or condition == "conflict") and "cancel" or "modify", condition, text));
	return true;
end
-- ---- end of what a member sends

-- A group text names its own group's room as its chat ("message.prop.with"), by which its
-- members' clients take it: one that names another chat, or none, would be refused by each
-- of them, so it is neither kept nor counted unread for anybody.
local function names_another_chat(props, name)
	local with = property(props, "message.prop.with");
	if type(with) ~= "string" then return true; end
	local node, with_host, resource = jid.split(with);
	return node ~= name or with_host ~= muc_host or resource ~= nil;
end

-- A message to a group goes from here to each member's account, stamped with the member's
-- own sequence number of the group's session, from "<group>@<muc host>/<sender>"; a member
-- who is offline pulls it from the history at sign-in. Only members may write.
on_group_message = function(origin, stanza, name, props)
	local sender = origin.username;
	local group = groups:get(name);
	if not group or not is_member(group, sender) then
		origin.send(st.error_reply(stanza, "auth", "forbidden", "not a member of the group"));
		return true;
	end
	local what = "a message to group " .. name;
	local condition, text = guard.message_refusal(stanza, props, true);
	if condition then return guard.refuse(origin, stanza, condition, text, what); end
	local ts = now_ms();
	local control = is_control(props);
	local id = stanza.attr.id or "";
	if not control and names_another_chat(props, name) then
		return guard.refuse(origin, stanza, "not-acceptable", "a group text names its own room", what);
	end
	if not control then
		local sessions = {};
		for _, member in ipairs(group.members) do
			sessions[#sessions + 1] = { member, member .. "_" .. name };
		end
		if guard.names_another(id, sender, sessions) then
			return guard.refuse(origin, stanza, "conflict", "the id names another message", what);
		end
		if guard.attention_sent(props) and not guard.may_mark(group, sender, { src = sender }) then
			module:log("info", "tessaly-service: %s may not send attention messages in %s",
				sender, name);
			guard.unmark(props);
		end
	elseif property(props, "message.prop.ctrl.msgtype") == "translate_atten_msg" then
		-- A mark for attention: of a message of the group's this member may mark.
		local entry = known_entry(sender, sender .. "_" .. name, stanza:get_child_text("body") or "");
		local uid = property(props, "message.prop.id");
		if not entry or entry.destroyed or (uid ~= nil and uid ~= entry.id)
			or not guard.may_mark(group, sender, entry) then
			return guard.refuse(origin, stanza, "forbidden", "not a message this member marks", what);
		end
	end
	local security = is_secure(stanza);
	local room = name .. "@" .. muc_host;
	for _, member in ipairs(group.members) do
		local copy = st.clone(stanza);
		-- Every copy comes from the room in the sender's name, the sender's own too: its
		-- client knows its reflection by the id, and its other clients (and a later pull of
		-- its history) know the sender by the name after the "/", as in any member's copy.
		copy.attr.from = room .. "/" .. sender;
		copy.attr.to = member .. "@" .. host;
		local session = member .. "_" .. name;
		local known = not control and known_entry(member, session, id);
		local seq = known and known.seq or (not control and next_seq(member, session) or nil);
		stamp(copy, known and known.ts or ts, seq);
		if seq and not known then
			remember(member, session, { seq = seq, ts = ts, id = id, xml = tostring(copy),
				security = security, src = sender });
			if member ~= sender then count_unread(member, session); end
		end
		-- Straight to the member's clients: Prosody delivers no group message to a bare
		-- address, and one signed out now pulls it from its history at sign-in. A resend
		-- reaches only its sender again.
		if member == sender or not known then send_to_account(member, copy); end
	end
	origin.send(st.message({ from = host }):tag("received",
		{ xmlns = receipts_ns, id = id, timestamp = tostring(ts) }));
	return true;
end

-- ---- remote destroy: "<peer>@remotedestroy.<domain>" and "gremotedestroy.<domain>"
--
-- A command removes messages from the other side's client and from the service's history
-- of both sides (a client that pulls the history later finds them listed as Deleted, and
-- leaves them out); the receipt a client sends once it carried a command out goes back to
-- the command's sender. The service acts for the sender: the peer gets the command from
-- "<sender>@remotedestroy.<domain>", a group's members from "<group>@<muc host>/<sender>",
-- stamped with the server's time. Each is confirmed to its sender by a server receipt,
-- which ends the client's resends. A member removes only its own messages of a group.

local destroy_host = "remotedestroy." .. host;
local group_destroy_host = "gremotedestroy." .. host;

local function server_receipt(origin, id, ts)
	origin.send(st.message({ from = host }):tag("received",
		{ xmlns = receipts_ns, id = id, timestamp = tostring(ts or now_ms()) }));
end

local function id_set(list)
	local set = {};
	for _, id in ipairs(type(list) == "table" and list or {}) do
		if type(id) == "string" and id ~= "" then set[id] = true; end
	end
	return set;
end

-- The one-to-one commands and their receipts by what their body names: one message's id,
-- a list of ids ({"destroy_msgs_id_list_key": [...]}) or the whole chat (the requester's
-- address).
local peer_destroy_kinds = { remote_destroy = "one", bulk_remote_destroy = "list",
	jid_remote_destroy = "all", remote_destroy_receipts = "one",
	bulk_remote_destroy_receipts = "list", jid_destroy_all_receipts = "all" };

-- The whole chats whose destroy an account asked for, by requester and peer, kept across
-- restarts: a receipt of a whole chat's destroy answers only such a request.
guard.whole_destroys = module:open_store("tessaly_destroys_asked");

-- Whether `requester` asked the destroy of its message `id` of the chat with `reader`: the
-- requester's entry of that id, on either side, is gone by a remote destroy.
function guard.destroy_asked(requester, reader, id)
	if type(id) ~= "string" or id == "" then return false; end
	for _, pair in ipairs({ { requester, reader }, { reader, requester } }) do
		local entry = known_entry(pair[1], pair[1] .. "_" .. pair[2], id);
		if entry and entry.src == requester and entry.gone == 8 then return true; end
	end
	return false;
end

function guard.whole_destroy_asked(requester, peer)
	local asked = guard.whole_destroys:get(requester);
	return type(asked) == "table" and asked[peer] == true;
end

-- A one-to-one destroy or its receipt from `sender` to `peer`, on either road (the destroy
-- host or the peer's own address). A command acts on the sender's own messages of the chat,
-- and the peer is carried only those of them it names; a receipt answers a destroy the peer
-- asked of the sender: it names only the peer's messages whose destroy the peer asked for,
-- or (an empty list, a whole chat's receipt) a whole chat's destroy the peer asked for.
-- Refused: a command that names none of the sender's messages there, a receipt that names
-- nothing the peer asked to destroy, a whole chat's command or receipt in another's name.
-- nil when it goes on (a command has acted on the history of both sides), else the refusal's
-- condition and text.
function guard.peer_destroy(sender, peer, stanza, word)
	local kind = peer_destroy_kinds[word];
	if not kind then return "bad-request", "not a remote destroy"; end
	local receipt = word:sub(-#"_receipts") == "_receipts";
	local function named(id)
		if receipt then return guard.destroy_asked(peer, sender, id); end
		return type(id) == "string" and id ~= "" and guard.message_of(sender, peer, id) ~= nil;
	end
	local body = stanza:get_child_text("body") or "";
	local matches;
	if kind == "one" then
		if not named(body) then
			if receipt then return "item-not-found", "no destroy of that message was asked"; end
			return "item-not-found", "no such message of the chat";
		end
		matches = function(entry) return entry.id == body and entry.src == sender; end;
	elseif kind == "list" then
		local decoded = json.decode(body);
		local asked = type(decoded) == "table" and decoded.destroy_msgs_id_list_key;
		if type(asked) ~= "table" then return "bad-request", "no list of messages"; end
		if #asked == 0 and receipt then
			if not guard.whole_destroy_asked(peer, sender) then
				return "item-not-found", "no destroy of that chat was asked";
			end
		else
			local kept = {};
			for _, id in ipairs(asked) do
				if named(id) then kept[#kept + 1] = id; end
			end
			if #kept == 0 then
				if receipt then return "item-not-found", "no destroy of those messages was asked"; end
				return "item-not-found", "no such message of the chat";
			end
			if #kept < #asked then
				decoded.destroy_msgs_id_list_key = kept;
				guard.set_body(stanza, json.encode(decoded));
			end
			local ids = id_set(kept);
			matches = function(entry) return ids[entry.id] and entry.src == sender; end;
		end
	else
		if jid.split(body) ~= sender then
			return "forbidden", "a whole chat's destroy is the requester's";
		end
		if receipt and not guard.whole_destroy_asked(peer, sender) then
			return "item-not-found", "no destroy of that chat was asked";
		end
		matches = function(entry) return entry.src == sender; end;
	end
	if not receipt then
		destroy_entries(sender, sender .. "_" .. peer, matches, 8);
		if peer ~= sender then destroy_entries(peer, peer .. "_" .. sender, matches, 8); end
		if kind == "all" then
			local asked = guard.whole_destroys:get(sender);
			if type(asked) ~= "table" then asked = {}; end
			asked[peer] = true;
			local ok, err = guard.whole_destroys:set(sender, asked);
			if not ok then module:log("error", "cannot keep a destroy of %s: %s", sender, tostring(err)); end
		end
	end
end

local function on_peer_destroy(origin, stanza, peer, props)
	local sender = origin.username;
	local word = property(props, "message.prop.ctrl.msgtype") or "";
	local what = "a remote destroy to " .. peer;
	if not peer_destroy_kinds[word] then
		return guard.refuse(origin, stanza, "bad-request", "not a remote destroy", what);
	end
	if guard.carries_push(stanza) then
		return guard.refuse(origin, stanza, "not-acceptable", "a group push comes from the service alone", what);
	end
	if not user_known(peer) then
		return guard.refuse(origin, stanza, "item-not-found", "no such account", what);
	end
	local condition, text = guard.peer_destroy(sender, peer, stanza, word);
	if condition then return guard.refuse(origin, stanza, condition, text, what); end
	local ts = now_ms();
	local copy = st.clone(stanza);
	copy.attr.from = sender .. "@" .. destroy_host;
	copy.attr.to = peer .. "@" .. host;
	stamp(copy, ts, nil);
	module:send(copy); -- kept offline for an account that is signed out
	server_receipt(origin, stanza.attr.id or "", ts);
	return true;
end

local group_destroy_kinds = { bulk_remote_destroy = "list", room_remote_destroy = "all",
	muc_remote_destroy_receipts = "receipt", room_remote_destroy_receipts = "receipt" };

-- A member destroys its own messages of a group, where the group allows it (its remote
-- destroy switch, on until turned off; the owner and the managers always): the members get
-- the command with only those of the ids that name the member's own messages, and one that
-- names none is refused.
local function on_group_destroy(origin, stanza)
	local sender = origin.username;
	local props = stanza:get_child("properties", props_ns);
	local kind = props and group_destroy_kinds[property(props, "message.prop.ctrl.msgtype") or ""];
	local request = json.decode(stanza:get_child_text("body") or "");
	local name = type(request) == "table" and request.mucroom;
	local group = type(name) == "string" and groups:get(name);
	local what = "a group remote destroy";
	if not kind or not name then
		return guard.refuse(origin, stanza, "bad-request", "not a group remote destroy", what);
	end
	if guard.carries_push(stanza) then
		return guard.refuse(origin, stanza, "not-acceptable", "a group push comes from the service alone", what);
	end
	if not group or not is_member(group, sender) then
		origin.send(st.error_reply(stanza, "auth", "forbidden", "not a member of the group"));
		return true;
	end
	local ts = now_ms();
	-- The members' receipts end here: the sender's client does not wait for them.
	if kind ~= "receipt" then
		if (group.switches or {})[20] == false and not guard.decides(group, sender) then
			return guard.refuse(origin, stanza, "forbidden", "the group allows no remote destroy", what);
		end
		local ids;
		if kind == "list" then
			local asked = type(request.messageidlist) == "table" and request.messageidlist or {};
			local kept = {};
			for _, id in ipairs(asked) do
				local entry = type(id) == "string" and known_entry(sender, sender .. "_" .. name, id);
				if entry and entry.src == sender then kept[#kept + 1] = id; end
			end
			if #kept == 0 then
				return guard.refuse(origin, stanza, "item-not-found", "no message of the sender's", what);
			end
			if #kept < #asked then
				request.messageidlist = kept;
				guard.set_body(stanza, json.encode(request));
			end
			ids = id_set(kept);
		end
		local function matches(entry)
			return entry.src == sender and (not ids or ids[entry.id]);
		end
		local room = name .. "@" .. muc_host;
		for _, member in ipairs(group.members) do
			destroy_entries(member, member .. "_" .. name, matches, 8);
			if member ~= sender then
				local copy = st.clone(stanza);
				copy.attr.from = room .. "/" .. sender;
				copy.attr.to = member .. "@" .. host;
				stamp(copy, ts, nil);
				module:send(copy);
			end
		end
	end
	server_receipt(origin, stanza.attr.id or "", ts);
	return true;
end

local function on_chat_message(event)
	local origin, stanza = event.origin, event.stanza;
	if origin.type ~= "c2s" or not origin.username then return; end
	local props = stanza:get_child("properties", props_ns);
	if not props then return; end
	local sender = origin.username;
	local peer, peer_host;
	if event.to_self or stanza.attr.to == nil then
		peer, peer_host = sender, host;
	else
		peer, peer_host = jid.split(stanza.attr.to);
	end
	if stanza.attr.type == "error" then
		-- An error goes back as it is, kept nowhere; none goes to a group, nor as a push.
		if peer_host == muc_host or guard.carries_push(stanza) then return true; end
		return;
	end
	if peer_host == muc_host and peer then return on_group_message(origin, stanza, peer, props); end
	if peer_host == destroy_host and peer then return on_peer_destroy(origin, stanza, peer, props); end
	if peer_host ~= host or not peer then return; end -- components route as they are
	if not user_known(peer) then return; end -- Prosody bounces it
	local what = "a message to " .. peer;
	local condition, text = guard.message_refusal(stanza, props, false);
	if condition then return guard.refuse(origin, stanza, condition, text, what); end
	if not is_control(props) and guard.names_another(stanza.attr.id, sender,
		{ { sender, sender .. "_" .. peer }, { peer, peer .. "_" .. sender } }) then
		return guard.refuse(origin, stanza, "conflict", "the id names another message", what);
	end
	-- A destroy or its receipt straight to the peer is held to what it may name on the
	-- destroy host (the own account's other clients take what it sends for its own chats).
	local word = property(props, "message.prop.ctrl.msgtype") or "";
	if peer_destroy_kinds[word] and peer ~= sender then
		local refusal, why = guard.peer_destroy(sender, peer, stanza, word);
		if refusal then return guard.refuse(origin, stanza, refusal, why, what); end
	end
	-- A receipt names a message the other side wrote in this chat.
	if guard.receipt_kinds[property(props, "message.prop.ctrl.msgtype") or ""]
		and not guard.message_of(peer, sender, stanza:get_child_text("body") or "") then
		return guard.refuse(origin, stanza, "item-not-found", "no such message of the chat", what);
	end
	-- The sender is the stream's, whatever the stanza says.
	stanza.attr.from = origin.full_jid;
	local ts = now_ms();
	local control = is_control(props);
	local id = stanza.attr.id or "";
	local security = is_secure(stanza);

	local reflection = st.clone(stanza);
	reflection.attr.from = origin.full_jid;
	reflection.attr.to = peer .. "@" .. host;
	local own_session = sender .. "_" .. peer;
	local own_known = not control and known_entry(sender, own_session, id);
	local own_seq = own_known and own_known.seq or (not control and next_seq(sender, own_session) or nil);
	stamp(reflection, own_known and own_known.ts or ts, own_seq);
	if own_seq and not own_known then
		remember(sender, own_session, { seq = own_seq, ts = ts, id = id,
			xml = tostring(reflection), security = security, src = sender });
	end

	local their_known_any = false;
	if peer ~= sender then
		local their_session = peer .. "_" .. sender;
		local their_known = not control and known_entry(peer, their_session, id);
		their_known_any = their_known and true or false;
		local their_seq = their_known and their_known.seq
			or (not control and next_seq(peer, their_session) or nil);
		stamp(stanza, their_known and their_known.ts or ts, their_seq);
		if their_seq and not their_known then
			remember(peer, their_session, { seq = their_seq, ts = ts, id = id,
				xml = tostring(stanza), security = security, src = sender });
			count_unread(peer, their_session);
		end
	end

	send_to_account(sender, reflection);
	origin.send(st.message({ from = host }):tag("received",
		{ xmlns = receipts_ns, id = id, timestamp = tostring(ts) }));
	-- A message to the own account is the reflection itself; a resend of a message the
	-- recipient already has is only reflected again (it catches up on anything it missed
	-- from its history).
	if peer == sender or (not control and their_known_any) then return true; end
end

-- The client confirms each message it received to "serverreceipts.<domain>"; the service
-- takes the confirmation (a real one stops resending there) instead of bouncing it.
local receipts_host = "serverreceipts." .. host;
module:hook("pre-message/host", function(event)
	local stanza = event.stanza;
	if stanza.attr.to == group_destroy_host and event.origin.type == "c2s"
		and event.origin.username then
		return on_group_destroy(event.origin, stanza);
	end
	if stanza.attr.to ~= receipts_host then return; end
	local received = stanza:get_child("received", receipts_ns);
	module:log("debug", "tessaly-service: %s confirmed %s", event.origin.username or "?",
		received and received.attr.id or "nothing");
	return true;
end, 10);

-- ---- the per-peer settings' requests: {"alias", "name"} for a friend's alias (an empty
-- alias removes it), {"jid", "pushstatus": "open"|"close"} for a user's or a group's push

serve_json("userexpropertiesset", "userexproperties", function(user, request)
	local friend, alias = request.name, request.alias;
	if type(friend) ~= "string" or type(alias) ~= "string" then
		return 400, "The friend and the alias are required.";
	end
	local is_friend = false;
	for _, name in ipairs((friends_of(user))) do
		if name == friend then is_friend = true; end
	end
	if not is_friend then return 403, "Only a friend gets an alias."; end
	local record = peer_settings_of(user);
	record.alias[friend] = alias ~= "" and alias or nil;
	peer_settings:set(user, record);
	return 0;
end);

serve_json("userprop#pushstatus", "pushstatus", function(user, request)
	local node = type(request.jid) == "string" and jid.split(request.jid);
	local state = request.pushstatus;
	if not node or node == "" or (state ~= "open" and state ~= "close") then
		return 400, "The peer and the state are required.";
	end
	local record = peer_settings_of(user);
	record.push[node] = state == "open";
	peer_settings:set(user, record);
	return 0;
end);

-- UserBasicGetRequest { filter 1 } -> UserBasicGetResponse { result 1, users 2
-- (UserBasicSearchInfo { user 1 (StrangerInfo { username 1, nickname 2, photo 6 and 7 }),
-- isFriend 2 }) }:
-- the public record of the account named, for a stranger's profile.
serve("userbasic", "userbasic", function(user, fields)
	local name = wire.first(fields, 1);
	if type(name) ~= "string" or name == "" then
		return { error = "bad-request", text = "filter missing" };
	end
	if not exists(name) then return ok_result; end
	local is_friend = false;
	for _, friend in ipairs((friends_of(user))) do
		if friend == name then is_friend = true; end
	end
	local account = accounts:get(name) or {};
	local stranger = wire.bytes(1, name) .. wire.bytes(2, account.nickname or name)
		.. stranger_photo(account);
	return ok_result .. wire.msg(2, wire.msg(1, stranger) .. wire.bool(2, is_friend));
end);

-- ---- end of the per-peer settings' requests

-- ---- The channel, bot and workspace windows (tessaly_demo.lib.lua) ----
-- Subscriptions: the block "subscriptions of the demo channel and bots" at the end. The
-- workspace catalogue is the demo one.
serve("externalapplications", "externalapplications", function()
	return demo.workspace(ok_result);
end);

module:hook("pre-message/bare", on_chat_message, 10);
module:hook("pre-message/full", on_chat_message, 10);

module:log("info", "tessaly-service: serving %s on %s", base, host);

-- ---- join applications: "mucroom#sub" applies to a group (kept for its owner and
-- managers, who hear of it by a notice), "mucroom#request_new" lists the applications an
-- account decides on ("direction" "from") and its own ("to"), "mucroom#reply" allows or
-- rejects them (the owner's or a manager's); an allowed applicant becomes a member. Own
-- public record: "userpublicinfo" changes the own nickname.
-- Store tessaly_join_requests: { [applicant] = reason } per group.

local join_requests = module:open_store("tessaly_join_requests");

local function deciders_of(group)
	local out = { group.owner };
	for _, manager in ipairs(type(group.managers) == "table" and group.managers or {}) do
		if manager ~= group.owner then out[#out + 1] = manager; end
	end
	return out;
end

local function decides(group, user)
	for _, decider in ipairs(deciders_of(group)) do
		if decider == user then return true; end
	end
	return false;
end

-- The notice a client reads as a join application or its answer: a message without type
-- whose body is JSON with "mucroomname", from the server.
local function join_notice(user, fields)
	send_to_account(user, st.message({ from = host, id = "join-" .. now_ms() })
		:tag("body"):text(json.encode(fields)));
end

serve_json("mucroom#sub", "mucroom", function(user, request)
	local name = request.mucroomname;
	local group = type(name) == "string" and groups:get(name);
	if not group or group.disbanded then return 404, "No such group."; end
	if is_member(group, user) then return 409, "Already a member."; end
	local pending = join_requests:get(name) or {};
	pending[user] = type(request.reason) == "string" and request.reason or "";
	join_requests:set(name, pending);
	for _, decider in ipairs(deciders_of(group)) do
		join_notice(decider, { mucroomname = name, requester = user, reason = pending[user] });
	end
	return 0;
end);

local request_new_ns = iq_ns("mucroom#request_new");
local function on_request_new(event)
	local origin, stanza = event.origin, event.stanza;
	if stanza.attr.type ~= "get" then return; end
	if origin.type ~= "c2s" or not origin.username then
		origin.send(st.error_reply(stanza, "auth", "not-authorized"));
		return true;
	end
	local user = origin.username;
	local out = {};
	for name in join_requests:users() do
		local group = groups:get(name);
		local pending = join_requests:get(name) or {};
		if group then
			local applicants = {};
			for applicant in pairs(pending) do applicants[#applicants + 1] = applicant; end
			table.sort(applicants);
			for _, applicant in ipairs(applicants) do
				if decides(group, user) then
					out[#out + 1] = { mucroomname = name, requester = applicant,
						reason = pending[applicant], direction = "from" };
				elseif applicant == user then
					out[#out + 1] = { mucroomname = name, requester = applicant,
						reason = pending[applicant], direction = "to", owner = group.owner,
						orvoid = "", subject = group.subject or name, description = "{}" };
				end
			end
		end
	end
	origin.send(st.reply(stanza):tag("mucroom", { xmlns = request_new_ns })
		:text_tag("result", #out == 0 and "[]" or json.encode(out)));
	return true;
end
module:hook("iq/host/" .. request_new_ns .. ":mucroom", on_request_new);
module:hook("iq/self/" .. request_new_ns .. ":mucroom", on_request_new);

serve_json("mucroom#reply", "mucroom", function(user, request)
	if type(request) ~= "table" or #request == 0 then return 400, "No applications."; end
	for _, answer in ipairs(request) do
		local group = type(answer) == "table" and type(answer.mucroomname) == "string"
			and groups:get(answer.mucroomname);
		if not group then return 404, "No such group."; end
		if not decides(group, user) then return 403, "Only the owner or a manager decides."; end
	end
	local changed = {};
	for _, answer in ipairs(request) do
		local name, applicant = answer.mucroomname, answer.requester;
		local group = type(name) == "string" and groups:get(name);
		if not group then return 404, "No such group."; end
		if not decides(group, user) then return 403, "Only the owner or a manager decides."; end
		local pending = join_requests:get(name) or {};
		if type(applicant) == "string" and pending[applicant] ~= nil then
			pending[applicant] = nil;
			join_requests:set(name, next(pending) and pending or nil);
			local allowed = answer.reply == "allow";
			if allowed and exists(applicant) and not is_member(group, applicant) then
				group.members[#group.members + 1] = applicant;
				group.version = (group.version or 1) + 1;
				groups:set(name, group);
				changed[name] = changed[name] or {};
				changed[name][applicant] = true;
			end
			-- The applicant hears of the answer, and of an allowed one every decider too (their
			-- clients then fetch the records again, without this one; a refusal they made
			-- themselves has left their records already).
			local told = { applicant };
			if allowed then
				for _, decider in ipairs(deciders_of(group)) do told[#told + 1] = decider; end
			end
			for _, whom in ipairs(told) do
				join_notice(whom, { mucroomname = name, reply = allowed and "allow" or "reject",
					requester_username = applicant });
			end
		end
	end
	-- The members hear of each member an owner or a manager let in; the applicant was told above.
	for name, applicants in pairs(changed) do
		local told = {};
		for _, member in ipairs(groups:get(name).members) do
			if not applicants[member] then told[#told + 1] = member; end
		end
		for applicant in pairs(applicants) do
			membership_push(name, told, applicant, "moderator", user, "allow");
		end
	end
	return 0;
end);

-- UserPublicSetRequest { nickname 3 }: the nickname is kept, and what the keepers below
-- (own_public_keepers, filled at the end of this module) take; the other fields are answered
-- and not stored.
local own_public_keepers = {};
local own_public_changed = function() end; -- set at the end: the push of a change
serve("userpublicinfo", "userpublicinfo", function(user, fields)
	-- The public id and the labels: the block "own public id and labels" at the end.
	local refusal = own_public_change(user, fields);
	if refusal then return refusal; end
	local account = accounts:get(user) or {};
	local nickname = wire.first(fields, 3);
	local renamed = type(nickname) == "string" and nickname ~= "" and nickname ~= account.nickname;
	if type(nickname) == "string" and nickname ~= "" then account.nickname = nickname; end
	for _, keep in ipairs(own_public_keepers) do keep(account, fields); end
	accounts:set(user, account);
	own_public_changed(user, fields);
	-- A member's name in a group is her own nickname: each group she is in tells its members
	-- of the new one, as of any change of the name a member shows in a group.
	if renamed then
		local mine, _, records = groups_of(user);
		local update = json.encode({ username = user, nickname = nickname });
		for _, name in ipairs(mine) do
			local x = st.stanza("x", { xmlns = "http://jabber.org/protocol/muc#memberinfoupdate" })
				:text_tag("memberinfoupdate", update);
			group_push(name, records[name].members or {}, name .. "@" .. muc_host, x);
		end
	end
	return ok_result;
end);

-- ---- the organisation's public records: each account's department and duty, as the
-- directory places it (directory_people), in its public profile (UserPublicSyncResponse
-- departmentId 19, duty 23), so that the contact lists hang the contacts under their
-- departments. The directory is kept in memory, so each record looks its account up there.
public_profile_extras = function(user)
	local person = directory_person(user);
	if not person then return ""; end
	return wire.uint(19, person.department) .. wire.bytes(23, demo_duties[person.department] or "");
end

-- ---- a group's properties: "mucroom#updatenew" (MucRoomSetPropertiesRequest) by the owner
-- or a manager changes the name (subject 2), the photo (avatarUrl 5), the managers
-- (emptyMucroomManagers 13 with mucroomManagers 14; the owner's alone) and the switches; the
-- group keeps them and carries them in its record (MucRoomInfo: avatarUrl 7, only_owner_voice 8, only_audio 9, orvoidsearch 11,
-- screenshot_punish 12, isPublic 14, memberSendTopMessage 16, emptyMucroomManagers 17,
-- mucroomManagers 18, autoRequestAgree 19, remoteDestroyAllowed 20, memberHide 22), and the
-- members hear of each change by its push (properties_push). Answered by
-- MucRoomSetPropertiesResponse { result 1 }.
local group_switch_fields = { -- request field -> record field
	[6] = 8, [7] = 9, [9] = 11, [10] = 12, [11] = 14, [12] = 16, [15] = 19, [16] = 20, [17] = 22,
};

group_info_extras = function(group)
	local out = {};
	if type(group.avatar) == "string" then out[#out + 1] = wire.bytes(7, group.avatar); end
	for _, no in ipairs({ 8, 9, 11, 12, 14, 16, 19, 20, 22 }) do
		local value = (group.switches or {})[no];
		if value ~= nil then out[#out + 1] = wire.bool(no, value); end
	end
	local managers = group.managers or {};
	if #managers == 0 then out[#out + 1] = wire.bool(17, true); end
	for _, manager in ipairs(managers) do out[#out + 1] = wire.bytes(18, manager); end
	return table.concat(out);
end

local function is_manager(group, user)
	for _, manager in ipairs(group.managers or {}) do
		if manager == user then return true; end
	end
	return false;
end

serve("mucroom#updatenew", "mucroom", function(user, fields)
	local name = wire.first(fields, 1);
	local group = type(name) == "string" and groups:get(name);
	if not group or group.disbanded then return refused(404, "No such group."); end
	if group.owner ~= user and not is_manager(group, user) then
		return refused(403, "Only the owner and the managers change the group.");
	end
	-- What only the owner changes, checked before anything is: a refused request changes
	-- nothing.
	local names_managers = fields[14] or wire.first(fields, 13);
	if names_managers and group.owner ~= user then
		return refused(403, "Only the owner names managers.");
	end
	if wire.first(fields, 10) ~= nil and group.owner ~= user then
		return refused(403, "Only the owner sets screenshot punishment.");
	end
	local subject = wire.first(fields, 2);
	if type(subject) == "string" then
		if subject == "" or utf8.len(subject) == nil or utf8.len(subject) > 15 then
			return refused(400, "A group name has 1 to 15 characters.");
		end
		group.subject = subject;
	end
	local changed_manager; -- { name, made }: the one a client names in its tip
	if names_managers then
		local managers = {};
		for _, manager in ipairs(fields[14] or {}) do
			if is_member(group, manager) and manager ~= group.owner then
				managers[#managers + 1] = manager;
			end
		end
		-- As a client finds it: made when the list grew, the first name of the longer list
		-- that the other lacks.
		local before = group.managers or {};
		local made = #before < #managers;
		local longer, shorter = made and managers or before, made and before or managers;
		for _, candidate in ipairs(longer) do
			local found = false;
			for _, other in ipairs(shorter) do
				if other == candidate then found = true; end
			end
			if not found then
				changed_manager = { name = candidate, made = made };
				break;
			end
		end
		group.managers = managers;
	end
	local avatar = wire.first(fields, 5);
	if type(avatar) == "string" and avatar ~= "" then group.avatar = avatar; end
	group.switches = group.switches or {};
	for from, to in pairs(group_switch_fields) do
		local value = wire.first(fields, from);
		if value ~= nil then group.switches[to] = value ~= 0; end
	end
	group.version = (group.version or 1) + 1;
	groups:set(name, group);
	-- Each change told by a push of its own, in the order of the fields.
	if type(subject) == "string" then
		properties_push(name, group.members, user, wire.bytes(2, subject));
	end
	if type(avatar) == "string" and avatar ~= "" then
		properties_push(name, group.members, user, wire.bytes(5, avatar));
	end
	for _, no in ipairs({ 6, 7, 9, 10, 11, 12, 15, 16, 17 }) do
		local value = wire.first(fields, no);
		if value ~= nil then properties_push(name, group.members, user, wire.bool(no, value ~= 0)); end
	end
	if fields[14] or wire.first(fields, 13) then
		local list = { wire.bool(13, #group.managers == 0) };
		for _, manager in ipairs(group.managers) do list[#list + 1] = wire.bytes(14, manager); end
		properties_push(name, group.members, user, table.concat(list), nil, changed_manager);
	end
	return ok_result;
end);

-- ---- inviting members: "mucroom#invitemember" { name, members } by a member of the group;
-- the named accounts that exist and are not members yet join it (a removed one comes back).
serve_json("mucroom#invitemember", "invitemember", function(user, request)
	local name = request.name;
	local group = type(name) == "string" and groups:get(name);
	if not group then return 404, "No such group."; end
	if group.disbanded then return 404, "No such group."; end
	-- The group's page offers the invitation to its owner and managers.
	if not guard.decides(group, user) then return 403, "Only the owner and the managers invite."; end
	local inside = {};
	for _, member in ipairs(group.members) do inside[member] = true; end
	local removed, added, before = group.removed or {}, false, { table.unpack(group.members) };
	local invited = {};
	for _, member in ipairs(type(request.members) == "table" and request.members or {}) do
		if type(member) == "string" and not inside[member] and exists(member) then
			group.members[#group.members + 1] = member;
			invited[#invited + 1] = member;
			inside[member], added = true, true;
			for i = #removed, 1, -1 do
				if removed[i] == member then table.remove(removed, i); end
			end
		end
	end
	if added then
		group.removed = removed;
		group.version = (group.version or 1) + 1;
		groups:set(name, group);
		for _, member in ipairs(invited) do
			membership_push(name, before, member, "moderator", user, "invite");
		end
		invite_to_group(name, invited, user);
	end
	return 0;
end);

-- ---- the group boxes: the owner transfer "mucroomownerchange" { mucroom, owner } by the
-- owner alone, to another member; the group search "mucroombasic" (MucroomBasicGetRequest
-- { filter }) over the groups' names and subjects; and a group message's read status: the
-- members' read receipts to "mucmessagestatus.<domain>" are kept per group and message, and
-- "mucmessagestatus" { messageid, mucroom } tells a member who of the others read it.
serve_json("mucroomownerchange", "mucroom", function(user, request)
	local name, owner = request.mucroom, request.owner;
	local group = type(name) == "string" and groups:get(name);
	if not group then return 404, "No such group."; end
	if group.owner ~= user then return 403, "Only the owner hands the group over."; end
	if type(owner) ~= "string" or owner == user or not is_member(group, owner) then
		return 400, "The new owner is another member of the group.";
	end
	group.owner = owner;
	-- The new owner is no manager beside it.
	for i = #(group.managers or {}), 1, -1 do
		if group.managers[i] == owner then table.remove(group.managers, i); end
	end
	group.version = (group.version or 1) + 1;
	groups:set(name, group);
	properties_push(name, group.members, user, nil, owner);
	return 0;
end);

-- MucroomBasicGetResponse { result 1, mucrooms 2 (MucroomBasicSearchInfo { mucroom 1,
-- isMember 2, owner 3 (StrangerInfo { username 1, nickname 2 }) }) }: the record without the
-- group's key bundle, which only its members get.
serve("mucroombasic", "mucroombasic", function(user, fields)
	local filter = wire.first(fields, 1);
	if type(filter) ~= "string" or filter == "" then return refused(400, "filter missing"); end
	local wanted = filter:lower();
	local found = {};
	for name in groups:users() do
		local group = groups:get(name);
		local subject = group and (group.subject or name) or "";
		if group and not group.disbanded
			and (name:lower():find(wanted, 1, true) or subject:lower():find(wanted, 1, true)) then
			found[#found + 1] = name;
		end
	end
	table.sort(found);
	local out = { ok_result };
	for _, name in ipairs(found) do
		local group = groups:get(name);
		local owner = accounts:get(group.owner) or {};
		local room = wire.bytes(1, name) .. wire.uint(2, group.version or 1)
			.. wire.bytes(3, group.subject or name) .. wire.bytes(4, group.owner) .. wire.bool(6, true);
		out[#out + 1] = wire.msg(2, wire.msg(1, room) .. wire.bool(2, is_member(group, user))
			.. wire.msg(3, wire.bytes(1, group.owner) .. wire.bytes(2, owner.nickname or group.owner)));
	end
	return table.concat(out);
end);

-- readers[group][message id] = { [member] = true }, in memory for the service's run; the
-- writer of the message is told "muc_someone_read_receipts" at its first reader and
-- "muc_all_read_receipts" once every other member read it. A burn receipt
-- ("muc_destroy_receipts") counts as read too, and the writer of a message that burns after
-- reading is told "muc_someone_destroy_receipts" at its first burner and
-- "muc_all_destroy_receipts" once every other member burnt it.
local group_readers, group_burners = {}, {};

-- A message burns after reading unless it says it never burns (as the clients read it).
local function is_burn(entry)
	local word = type(entry.xml) == "string" and entry.xml:match(
		"<name>message%.prop%.destroy</name>%s*<value[^>]*>([^<]*)</value>");
	return word ~= "never_burn";
end
local status_host = "mucmessagestatus." .. host;

local function status_report(writer, kind, id, name)
	send_to_account(writer, st.message({ from = status_host, type = "chat",
		id = "status-" .. now_ms() .. "-" .. id })
		:text_tag("body", json.encode({ messageid = id, mucroom = name }))
		:tag("properties", { xmlns = props_ns })
		:tag("property"):text_tag("name", "message.prop.type")
		:tag("value", { type = "string" }):text("message.prop.type.ctrl"):up():up()
		:tag("property"):text_tag("name", "message.prop.ctrl.msgtype")
		:tag("value", { type = "string" }):text(kind));
end

-- Marks the member in marks[group][id]; the writer hears `some` at the first mark and `all`
-- once every other member is marked. Whether every other member is.
local function mark_member(marks, group, name, id, member, writer, some, all_kind)
	local room = marks[name] or {};
	marks[name] = room;
	local marked = room[id] or {};
	room[id] = marked;
	local first = next(marked) == nil;
	marked[member] = true;
	if not writer or writer == member or marked[writer] then return false; end
	local all = true;
	for _, other in ipairs(group.members) do
		if other ~= writer and not marked[other] then all = false; end
	end
	if first or all then status_report(writer, all and all_kind or some, id, name); end
	return all;
end

-- A burn after reading: gone from the burner's copy (Destroyed) and, once every other member
-- burnt it, from the writer's (AllDestroyed); until then the writer's copy is SomeDestroyed
-- (entry_status below).
local function burn_group_entry(group, name, id, member, entry)
	local function this(e) return e.id == id; end
	local all = mark_member(group_burners, group, name, id, member, entry.src,
		"muc_someone_destroy_receipts", "muc_all_destroy_receipts");
	if entry.src == member then return; end
	destroy_entries(member, member .. "_" .. name, this, 5);
	if all then destroy_entries(entry.src, entry.src .. "_" .. name, this, 7); end
end

-- A member's read or burn report is confirmed to it by the server's receipt, as every
-- message its client tracks is: without one the client sends it again and again, and
-- gives up at last.
local function confirm_status_report(origin, stanza)
	server_receipt(origin, stanza.attr.id or "");
end

module:hook("pre-message/host", function(event)
	local origin, stanza = event.origin, event.stanza;
	if stanza.attr.to ~= status_host then return; end
	if origin.type ~= "c2s" or not origin.username then return true; end
	confirm_status_report(origin, stanza);
	local props = stanza:get_child("properties", props_ns);
	local kind = props and property(props, "message.prop.ctrl.msgtype");
	local request = json.decode(stanza:get_child_text("body") or "");
	local name = type(request) == "table" and request.mucroom;
	local group = type(name) == "string" and groups:get(name);
	if group and is_member(group, origin.username) and type(request.messageidlist) == "table" then
		local member = origin.username;
		for _, id in ipairs(request.messageidlist) do
			if type(id) == "string" then
				-- A receipt counts for a message of the group's (none of its events) that
				-- another member wrote.
				local entry = known_entry(member, member .. "_" .. name, id);
				local writer = entry and entry.src;
				if writer and writer ~= member then
					mark_member(group_readers, group, name, id, member, writer,
						"muc_someone_read_receipts", "muc_all_read_receipts");
					if kind == "muc_destroy_receipts" and is_burn(entry) then
						burn_group_entry(group, name, id, member, entry);
					end
				end
			end
		end
	end
	return true;
end, 11);

local status_ns = iq_ns("mucmessagestatus");
local function on_message_status(event)
	local origin, stanza = event.origin, event.stanza;
	if stanza.attr.type ~= "get" then return; end
	if origin.type ~= "c2s" or not origin.username then
		origin.send(st.error_reply(stanza, "auth", "not-authorized"));
		return true;
	end
	local request = json.decode(stanza.tags[1]:get_child_text("req") or "");
	local name = type(request) == "table" and request.mucroom;
	local group = type(name) == "string" and groups:get(name);
	if not group or type(request.messageid) ~= "string" then
		origin.send(st.error_reply(stanza, "modify", "bad-request", "mucroom or messageid missing"));
		return true;
	end
	if not is_member(group, origin.username) then
		origin.send(st.error_reply(stanza, "auth", "forbidden", "not a member of the group"));
		return true;
	end
	local readers = (group_readers[name] or {})[request.messageid] or {};
	local statuses = {};
	for _, member in ipairs(group.members) do
		if member ~= origin.username then
			statuses[#statuses + 1] = { username = member, status = readers[member] and "read" or "unread" };
		end
	end
	origin.send(st.reply(stanza):tag("mucmessagestatus", { xmlns = status_ns })
		:text_tag("result", json.encode({ mucmemstatus = statuses })));
	return true;
end
module:hook("iq/host/" .. status_ns .. ":mucmessagestatus", on_message_status);
module:hook("iq/self/" .. status_ns .. ":mucmessagestatus", on_message_status);
-- ---- end of the group boxes

-- ---- the public groups page: "publicmuc" PublicMucGetRequest { index 1, len 2, filter 3,
-- checkPublicSwitch 4 } -> PublicMucGetResponse { result 1, totalCount 2, publicMucList 3
-- (MucroomBasicSearchInfo { mucroom 1, isMember 2, owner 3 (StrangerInfo) }) }: the service's
-- groups in name order, those whose name or subject holds the filter (letter case aside) when
-- there is one. With checkPublicSwitch (the directory's page) only the public groups: a group
-- is public until its owner or a manager turns its isPublic off (the record carries no switch
-- before, and the client reads a missing one as on); the search that finds groups by name
-- asks without it and finds them all. The client asks its first page from 1 and the next ones
-- from 30, 60, ...: 1 is the start. The records carry no key bundle (the asking account may
-- be no member).
local function listed_in_public(group)
	return (group.switches or {})[14] ~= false;
end

serve("publicmuc", "publicmuc", function(user, fields)
	local filter = wire.first(fields, 3, "");
	filter = type(filter) == "string" and filter:lower() or "";
	local check = wire.first(fields, 4, 0);
	local public_only = math.type(check) == "integer" and check ~= 0;
	local names = {};
	for name in groups:users() do names[#names + 1] = name; end
	table.sort(names);
	local found = {};
	for _, name in ipairs(names) do
		local group = groups:get(name);
		if group and not group.disbanded and (not public_only or listed_in_public(group))
			and (filter == "" or name:lower():find(filter, 1, true)
			or (group.subject or ""):lower():find(filter, 1, true)) then
			found[#found + 1] = { name = name, group = group };
		end
	end
	local index = math.tointeger(wire.first(fields, 1, 0)) or 0;
	if index == 1 then index = 0; end
	local out = { ok_result, wire.uint(2, #found) };
	for _, entry in ipairs(page_of(found, index, wire.first(fields, 2, 0))) do
		local group = entry.group;
		local room = { wire.bytes(1, entry.name), wire.uint(2, group.version or 1),
			wire.bytes(3, group.subject or entry.name), wire.bytes(4, group.owner) };
		for _, member in ipairs(group.members or {}) do
			local account = accounts:get(member) or {};
			room[#room + 1] = wire.msg(13, wire.bytes(1, member)
				.. wire.bytes(2, account.nickname or member));
		end
		room[#room + 1] = wire.uint(15, #(group.members or {}));
		local owner = accounts:get(group.owner) or {};
		out[#out + 1] = wire.msg(3, wire.msg(1, table.concat(room))
			.. wire.bool(2, is_member(group, user))
			.. wire.msg(3, wire.bytes(1, group.owner) .. wire.bytes(2, owner.nickname or group.owner)));
	end
	return table.concat(out);
end);

-- ---- the own department and department group: "userpublicinfo" departmentId 19 and group
-- 20 are kept in the account's record (department_id, department_group) and carried in its
-- public profile (UserPublicSyncResponse departmentId 19, group 20) after the directory's
-- placing, which they override (the last value of a field counts).
own_public_keepers[#own_public_keepers + 1] = function(account, fields)
	local department = wire.first(fields, 19);
	if math.tointeger(department) then account.department_id = math.tointeger(department); end
	local group = wire.first(fields, 20);
	if type(group) == "string" then account.department_group = group; end
end;

local directory_profile_extras = public_profile_extras;
public_profile_extras = function(user)
	local account = accounts:get(user) or {};
	local out = directory_profile_extras(user);
	if account.department_id then out = out .. wire.uint(19, account.department_id); end
	if account.department_group then out = out .. wire.bytes(20, account.department_group); end
	return out;
end;

-- ---- subscriptions of the demo channel and bots: every account follows the demo channel
-- and has subscribed the demo bots until it unsubscribes; "unsubscribechannel" and
-- "unsubscribebot" (UnSubscribe*Request { inner_id 1 }) keep that per account, and
-- "subscribechannel" and "subscribebot" undo it. The channel section of allinfosync and
-- allbotsinfosync name the unsubscribed ones as deleted, so that they stay so at the next
-- sign-in. Store tessaly_unsubscribed: { channels = { [inner_id] = true }, bots = { ... } }.
local unsubscribed = module:open_store("tessaly_unsubscribed");

local function known_subscription(kind, inner_id)
	if kind == "channels" then return inner_id == demo.channel; end
	for _, bot in ipairs(demo.bots) do
		if bot.inner_id == inner_id then return true; end
	end
	return false;
end

local function set_subscribed(user, kind, fields, on)
	local inner_id = wire.first(fields, 1);
	if type(inner_id) ~= "string" or not known_subscription(kind, inner_id) then
		return wire.msg(1, wire.result(1, "no such " .. (kind == "channels" and "channel" or "bot")));
	end
	local state = unsubscribed:get(user) or {};
	state[kind] = state[kind] or {};
	state[kind][inner_id] = (not on) or nil;
	unsubscribed:set(user, state);
	return ok_result;
end

serve("subscribechannel", "subscribechannel", function(user, fields)
	return set_subscribed(user, "channels", fields, true);
end);
serve("unsubscribechannel", "unsubscribechannel", function(user, fields)
	return set_subscribed(user, "channels", fields, false);
end);
serve("subscribebot", "subscribebot", function(user, fields)
	return set_subscribed(user, "bots", fields, true);
end);
serve("unsubscribebot", "unsubscribebot", function(user, fields)
	return set_subscribed(user, "bots", fields, false);
end);

local all_channels_section = demo.channels_section;
-- ChannelsSyncResponse { versioncode 1, addChannels 2, deleteChannels 3 }
demo.channels_section = function(user)
	local state = user and unsubscribed:get(user) or {};
	if (state.channels or {})[demo.channel] then
		return wire.uint(1, 1) .. wire.bytes(3, demo.channel);
	end
	return all_channels_section();
end;

local all_bots_answer = demo.bots_answer;
-- AllBotsInfoSyncResponse { result 1, addBots 2, updateBots 3, deleteBots 4 }: the answer
-- without the records of unsubscribed bots, which are named as deleted.
demo.bots_answer = function(ok, fields, user)
	local gone = (user and (unsubscribed:get(user) or {}).bots) or {};
	if next(gone) == nil then return all_bots_answer(ok, fields); end
	-- Claiming to hold an unsubscribed bot at its version keeps its record out of the answer.
	local kept = {};
	for _, entry in ipairs(fields[1] or {}) do kept[#kept + 1] = entry; end
	for name in pairs(gone) do
		kept[#kept + 1] = wire.uint(1, 1) .. wire.bytes(2, name);
	end
	local out = { all_bots_answer(ok, { [1] = kept }) };
	for name in pairs(gone) do out[#out + 1] = wire.bytes(4, name); end
	return table.concat(out);
end;
-- ---- end of the subscriptions of the demo channel and bots

-- ---- own public id and labels: "userpublicinfo" (UserPublicSetRequest orvoid 14, label 23)
-- keeps them per account; a public id is chosen once and only when no other account holds
-- it (case-insensitively), and the labels are one JSON array text as the client sends it.
-- Both travel in the account's public profile (UserPublicSyncResponse orvoid 14, label 24).
-- Store tessaly_public: { orvoid, label } per account.
local own_public = module:open_store("tessaly_public");

own_public_change = function(user, fields)
	local record = own_public:get(user) or {};
	local orvoid = wire.first(fields, 14);
	if type(orvoid) == "string" and orvoid ~= "" then
		if record.orvoid and record.orvoid ~= "" then
			return refused(2, "The Orvo ID can be set only once.");
		end
		for _, person in ipairs(directory_people()) do
			local other = own_public:get(person.name);
			if person.name ~= user and other and type(other.orvoid) == "string"
				and other.orvoid:lower() == orvoid:lower() then
				return refused(3, "This Orvo ID is taken.");
			end
		end
		record.orvoid = orvoid;
	end
	local label = wire.first(fields, 23);
	if type(label) == "string" then
		if not json.decode(label) then return refused(4, "The labels are not a JSON array."); end
		record.label = label;
	end
	own_public:set(user, record);
	return nil;
end;

local profile_extras_before = public_profile_extras;
public_profile_extras = function(user)
	local record = own_public:get(user) or {};
	local out = profile_extras_before(user);
	if type(record.orvoid) == "string" then out = out .. wire.bytes(14, record.orvoid); end
	if type(record.label) == "string" then out = out .. wire.bytes(24, record.label); end
	return out;
end;
-- ---- end of own public id and labels
-- ---- an account at scale ----
-- The public half of a bundle, decoded once per bundle: the account data of an account with
-- ten thousand friends would otherwise decode ten thousand private bundles (a hundred key
-- pairs each) byte by byte in Lua, minutes during which this server answers nobody. The
-- service never changes a stored bundle, and the keys are the bundles themselves (one per
-- account, one shared by the seeded contacts), so the cache stays as small as the store.
do
	local decode_public = wire.public_bundle;
	local public_of = {};
	wire.public_bundle = function(private_bundle)
		if type(private_bundle) ~= "string" then return decode_public(private_bundle); end
		local public = public_of[private_bundle];
		if public == nil then
			public = decode_public(private_bundle) or false;
			public_of[private_bundle] = public;
		end
		return public or nil;
	end
end

-- ---- end of an account at scale ----
-- ---- a group's attention messages, for its members only: the page
-- "sessiongroupattentionmessage" (the messages of the account's session of the group that
-- were sent as attention messages or marked since, older than the number asked, newest
-- first), the mark "attentionmessagemanagement" by a member (kept per message, pushed to
-- every member's clients by the presence of the same path with that member's own numbers)
-- and the confirmation "sessiongrouptopmessageconfirm" (kept per account and session).
local attention_marks = {};     -- [group][message id] = true (marked) or false (unmarked)
local attention_confirmed = {}; -- [user][session][seq] = true

local function attention_session(user, session)
	if type(session) ~= "string" then return nil; end
	local name = session_peer(user, session);
	local group = name and groups:get(name);
	if not group or not is_member(group, user) then return nil; end
	return name, group;
end

local function attention_sent_as(entry)
	local v = type(entry.xml) == "string" and entry.xml:match(
		"<name>message%.prop%.attention</name>%s*<value[^>]*>([^<]*)</value>");
	return v ~= nil and v ~= "" and v ~= "0" and v ~= "false";
end

local function attention_of(name, entry)
	local mark = (attention_marks[name] or {})[entry.id];
	if mark ~= nil then return mark; end
	return attention_sent_as(entry);
end

-- The stanza as a page carries it: with the attention property when it was marked later,
-- and with the server's time and number it was kept with (a client files the message by
-- them; without them it would take the marked message for the chat's newest).
local function attention_stanza_xml(entry)
	if attention_sent_as(entry) then return entry.xml; end
	local stanza = require "util.xml".parse(entry.xml);
	local props = stanza and stanza:get_child("properties", props_ns);
	if not props then return entry.xml; end
	props:tag("property"):text_tag("name", "message.prop.attention")
		:tag("value", { type = "string" }):text("1"):up():up();
	return tostring(stanza);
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
		props:tag("property"):text_tag("name", "message.prop.attention")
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
local function attention_query(user, fields)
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
			-- IMMessage { id 1, seqNo 2, timestamp 3, content 4, status 6, security 7 }
			out[#out + 1] = wire.msg(2, wire.bytes(1, entry.id) .. wire.uint(2, entry.seq)
				.. wire.uint(3, entry.ts) .. wire.bytes(4, attention_stanza_xml(entry))
				.. wire.uint(6, 0) .. wire.bool(7, entry.security));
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
		for _, entry in ipairs(session_list(member, own)) do
			if ids[entry.id] then
				payload[#payload + 1] = wire.uint(2, entry.seq);
				entry.xml = group_history.marked(entry.xml, not cancel);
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

-- ---- the file pages of a chat, for the shared-files screen. A stored stanza is a file
-- message when its control type is "file" (the property as the client writes it).
local function is_file_entry(entry)
	return not entry.destroyed and entry.xml:find(
		"message%.prop%.ctrl%.msgtype</name>%s*<value[^>]*>file</value>") ~= nil;
end

-- The files of one session, newest first, as the page [index, index + len) with the count.
local function file_page(list, index, len)
	local found = {};
	for i = #list, 1, -1 do
		if is_file_entry(list[i]) then found[#found + 1] = list[i].xml; end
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
do -- (its names are its own: the main chunk is near Lua's limit of 200 locals)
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

-- Whether a group message concerns the member: sent or marked as an attention message, or
-- naming the member among those it mentions.
local function concerns(user, name, entry)
	if attention_of(name, entry) then return true; end
	local at = type(entry.xml) == "string" and entry.xml:match(
		"<name>message%.prop%.at</name>%s*<value[^>]*>([^<]*)</value>");
	return at ~= nil and at:find("%f[%w_.-]" .. user:gsub("%W", "%%%0") .. "%f[^%w_.-]") ~= nil;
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
-- GroupUnconfirmedTopMessageGetResponse { result 1, msgs 2 (IMMessage with isTop 8) }: the
-- messages of the member's session of the group older than the number asked that concern
-- the member, newest first, those it confirmed with status Confirmed (9).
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
				.. wire.bool(8, true));
		end
	end
	return table.concat(out);
end);
-- ---- end of the road's requests
