-- A part of the local service (mod_tessaly_service.lua, which loads the parts in order): the
-- destroy hosts: remote destroys one to one and in a group.

local st = require "util.stanza";
local jid = require "util.jid";
local json = require "util.json";

-- ---- remote destroy: "<peer>@remotedestroy.<domain>" and "gremotedestroy.<domain>"
--
-- A command removes messages from the other side's client and from the service's history
-- of both sides (a client that pulls the history later finds them listed as Deleted, and
-- leaves them out); the receipt a client sends once it carried a command out goes back to
-- the command's sender. The service acts for the sender: the peer gets the command from
-- "<sender>@remotedestroy.<domain>", a group's members from "<group>@<muc host>/<sender>",
-- stamped with the server's time. Each is confirmed to its sender by a server receipt,
-- which ends the client's resends. A member removes only its own messages of a group.

destroy_host = "remotedestroy." .. host;
group_destroy_host = "gremotedestroy." .. host;

function server_receipt(origin, id, ts)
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
peer_destroy_kinds = { remote_destroy = "one", bulk_remote_destroy = "list",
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
			-- A relaying service carries the stanza as it came, whatever it names.
			if #kept < #asked and not relay_anything then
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

-- A destroy one device of an account asks reaches the account's other devices too, which
-- hold the same messages and must know the destroy was asked (they take the peer's receipt
-- of it): a copy from the asking device's own address ("<account>@<domain>/<resource>") to the
-- account's bare address, stamped with the server's time and naming the chat in
-- message.prop.with (the peer's bare address, or the group's room for a group's destroy), to
-- each other signed-in client of the account; with none signed in, kept in the offline store
-- for the next that signs in, as a message to a signed-out account is. (`offline_only`: those
-- signed in had it already, as the reflection of a destroy sent straight to the peer.)
function guard.tell_own_devices(origin, stanza, chat, ts, offline_only)
	local sender = origin.username;
	local copy = st.clone(stanza);
	copy.attr.from = origin.full_jid;
	copy.attr.to = sender .. "@" .. host;
	local props = copy:get_child("properties", props_ns);
	if props then
		props:maptags(function(p)
			if p.name == "property" and p:get_child_text("name") == "message.prop.with" then return nil; end
			return p;
		end);
		props:tag("property"):text_tag("name", "message.prop.with")
			:tag("value", { type = "string" }):text(chat):up():up();
	end
	stamp(copy, ts, nil);
	local account = prosody.hosts[host].sessions[sender];
	local told = 0;
	for _, session in pairs(account and account.sessions or {}) do
		if session ~= origin then
			if not offline_only then
				local each = st.clone(copy);
				each.attr.to = session.full_jid;
				session.send(each);
			end
			told = told + 1;
		end
	end
	if told == 0 then
		module:fire_event("message/offline/handle", { origin = origin, stanza = copy,
			username = sender });
	end
end

-- With the relaying switch on (relay_anything) a destroy host carries what it would refuse
-- as a service that checks nothing would: stamped and addressed as ever, with the history of
-- either side left as it was. Only what cannot reach anybody (no such account or group) is
-- still answered with an error.
local function refuse_or_relay(origin, stanza, condition, text, what)
	if relay_anything then
		module:log("info", "tessaly-service: relayed %s of %s, refused as shipped: %s", what,
			origin.username or "?", text);
		return false;
	end
	return guard.refuse(origin, stanza, condition, text, what);
end

function on_peer_destroy(origin, stanza, peer, props)
	local sender = origin.username;
	local word = property(props, "message.prop.ctrl.msgtype") or "";
	local what = "a remote destroy to " .. peer;
	if not user_known(peer) then
		return guard.refuse(origin, stanza, "item-not-found", "no such account", what);
	end
	local refused;
	if not peer_destroy_kinds[word] then
		refused = refuse_or_relay(origin, stanza, "bad-request", "not a remote destroy", what);
	elseif guard.carries_push(stanza) then
		refused = refuse_or_relay(origin, stanza, "not-acceptable",
			"a group push comes from the service alone", what);
	else
		local condition, text = guard.peer_destroy(sender, peer, stanza, word);
		if condition then refused = refuse_or_relay(origin, stanza, condition, text, what); end
	end
	if refused then return true; end
	local ts = now_ms();
	local copy = st.clone(stanza);
	copy.attr.from = sender .. "@" .. destroy_host;
	copy.attr.to = peer .. "@" .. host;
	stamp(copy, ts, nil);
	module:send(copy); -- kept offline for an account that is signed out
	if peer ~= sender and word:sub(-#"_receipts") ~= "_receipts" then
		guard.tell_own_devices(origin, stanza, peer .. "@" .. host, ts);
	end
	server_receipt(origin, stanza.attr.id or "", ts);
	return true;
end

local group_destroy_kinds = { bulk_remote_destroy = "list", room_remote_destroy = "all",
	muc_remote_destroy_receipts = "receipt", room_remote_destroy_receipts = "receipt" };

-- What a group destroy of `sender` acts on, by its body (decoded as `request`): nil and the
-- refusal's condition and text, or a test of the entries it removes. A member destroys its own
-- messages of the group, where the group allows it (its remote destroy switch, on until turned
-- off; the owner and the managers always), and the members are carried only those of the ids
-- that name the member's own messages; one that names none is refused. Clean File
-- ("cleanfiles": true) is the owner's and the managers', of the group's file messages of any
-- member: the members are carried only the ids that name a file message there, and one that
-- names none is refused. The whole room's destroy is its sender's own messages.
local function group_destroy_reach(group, name, sender, stanza, kind, request)
	if request.cleanfiles == true then
		if kind ~= "list" then return nil, "bad-request", "files are cleaned by a list"; end
		if not guard.decides(group, sender) then
			return nil, "forbidden", "only the owner and the managers clean the group's files";
		end
	elseif (group.switches or {})[20] == false and not guard.decides(group, sender) then
		return nil, "forbidden", "the group allows no remote destroy";
	end
	if kind ~= "list" then
		return function(entry) return entry.src == sender; end;
	end
	local asked = type(request.messageidlist) == "table" and request.messageidlist or {};
	local kept, writers = {}, {};
	for _, id in ipairs(asked) do
		local entry = type(id) == "string" and known_entry(sender, sender .. "_" .. name, id);
		if request.cleanfiles == true then
			if file_entry(entry) then kept[#kept + 1] = id; writers[id] = entry.src; end
		elseif entry and entry.src == sender then
			kept[#kept + 1] = id; writers[id] = sender;
		end
	end
	if #kept == 0 then
		if request.cleanfiles == true then return nil, "item-not-found", "no file of the group"; end
		return nil, "item-not-found", "no message of the sender's";
	end
	-- A relaying service carries the stanza as it came, whatever it names.
	if #kept < #asked and not relay_anything then
		request.messageidlist = kept;
		guard.set_body(stanza, json.encode(request));
	end
	-- Each member's copy of an id is the same message of the same writer.
	return function(entry) return writers[entry.id] ~= nil and writers[entry.id] == entry.src; end;
end

function on_group_destroy(origin, stanza)
	local sender = origin.username;
	local props = stanza:get_child("properties", props_ns);
	local kind = props and group_destroy_kinds[property(props, "message.prop.ctrl.msgtype") or ""];
	local request = json.decode(stanza:get_child_text("body") or "");
	local name = type(request) == "table" and request.mucroom;
	local group = type(name) == "string" and groups:get(name);
	local what = "a group remote destroy";
	-- Without a group there is nobody to carry it to, whatever the switch says.
	if not name or not group then
		if not kind or not name then
			return guard.refuse(origin, stanza, "bad-request", "not a group remote destroy", what);
		end
		return guard.refuse(origin, stanza, "forbidden", "not a member of the group", what);
	end
	local refused, matches;
	if not kind then
		refused = refuse_or_relay(origin, stanza, "bad-request", "not a group remote destroy", what);
	elseif guard.carries_push(stanza) then
		refused = refuse_or_relay(origin, stanza, "not-acceptable",
			"a group push comes from the service alone", what);
	elseif not is_member(group, sender) then
		refused = refuse_or_relay(origin, stanza, "forbidden", "not a member of the group", what);
	elseif kind ~= "receipt" then
		local condition, text;
		matches, condition, text = group_destroy_reach(group, name, sender, stanza, kind, request);
		if not matches then refused = refuse_or_relay(origin, stanza, condition, text, what); end
	end
	if refused then return true; end
	local ts = now_ms();
	-- The members' receipts end here: the sender's client does not wait for them.
	if kind ~= "receipt" then
		local room = name .. "@" .. muc_host;
		for _, member in ipairs(group.members) do
			if matches then destroy_entries(member, member .. "_" .. name, matches, 8); end
			if member ~= sender then
				local copy = st.clone(stanza);
				copy.attr.from = room .. "/" .. sender;
				copy.attr.to = member .. "@" .. host;
				stamp(copy, ts, nil);
				module:send(copy);
			end
		end
		guard.tell_own_devices(origin, stanza, room, ts);
	end
	server_receipt(origin, stanza.attr.id or "", ts);
	return true;
end
