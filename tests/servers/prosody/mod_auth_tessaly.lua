-- Test-only authentication provider for Prosody: the service's two SASL mechanisms,
-- seen from the server's side.
--
--   "ZIRA-DESKTOP"                 login with a session id held by the application; the
--                                  client proves the password with
--                                  md5hex(server nonce ":" password ":" client nonce).
--   "PRIO-JMPWIMO-IMUSTVHLW-HPF"   login with user name and password; the response value
--                                  is the DIGEST-MD5 value of RFC 2831 (qop "auth").
--
-- Both start with a DIGEST-MD5-shaped challenge. A refused login is answered the way the
-- service does it: with a further challenge that carries a result text
-- (result="failed-notauth" and friends), which the client reports upward unread.
--
-- Accounts live in the ordinary "accounts" store (as with internal_plain):
--   { password = "...", session = "<session id>", code = "<code>"|nil, locked = true|nil }
-- so the test launcher can seed them as data files, before or while the server runs.

local new_sasl = require "util.sasl".new;
local register_mechanism = require "util.sasl".registerMechanism;
local hashes = require "util.hashes";
local random = require "util.random";
local hex = require "util.hex";

local host = module.host;
local accounts = module:open_store("accounts");

local function md5hex(s) return hashes.md5(s, true); end
local function md5raw(s) return hashes.md5(s); end

