#pragma once

// Answer rows of the scripted XMPP server for the service's custom IQs: the result text
// (the response's Base64) in <element><result>, with the payload namespace when the
// request's reader looks at it. Header-only; the test links protocol.

#include "protocol/protobufLayer.h"

#include <QByteArray>

namespace TestSupport {

inline QByteArray iqResultRow(const char *element, const QByteArray &resultText,
                              const QByteArray &xmlns = QByteArray()) {
    const QByteArray open =
        xmlns.isEmpty() ? QByteArray(element) : QByteArray(element) + " xmlns='" + xmlns + "'";
    return "<iq type='result' id='{id}'><" + open + "><result>" + resultText + "</result></" +
           element + "></iq>";
}

inline QByteArray iqResultRow(const char *element, const google::protobuf::MessageLite &response,
                              const QByteArray &xmlns = QByteArray()) {
    return iqResultRow(element, protobuf::base64ByteArrayFrom(&response), xmlns);
}

} // namespace TestSupport
