-- A part of the local service (mod_tessaly_service.lua, which loads the parts in order): the
-- bot road. A message of an account's to a bot ("<bot>@bot.<domain>", the demo bots of
-- tessaly_demo.lib.lua) is taken as a chat message is: stamped with the server's time and the
-- next number of the account's session of the bot chat ("<self>_<bot>"), kept there,
-- reflected to the account's clients and confirmed by a server receipt. The bot answers it
-- from its own address in that session, numbered after it and counted as unread as any
-- message from the other side. A message to a bot the account has not subscribed, or to no
-- bot of the service's, is refused with an error and kept nowhere.

local st = require "util.stanza";
local jid = require "util.jid";

local bot_host = "bot." .. host;
-- The subscriptions as tessaly_groups.lib.lua keeps them: the bots an account unsubscribed.
local unsubscribed = module:open_store("tessaly_unsubscribed");

local function demo_bot(name)
	for _, bot in ipairs(demo.bots) do
		if bot.inner_id == name then return bot; end
	end
end

local function subscribed(user, name)
	local state = unsubscribed:get(user) or {};
	return not (state.bots or {})[name];
end

-- Why the service does not take a message to the bot: an error condition and its text; nil
-- when it takes it. What a bot reads is a text or content of the bot chat under its uid (as
-- any chat's road judges it), naming the bot's chat when it names one.
local function bot_message_refusal(stanza, props, bot_jid)
	if relay_anything then return nil; end
	local condition, text = guard.message_refusal(stanza, props, "bot");
	if condition then return condition, text; end
	if is_control(props) then return "not-acceptable", "a bot takes no control message"; end
	local with = property(props, "message.prop.with");
	if with ~= nil and with ~= bot_jid then
		return "not-acceptable", "a text names its own chat";
	end
end

-- The bot's answer as it is kept and sent: the next number of the session, a time after the
-- message's, an id no entry of the session has.
local function answer(sender, session, bot, text, after)
	local seq = next_seq(sender, session);
	local id = bot.inner_id .. "-" .. sender .. "-" .. seq;
	while known_entry(sender, session, id) do id = id .. "x"; end
	local ts = math.max(now_ms(), after + 1);
	local stanza = demo.answer_stanza(bot, demo.answer(bot, text), sender, host, props_ns, id);
	stamp(stanza, ts, seq);
	remember(sender, session, { seq = seq, ts = ts, id = id, xml = tostring(stanza),
		security = false, src = bot.inner_id });
	count_unread(sender, session);
	send_to_account(sender, stanza);
end

local function on_bot_message(event)
	local origin, stanza = event.origin, event.stanza;
	if origin.type ~= "c2s" or not origin.username then return; end
	local name, to_host = jid.split(stanza.attr.to or "");
	if to_host ~= bot_host then return; end
	-- A bot sends no error to bounce and reads no chat state or standard receipt: those end
	-- here, unanswered (the gate answered a malformed one already).
	if stanza.attr.type == "error" then return true; end
	local props = stanza:get_child("properties", props_ns);
	if not props then return true; end
	local sender = origin.username;
	local what = "a message to the bot " .. (name or "(none)");
	local bot = name and demo_bot(name);
	if not bot then return guard.refuse(origin, stanza, "item-not-found", "no such bot", what); end
	if not subscribed(sender, name) then
		return guard.refuse(origin, stanza, "forbidden", "the bot is not subscribed", what);
	end
	local bot_jid = name .. "@" .. bot_host;
	local condition, why = bot_message_refusal(stanza, props, bot_jid);
	if condition then return guard.refuse(origin, stanza, condition, why, what); end
	local session = sender .. "_" .. name;
	local id = stanza.attr.id or "";
	if guard.names_another(id, sender, { { sender, session } }) then
		return guard.refuse(origin, stanza, "conflict", "the id names another message", what);
	end

	-- The sender is the stream's, whatever the stanza says; a resend keeps its first number
	-- and time and is answered once.
	local known = known_entry(sender, session, id);
	local ts = known and known.ts or now_ms();
	local reflection = st.clone(stanza);
	reflection.attr.from = origin.full_jid;
	reflection.attr.to = bot_jid;
	local seq = known and known.seq or next_seq(sender, session);
	stamp(reflection, ts, seq);
	if not known then
		remember(sender, session, { seq = seq, ts = ts, id = id, xml = tostring(reflection),
			security = is_secure(stanza), src = sender });
	end
	send_to_account(sender, reflection);
	origin.send(st.message({ from = host }):tag("received",
		{ xmlns = receipts_ns, id = id, timestamp = tostring(ts) }));
	if known then return true; end
	-- What the bot reads is the text in the clear; content and ciphertext are no words.
	local text = nil;
	if not is_secure(stanza) and property(props, "message.prop.ctrl.msgtype") == nil then
		text = stanza:get_child_text("body");
	end
	answer(sender, session, bot, text, ts);
	return true;
end

-- After the gate (30), which reads every message first; before the direct road (10).
module:hook("pre-message/bare", on_bot_message, 25);
module:hook("pre-message/full", on_bot_message, 25);
