#pragma once

// What the operation tests share on top of the request fixture. Header-only.

#include "support/LogCapture.h"
#include "support/SessionFixture.h"

namespace OpsTest {

// The stanzas the fixture's engine wrote under one id (the login's own requests, resent
// while the test ticks, are not among them).
inline QList<TestSupport::SentStanza> sentWithId(const TestSupport::SessionFixture &f,
                                                 const QString &id) {
    QList<TestSupport::SentStanza> out;
    for (const TestSupport::SentStanza &s : f.iqs())
        if (s.id == id) out.append(s);
    return out;
}

// Whether the log holds the line at the level ('W' or 'E'), written with no tag or module.
inline bool logged(const TestSupport::LogCapture &log, char level, const QString &line) {
    return log.contains(QStringLiteral("] %1   %2 (").arg(QLatin1Char(level)).arg(line));
}

// A response of the schema whose `result` carries the code and the description.
template <typename Response>
Response withResult(quint32 code, const char *description = "") {
    Response r;
    r.mutable_result()->set_return_code(code);
    r.mutable_result()->set_description(description);
    return r;
}

} // namespace OpsTest
