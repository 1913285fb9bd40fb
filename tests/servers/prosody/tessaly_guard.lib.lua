-- A part of the local service (mod_tessaly_service.lua, which loads the parts in order):
-- chat messages: stamping, and what a member sends as the service takes it.

local st = require "util.stanza";
local jid = require "util.jid";
local usermanager = require "core.usermanager";
local json = require "util.json";

-- ---- chat messages: stamping, reflection, server receipt, history

on_group_message = nil; -- below

local stamped_names = { ["message.prop.timestamp"] = true, ["message.prop.seqNo"] = true };

function property(props, name)
	for p in props:childtags("property") do
		if p:get_child_text("name") == name then return p:get_child_text("value"); end
	end
end

-- Pictures, voice clips, videos, files, cards, polls, reviews, shared channel articles and
-- shared pages travel as control messages by their type, yet they are content: numbered and
-- kept in the history like a text, so that a client pulling it afresh finds them again
-- (content_ctrl_kinds). Only the other control words (receipts, destroys, calls) are control
-- here.
function is_control(props)
	local kind = property(props, "message.prop.ctrl.msgtype");
	return kind ~= nil and not content_ctrl_kinds[kind];
end

-- The text of an element and of everything in it.
function guard.deep_text(element)
	local out = {};
	local function walk(e)
		for _, c in ipairs(e) do
			if type(c) == "string" then out[#out + 1] = c; else walk(c); end
		end
	end
	walk(element);
	return table.concat(out);
end

local function set_properties(props, values)
	-- What the client wrote under the server's names is dropped first.
	-- Whatever its form: a name in another namespace, or holding more than text, may be
	-- read as the name by some client (what reaches here so is relayed as anything is).
	props:maptags(function(p)
		if p.name ~= "property" then return p; end
		for c in p:childtags() do
			if c.name == "name" then
				local text = guard.deep_text(c);
				if stamped_names[text] or stamped_names[text:match("^%s*(.-)%s*$")] then return nil; end
			end
		end
		return p;
	end);
	for _, pair in ipairs(values) do
		props:tag("property"):text_tag("name", pair[1])
			:tag("value", { type = "string" }):text(pair[2]):up():up();
	end
end

function stamp(stanza, ts, seq)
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

function is_secure(stanza)
	local props = stanza:get_child("properties", props_ns);
	local v = props and property(props, "message.prop.security");
	return v == "1" or v == "true";
end

-- Accounts are never removed while the service runs: one found stays known, which spares
-- a read of its record for every message.
local known_users = {};
function user_known(user)
	if known_users[user] then return true; end
	local found = usermanager.user_exists(user, host);
	if found then known_users[user] = true; end
	return found;
end

function send_to_account(user, stanza)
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
-- session, nor a text one that any of its addressees keeps in another chat (a client finds a
-- message, and the service its statuses, destroys, burns and marks, by that id).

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

-- Why the service does not relay a message of an account's on the road of the chat type
-- `chat_type` ("single" to an account, "group" to a group's room, "bot" to a bot): an error
-- condition and its text; nil when it relays it. A message that is kept (not a control
-- message) has the chat type of its road and an id that is its uid too.
function guard.message_refusal(stanza, props, chat_type)
	if relay_anything then return nil; end
	if guard.carries_push(stanza) then
		return "not-acceptable", "a group push comes from the service alone";
	end
	local control = is_control(props);
	if chat_type == "group" then
		if stanza.attr.type ~= "groupchat" then
			return "not-acceptable", "a group message is of type groupchat";
		end
		if control and not guard.room_controls[property(props, "message.prop.ctrl.msgtype")] then
			return "not-acceptable", "this control message has a road of its own";
		end
	end
	if control then return nil; end
	if property(props, "message.prop.chattype") ~= chat_type then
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
	if relay_anything then return false; end
	for _, pair in ipairs(sessions) do
		local entry = known_entry(pair[1], pair[2], id);
		if entry and entry.src ~= sender then return true; end
	end
	return false;
end

-- Whether the id names an entry in any session of the accounts' histories: another
-- sender's (a group's event too), and with `chat` ({ [account] = its session of the chat the
-- message is sent in }) the sender's own as well outside that session, where alone a resend
-- of the same message finds its first copy.
function guard.names_kept(id, sender, accounts, chat)
	if type(id) ~= "string" or id == "" then return false; end
	for _, account in ipairs(accounts) do
		for session in pairs(history_of(account)) do
			local entry = known_entry(account, session, id);
			if entry and (entry.src ~= sender or (chat and chat[account] ~= session)) then
				return true;
			end
		end
	end
	return false;
end

-- Whether a control message's id names another sender's message: an entry of another sender
-- in one of the sessions of its chat, or, with `accounts`, anywhere in those accounts'
-- histories. A client gives each control an id of its own, and a client that files what a
-- control tells (a tip) by that id must never find another's message there.
function guard.control_names_another(id, sender, sessions, accounts)
	if relay_anything then return false; end
	if guard.names_another(id, sender, sessions) then return true; end
	return guard.names_kept(id, sender, accounts or {});
end

-- Whether a text's id (its uid) names a message any of its addressees keeps, the sender
-- among them, other than its own first copy in this chat (`chat`, { [account] = session }):
-- each client files a message by its uid in whatever chat, so a text under the uid of
-- another's message of another chat would be taken there for that message.
function guard.text_names_another(id, sender, chat)
	if relay_anything then return false; end
	local accounts = {};
	for account in pairs(chat) do accounts[#accounts + 1] = account; end
	return guard.names_kept(id, sender, accounts, chat);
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
	return attention_word(property(props, attention_property));
end

-- The message goes out as an ordinary one: without the attention mark it may not carry.
function guard.unmark(props)
	props:maptags(function(p)
		local key = p.name == "property" and p:get_child_text("name");
		if key == attention_property or key == "message.prop.attentionsender" then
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

-- A message a client sends as an error: only the bounce of a message it could not take (an
-- error element, nothing of a message of the service's in it: no properties element of any
-- namespace and no body) goes on, untouched and kept nowhere. Any other is dropped without an
-- answer (an error is never answered with one): a client would read its id as the end of its
-- own send of that id, or the rest of it as a message the service never checked.
function guard.genuine_bounce(stanza)
	if not stanza:get_child("error") or stanza:get_child("body") then return false; end
	for _, child in ipairs(stanza.tags) do
		if child.name == "properties" then return false; end
	end
	return true;
end

-- Whether a message goes to a road of the service's: its accounts, its rooms and its
-- components ("<name>.<domain>"); a room of Prosody's multi-user chat that is none of the
-- groups is an ordinary XMPP room.
local function service_road(event, to)
	if event.to_self or to == nil then return true; end
	local _, to_host = jid.split(to);
	if to_host == host then return true; end
	if type(to_host) ~= "string" or to_host:sub(-#host - 1) ~= "." .. host then return false; end
	return to_host ~= muc_host or guard.service_room(to) ~= nil;
end

-- The gate of every road: a message from a client that the clients would read otherwise
-- than the service (read_message), or whose uid no client takes, is refused before any road
-- reads it, and so is a chat message with a body but without the properties (a chat state
-- or a receipt of standard XMPP carries none and goes on) and one carrying a server receipt;
-- a delay the client wrote is removed.
guard.receipts_host = "serverreceipts." .. host;
local function gate(event)
	local origin, stanza = event.origin, event.stanza;
	if relay_anything or origin.type ~= "c2s" or not origin.username then return; end
	local to = stanza.attr.to;
	if not service_road(event, to) then return; end
	local what = "a message to " .. (to or "the own account");
	if stanza.attr.type == "error" then
		if guard.genuine_bounce(stanza) then return; end
		return guard.refuse(origin, stanza, "not-acceptable", "an error that bounces nothing", what);
	end
	local reading, why = read_message(stanza);
	if not reading then return guard.refuse(origin, stanza, "bad-request", why, what); end
	-- A server receipt is the service's word to a client (which ends the client's send of
	-- that id), and no client shows a message carrying one: a client writes one only to the
	-- receipts host, confirming what it received.
	if to ~= guard.receipts_host and holds_child(stanza, "ServerReceipt") then
		return guard.refuse(origin, stanza, "not-acceptable",
			"a server receipt comes from the service alone", what);
	end
	-- A delay tells a client that the offline store kept the message while it was away, and
	-- the store adds its own: one a client wrote goes before any road relays or keeps it.
	drop_children(stanza, { "Delay", "LegacyDelay" });
	if reading.none then
		local kind = stanza.attr.type;
		if (kind == "chat" or kind == "groupchat") and stanza:get_child("body") then
			return guard.refuse(origin, stanza, "bad-request", "a message without properties", what);
		end
		return;
	end
	local uid = reading.values["message.prop.id"];
	if uid ~= nil and uid:find("\u{a7}", 1, true) then
		return guard.refuse(origin, stanza, "bad-request", "a uid no client takes", what);
	end
end
for _, kind in ipairs({ "bare", "full", "host" }) do
	module:hook("pre-message/" .. kind, gate, 30);
end
-- ---- end of what a member sends
