#pragma once

#include <QString>

namespace Xmpp {

// Custom namespaces are the deployment's namespace base followed by a fixed path:
//   "<base>/protocol/xmpp/iq/<path>"          custom IQs (path may end in "#<operation>")
//   "<base>/protocol/xmpp/presence/<name>"    push presences
//   "<base>/protocol/xmpp/extend/server-receipts"
QString iqNamespace(const QString &path);
QString presenceNamespace(const QString &name);
QString serverReceiptsNamespace();

// The namespace static of a custom IQ class: it keeps only the path and joins it to the
// configured base whenever it is read, so a base loaded at start-up reaches every class.
class IqXmlns {
public:
    constexpr explicit IqXmlns(const char *path) : m_path(path) {}

    QString toString() const { return iqNamespace(QLatin1String(m_path)); }
    operator QString() const { return toString(); }
    QString path() const { return QLatin1String(m_path); }

private:
    const char *m_path;
};

} // namespace Xmpp
