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
-- that pulls it afresh leaves it out. A group's entry a member marked for attention by the
-- marking request carries who did (`marker`) and the highest number of this account's session
-- then (`mark_place`), while the mark stands; the service alone writes them.
local histories = {};

seed_demo = nil; -- below: the demo messages of an account's first sign-in
-- What the history keeps beside the messages: a group's events (group_history.event), its
-- messages' attention marks as they stand now (group_history.marked) with who marked them
-- (group_history.mark_fields) and the newest message pinned for a member
-- (group_history.newest_pinned), each set further down, in one table.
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
-- clearing that are still served. The numbers at the clearings are kept across restarts.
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

-- ---- reading a message as the clients read it ----
-- One reading of a chat message, the same the clients make (the corpus of stanza readings
-- in tests/servers/fixtures holds both sides to it): exactly one properties element, in
-- the service's namespace, among the message's children; its children only property
-- elements, each with one name and one value in that namespace holding text alone, no name
-- twice; a control (or content sent as one) exactly when it carries the control word, and
-- then of the control type and without a text's message type; a text (or content) in a
-- stanza of a chat type and under its uid; at most one of each child the message reading
-- table lists (body, subject, thread, chat state, XHTML, receipts, delays, invitation,
-- attention, markers). Anything else is refused whole, since a client reading it another way
-- would show, count or act on something the service did not check.
-- With the option tessaly_relay_anything the service relays and keeps what it would
-- refuse, as a service that checks nothing would (for tests of the clients against one).
relay_anything = module:get_option_boolean("tessaly_relay_anything", false);

-- The one reading both sides make comes from one table, the client's own
-- (xmpp/message_reading.json, compiled into the client): the children read at most once, the
-- content words, the attention word and the mention form. The launcher names the file
-- (tessaly_reading_table); without it the module does not load, since a guessed path could
-- hold another table than the one the client was built with.
local json = require "util.json";
local reading_path = module:get_option_string("tessaly_reading_table");
if not reading_path then
	error("tessaly-service: the option tessaly_reading_table names no message reading table");
end
local reading_table;
do
	local file, err = io.open(reading_path, "r");
	if not file then error("tessaly-service: no message reading table: " .. tostring(err)); end
	local text = file:read("*a");
	file:close();
	reading_table = json.decode(text);
	if type(reading_table) ~= "table" or type(reading_table.onceOnly) ~= "table"
		or type(reading_table.contentWords) ~= "table" or type(reading_table.attention) ~= "table"
		or type(reading_table.mention) ~= "table"
		or reading_table.mention.form ~= "json-string-array" then
		error("tessaly-service: the message reading table " .. reading_path .. " cannot be read");
	end
end

-- A namespace of the table: "" the stanza's own (nil here), "{receipts}" the server receipts'.
local function table_ns(ns)
	if ns == "" then return nil; end
	if ns == "{receipts}" then return receipts_ns; end
	return ns;
end
local function name_set(names)
	local set = {};
	for _, name in ipairs(names) do set[name] = true; end
	return set;