-- key=value,key="quoted \" value",... -> table
local function parse_directives(s)
	local out = {};
	local pos = 1;
	while pos <= #s do
		local eq = s:find("=", pos, true);
		if not eq then break; end
		local key = s:sub(pos, eq - 1):match("^%s*(.-)%s*$");
		local value;
		if s:sub(eq + 1, eq + 1) == '"' then
			local i = eq + 2;
			local buf = {};
			while true do
				local c = s:sub(i, i);
				if c == "" then return out; end -- unterminated: stop
				if c == "\\" then
					buf[#buf + 1] = s:sub(i + 1, i + 1); i = i + 2;
				elseif c == '"' then
					break;
				else
					buf[#buf + 1] = c; i = i + 1;
				end
			end
			value = table.concat(buf);
			pos = i + 1;
			if s:sub(pos, pos) == "," then pos = pos + 1; end
		else
			local comma = s:find(",", eq + 1, true);
			value = s:sub(eq + 1, (comma or (#s + 1)) - 1);
			pos = (comma or #s) + 1;
		end
		out[key] = value;
	end
	return out;
end

local function refuse(text)
	return "challenge", 'result="' .. text .. '"';
end

local function first_challenge(self)
	self.state = { nonce = hex.to(random.bytes(16)) };
	return "challenge", ('realm="%s",nonce="%s",qop="auth",charset=utf-8,algorithm=md5-sess')
		:format(self.realm, self.state.nonce);
end

local function token_ok(d)
	local token = d["access_token"];
	return token ~= nil and token:match("^[0-9a-f]+$") ~= nil and #token == 32;
end

local function find_session(session_id)
	for user in accounts:users() do
		local account = accounts:get(user);
		if account and account.session and account.session == session_id then
			return user, account;
		end
	end
end

local function zira_desktop(self, message)
	if not self.state then return first_challenge(self); end
	if self.state.done then return "failure", "not-authorized"; end
	self.state.done = true;
	local d = parse_directives(message or "");
	if d.nonce ~= self.state.nonce or not d.cnonce or not d.response or d.qop ~= "auth" then
		return "failure", "malformed-request";
	end
	if not token_ok(d) then return refuse("failed-servererror"); end
	local user, account = find_session(d.sessionId or "");
	if not user then return refuse("failed-notauth"); end
	if account.locked then return refuse("failed-accountlocked"); end
	-- A session made by a desktop login request is proved with the code it sent; one that
	-- a test seeded without a code, with the password.
	local secret = account.code or account.password or "";
	local expected = md5hex(self.state.nonce .. ":" .. secret .. ":" .. d.cnonce);
	if not hashes.equals(expected, d.response) then return refuse("failed-notauth"); end
	module:log("info", "tessaly-login mechanism=ZIRA-DESKTOP user=%s access_token=%s app_plt=%s version=%s",
		user, d.access_token, d.app_plt or "", d.version_code or "");
	self.username = user;
	return "success";
end

local function prio_password(self, message)
	if not self.state then return first_challenge(self); end
	if self.state.done then return "failure", "not-authorized"; end
	self.state.done = true;
	local d = parse_directives(message or "");
	if d.nonce ~= self.state.nonce or not d.cnonce or not d.response or not d.username
		or d.qop ~= "auth" or d.nc ~= "00000001" then
		return "failure", "malformed-request";
	end
	if d["digest-uri"] ~= "xmpp/" .. host then return "failure", "malformed-request"; end
	if not token_ok(d) then return refuse("failed-servererror"); end
	local account = accounts:get(d.username);
	if not account then return refuse("failed-notauth"); end
	if account.locked then return refuse("failed-accountlocked"); end
	local password = account.password or "";
	local realm = d.realm or "";
	local a1 = md5raw(d.username .. ":" .. realm .. ":" .. password) .. ":" .. d.nonce .. ":" .. d.cnonce;
	local a2 = "AUTHENTICATE:" .. d["digest-uri"];
	local expected = md5hex(md5hex(a1) .. ":" .. d.nonce .. ":00000001:" .. d.cnonce .. ":auth:" .. md5hex(a2));
	if not hashes.equals(expected, d.response) then return refuse("failed-notauth"); end
	if d.alias and d.alias ~= password then return refuse("failed-notauth"); end
	module:log("info", "tessaly-login mechanism=PRIO-JMPWIMO-IMUSTVHLW-HPF user=%s access_token=%s platform=%s appVersion=%s resource=%s ldap=%s",
		d.username, d.access_token, d.platform or "", d.appVersion or "", d.resource or "", d.alias and "yes" or "no");
	self.username = d.username;
	return "success";
end

register_mechanism("ZIRA-DESKTOP", { "tessaly" }, zira_desktop);
register_mechanism("PRIO-JMPWIMO-IMUSTVHLW-HPF", { "tessaly" }, prio_password);

local provider = {};

function provider.test_password(username, password)
	local account = accounts:get(username);
	return account ~= nil and account.password == password or nil;
end

function provider.get_password(username)
	return (accounts:get(username) or {}).password;
end

function provider.set_password(username, password)
	local account = accounts:get(username);
	if not account then return nil, "Account not available."; end
	account.password = password;
	return accounts:set(username, account);
end

function provider.user_exists(username)
	return accounts:get(username) ~= nil or nil;
end

function provider.users()
	return accounts:users();
end

function provider.create_user(username, password)
	return accounts:set(username, { password = password });
end

function provider.delete_user(username)
	return accounts:set(username, nil);
end

-- A test that lets an ordinary XMPP client (one that knows neither of the service's
-- mechanisms) take part as a peer switches on "PLAIN" as well, over TLS only:
--   tessaly_allow_plain = true
local allow_plain = module:get_option_boolean("tessaly_allow_plain", false);

function provider.get_sasl_handler()
	-- Only the two mechanisms of this module are offered (and "PLAIN" when allowed).
	local mechanisms = { ["ZIRA-DESKTOP"] = true, ["PRIO-JMPWIMO-IMUSTVHLW-HPF"] = true };
	local profile = { tessaly = true, mechanisms = mechanisms };
	if allow_plain then
		mechanisms["PLAIN"] = true;
		profile.plain_test = function(_, username, password)
			local account = accounts:get(username);
			if account and account.locked then return false, true; end
			return provider.test_password(username, password) == true, true;
		end;
	end
	return new_sasl(host, profile);
end

module:provides("auth", provider);
