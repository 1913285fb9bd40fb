#include "core/commandline.h"

#include "core/logs.h"
#include "core/settings.h"
#include "core/texthelpers.h"
#include "core/types.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstring>

namespace {

const char kPartnerPrefix[] = "vestrahop:sendmsg?";
const char kSharePrefix[] = "ov-data=";
const char kToPhonePrefix[] = "tophonenumber=";

bool startsWith(const char *arg, const char *prefix) {
    return strncmp(arg, prefix, strlen(prefix)) == 0;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Payload: hexadecimal digits -> bytes -> Base64 -> UTF-8 text -> JSON object. Anything
// not valid at one of the stages gives an empty object.
QJsonObject decodePayload(const QString &payload) {
    const QByteArray hex = payload.toUtf8();
    if (hex.isEmpty() || (hex.size() % 2) != 0) return QJsonObject();
    for (const char c : hex) {
        if (!isHexDigit(c)) return QJsonObject();
    }
    const auto base64 = QByteArray::fromBase64Encoding(QByteArray::fromHex(hex),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!base64) return QJsonObject();

    const std::optional<QString> text = strictUtf8(base64.decoded);
    if (!text) return QJsonObject();

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return QJsonObject();
    return document.object();
}

QString trimmedText(const QJsonObject &object, const char *key) {
    return object.value(QLatin1String(key)).toString().trimmed();
}

void parsePartnerLink(const QString &rest) {
    if (rest.startsWith(QLatin1String(kToPhonePrefix))) {
        const QString number = rest.mid(int(strlen(kToPhonePrefix)));
        if (!number.isEmpty()) {
            cSetStartFromUrl(true);
            cSetToPhoneNumber(number);
        }
    } else if (rest.startsWith(QLatin1String(kSharePrefix))) {
        const QString payload = rest.mid(int(strlen(kSharePrefix))).trimmed();
        if (payload.isEmpty()) return;
        const QJsonObject object = decodePayload(payload);
        const QString action = trimmedText(object, "action");
        const QString data = trimmedText(object, "data");
        if (action == QLatin1String("auto_join_mucroom")) {
            cSetStartFromUrl(true);
            cSetToGroupName(data);
        } else if (action == QLatin1String("auto_add_friend")) {
            cSetStartFromUrl(true);
            cSetToPhoneNumber(data);
        }
    }
}

void parseShareLink(const QString &payload) {
    if (payload.isEmpty()) return;
    const QJsonObject object = decodePayload(payload);
    if (trimmedText(object, "action") != QLatin1String("ov-share")) return;
    if (!object.contains(QLatin1String("ov_share_content_type")) ||
        !object.contains(QLatin1String("ov_share_app_id"))) {
        return;
    }
    cSetShareFromOutside(true);
    cSetToShareContent(shareContentFrom(object));
}

bool isLink(const char *arg) {
    return startsWith(arg, kPartnerPrefix) || startsWith(arg, kSharePrefix);
}

} // namespace

namespace {

// Arguments can be anything up to the system's limit; a log line holds this much of each.
constexpr int kArgumentLogLength = 256;

QString cutForLog(const QString &arg) {
    if (arg.size() <= kArgumentLogLength) return arg;
    return arg.left(kArgumentLogLength) + QStringLiteral("... (%1 characters)").arg(arg.size());
}

// An argument the program does not start with: said on standard error, where the person who
// gave it reads it (no log is open yet, and none will be). Always false.
bool refuse(const QString &text) {
    fprintf(stderr, "Tessaly: %s; nothing was started.\n", text.toLocal8Bit().constData());
    return false;
}

// Why `dir` cannot be the working directory, or empty when it is one now: an existing folder,
// or one made here with its missing parents. A run that fell back to the shared default
// folder would meet the default instance there (its single-instance socket and its data), so
// a folder that cannot be had ends the start instead.
QString workFolderRefusal(const QString &dir) {
    if (dir.isEmpty()) return QStringLiteral("-workdir needs a folder, not an empty text");
    const QString shown = cutForLog(dir);
    const QFileInfo info(QDir::cleanPath(dir)); // "file/" names the file too
    if (info.isDir()) return QString();
    if (info.exists() || info.isSymLink())
        return QStringLiteral("-workdir %1 is not a folder").arg(shown);
    // "-workdir -debug": the folder was left out; a folder of that name is given as "./-debug".
    if (dir.startsWith(QLatin1Char('-')))
        return QStringLiteral("-workdir needs a folder after it, not the option %1").arg(shown);
    if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir())
        return QStringLiteral("-workdir %1 cannot be made").arg(shown);
    return QString();
}

} // namespace

