-- The local service's demo channel and demo bot (tests/servers/README.md), so that a person
-- signed in to tessaly-service finds pages to open in the browser helper: the channel
-- "tessalynews" that every account follows, with one article, and the bot "bot_demo" that
-- every account has subscribed, whose menu entry opens a page of the service's page server,
-- and which has shared that page in its chat. Every account finds the article and the
-- bot's share in its history at its first sign-in. Searches find the channel and the bot,
-- and the channel's article list and the top articles hold the one article. The bots answer
-- a text written to them (M.answer; tessaly_bots.lib.lua keeps and sends the answer).
--
-- The records are those of protocol/wire: ChannelInfo, Article, Articles, BotInfo,
-- BotMenuItem, OVWebShare, written with tessaly_wire.lib.lua.

local st = require "util.stanza";
local base64 = require "util.encodings".base64;
local wire = module:require("tessaly_wire");

local M = {};

M.channel = "tessalynews";
M.channel_name = "Tessaly News";
M.article = "welcome";
M.article_title = "Welcome to Tessaly";
M.bot = "bot_demo";
M.bot_name = "Demo Bot";

-- The demo records never change: one version and one time for all of them.
local version = 1;
local created = 1767225600000; -- 2026-01-01
-- The demo messages are dated then too: older than anything the accounts write, their chats
-- come last in the chat list.
M.created = created;

-- The plain-HTTP page server on 127.0.0.1 that tessaly-service starts ("" when none).
local pages = module:get_option_string("tessaly_demo_pages", "");

function M.bot_page() return pages .. "/demo/bot.html"; end

-- ChannelInfo { versioncode 1, inner_id 2, name 3, channel_id 4, description 6,
--               organization 7, manager 9, create_time 10, update_time 11 }
local function channel_info()
	return wire.uint(1, version) .. wire.bytes(2, M.channel) .. wire.bytes(3, M.channel_name)
		.. wire.bytes(4, M.channel) .. wire.bytes(6, "News of the local service")
		.. wire.bytes(7, "Tessaly") .. wire.bytes(9, "Tessaly")
		.. wire.uint(10, created) .. wire.uint(11, created);
end

-- ChannelsSyncResponse { versioncode 1, addChannels 2 }: every account follows the channel.
function M.channels_section()
	return wire.uint(1, version) .. wire.msg(2, channel_info());
end

-- The bots every account has subscribed, in their stored order: the demo bot first (its
-- menu opens the demo page), then two whose names a search for "we" finds.
-- A bot without words of its own answers every message with its one line.
M.bots = {
	{ inner_id = M.bot, name = M.bot_name, bot_id = "demobot",
		description = "A bot of the local service", menu = true },
	{ inner_id = "bot_weather", name = "Weather Bot", bot_id = "weatherbot",
		description = "The weather at the office",
		line = "I am Weather Bot: I tell the weather at the office, and the local service has "
			.. "none to tell." },
	{ inner_id = "bot_week", name = "Week Planner", bot_id = "weekplanner",
		description = "Meetings of the week",
		line = "I am Week Planner: I list the meetings of the week, and the local service has "
			.. "none planned." },
};

-- BotMenuItem { name 1, type 2 (BotMenuTypeURL 0), content 3 }
-- BotInfo { versioncode 1, inner_id 2, name 3, bot_id 4, description 6, manager 7, menu 8,
--           create_time 9, update_time 10, is_public 11 }
local function bot_info(bot)
	bot = bot or M.bots[1];
	local menu = bot.menu
		and wire.msg(8, wire.bytes(1, "Demo page") .. wire.uint(2, 0) .. wire.bytes(3, M.bot_page()))
		or "";
	return wire.uint(1, version) .. wire.bytes(2, bot.inner_id) .. wire.bytes(3, bot.name)
		.. wire.bytes(4, bot.bot_id) .. wire.bytes(6, bot.description)
		.. wire.bytes(7, "Tessaly") .. menu
		.. wire.uint(9, created) .. wire.uint(10, created) .. wire.bool(11, true);
end

