-- A part of the local service (mod_tessaly_service.lua, which loads the parts in order):
-- what the members hear of a change to their group, and the own settings.

local st = require "util.stanza";
local base64 = require "util.encodings".base64;
local json = require "util.json";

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
function group_push(name, users, from, x, keep)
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
function membership_push(name, users, member, role, actor, reason)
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
function properties_push(name, users, actor, update, owner, manager)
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
function invite_to_group(name, users, inviter)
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
own_settings_changed = function() end; -- set at the end: the push of a change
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
