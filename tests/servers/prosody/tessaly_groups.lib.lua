-- A part of the local service (mod_tessaly_service.lua, which loads the parts in order): the
-- group requests: join applications, properties, invitations, the group boxes, public
-- groups, subscriptions.

local st = require "util.stanza";
local json = require "util.json";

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
own_public_keepers = {};
own_public_changed = function() end; -- set at the end: the push of a change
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

function is_manager(group, user)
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
group_readers, group_burners = {}, {};

-- A message burns after reading unless it says it never burns (as the clients read it).
function is_burn(entry)
	return entry_values(entry)["message.prop.destroy"] ~= "never_burn";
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
own_public = module:open_store("tessaly_public");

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