-- AllBotsInfoSyncResponse { result 1, addBots 2 }: every bot is subscribed, except those the
-- client holds at this version already (BotSyncInfo { versioncode 1, inner_id 2 } in myBot 1).
function M.bots_answer(ok_result, fields)
	local held = {};
	for _, entry in ipairs(fields[1] or {}) do
		local info = type(entry) == "string" and wire.decode(entry);
		if info and wire.first(info, 1) == version and type(wire.first(info, 2)) == "string" then
			held[wire.first(info, 2)] = true;
		end
	end
	local out = { ok_result };
	for _, bot in ipairs(M.bots) do
		if not held[bot.inner_id] then out[#out + 1] = wire.msg(2, bot_info(bot)); end
	end
	return table.concat(out);
end

-- Article { article_id 1, channel_inner_id 2, title 3, digest 4, title_img_key 5,
--           update_time 6, channel_name 7, allow_forwarding 8 }: its cover is the one of its
-- top article (M.top below), an object of the store.
local function article()
	return wire.bytes(1, M.article) .. wire.bytes(2, M.channel)
		.. wire.bytes(3, M.article_title)
		.. wire.bytes(4, "What the local service offers, and where to find it.")
		.. wire.bytes(5, "demo-cover-welcome.png") .. wire.uint(6, created)
		.. wire.bytes(7, M.channel_name)
		.. wire.bool(8, true);
end

-- Articles { articles 1 }: the body of the article message.
local function articles_body()
	return base64.encode(wire.msg(1, article()));
end

-- Whether a search text (ChannelQueryRequest or BotQueryRequest { query_type 1, filter 2 })
-- finds the record: its inner id exactly, or a part of its public id or name.
local function found(fields, inner_id, public_id, name)
	local filter = wire.first(fields, 2);
	if type(filter) ~= "string" or filter == "" then return false; end
	if filter == inner_id then return true; end
	filter = filter:lower();
	return public_id:lower():find(filter, 1, true) ~= nil
		or name:lower():find(filter, 1, true) ~= nil;
end

-- ChannelQueryResponse { result 1, channels 2 }
function M.channel_query(ok_result, fields)
	if found(fields, M.channel, M.channel, M.channel_name) then
		return ok_result .. wire.msg(2, channel_info());
	end
	return ok_result;
end

-- BotQueryResponse { result 1, bots 2 }: every bot the search text finds, in stored order.
function M.bot_query(ok_result, fields)
	local out = { ok_result };
	for _, bot in ipairs(M.bots) do
		if found(fields, bot.inner_id, bot.bot_id, bot.name) then
			out[#out + 1] = wire.msg(2, bot_info(bot));
		end
	end
	return table.concat(out);
end

-- The one article as a page (index, len) of a list: totalCount 2, articles 3.
local function article_page(ok_result, index, len)
	local out = ok_result .. wire.uint(2, 1);
	-- Article pages start from 1 (a client asking from 0 gets the first page as well).
	if math.type(index) == "integer" and math.type(len) == "integer" and index <= 1 and len > 0 then
		out = out .. wire.msg(3, article());
	end
	return out;
end

-- ChannelArticleHistoryQueryRequest { channel_inner_id 1, index 2, len 3 }: the channel's
-- articles; another channel has none.
function M.article_history(ok_result, fields)
	if wire.first(fields, 1) ~= M.channel then return ok_result .. wire.uint(2, 0); end
	return article_page(ok_result, wire.first(fields, 2), wire.first(fields, 3));
end

-- The top articles of all channels: the channel's article, then two more. Each names a
-- cover picture that tessaly-service puts into its object store ("/" .. title_img_key).
M.top = {
	{ id = M.article, title = M.article_title,
		digest = "What the local service offers, and where to find it.",
		img = "demo-cover-welcome.png", time = created },
	{ id = "release-notes", title = "What is new in this release: quicker sign-in, "
		.. "cloud files shared from the chat, and the workspace applications",
		digest = "The changes of the release.", img = "demo-cover-release.png",
		time = created - 86400000 },
	{ id = "security-tips", title = "Five habits that keep your account safe",
		digest = "Passwords, security keys and locked screens.",
		img = "demo-cover-security.png", time = created - 2 * 86400000 },
};

local function top_article(entry)
	return wire.bytes(1, entry.id) .. wire.bytes(2, M.channel) .. wire.bytes(3, entry.title)
		.. wire.bytes(4, entry.digest) .. wire.bytes(5, entry.img) .. wire.uint(6, entry.time)
		.. wire.bytes(7, M.channel_name) .. wire.bool(8, true);
end

-- TopArticleQueryRequest { index 1, len 2 }: a page of the top articles of all channels,
-- counted from index 1; TopArticleQueryResponse { result 1, totalCount 2, articles 3 }.
function M.top_articles(ok_result, fields)
	local index, len = wire.first(fields, 1), wire.first(fields, 2);
	local out = { ok_result, wire.uint(2, #M.top) };
	if math.type(index) == "integer" and math.type(len) == "integer" and index >= 1 then
		for i = index, math.min(#M.top, index + len - 1) do
			out[#out + 1] = wire.msg(3, top_article(M.top[i]));
		end
	end
	return table.concat(out);
end

-- ExternalApplicationsResponse { result 1, externalAppTypeWithApps 2 }: the workspace's two
-- categories, sent in the reverse of their priority, with three applications, one of them
-- for mobile platforms only. ExternalAppTypeWithApps { id 1, name 2, priority 3,
-- externalApplications 4 }; ExternalApplication { id 1, name 2, description 3,
-- externalApplicationPlatform 4 (MobilePlatform 1, DesktopPlatform 2), appurl 5, iconurl 6,
-- priority 7 }. The applications' pages are the page server's; their icons are objects of
-- the object store that tessaly-service puts there, named by their cloud keys.
local function application(id, name, description, platform, path, priority)
	return wire.msg(4, wire.uint(1, id) .. wire.bytes(2, name) .. wire.bytes(3, description)
		.. wire.uint(4, platform) .. wire.bytes(5, pages .. path)
		.. wire.bytes(6, "demo-icon-" .. id .. ".png") .. wire.uint(7, priority));
end

function M.workspace(ok_result)
	local tools = wire.uint(1, 20) .. wire.bytes(2, "Tools") .. wire.uint(3, 2)
		.. application(203, "Expenses", "Claims and receipts", 2, "/demo/expenses.html", 1)
		.. application(204, "Mobile Check-in", "Only on the phone", 1, "/demo/checkin.html", 2);
	local office = wire.uint(1, 10) .. wire.bytes(2, "Office") .. wire.uint(3, 1)
		.. application(201, "Calendar", "Rooms and meetings", 0, "/demo/calendar.html", 1)
		.. application(202, "Directory", "Who works where", 2, "/demo/directory.html", 2);
	return ok_result .. wire.msg(2, tools) .. wire.msg(2, office);
end

-- GlobalParamsSyncResponse { versioncode 1, support_plain_mode 4, workspace 6
-- (Workspace { func_open 1, name 2 }) }: the workspace is switched on, and the plain mode
-- allowed, so that security mode can be switched off.
function M.global_params()
	return wire.uint(1, version) .. wire.bool(4, true)
		.. wire.msg(6, wire.bool(1, true) .. wire.bytes(2, "Workspace"));
end

-- OVWebShare { webUrl 1, title 2, description 3, webLogoUrl 4, appId 5, appName 6,
--              appSmallIcon 7 }
local function share_body()
	return base64.encode(wire.bytes(1, M.bot_page()) .. wire.bytes(2, "The demo page")
		.. wire.bytes(3, "A page of the local service") .. wire.bytes(4, "")
		.. wire.bytes(5, M.bot) .. wire.bytes(6, M.bot_name) .. wire.bytes(7, ""));
end

-- A demo message in the clear from the channel or a bot: content of the control word `ctrl`
-- (an article, a shared page), or a plain text without one.
local function demo_stanza(props_ns, from, to, id, kind, ctrl, body)
	local stanza = st.message({ type = "chat", id = id, from = from, to = to })
		:text_tag("body", body)
		:tag("properties", { xmlns = props_ns });
	local function property(name, value)
		stanza:tag("property"):text_tag("name", name)
			:tag("value", { type = "string" }):text(value):up():up();
	end
	property("message.prop.id", id);
	property("message.prop.chattype", kind);
	property("message.prop.with", from);
	if ctrl then
		property("message.prop.type", "message.prop.type.ctrl");
		property("message.prop.ctrl.msgtype", ctrl);
	else
		property("message.prop.type", "message.prop.type.chat");
		property("message.prop.im.msgtype", "text");
		property("message.prop.security", "plain");
	end
	property("message.prop.destroy", "never_burn");
	return stanza;
end

-- ---- the bots' answers: what a bot writes back to a message of an account's.

-- The demo bot's words, in the order its lists name them, each with its answer: a text, or
-- `share` for the share of the demo page.
local words = {
	{ word = "hello", about = "a greeting",
		text = "Hello, I am " .. M.bot_name .. " of the local service. Write \"help\" for the "
			.. "words I know." },
	{ word = "help", about = "this list" },
	{ word = "page", about = "the demo page", share = true },
};

local function word_list()
	local names = {};
	for _, entry in ipairs(words) do names[#names + 1] = entry.word; end
	return table.concat(names, ", ");
end

local function help_text()
	local items = {};
	for _, entry in ipairs(words) do items[#items + 1] = entry.word .. " (" .. entry.about .. ")"; end
	return "The words I know: " .. table.concat(items, ", ") .. ".";
end

-- The word a text begins with, in small letters and without the marks around it; nil for a
-- text without any (the bot reads no more than that one word).
local function first_word(text)
	if type(text) ~= "string" then return nil; end
	local word = text:match("^%s*(%S+)");
	if not word then return nil; end
	word = word:lower():gsub("^%p+", ""):gsub("%p+$", "");
	return word ~= "" and word or nil;
end

-- A word shown back in an answer: at most 32 characters of it (whole UTF-8 ones).
local function shown(word)
	if #word <= 32 then return word; end
	local cut = 32;
	while cut > 0 and word:byte(cut + 1) and word:byte(cut + 1) >= 0x80
		and word:byte(cut + 1) < 0xC0 do
		cut = cut - 1;
	end
	return word:sub(1, cut) .. "…";
end

-- The answer of `bot` (an entry of M.bots) to a message whose readable text is `text` (nil
-- for content or a text it cannot read): { ctrl = <control word or nil>, body = ... }.
function M.answer(bot, text)
	if bot.line then return { body = bot.line }; end
	local word = first_word(text);
	for _, entry in ipairs(words) do
		if entry.word == word then
			if entry.share then return { ctrl = "webpage", body = share_body() }; end
			return { body = entry.text or help_text() };
		end
	end
	if not word then return { body = "I read words only. The words I know: " .. word_list() .. "." }; end
	return { body = "I do not know the word \"" .. shown(word) .. "\". The words I know: "
		.. word_list() .. "." };
end

-- The answer as the bot's stanza to the account (without the server's stamp).
function M.answer_stanza(bot, answer, user, host, props_ns, id)
	return demo_stanza(props_ns, bot.inner_id .. "@bot." .. host, user .. "@" .. host, id, "bot",
		answer.ctrl, answer.body);
end

-- The demo messages an account finds in its history: { session, id, stanza, src } each,
-- the stanza without the server's stamp (timestamp and sequence number).
function M.messages(user, host, props_ns)
	local to = user .. "@" .. host;
	local channel_jid = M.channel .. "@channel." .. host;
	local bot_jid = M.bot .. "@bot." .. host;
	return {
		{ session = user .. "_" .. M.channel, id = "demo-article-" .. user, src = M.channel,
			stanza = demo_stanza(props_ns, channel_jid, to, "demo-article-" .. user, "channel",
				"articles", articles_body()) },
		{ session = user .. "_" .. M.bot, id = "demo-share-" .. user, src = M.bot,
			stanza = demo_stanza(props_ns, bot_jid, to, "demo-share-" .. user, "bot",
				"webpage", share_body()) },
	};
end

return M;