QString shareContentFrom(const QJsonObject &request) {
    QJsonObject share;
    for (const char *key : {"ov_share_content_type", "ov_share_web_title", "ov_share_web_url",
                            "ov_share_web_des", "ov_share_web_thumb", "ov_share_app_id"}) {
        share.insert(QLatin1String(key), trimmedText(request, key));
    }
    share.insert(QStringLiteral("ov_share_app_name"), QString());
    share.insert(QStringLiteral("ov_share_app_icon"), QString());
    return QString::fromUtf8(QJsonDocument(share).toJson(QJsonDocument::Compact));
}

QString launchArgumentsForLog(int argc, char **argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) {
        if (!argv[i]) continue;
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (validString(cAccessToken()) && i == 1 && arg == cAccessToken()) {
            args.push_back(QStringLiteral("<token, %1 characters>").arg(arg.size()));
        } else {
            args.push_back(cutForLog(arg));
        }
    }
    return args.join(QLatin1Char(' '));
}

bool settingsParseArgs(int argc, char **argv) {
    bool accepted = true;
    uint64 instance = 0;
    memset_rand(&instance, sizeof(instance));
    cSetInstance(instance);
    cSetExeDir(psCurrentExeDirectory(argc, argv));
    cSetExeName(psCurrentExeName(argc, argv));
    if (!cExeDir().isEmpty()) psSetMainBundlePath(cExeDir() + cExeName());

    // A single bare argument is an access token; a link is never taken for one.
    if (!validString(cAccessToken()) && argc == 2 && argv[1] && argv[1][0] != '-' &&
        !isLink(argv[1])) {
        cSetAccessToken(QString::fromUtf8(argv[1]));
        LOG_I(QStringLiteral("start args has token:%1").arg(cAccessToken().size()));
    }

    for (int i = 0; i < argc; ++i) {
        const char *arg = argv[i];
        if (!arg) continue;
        if (!strcmp(arg, "-testmode")) {
            cSetTestMode(true);
        } else if (!strcmp(arg, "-debug")) {
            cSetDebug(true);
        } else if (!strcmp(arg, "-autostart")) {
            cSetFromAutoStart(true);
        } else if (!strcmp(arg, "-noupdate")) {
            cSetNoStartUpdate(true);
        } else if (!strcmp(arg, "-sendpath") && i + 1 < argc) {
            for (++i; i < argc; ++i) {
                cRefSendPaths().push_back(QString::fromLocal8Bit(argv[i]));
            }
        } else if (!strcmp(arg, "-workdir")) {
            if (i + 1 >= argc) {
                accepted = refuse(QStringLiteral("-workdir needs a folder after it"));
                continue;
            }
            const QString dir = QString::fromLocal8Bit(argv[++i]);
            const QString refusal = workFolderRefusal(dir);
            if (refusal.isEmpty()) cSetWorkingDir(dir);
            else accepted = refuse(refusal);
        } else if (startsWith(arg, kPartnerPrefix)) {
            parsePartnerLink(QString::fromLocal8Bit(arg + strlen(kPartnerPrefix)));
        } else if (startsWith(arg, kSharePrefix)) {
            parseShareLink(QString::fromLocal8Bit(arg + strlen(kSharePrefix)));
        } else if (!strcmp(arg, "--") && i + 1 < argc) {
            cSetStartUrl(QString::fromLocal8Bit(argv[++i]));
        }
    }
    return accepted;
}
