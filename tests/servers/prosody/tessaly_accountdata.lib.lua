-- A part of the local service (mod_tessaly_service.lua, which loads the parts in order):
-- accounts, bundles, friends, groups, settings, the account data and the organisation
-- directory.

local jid = require "util.jid";
local rostermanager = require "core.rostermanager";
local json = require "util.json";
local bundle_path = require "util.datamanager".getpath;
local sha256 = require "util.hashes".sha256;

-- ---- accounts, bundles, friends

function exists(user)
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
function friends_of(user)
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
public_profile_extras = function() return ""; end
-- Set by the block "own public id and labels" at the end: nil, or the refusal of a change.
own_public_change = function() return nil; end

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

function is_member(group, user)
	for _, member in ipairs(group.members or {}) do
		if member == user then return true; end
	end
	return false;
end

-- The groups the account belongs to, and those it was removed from.
-- The organisation directory, kept in memory (below): every account's name, nickname and
-- photo, and its department.
directory_people, directory_person = nil, nil;

-- The groups the account is in and those it left, in name order, with the records read.
function groups_of(user)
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
group_info_extras = function() return ""; end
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

peer_settings = module:open_store("tessaly_peer_settings");

function peer_settings_of(user)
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
own_settings = module:open_store("tessaly_settings");
own_setting_fields = {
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
function profiles_changed() profiles_generation = profiles_generation + 1; end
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
friends_since = function() return {}, {}; end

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
do
	local function stored_bytes(entry)
		if entry.destroyed then return 0; end
		local text = entry_values(entry)["message.prop.storage"];
		if not text then return 0; end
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
demo_duties = { [110] = "Engineer", [120] = "Account manager" };

-- The photo of an account's public record, as StrangerInfo carries it (photo_thumb_url 6,
-- photo_original_url 7), when it has one.
function stranger_photo(account)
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

function page_of(list, index, len)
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
