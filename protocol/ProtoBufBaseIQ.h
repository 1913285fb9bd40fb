#pragma once

#include "protocol/XmppIq.h"

namespace Xmpp {

// A custom IQ whose payload is a text in a fixed frame, in practice the Base64 of a
// serialised message of the wire schema:
//
//   <iq id=".." [to=".."] type="get|set" xml:lang="en|zh-cn">
//     <ELEMENT xmlns="NAMESPACE"><req>CONTENT</req></ELEMENT>
//   </iq>
//
// A reply of type "result" carries the response text in <ELEMENT><result>..</result>.
class ProtoBufBaseIQ : public XmppIq {
public:
    ProtoBufBaseIQ();
    ~ProtoBufBaseIQ() override;

    void setEle(const QString &ele);
    void setXmlns(const QString &xmlns);
    void setContent(const QString &content);

    QString ele() const;
    QString xmlns() const;
    QString content() const;

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

protected:
    // Stores the text of the first child's "result" element (empty when missing).
    void readResultElement(const QDomElement &iq);

private:
    QString m_ele;
    QString m_xmlns;
    QString m_content;
};

} // namespace Xmpp
