-- The protobuf wire form of the few messages of protocol/tessaly.proto that the service's
-- modules read and write. Debian has no protobuf library for Lua, so this is a small
-- encoder and a decoder of the wire format itself (varints and length-delimited fields);
-- the field numbers are written where each message is built.
--
--   local wire = module:require("tessaly_wire");
--   local bytes = wire.uint(1, 0) .. wire.bytes(2, "")           -- OpBaseResult{0, ""}
--   local fields, err = wire.decode(bytes)                       -- fields[no] = { values }
--
-- decode() refuses what is not a well-formed message (a truncated varint or length, a
-- length past the end, a group or an unknown wire type) with nil and a reason, so a
-- malformed request is answered with an error instead of half a reading.

local M = {};

local function varint(n)
	local out = {};
	repeat
		local b = n & 0x7f;
		n = n >> 7; -- logical shift: negative numbers take ten bytes, as in protobuf
		if n ~= 0 then b = b | 0x80; end
		out[#out + 1] = string.char(b);
	until n == 0;
	return table.concat(out);
end

local function key(no, wiretype) return varint((no << 3) | wiretype); end

-- A varint field (uint32, uint64, int64, enum).
function M.uint(no, n) return key(no, 0) .. varint(math.tointeger(n) or 0); end
function M.bool(no, b) return key(no, 0) .. (b and "\1" or "\0"); end
-- A length-delimited field: string, bytes or an embedded message already encoded.
function M.bytes(no, s) return key(no, 2) .. varint(#s) .. s; end
M.msg = M.bytes;

local function read_varint(s, pos)
	local n, shift = 0, 0;
	while true do
		if pos > #s then return nil, "truncated varint"; end
		if shift > 63 then return nil, "varint too long"; end
		local b = s:byte(pos);
		n = n | ((b & 0x7f) << shift);
		pos = pos + 1;
		if b < 0x80 then return n, pos; end
		shift = shift + 7;
	end
end

-- fields[no] = list of values in order: integers for varints, strings for the
-- length-delimited fields and for the raw bytes of fixed 32- and 64-bit fields.
function M.decode(s)
	local fields, pos = {}, 1;
	while pos <= #s do
		local k, next_pos = read_varint(s, pos);
		if not k then return nil, next_pos; end
		pos = next_pos;
		local no, wiretype = k >> 3, k & 7;
		if no == 0 then return nil, "field number 0"; end
		local value;
		if wiretype == 0 then
			value, pos = read_varint(s, pos);
			if not value then return nil, pos; end
		elseif wiretype == 2 then
			local len;
			len, pos = read_varint(s, pos);
			if not len then return nil, pos; end
			if len < 0 or pos + len - 1 > #s then return nil, "length past the end"; end
			value = s:sub(pos, pos + len - 1);
			pos = pos + len;
		elseif wiretype == 1 or wiretype == 5 then
			local len = wiretype == 1 and 8 or 4;
			if pos + len - 1 > #s then return nil, "truncated fixed field"; end
			value = s:sub(pos, pos + len - 1);
			pos = pos + len;
		else
			return nil, "unsupported wire type " .. wiretype;
		end
		local list = fields[no];
		if not list then list = {}; fields[no] = list; end
		list[#list + 1] = value;
	end
	return fields;
end

-- The first value of a field, or the default.
function M.first(fields, no, default)
	local list = fields[no];
	if list and list[1] ~= nil then return list[1]; end
	return default;
end

-- OpBaseResult { return_code = 1; description = 2 }
function M.result(code, description)
	return M.uint(1, code or 0) .. M.bytes(2, description or "");
end

-- The public halves of a bundle with private keys: E2EKeysPrivateBundle (identity key 1,
-- signed key 2, one-time keys 3, each pair public key 1, private key 2) becomes
-- E2EKeysPublicBundle (the same numbers, each key only its public key 1). nil when the
-- stored bundle cannot be read.
function M.public_bundle(private_bundle)
	local fields = M.decode(private_bundle);
	if not fields then return nil; end
	local out = {};
	for _, no in ipairs({ 1, 2, 3 }) do
		for _, pair in ipairs(fields[no] or {}) do
			if type(pair) ~= "string" then return nil; end
			local keys = M.decode(pair);
			if not keys then return nil; end
			out[#out + 1] = M.msg(no, M.bytes(1, M.first(keys, 1, "")));
		end
	end
	return table.concat(out);
end

return M;
