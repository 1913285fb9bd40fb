-- A part of the local service (mod_tessaly_service.lua, which loads the parts in order): the
-- direct road: a message from one account to another, and the server receipts.

local st = require "util.stanza";
local jid = require "util.jid";

local function on_chat_message(event)
	local origin, stanza = event.origin, event.stanza;
	if origin.type ~= "c2s" or not origin.username then return; end
	local props = stanza:get_child("properties", props_ns);
	if not props then
		if relay_anything then return guard.relay_to_room(origin, stanza); end
		return;
	end
	local sender = origin.username;
	local peer, peer_host;
	if event.to_self or stanza.attr.to == nil then
		peer, peer_host = sender, host;
	else
		peer, peer_host = jid.split(stanza.attr.to);
	end
	if stanza.attr.type == "error" then
		if relay_anything then
			-- As a service that checks nothing: to the account's clients, or to a group's
			-- members from the room in the sender's name, as it came and kept nowhere
			-- (Prosody itself drops an error to a bare address).
			local group = peer_host == muc_host and peer and groups:get(peer);
			stanza.attr.from = origin.full_jid;
			if group then
				stanza.attr.from = peer .. "@" .. muc_host .. "/" .. sender;
				for _, member in ipairs(group.members) do
					if member ~= sender then send_to_account(member, stanza); end
				end
			elseif peer_host == host and peer then
				send_to_account(peer, stanza);
			end
			return true;
		end
		-- An error goes back as it is (a bounce the gate let through), kept nowhere; none
		-- goes to a group, nor as a push.
		if peer_host == muc_host or guard.carries_push(stanza) then return true; end
		return;
	end
	if peer_host == muc_host and peer then return on_group_message(origin, stanza, peer, props); end
	if peer_host == destroy_host and peer then return on_peer_destroy(origin, stanza, peer, props); end
	if peer_host ~= host or not peer then return; end -- components route as they are
	if not user_known(peer) then return; end -- Prosody bounces it
	local what = "a message to " .. peer;
	local condition, text = guard.message_refusal(stanza, props, "single");
	if condition then return guard.refuse(origin, stanza, condition, text, what); end
	-- A kept message names the chat it was written in, the addressee's, as the sender's
	-- other clients file it by that name.
	if not is_control(props) and not relay_anything
		and property(props, "message.prop.with") ~= nil then
		local node, with_host, resource = jid.split(property(props, "message.prop.with"));
		if node ~= peer or with_host ~= host or resource ~= nil then
			return guard.refuse(origin, stanza, "not-acceptable", "a text names its own chat", what);
		end
	end
	-- A text under the uid of a message either side keeps, in any chat, is no honest one;
	-- only its own resend in this chat finds its first copy.
	if not is_control(props) and guard.text_names_another(stanza.attr.id, sender,
		{ [sender] = sender .. "_" .. peer, [peer] = peer .. "_" .. sender }) then
		return guard.refuse(origin, stanza, "conflict", "the id names another message", what);
	end
	-- A destroy or its receipt straight to the peer is held to what it may name on the
	-- destroy host (the own account's other clients take what it sends for its own chats).
	local word = property(props, "message.prop.ctrl.msgtype") or "";
	if peer_destroy_kinds[word] and peer ~= sender then
		local refusal, why = guard.peer_destroy(sender, peer, stanza, word);
		if refusal and not relay_anything then return guard.refuse(origin, stanza, refusal, why, what); end
	end
	-- A receipt names a message the other side wrote in this chat.
	if guard.receipt_kinds[property(props, "message.prop.ctrl.msgtype") or ""] and not relay_anything
		and not guard.message_of(peer, sender, stanza:get_child_text("body") or "") then
		return guard.refuse(origin, stanza, "item-not-found", "no such message of the chat", what);
	end
	-- A control under the id of another's message of the chat, or (a word that names no
	-- message of its own: a screenshot notice, a call) of any chat of the addressee's, is no
	-- honest one.
	if is_control(props) and guard.control_names_another(stanza.attr.id, sender,
		{ { sender, sender .. "_" .. peer }, { peer, peer .. "_" .. sender } },
		not guard.receipt_kinds[word] and not peer_destroy_kinds[word] and { peer } or nil) then
		return guard.refuse(origin, stanza, "conflict", "the id names another message", what);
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
	-- A destroy straight to the peer reaches the own other clients signed in now as its
	-- reflection; with none signed in it waits for the next, as on the destroy host.
	if peer_destroy_kinds[word] and peer ~= sender and word:sub(-#"_receipts") ~= "_receipts" then
		guard.tell_own_devices(origin, stanza, peer .. "@" .. host, ts, true);
	end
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
