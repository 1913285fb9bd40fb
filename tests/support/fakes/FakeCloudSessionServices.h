/*
 * Uploads under test ask this fake for tokens and plans, and it keeps each request it accepts in a
 * list the test can inspect. Token requests are answered through their callback, either during the
 * call or later by answerToken. Plan requests return an id at once, and their outcome arrives as a
 * signal carrying that id.
 */
#pragma once

// The session as the cloud transmitters see it: token and plan requests are recorded and
// answered by the test, now or later; the access token, the application server and the
// trusted authorities are set by the test.

#include "files/CloudSessionServices.h"
#include "support/fakes/ScopedInstall.h"

#include <optional>

namespace TestSupport {

class FakeCloudSessionServices : public cloudFile::CloudSessionServices {
public:
    struct TokenRequest {
        QString peer;
        QString policy;
        qulonglong size = 0;
        TokenCallback callback;
    };
    struct TokenAnswer {
        bool ok = false;
        QString token;
        int code = -1;
        QString text;
    };
    struct PlanRequest {
        QString id;
        QString peer;
        qulonglong size = 0;
    };

    bool requestUploadToken(const QString &peer, const QString &policy, qulonglong size,
                            TokenCallback callback) override {
        // Recorded before the connection check, so a request refused for lack of a connection is
        // in the list too.
        tokenRequests.append({peer, policy, size, callback});
        if (!connected) {
            callback(false, QString(), -1, QString());
            return false;
        }
        if (tokenAnswer) {
            // Copied first, so a callback that changes or resets tokenAnswer cannot alter the
            // answer being delivered.
            const TokenAnswer a = *tokenAnswer;
            callback(a.ok, a.token, a.code, a.text);
        }
        return true;
    }
    // Answers the last token request that is still waiting (tokenAnswer unset).
    void answerToken(const TokenAnswer &a) {
        // Needs at least one recorded request. The entry stays in the list afterwards.
        tokenRequests.last().callback(a.ok, a.token, a.code, a.text);
    }

    QString requestSeaweedUploadToken(const QString &peer, qulonglong size) override {
        if (!connected) return QString();
        // Numbered before the append: the first plan is plan1, the second plan2. Without a
        // connection the id is empty and nothing is recorded.
        const QString id = QStringLiteral("plan%1").arg(planRequests.size() + 1);
        planRequests.append({id, peer, size});
        return id;
    }
    // The id is passed on without a look at planRequests, so a test can also answer for an unknown
    // plan.
    void answerPlan(const QString &id, const QString &url, const QString &fid,
                    qulonglong chunkSize = 0, const QStringList &chunkFids = {}) {
        emit getSeaweedChunksUploadTokenSucc(id, url, fid, chunkSize, chunkFids);
    }
    void refusePlan(const QString &id, int code, const QString &text) {
        emit getSeaweedChunksUploadTokenFailed(id, code, text);
    }

    QString accessToken() const override { return token; }
    QString appServerHost() const override { return host; }
    quint16 appServerPort() const override { return port; }
    QList<QSslCertificate> caCertificates() const override { return authorities; }

    bool connected = true;
    // Stays set after use, so it answers every later connected request until the test resets it.
    std::optional<TokenAnswer> tokenAnswer;
    QList<TokenRequest> tokenRequests;
    QList<PlanRequest> planRequests;
    QString token;
    QString host;
    quint16 port = 0;
    QList<QSslCertificate> authorities;
};

using ScopedCloudSessionServices =
    ScopedInstall<cloudFile::CloudSessionServices, &cloudFile::setCloudSessionServices>;

} // namespace TestSupport
