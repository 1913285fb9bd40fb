#pragma once

// What every reader of outside input must guarantee, shared by the seeded fuzz loop of
// the tests and the libFuzzer target: no crash, output that is well-formed XML, and a
// second read and write that gives the same form.

#include "xmpp/JxDataForm.h"
#include "xmpp/JxDiscoveryIq.h"
#include "xmpp/JxElement.h"
#include "xmpp/JxIq.h"
#include "xmpp/JxMessage.h"
#include "xmpp/JxMucItem.h"
#include "xmpp/JxPresence.h"

#include "xmpptestutil.h"

#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

namespace StanzaFuzz {

using XmppTest::write;

// Output is checked only for input that is itself XML as a conforming server sends it:
// read with namespace processing, and accepted by the strict stream reader. The DOM
// parser is more lenient (undeclared prefixes without namespace processing, references
// to characters XML forbids); such input is only required not to crash.
inline bool g_outputChecks = true;

inline bool isStrictXml(const QByteArray &input) {
    QXmlStreamReader reader(input);
    while (!reader.atEnd()) reader.readNext();
    return !reader.hasError();
}

inline bool wellFormed(const QString &xml) {
    if (xml.isEmpty() || !g_outputChecks) return true;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) reader.readNext();
    return !reader.hasError();
}

inline QString canonical(const QString &xml) {
    QDomDocument doc;
    doc.setContent(QStringLiteral("<w xmlns='jabber:client'>") + xml + QStringLiteral("</w>"),
                   true);
    return doc.toString(-1);
}

// Every class reads the element; what it writes must be well-formed, and stable once
// read back. The language is left out: read without namespaces, "xml:lang" is not "lang".
template <typename T>
QString checkStanza(const QDomElement &element, bool stable) {
    T first;
    first.parse(element);
    first.setLang(QString());
    const QString out = write(first);
    if (!wellFormed(out)) return QStringLiteral("ill-formed output: ") + out;
    if (!stable) return QString();
    QDomDocument doc;
    if (!doc.setContent(QStringLiteral("<w xmlns='jabber:client'>") + out + QStringLiteral("</w>"),
                        true)) {
        return QStringLiteral("unreadable output: ") + out;
    }
    T second;
    second.parse(doc.documentElement().firstChildElement());
    second.setLang(QString());
    const QString again = write(second);
    // Compared as the DOM sees them: text that is only white space, and the choice of
    // escapes, are the XML parser's business, not a difference.
    if (canonical(again) != canonical(out))
        return QStringLiteral("unstable: ") + out + QStringLiteral(" -> ") + again;
    return QString();
}

template <typename T>
QString checkValue(const QDomElement &element) {
    T value;
    value.parse(element);
    const QString out = write(value);
    return wellFormed(out) ? QString() : QStringLiteral("ill-formed output: ") + out;
}

inline QString checkAll(const QDomElement &root, bool strict) {
    g_outputChecks = strict;
    QStringList problems;
    const QString results[] = {
        checkStanza<JxIq>(root, strict),
        checkStanza<JxMessage>(root, strict),
        checkStanza<JxPresence>(root, strict),
        checkStanza<JxDiscoveryIq>(root, strict),
        checkValue<JxMucItem>(root.firstChildElement().firstChildElement(QStringLiteral("item"))),
        checkValue<JxStanza::Error>(root.firstChildElement(QStringLiteral("error"))),
    };
    for (const QString &r : results) {
        if (!r.isEmpty()) problems << r;
    }
    JxDataForm form;
    form.parse(root.firstChildElement().firstChildElement(QStringLiteral("x")));
    if (!wellFormed(write(form))) problems << QStringLiteral("ill-formed form");
    const JxElement element(root);
    if (!wellFormed(write(element))) problems << QStringLiteral("ill-formed element");
    element.sourceDomElement();
    JxDiscoveryIq iq;
    iq.parse(root);
    iq.verificationString();
    return problems.join(QLatin1Char('\n'));
}

} // namespace StanzaFuzz
