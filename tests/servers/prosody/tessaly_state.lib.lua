-- A part of the local service (mod_tessaly_service.lua, which loads the parts in order): the
-- state every road shares: options, stores, the history of each account's sessions, unread
-- counts and the custom IQ frame.

local st = require "util.stanza";
local base64 = require "util.encodings".base64;

wire = module:require("tessaly_wire");
demo = module:require("tessaly_demo");

host = module.host;
base = module:get_option_string("tessaly_namespace_base", "http://im.tessaly.im");
props_ns = module:get_option_string("tessaly_properties_namespace",
	"http://www.jivesoftware.com/xmlns/xmpp/properties");
receipts_ns = base .. "/protocol/xmpp/extend/server-receipts";
capacity_max = module:get_option_number("tessaly_cloud_capacity", 10 * 1024 * 1024 * 1024);

accounts = module:open_store("accounts");
bundles = module:open_store("tessaly_bundles");
groups = module:open_store("tessaly_groups");
group_bundles = module:open_store("tessaly_group_bundles");
muc_host = module:get_option_string("tessaly_muc_host", "conference." .. host);
local archive = module:open_store("tessaly_history", "archive");

function now_ms()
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

seed_demo = nil; -- below: the demo messages of an account's first sign-in
-- What the history keeps beside the messages: a group's events (group_history.event), its
-- messages' attention marks as they stand now (group_history.marked) and the newest message
-- pinned for a member (group_history.newest_pinned), each set further down. One table holds
-- them: the main chunk is near Lua's limit of 200 locals.
group_history = {};
-- What the service checks before it relays, keeps or acts on what a member sent (a group
-- push's children, chat types, ids, roles and switches): the functions of the blocks below,
-- in one table for the same reason.
guard = {};
-- The entries of each session list by id (the newest with each), made on first use and kept
-- up to date by remember: a weak table keyed by the list.
guard.by_id = setmetatable({}, { __mode = "k" });

function history_of(user)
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

function session_list(user, session)
	local h = history_of(user);
	local list = h[session];
	if not list then list = {}; h[session] = list; end
	return list;
end

function next_seq(user, session)
	local list = session_list(user, session);
	local last = list[#list];
	return last and (last.seq + 1) or 1;
end

-- The entry a message id already has in a session (its newest, a deleted or destroyed one
-- too): a client resends a message until the server reflects it, and a resend keeps its
-- first number instead of taking a new one; and no other sender's message may take an id
-- that names an entry of the session (guard.names_another).
function known_entry(user, session, id)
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

function remember(user, session, entry)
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
function destroy_entries(user, session, matches, status)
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
function last_live(list)
	for i = #list, 1, -1 do
		if not list[i].destroyed then return list[i]; end
	end
end

-- ---- unread counts: per account and session, the messages from others since the account
-- last cleared the count; listed with the sessions, kept across restarts.

unread_store = module:open_store("tessaly_unread");

function unread_of(user) return unread_store:get(user) or {}; end

function count_unread(user, session)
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
unread_listing = { marks = module:open_store("tessaly_unread_marks") };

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

function iq_ns(path) return base .. "/protocol/xmpp/iq/" .. path; end

-- A refusal in the payload's own terms: return_code != 0 with a description.
function refused(code, text) return { refused = true, code = code, text = text }; end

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
function serve(path, element, handler)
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

ok_result = wire.msg(1, wire.result(0, ""));