end
-- { names = { [name] = true }, ns = <namespace or nil>, why = <the fault>, within = { rows } }
local single_children, rows_by_key = {}, {};
for _, row in ipairs(reading_table.onceOnly) do
	local entry = { names = name_set(row.names), ns = table_ns(row.ns), why = row.why, within = {} };
	single_children[#single_children + 1] = entry;
	rows_by_key[row.key] = entry;
end
for _, row in ipairs(reading_table.within or {}) do
	local parent = rows_by_key[row.parent];
	if not parent then error("tessaly-service: a reading row within no row: " .. tostring(row.parent)); end
	parent.within[#parent.within + 1] = { names = name_set(row.names), ns = table_ns(row.ns), why = row.why };
end
local client_ns = "jabber:client";
local function own_ns(ns) return ns == nil or ns == client_ns; end
local function in_row(child, row)
	local ns = child.attr.xmlns;
	return row.names[child.name] and (row.ns == nil and own_ns(ns) or ns == row.ns);
end
-- The fault of a row whose children the element holds twice, nil when none.
local function repeated_child(element, rows)
	for _, row in ipairs(rows) do
		local seen = nil;
		for _, child in ipairs(element.tags) do
			if in_row(child, row) then
				if seen then return row.why; end
				seen = child;
				local within = row.within and repeated_child(child, row.within);
				if within then return within; end
			end
		end
	end
end

-- Whether the message holds a child of the table's row `key`.
function holds_child(stanza, key)
	local row = rows_by_key[key];
	for _, child in ipairs(stanza.tags) do
		if in_row(child, row) then return true; end
	end
	return false;
end

-- The message without its children of the table's rows `keys`.
function drop_children(stanza, keys)
	local rows = {};
	for _, key in ipairs(keys) do rows[#rows + 1] = rows_by_key[key]; end
	stanza:maptags(function(child)
		for _, row in ipairs(rows) do
			if in_row(child, row) then return nil; end
		end
		return child;
	end);
	return stanza;
end

-- The words that make a control message content, numbered and kept like a text.
content_ctrl_kinds = name_set(reading_table.contentWords);
local attention_unmarked = name_set(reading_table.attention.unmarked);
attention_property = reading_table.attention.property;
mention_property = reading_table.mention.property;

-- The reading of a message: { props = <the element>, values = { [name] = value },
-- kind = "text" | "media" | "control" | "sys" }, or { none = true } for a message without
-- any properties element (a chat state, a standard receipt); nil and why when the message
-- is refused. `ns` is the namespace the message's children inherit (nil: jabber:client).
function read_message(stanza)
	local props;
	for _, child in ipairs(stanza.tags) do
		local ns = child.attr.xmlns;
		if child.name == "properties" then
			if ns ~= props_ns then return nil, "properties in another namespace"; end
			if props then return nil, "two properties elements"; end
			props = child;
		end
	end
	local twice = repeated_child(stanza, single_children);
	if twice then return nil, twice; end
	if not props then return { none = true, values = {} }; end
	local values = {};
	for _, p in ipairs(props.tags) do
		if p.name ~= "property" or (p.attr.xmlns or props_ns) ~= props_ns then
			return nil, "a malformed property";
		end
		local name, value;
		for _, c in ipairs(p.tags) do
			if (c.attr.xmlns or props_ns) ~= props_ns or #c.tags > 0 then
				return nil, "a malformed property";
			end
			if c.name == "name" and not name then name = c;
			elseif c.name == "value" and not value then value = c;
			else return nil, "a malformed property"; end
		end
		if not name or not value then return nil, "a malformed property"; end
		local key = name:get_text() or "";
		if values[key] ~= nil then return nil, "a repeated property"; end
		values[key] = value:get_text() or "";
	end
	local word = values["message.prop.ctrl.msgtype"];
	local type_ = values["message.prop.type"];
	local kind;
	if word ~= nil then
		if type_ ~= "message.prop.type.ctrl" or values["message.prop.im.msgtype"] ~= nil then
			return nil, "type and control disagree";
		end
		kind = content_ctrl_kinds[word] and "media" or "control";
	elseif type_ == "message.prop.type.chat" then kind = "text";
	elseif type_ == "message.prop.type.sys" then kind = "sys";
	else return nil, "type and control disagree"; end
	-- A text (or content) is a chat stanza's, under its uid: no client shows one of another
	-- stanza type, or without a uid, and none would be read back from a pull.
	if kind == "text" or kind == "media" then
		if stanza.attr.type ~= "chat" and stanza.attr.type ~= "groupchat" then
			return nil, "a text of another stanza type";
		end
		local uid = values["message.prop.id"];
		if uid == nil or uid == "" then return nil, "a text without a uid"; end
	end
	return { props = props, values = values, kind = kind };
end

-- What a stanza says, read loosely: the first properties element in the namespace, the
-- first of a repeated property. What the service reads of what it relays anything it was
-- given (tessaly_relay_anything), and of its own kept stanzas, which it checked as they came.
function loose_values(stanza)
	local values = {};
	local props = stanza:get_child("properties", props_ns);
	for p in (props and props:childtags("property") or function() end) do
		local key = p:get_child_text("name");
		if key and values[key] == nil then values[key] = p:get_child_text("value"); end
	end
	return values;
end

-- A kept entry's properties, read from its stanza's elements once for each text it holds
-- (a mark for attention changes the text).
local entry_readings = setmetatable({}, { __mode = "k" });
local xml_parse = require "util.xml".parse;
function entry_values(entry)
	local cached = entry_readings[entry];
	if cached and cached.xml == entry.xml then return cached.values; end
	local stanza = type(entry.xml) == "string" and xml_parse(entry.xml);
	local values = stanza and loose_values(stanza) or {};
	entry_readings[entry] = { xml = entry.xml, values = values };
	return values;
end

-- Whether a kept entry is a file message still there (its control type "file", as the
-- client writes it): the files pages list these and Clean File removes only these, so both
-- must judge a stanza alike.
function file_entry(entry)
	return entry ~= nil and not entry.destroyed
		and entry_values(entry)["message.prop.ctrl.msgtype"] == "file";
end

-- Whether a property's value marks the message for attention: any but none and the table's
-- unmarking values ("", "0" and "false"), without regard to case.
function attention_word(v)
	if v == nil then return false; end
	return not attention_unmarked[v:lower()];
end

-- Whether a mention property's value names the account, as the clients read it: one of the
-- strings of a JSON array, exactly; a value of any other form names nobody.
function mentions(v, user)
	if type(v) ~= "string" or not v:match("^[ \t\r\n]*%[") then return false; end
	local list = json.decode(v);
	if type(list) ~= "table" then return false; end
	for i = 1, #list do
		if list[i] == user then return true; end
	end
	return false;
end
-- ---- end of reading a message ----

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
