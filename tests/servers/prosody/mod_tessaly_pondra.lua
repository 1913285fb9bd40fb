-- The assistant account's own address: the client writes the customer-service chat to the
-- host JID "<name>.<domain>", which no client can sign in as. Loaded as the component of that
-- host, this hands every message sent there on to one account of the main host (option
-- tessaly_pondra_account), unchanged but for its addressee, so that a test's second client
-- reads what the assistant would get.

local st = require "util.stanza";

local account = module:get_option_string("tessaly_pondra_account");
if not account then
    module:log("error", "tessaly_pondra_account is not set");
    return;
end

local function hand_on(event)
    local copy = st.clone(event.stanza);
    copy.attr.to = account;
    module:send(copy);
    return true;
end

module:hook("message/host", hand_on);
module:hook("message/bare", hand_on);
module:hook("message/full", hand_on);
