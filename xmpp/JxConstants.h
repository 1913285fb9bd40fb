/*
 * Gives parsers and writers one shared spelling of each protocol namespace, so the text that is
 * sent and the text recognised on receipt cannot drift apart. A namespace is matched as an opaque
 * string: a change of case or an added slash makes it a different one. The constants are ASCII
 * arrays, fit for QLatin1String, and inline makes them one object across the source files that
 * include them.
 */
#pragma once

// XML namespaces of the XMPP layer. Compared with QString and written as "xmlns" attributes.

// Stream and negotiation (RFC 6120 and friends).
inline constexpr char ns_stream[] = "http://etherx.jabber.org/streams";
inline constexpr char ns_client[] = "jabber:client";
inline constexpr char ns_stanza[] = "urn:ietf:params:xml:ns:xmpp-stanzas";
inline constexpr char ns_stream_errors[] = "urn:ietf:params:xml:ns:xmpp-streams";
inline constexpr char ns_tls[] = "urn:ietf:params:xml:ns:xmpp-tls";
inline constexpr char ns_sasl[] = "urn:ietf:params:xml:ns:xmpp-sasl";
// Same text as ns_sasl, so a comparison with either name accepts the same elements and both have
// to change together.
inline constexpr char ns_xmpp_sasl[] = "urn:ietf:params:xml:ns:xmpp-sasl";
inline constexpr char ns_bind[] = "urn:ietf:params:xml:ns:xmpp-bind";
inline constexpr char ns_session[] = "urn:ietf:params:xml:ns:xmpp-session";
inline constexpr char ns_auth[] = "jabber:iq:auth";
inline constexpr char ns_authFeature[] = "http://jabber.org/features/iq-auth";
inline constexpr char ns_compress[] = "http://jabber.org/protocol/compress";
// Marks the offer among the stream features, while ns_compress belongs to the negotiation that
// follows; the two are not interchangeable.
inline constexpr char ns_compressFeature[] = "http://jabber.org/features/compress";
inline constexpr char ns_ping[] = "urn:xmpp:ping";
inline constexpr char ns_roster[] = "jabber:iq:roster";
inline constexpr char ns_entity_time[] = "urn:xmpp:time";

// Stanza extensions.
inline constexpr char ns_extended_addressing[] = "http://jabber.org/protocol/address";
inline constexpr char ns_chat_states[] = "http://jabber.org/protocol/chatstates";
inline constexpr char ns_xhtml_im[] = "http://jabber.org/protocol/xhtml-im";
inline constexpr char ns_xhtml[] = "http://www.w3.org/1999/xhtml";
inline constexpr char ns_message_receipts[] = "urn:xmpp:receipts";
inline constexpr char ns_delayed_delivery[] = "urn:xmpp:delay";
// The older delay format writes its time stamp differently from ns_delayed_delivery, so the
// namespace decides how to read it.
inline constexpr char ns_legacy_delayed_delivery[] = "jabber:x:delay";
inline constexpr char ns_attention[] = "urn:xmpp:attention:0";
inline constexpr char ns_conference[] = "jabber:x:conference";
inline constexpr char ns_chat_markers[] = "urn:xmpp:chat-markers:0";
inline constexpr char ns_muc[] = "http://jabber.org/protocol/muc";
inline constexpr char ns_muc_user[] = "http://jabber.org/protocol/muc#user";
inline constexpr char ns_capabilities[] = "http://jabber.org/protocol/caps";
inline constexpr char ns_vcard_update[] = "vcard-temp:x:update";
inline constexpr char ns_disco_info[] = "http://jabber.org/protocol/disco#info";
inline constexpr char ns_disco_items[] = "http://jabber.org/protocol/disco#items";
inline constexpr char ns_data[] = "jabber:x:data";
inline constexpr char ns_media_element[] = "urn:xmpp:media-element";
