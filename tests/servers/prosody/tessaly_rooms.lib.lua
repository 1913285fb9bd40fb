-- A part of the local service (mod_tessaly_service.lua, which loads the parts in order): the
-- room road: a member's message to a group.

local st = require "util.stanza";
local jid = require "util.jid";

-- A group text names its own group's room as its chat ("message.prop.with"), by which its
-- members' clients take it: one that names another chat, or none, would be refused by each
-- of them, so it is neither kept nor counted unread for anybody.
local function names_another_chat(props, name)
	if relay_anything then return false; end
	local with = property(props, "message.prop.with");
	if type(with) ~= "string" then return true; end
	local node, with_host, resource = jid.split(with);
	return node ~= name or with_host ~= muc_host or resource ~= nil;
end

-- A message to a group goes from here to each member's account, stamped with the member's
-- own sequence number of the group's session, from "<group>@<muc host>/<sender>"; a member
-- who is offline pulls it from the history at sign-in. Only members may write.
-- What a service that relays anything does with a member's message to a group's room that
-- carries none of its properties: it goes to every member's clients as it came, from the room
-- in the sender's name, kept nowhere (nothing of it is the service's to stamp or number).
function guard.relay_to_room(origin, stanza)
	local name, room_host = jid.split(stanza.attr.to or "");
	local group = room_host == muc_host and name and groups:get(name);
	if not group or not is_member(group, origin.username) or stanza.attr.type == "error" then return; end
	local copy = st.clone(stanza);
	copy.attr.from = name .. "@" .. muc_host .. "/" .. origin.username;
	for _, member in ipairs(group.members) do send_to_account(member, copy); end
	return true;
end

on_group_message = function(origin, stanza, name, props)
	local sender = origin.username;
	local group = groups:get(name);
	if not group or not is_member(group, sender) then
		origin.send(st.error_reply(stanza, "auth", "forbidden", "not a member of the group"));
		return true;
	end
	local what = "a message to group " .. name;
	local condition, text = guard.message_refusal(stanza, props, "group");
	if condition then return guard.refuse(origin, stanza, condition, text, what); end
	local ts = now_ms();
	local control = is_control(props);
	local id = stanza.attr.id or "";
	if not control and names_another_chat(props, name) then
		return guard.refuse(origin, stanza, "not-acceptable", "a group text names its own room", what);
	end
	local sessions, chat = {}, {};
	for _, member in ipairs(group.members) do
		sessions[#sessions + 1] = { member, member .. "_" .. name };
		chat[member] = member .. "_" .. name;
	end
	-- A control (a screenshot notice, a mark, any other word) under the id of another's
	-- message, of the group or of any chat of its members, is no honest one.
	if control and guard.control_names_another(id, sender, sessions, group.members) then
		return guard.refuse(origin, stanza, "conflict", "the id names another message", what);
	end
	if not control then
		-- A text under the uid of a message any member keeps, in any chat, is no honest one;
		-- only its own resend in this group finds its first copy.
		if guard.text_names_another(id, sender, chat) then
			return guard.refuse(origin, stanza, "conflict", "the id names another message", what);
		end
		if guard.attention_sent(props) and not relay_anything
			and not guard.may_mark(group, sender, { src = sender }) then
			module:log("info", "tessaly-service: %s may not send attention messages in %s",
				sender, name);
			guard.unmark(props);
		end
	elseif property(props, "message.prop.ctrl.msgtype") == "translate_atten_msg" then
		-- A mark for attention: of a message of the group's this member may mark.
		local entry = known_entry(sender, sender .. "_" .. name, stanza:get_child_text("body") or "");
		local uid = property(props, "message.prop.id");
		if not relay_anything and (not entry or entry.destroyed or (uid ~= nil and uid ~= entry.id)
			or not guard.may_mark(group, sender, entry)) then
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
