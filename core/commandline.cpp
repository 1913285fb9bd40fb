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

// A "-workdir" that chose no folder: what was wrong with it, kept for the log.
QStringList &ignoredWorkFolders() {
    static QStringList ignored;
    return ignored;
}

QString ignoredWorkFolderLine(const QString &why, const QString &used) {
    return QStringLiteral("%1; the data folder %2 is used instead").arg(why, used);
}

// Said on standard error at once, where the person who gave it reads it (no log is open yet),
// with the folder the log's start will choose: the one an earlier "-workdir" chose, else the
// default data folder.
void ignoreWorkFolder(const QString &why) {
    ignoredWorkFolders().push_back(why);
    const QString used = cWorkingDir().isEmpty() ? psAppDataPath() : cWorkingDir();
    fprintf(stderr, "Tessaly: %s\n", ignoredWorkFolderLine(why, used).toLocal8Bit().constData());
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

QStringList settingsArgWarnings() {
    QStringList lines;
    for (const QString &why : ignoredWorkFolders())
        lines.push_back(ignoredWorkFolderLine(why, cWorkingDir()));
    return lines;
}

void settingsParseArgs(int argc, char **argv) {
    ignoredWorkFolders().clear();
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
        } else if (!strcmp(arg, "-workdir") && i + 1 < argc) {
            // The next argument is the folder whatever it looks like ("-debug" included).
            const QString dir = QString::fromLocal8Bit(argv[++i]);
            if (!dir.isEmpty() && QFileInfo(dir).isDir()) {
                cSetWorkingDir(dir);
            } else {
                ignoreWorkFolder(
                    QStringLiteral("-workdir %1: the folder was not found").arg(cutForLog(dir)));
            }
        } else if (startsWith(arg, kPartnerPrefix)) {
            parsePartnerLink(QString::fromLocal8Bit(arg + strlen(kPartnerPrefix)));
        } else if (startsWith(arg, kSharePrefix)) {
            parseShareLink(QString::fromLocal8Bit(arg + strlen(kSharePrefix)));
        } else if (!strcmp(arg, "--") && i + 1 < argc) {
            cSetStartUrl(QString::fromLocal8Bit(argv[++i]));
        }
    }
}
