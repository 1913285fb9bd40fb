#include "service/TessalyService.h"

#include "service/ServiceBundles.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPair>
#include <QUrlQuery>

#include <functional>

#include <openssl/rand.h>
#include <qrencode.h>

namespace TestServers {

namespace {

const char *const kNicknames[] = {"Ada", "Ben", "Cleo", "Dan", "Eve", "Finn", "Gus", "Hana"};

// Text of `length` characters drawn from `alphabet` with the system's strong generator.
QString serviceRandomText(int length, const char *alphabet) {
    const int size = int(qstrlen(alphabet));
    QString out;
    while (out.size() < length) {
        unsigned char byte = 0;
        if (RAND_bytes(&byte, 1) != 1) return QString();
        // Bytes past the last whole multiple of the alphabet are drawn again (no bias).
        if (byte >= 256 - 256 % size) continue;
        out += QLatin1Char(alphabet[byte % size]);
    }
    return out;
}

bool serviceWriteFile(const QString &path, const QByteArray &data, bool secret) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    if (secret) file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return file.write(data) == data.size();
}

QByteArray serviceJson(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

TessalyService::TessalyService(const Options &options, std::function<void(const QString &)> print)
    : m_options(options), m_print(std::move(print)) {}

TessalyService::~TessalyService() {
    m_pages.reset();
    m_store.reset();
    m_app.reset();
    m_prosody.reset(); // stops Prosody; a temporary folder goes with it
}

QString TessalyService::demoUser(int index) { return QStringLiteral("u%1").arg(1001 + index); }

QString TessalyService::folder() const { return m_prosody ? m_prosody->directory() : QString(); }

QString TessalyService::caFile() const { return folder() + QStringLiteral("/ca.pem"); }

QString TessalyService::discovery() const { return m_app ? m_app->hostPort() : QString(); }

QString TessalyService::store() const { return m_store ? m_store->baseUrl() : QString(); }

QString TessalyService::wallpaperList() const {
    return m_app ? QStringLiteral("https://127.0.0.1:%1/wallpaper.json").arg(m_app->port())
                 : QString();
}

bool TessalyService::start(QString *error) {
    if (!ProsodyServer::isAvailable()) {
        *error = QStringLiteral("prosody is not installed");
        return false;
    }
    // One authority for both servers, a server certificate naming the XMPP domain and the
    // address the application server is reached at.
    m_certificates =
        TestCertificates::generate(QStringList{m_options.domain, QStringLiteral("127.0.0.1")},
                                   QStringLiteral("Tessaly local service CA"));
    m_prosody = std::make_unique<ProsodyServer>(m_options.domain);
    if (!m_options.keep.isEmpty())
        m_prosody->setDirectory(QFileInfo(m_options.keep).absoluteFilePath());
    m_prosody->setCertificates(m_certificates);
    m_prosody->setMucComponent(true);
    m_prosody->setOfflineStorage(true);
    // Prosody's own account management answers a signed-in account's in-band password
    // change; the new password goes through the service's authentication provider, so the
    // next sign-in takes it and refuses the old one.
    m_prosody->setExtraModules(
        {QStringLiteral("tessaly_service"), QStringLiteral("user_account_management")});
    if (!startDemoPages(error)) return false;
    QString config = QStringLiteral("storage_archive_item_limit = 1000000\n");
    config += QStringLiteral("tessaly_demo_pages = \"http://127.0.0.1:%1\"\n").arg(m_pages->port());
    if (m_options.allowPlain) config += QStringLiteral("tessaly_allow_plain = true\n");
    m_prosody->setExtraConfig(config);
    m_prosody->setRelayAnything(m_options.relayAnything);
    // Accounts are seeded once the server has made its folder: Prosody reads its stores
    // when an account is used, not at start.
    if (!m_prosody->start()) {
        *error = m_prosody->errorString();
        return false;
    }
    if (!loadOrMakeAccounts(error) || !addGroupBundles(error)) return false;
    if (!serviceWriteFile(caFile(), m_certificates.ca.certificatePem, false)) {
        *error = QStringLiteral("cannot write ") + caFile();
        return false;
    }

    // The cloud files: the client asks Prosody's module for an upload token, posts the
    // encrypted file to this store and fetches files from it; the files live beside the
    // accounts (in a kept folder across restarts).
    m_store = std::make_unique<ObjectStoreServer>();
    m_store->setCertificates(m_certificates);
    seedDemoPictures(folder() + QStringLiteral("/objects"));
    m_store->setFolder(folder() + QStringLiteral("/objects"));
    if (!m_store->start() || !m_store->recordBodies(false)) {
        *error = QStringLiteral("the object store cannot start (python3 is needed)");
        return false;
    }

    m_app = std::make_unique<AppServerStandIn>(m_certificates);
    if (!m_app->start()) {
        *error = QStringLiteral("the application server cannot listen");
        return false;
    }
    QJsonObject cloudfs;
    cloudfs.insert(QStringLiteral("cloudfstype"), QStringLiteral("qiniu"));
    cloudfs.insert(QStringLiteral("upload_url"), store());
    cloudfs.insert(QStringLiteral("download_url_prefix"), QString(store() + QLatin1Char('/')));
    cloudfs.insert(QStringLiteral("file_bucket_name"), QStringLiteral("tessaly"));
    QJsonObject cloud;
    cloud.insert(QStringLiteral("cloudfs"), cloudfs);
    // As a deployment may: the top articles switched on, which the client leaves off (no
    // title-bar entry whatever discovery says).
    cloud.insert(
        QStringLiteral("functioninfo"),
        QJsonObject{{QStringLiteral("ldap"), false}, {QStringLiteral("top_article"), true}});
    m_app->serveDiscovery(
        AppServerStandIn::serverConfig(m_prosody->host(), m_prosody->port(), m_options.domain,
                                       QStringLiteral("127.0.0.1"), m_app->port(), cloud));
    m_app->setJsonHandler("/app/desktopLogin", [this](const HttpTestServer::Request &request) {
        return desktopLogin(request);
    });
    m_app->setJsonHandler("/app/get_user", [this](const HttpTestServer::Request &request) {
        return directoryLookup(request);
    });
    m_app->setJsonHandler("/app/reset_pwd_req", [this](const HttpTestServer::Request &request) {
        return passwordReset(request);
    });
    m_app->setJsonHandler("/app/reset_pwd_submit", [this](const HttpTestServer::Request &request) {
        return passwordResetSubmit(request);
    });
    serveDemoArticle();
    serveQrCodes();
    serveWallpapers();
    // The update check after discovery and login: this client is the latest.
    m_app->setRow("/app/firmware/upgrade", 200, R"({"result_code":1})");
    if (!m_options.offerUpdate.isEmpty() && !offerUpdate(error)) return false;
    if (!m_options.deployment.isEmpty() && !writeDeployment(error)) return false;

    m_print(QStringLiteral("folder %1").arg(folder()));
    m_print(QStringLiteral("xmpp %1:%2 %3")
                .arg(m_prosody->host())
                .arg(m_prosody->port())
                .arg(m_options.domain));
    m_print(QStringLiteral("discovery %1").arg(discovery()));
    m_print(QStringLiteral("ca %1").arg(caFile()));
    m_print(QStringLiteral("store %1").arg(store()));
    m_print(QStringLiteral("wallpapers %1").arg(wallpaperList()));
    m_print(QStringLiteral("pages http://127.0.0.1:%1").arg(m_pages->port()));
    for (const DemoAccount &account : m_accounts)
        m_print(QStringLiteral("account %1 %2 %3")
                    .arg(account.user, account.password, account.nickname));
    for (const DemoAccount &account : m_accounts)
        if (!account.orvoId.isEmpty())
            m_print(QStringLiteral("orvoid %1 %2").arg(account.user, account.orvoId));
    if (!m_options.deployment.isEmpty())
        m_print(QStringLiteral("deployment %1")
                    .arg(QFileInfo(m_options.deployment).absoluteFilePath()));
    m_print(QStringLiteral("ready"));
    return true;
}

namespace {

// A page of its own background, so that one can tell the pages apart on the screen.
QByteArray demoPage(const QByteArray &title, const QByteArray &text, const QByteArray &background,
                    const QByteArray &more = QByteArray()) {
    return HttpTestServer::response(
        200,
        "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + title +
            "</title></head><body style='font-family:sans-serif;margin:24px;background:" +
            background + "'><h1 style='color:#2a6ebb'>" + title + "</h1><p>" + text + "</p>" +
            more + "</body></html>",
        {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}});
}

} // namespace

bool TessalyService::startDemoPages(QString *error) {
    // The demo bot's menu entry and its share open this page in the browser helper.
    m_pages = std::make_unique<HttpTestServer>();
    // Its link downloads a small file through the program.
    m_pages->setResponse("/demo/bot.html",
                         demoPage("The demo page",
                                  "A page of the local service, opened from the Demo Bot's "
                                  "menu or its share.",
                                  "#ffffff",
                                  "<p><a id='notes' href='/demo/notes.txt' download='notes.txt' "
                                  "style='font-size:24px'>Download the notes</a></p>"));
    m_pages->setResponse("/demo/notes.txt",
                         HttpTestServer::response(200, "Notes of the local service.\n",
                                                  {{"Content-Type", "text/plain"}}));
    serveWorkspacePages();
    if (m_pages->start()) return true;
    *error = QStringLiteral("the demo page server cannot listen");
    return false;
}

void TessalyService::serveDemoArticle() {
    // The article page of the demo channel, which the program asks the application server
    // for ("/app/show_article?article_id=welcome&username=...").
    m_app->setRawRow("/app/show_article",
                     demoPage("Welcome to Tessaly",
                              "The Tessaly News channel of the local service: its first article.",
                              "#fdf6e3"));
}

bool TessalyService::loadOrMakeAccounts(QString *error) {
    // The demo accounts of a kept folder, with their passwords (as Prosody's own store
    // keeps them): a restart signs in with what the first start printed.
    const QString listFile = folder() + QStringLiteral("/demo-accounts.json");
    QFile existing(listFile);
    if (existing.open(QIODevice::ReadOnly)) {
        const QJsonArray list =
            QJsonDocument::fromJson(existing.readAll()).object().value("accounts").toArray();
        for (const QJsonValue &value : list) {
            const QJsonObject o = value.toObject();
            m_accounts << DemoAccount{o.value("user").toString(), o.value("password").toString(),
                                      o.value("nickname").toString(), QString()};
        }
        if (m_accounts.isEmpty()) {
            *error = listFile + QStringLiteral(" lists no account");
            return false;
        }
        // What the service holds now: a password changed or reset since, an Orvo ID chosen.
        for (DemoAccount &account : m_accounts) {
            const QString password = m_prosody->readStoreString(
                QStringLiteral("accounts"), account.user, QStringLiteral("password"));
            if (!password.isNull()) account.password = password;
            account.orvoId = m_prosody->readStoreString(QStringLiteral("tessaly_public"),
                                                        account.user, QStringLiteral("orvoid"));
        }
        return true;
    }
    m_newAccounts = true;
    QJsonArray list;
    for (int i = 0; i < m_options.accounts; ++i) {
        DemoAccount account;
        account.user = demoUser(i);
        account.password = serviceRandomText(16, "abcdefghijkmnopqrstuvwxyz23456789");
        account.nickname = i < int(std::size(kNicknames)) ? QString::fromLatin1(kNicknames[i])
                                                          : QStringLiteral("Demo %1").arg(i + 1);
        if (m_options.orvoIds < 0 || i < m_options.orvoIds) account.orvoId = demoOrvoId(account);
        if (account.password.isEmpty() || !seedAccount(account)) {
            *error = QStringLiteral("cannot make the account ") + account.user;
            return false;
        }
        m_accounts << account;
        list.append(QJsonObject{{"user", account.user},
                                {"password", account.password},
                                {"nickname", account.nickname}});
    }
    if (!seedRosters() || !seedContacts() || !seedChats() ||
        !serviceWriteFile(listFile, serviceJson({{"accounts", list}}), true)) {
        *error = QStringLiteral("cannot write the demo accounts");
        return false;
    }
    return true;
}

bool TessalyService::addGroupBundles(QString *error) {
    // Each new group takes one; the module refuses a group once they are used up.
    const qint64 batch = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < m_options.groupBundles; ++i) {
        const QByteArray bundle = serviceNewBundle();
        if (bundle.isEmpty() ||
            !m_prosody->writeStore(
                QStringLiteral("tessaly_group_bundles"), QStringLiteral("b%1_%2").arg(batch).arg(i),
                QStringLiteral("{ [\"bundle\"] = %1; }").arg(ProsodyServer::luaString(bundle)))) {
            *error = QStringLiteral("cannot make the group key bundles");
            return false;
        }
    }
    return true;
}

bool TessalyService::seedAccount(const DemoAccount &account) {
    ProsodyServer::Account record;
    record.user = account.user;
    record.password = account.password;
    record.nickname = account.nickname;
    const QByteArray bundle = serviceNewBundle();
    if (bundle.isEmpty() || !m_prosody->addAccount(record) ||
        !m_prosody->writeStore(
            QStringLiteral("tessaly_bundles"), account.user,
            QStringLiteral("{ [\"bundle\"] = %1; }").arg(ProsodyServer::luaString(bundle))))
        return false;
    // The public id as the service's module keeps the one an account chooses.
    return account.orvoId.isEmpty() ||
           m_prosody->writeStore(QStringLiteral("tessaly_public"), account.user,
                                 QStringLiteral("{ [\"orvoid\"] = %1; }")
                                     .arg(ProsodyServer::luaString(account.orvoId.toUtf8())));
}

QString TessalyService::demoOrvoId(const DemoAccount &account) {
    // Letters and digits only, four or more, as the settings page lets a person choose one.
    QString id;
    for (const QChar c : account.nickname)
        if (c.unicode() < 128 && c.isLetter()) id += c.toLower();
    return id + account.user.mid(1);
}

bool TessalyService::seedRosters() {
    // Every demo account a friend of every other: subscribed both ways.
    for (const DemoAccount &account : m_accounts) {
        QString lua = QStringLiteral("{ [false] = { [\"version\"] = 1; };");
        for (const DemoAccount &other : m_accounts) {
            if (other.user == account.user) continue;
            lua += QStringLiteral(" [%1] = { [\"subscription\"] = \"both\"; [\"name\"] = %2; "
                                  "[\"groups\"] = {}; };")
                       .arg(ProsodyServer::luaString(
                                (other.user + QLatin1Char('@') + m_options.domain).toUtf8()),
                            ProsodyServer::luaString(other.nickname.toUtf8()));
        }
        lua += QStringLiteral(" }");
        if (!m_prosody->writeStore(QStringLiteral("roster"), account.user, lua)) return false;
    }
    return true;
}

bool TessalyService::writeDeployment(QString *error) {
    const QString ca = caFile();
    // Every host it names is on 127.0.0.1, the network probe's included: without one the
    // program looks up its built-in public host through the machine's resolver, and asks
    // again and again while the lookup fails.
    QString text =
        QStringLiteral(
            "; Written by tessaly-service: it points Tessaly at this local service while it "
            "runs,\n; all on 127.0.0.1, and trusts the authority the service made at its "
            "start.\n[login]\ndiscoveryHost = %1\n; The organisation ID to type into the "
            "sign-in steps' \"Choose Server\" box.\ncodeHosts = demo=%1\nappServerCaFile = "
            "%2\nxmppCaFile = %2\n; Looked up at start to tell whether there is a network: "
            "this machine's own name.\nprobeHost = localhost\n; The object store of the "
            "cloud files (attachments go there and come back from there).\n[fileServer]\n"
            "uploadHost = %3\n; The list of chat wallpapers that the settings page's gallery "
            "shows.\nwallpaperList = %4\n")
            .arg(discovery(), ca, store(), wallpaperList());
    if (!m_options.offerUpdate.isEmpty())
        text += QStringLiteral("; The key the service signs its offered update with.\n[update]\n"
                               "publicKey = %1\n")
                    .arg(updateKeyFile());
    // A bundle fresh from the build has no resources folder yet.
    const QString folder = QFileInfo(m_options.deployment).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make the folder ") + folder;
        return false;
    }
    if (serviceWriteFile(m_options.deployment, text.toUtf8(), false)) return true;
    *error = QStringLiteral("cannot write ") + m_options.deployment;
    return false;
}

QByteArray TessalyService::desktopLogin(const HttpTestServer::Request &request) {
    // The service's desktop login request: a session id for the account and a
    // verification code, which a real service sends to the user's phone and this one
    // prints. The code then signs in with "ZIRA-DESKTOP" instead of the password.
    const QUrlQuery query(QString::fromUtf8(request.query()));
    const QString user = query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded);
    const DemoAccount *account = demoAccount(user);
    if (!account)
        return serviceJson({{"return_code", 131001}, {"description", "No such account."}});
    ProsodyServer::Account record;
    record.user = account->user;
    record.password = account->password;
    record.nickname = account->nickname;
    record.sessionId = serviceRandomText(32, "0123456789abcdef");
    record.code = serviceRandomText(5, "0123456789"); // the code field takes five digits
    if (record.sessionId.isEmpty() || record.code.isEmpty() || !m_prosody->setDesktopCode(record))
        return serviceJson({{"return_code", 500}, {"description", "The service failed."}});
    m_print(QStringLiteral("code %1 %2").arg(record.user, record.code));
    return serviceJson({{"return_code", 0}, {"sessionId", record.sessionId}});
}

// ---- the sign-in roads of the application server beside the desktop login

TessalyService::DemoAccount *TessalyService::demoAccount(const QString &user) {
    for (DemoAccount &account : m_accounts)
        if (account.user == user) return &account;
    return nullptr;
}

QByteArray TessalyService::directoryLookup(const HttpTestServer::Request &request) const {
    // The directory login's form: "type=orvoid&key=<Orvo ID>&passwd=<password>". The account
    // is found by the Orvo ID it holds now (case aside, as the service keeps them apart) and
    // proved by its password; one answer for an unknown ID and a wrong password.
    const QUrlQuery form(QString::fromUtf8(request.body));
    const auto value = [&form](const char *name) {
        return form.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
    };
    if (value("type") != QLatin1String("orvoid"))
        return serviceJson({{"return_code", 400}, {"description", "Unknown kind of lookup."}});
    const QString key = value("key");
    const QString password = value("passwd");
    for (const DemoAccount &account : m_accounts) {
        const QString id = m_prosody->readStoreString(QStringLiteral("tessaly_public"),
                                                      account.user, QStringLiteral("orvoid"));
        if (id.isEmpty() || key.compare(id, Qt::CaseInsensitive) != 0) continue;
        const QString held = m_prosody->readStoreString(QStringLiteral("accounts"), account.user,
                                                        QStringLiteral("password"));
        if (held.isNull() || held != password) break;
        return serviceJson({{"return_code", 0}, {"user_name", account.user}});
    }
    return serviceJson(
        {{"return_code", 401}, {"description", "The Orvo ID or the password is wrong."}});
}

QByteArray TessalyService::passwordReset(const HttpTestServer::Request &request) {
    // The first request names nothing and gets a request id; the second names the request
    // and the account, and the service sends the account's phone a code, which this one
    // prints as it prints a desktop login's.
    const QUrlQuery form(QString::fromUtf8(request.body));
    const QString id = form.queryItemValue(QStringLiteral("reqid"), QUrl::FullyDecoded);
    if (id.isEmpty()) {
        const QString made = serviceRandomText(32, "0123456789abcdef");
        if (made.isEmpty())
            return serviceJson({{"return_code", 500}, {"description", "The service failed."}});
        m_resets.insert(made, PasswordReset());
        return serviceJson({{"return_code", 0}, {"reqid", made}});
    }
    const auto reset = m_resets.find(id);
    if (reset == m_resets.end())
        return serviceJson(
            {{"return_code", 404}, {"description", "No such reset request: ask for a new one."}});
    const QString user = form.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded);
    if (!demoAccount(user))
        return serviceJson({{"return_code", 131473}, {"description", "No such account."}});
    const QString code = serviceRandomText(5, "0123456789"); // the code field takes five digits
    if (code.isEmpty())
        return serviceJson({{"return_code", 500}, {"description", "The service failed."}});
    reset->user = user;
    reset->code = code;
    m_print(QStringLiteral("code %1 %2").arg(user, code));
    return serviceJson({{"return_code", 0}});
}

QByteArray TessalyService::passwordResetSubmit(const HttpTestServer::Request &request) {
    const QUrlQuery form(QString::fromUtf8(request.body));
    const auto value = [&form](const char *name) {
        return form.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
    };
    const auto reset = m_resets.find(value("reqid"));
    if (reset == m_resets.end() || reset->code.isEmpty())
        return serviceJson(
            {{"return_code", 404}, {"description", "No such reset request: ask for a new one."}});
    // 65541: the code is wrong (the step gives the code field the focus again).
    if (value("smscode") != reset->code)
        return serviceJson({{"return_code", 65541}, {"description", "The code is wrong."}});
    const QString password = value("password");
    if (password.isEmpty())
        return serviceJson({{"return_code", 400}, {"description", "The password is empty."}});
    DemoAccount *account = demoAccount(reset->user);
    if (!account || !m_prosody->setPassword(account->user, password))
        return serviceJson({{"return_code", 500}, {"description", "The service failed."}});
    account->password = password;
    m_resets.erase(reset); // a code proves one reset
    return serviceJson({{"return_code", 0}});
}

// ---- end of the sign-in roads

} // namespace TestServers

namespace TestServers {

// ---- The channel, bot and workspace windows ----

void TessalyService::seedDemoPictures(const QString &objects) {
    if (!QDir().mkpath(objects)) return;
    // Key, size and two colours: covers wider than high, icons square. A cover is as large
    // as the widest card draws it (a chat card at twice the scale), so that no client shows
    // it enlarged.
    struct Picture {
        const char *key;
        int w, h;
        QRgb from, to;
    };
    const Picture pictures[] = {
        {"demo-cover-welcome.png", 800, 600, 0xff2a6ebb, 0xff8fc3ff},
        {"demo-cover-release.png", 800, 450, 0xff3c9d5d, 0xffb5e8c4},
        {"demo-cover-security.png", 600, 800, 0xffc0504d, 0xfff2c4b0},
        {"demo-icon-201.png", 96, 96, 0xff2a6ebb, 0xff62c0f7},
        {"demo-icon-202.png", 96, 96, 0xff7b5ea7, 0xffc9b6ec},
        {"demo-icon-203.png", 96, 96, 0xffe08a1e, 0xfff7d08a},
        {"demo-icon-204.png", 96, 96, 0xff607080, 0xffc0c8d0},
        // The chat wallpapers (serveWallpapers): a thumbnail and the picture itself each.
        {"demo-wallpaper-101-thumb.png", 128, 128, 0xffd8e6f3, 0xff9dbcd9},
        {"demo-wallpaper-101.png", 800, 600, 0xffd8e6f3, 0xff9dbcd9},
        {"demo-wallpaper-102-thumb.png", 128, 128, 0xffe3f1dc, 0xffa8cf98},
        {"demo-wallpaper-102.png", 800, 600, 0xffe3f1dc, 0xffa8cf98},
        {"demo-wallpaper-103-thumb.png", 128, 128, 0xfff6e7d6, 0xffe0b78f},
        {"demo-wallpaper-103.png", 800, 600, 0xfff6e7d6, 0xffe0b78f},
    };
    for (const Picture &picture : pictures) {
        // The store names a file after the object's percent-encoded path.
        const QString path = objects + QStringLiteral("/%2F") + QString::fromLatin1(picture.key);
        if (QFileInfo::exists(path)) continue;
        QImage image(picture.w, picture.h, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        QLinearGradient gradient(0, 0, picture.w, picture.h);
        gradient.setColorAt(0, QColor::fromRgba(picture.from));
        gradient.setColorAt(1, QColor::fromRgba(picture.to));
        p.fillRect(image.rect(), gradient);
        // Without it the circle's edge was a staircase, which every enlargement showed.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        const int d = qMin(picture.w, picture.h) / 2;
        p.drawEllipse(QRect((picture.w - d) / 2, (picture.h - d) / 2, d, d));
        p.end();
        (void)image.save(path, "PNG");
    }
}

void TessalyService::serveWorkspacePages() {
    const struct {
        const char *path, *title, *text, *background;
    } apps[] = {
        {"/demo/calendar.html", "Calendar", "The rooms and meetings of the office.", "#eef5ff"},
        {"/demo/directory.html", "Directory", "Who works where.", "#f4efff"},
        {"/demo/expenses.html", "Expenses", "Claims and receipts.", "#fff6e8"},
        {"/demo/checkin.html", "Mobile Check-in", "Only on the phone.", "#f0f0f0"},
    };
    for (const auto &app : apps)
        m_pages->setResponse(app.path, demoPage(app.title, app.text, app.background));
}

// ---- the chat wallpapers: the list that the wallpaper box asks for ("[fileServer]
// wallpaperList" of the deployment file names it), its pictures objects of the store.
void TessalyService::serveWallpapers() {
    QJsonArray desktop;
    for (int id : {101, 102, 103}) {
        const QString base = store() + QStringLiteral("/demo-wallpaper-%1").arg(id);
        QJsonObject thumb, full, entry;
        thumb.insert(QStringLiteral("url"), QString(base + QStringLiteral("-thumb.png")));
        full.insert(QStringLiteral("url"), QString(base + QStringLiteral(".png")));
        entry.insert(QStringLiteral("id"), id);
        entry.insert(QStringLiteral("thumb"), thumb);
        entry.insert(QStringLiteral("full"), full);
        desktop.append(entry);
    }
    QJsonObject list;
    list.insert(QStringLiteral("desktop"), desktop);
    m_app->setRow("/wallpaper.json", 200, QJsonDocument(list).toJson(QJsonDocument::Compact));
}
// ---- end of the chat wallpapers

// ---- the profile QR codes: "/app/get_qr_code" answers return code 0 and a PNG of a code
// of the request text (the body's "info=" part), drawn in dark blue so that one can tell it
// from the code the program draws itself when the server fails.
void TessalyService::serveQrCodes() {
    m_app->setJsonHandler("/app/get_qr_code", [](const HttpTestServer::Request &request) {
        QByteArray text = request.body;
        if (text.startsWith("info=")) text.remove(0, 5);
        QRcode *code = QRcode_encodeString8bit(text.constData(), 3, QR_ECLEVEL_M);
        if (!code) return QByteArray(R"({"return_code":1,"return_msg":"no code"})");
        const int module = 6, margin = 4, side = (code->width + 2 * margin) * module;
        QImage picture(side, side, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter p(&picture);
        for (int row = 0; row < code->width; ++row) {
            for (int column = 0; column < code->width; ++column) {
                if (code->data[row * code->width + column] & 1) {
                    p.fillRect((column + margin) * module, (row + margin) * module, module, module,
                               QColor(0x1a, 0x3a, 0x8a));
                }
            }
        }
        p.end();
        QRcode_free(code);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        QJsonObject answer{{QStringLiteral("return_code"), 0},
                           {QStringLiteral("qr_code"), QString::fromLatin1(png.toBase64())}};
        return QJsonDocument(answer).toJson(QJsonDocument::Compact);
    });
}
// ---- end of the profile QR codes
// ---- an account at scale ----

QString TessalyService::seededContact(int index) {
    // Account names as the organisation's people have them ("u" and digits: the client tells
    // people from groups, bots and channels by the name), apart from the demo accounts'.
    return QStringLiteral("u2%1").arg(index + 1, 5, 10, QLatin1Char('0'));
}

bool TessalyService::seedContacts() {
    const int contacts = qMax(m_options.contacts, m_options.chats);
    if (contacts <= 0 || m_accounts.isEmpty()) return true;
    // One bundle for all of them: only its public half travels, and making ten thousand
    // (a hundred SM2 key pairs each) would take minutes.
    const QByteArray bundle = serviceNewBundle();
    if (bundle.isEmpty()) return false;
    const QString bundleRecord =
        QStringLiteral("{ [\"bundle\"] = %1; }").arg(ProsodyServer::luaString(bundle));
    const DemoAccount &owner = m_accounts.first();
    QString roster;
    for (const DemoAccount &other : m_accounts) {
        if (other.user == owner.user) continue;
        roster += QStringLiteral(" [%1] = { [\"subscription\"] = \"both\"; [\"name\"] = %2; "
                                 "[\"groups\"] = {}; };")
                      .arg(ProsodyServer::luaString(
                               (other.user + QLatin1Char('@') + m_options.domain).toUtf8()),
                           ProsodyServer::luaString(other.nickname.toUtf8()));
    }
    for (int i = 0; i < contacts; ++i) {
        const QString user = seededContact(i);
        const QString nickname = QStringLiteral("Contact %1").arg(i + 1);
        // No password: nobody signs in as a seeded contact.
        if (!m_prosody->writeStore(QStringLiteral("accounts"), user,
                                   QStringLiteral("{ [\"nickname\"] = %1; }")
                                       .arg(ProsodyServer::luaString(nickname.toUtf8()))) ||
            !m_prosody->writeStore(QStringLiteral("tessaly_bundles"), user, bundleRecord))
            return false;
        // Friends with the owner both ways, as the service's mutual friendship is.
        const QString ownerJid = owner.user + QLatin1Char('@') + m_options.domain;
        if (!m_prosody->writeStore(
                QStringLiteral("roster"), user,
                QStringLiteral("{ [false] = { [\"version\"] = 1; }; [%1] = { [\"subscription\"] = "
                               "\"both\"; [\"name\"] = %2; [\"groups\"] = {}; }; }")
                    .arg(ProsodyServer::luaString(ownerJid.toUtf8()),
                         ProsodyServer::luaString(owner.nickname.toUtf8()))))
            return false;
        roster += QStringLiteral(" [%1] = { [\"subscription\"] = \"both\"; [\"name\"] = %2; "
                                 "[\"groups\"] = {}; };")
                      .arg(ProsodyServer::luaString(
                               (user + QLatin1Char('@') + m_options.domain).toUtf8()),
                           ProsodyServer::luaString(nickname.toUtf8()));
    }
    return m_prosody->writeStore(QStringLiteral("roster"), owner.user,
                                 QStringLiteral("{ [false] = { [\"version\"] = 1; };") + roster +
                                     QStringLiteral(" }"));
}

namespace {

// One entry of an account's history as the service's module archives a stamped message
// (its "tessaly_history" store: the session in "with", the stanza in the child "xml").
QByteArray seededHistoryItem(const QString &session, const QString &src, qint64 seq, qint64 ts,
                             const QString &id, const QString &xml) {
    const QString item =
        QStringLiteral("item({ { %1; [\"name\"] = \"xml\"; [\"attr\"] = {}; }; [\"with\"] = %2; "
                       "[\"name\"] = \"entry\"; [\"when\"] = %3; [\"key\"] = %4; [\"attr\"] = "
                       "{ [\"security\"] = \"0\"; [\"ts\"] = \"%5\"; [\"mid\"] = %4; [\"seq\"] = "
                       "\"%6\"; [\"src\"] = %7; }; });\n")
            .arg(ProsodyServer::luaString(xml.toUtf8()), ProsodyServer::luaString(session.toUtf8()))
            .arg(ts / 1000)
            .arg(ProsodyServer::luaString(id.toUtf8()))
            .arg(ts)
            .arg(seq)
            .arg(ProsodyServer::luaString(src.toUtf8()));
    return item.toUtf8();
}

// A plain text message as a client sends it and the service stamps it.
QString seededMessageXml(const QString &from, const QString &to, const QString &id,
                         const QString &chatType, const QString &with, qint64 ts, qint64 seq,
                         const QString &text) {
    QString xml = QStringLiteral("<message id='%1' to='%2' type='chat' from='%3'><body>%4</body>"
                                 "<properties xmlns='http://www.jivesoftware.com/xmlns/xmpp/"
                                 "properties'>")
                      .arg(id, to, from, text.toHtmlEscaped());
    const QPair<const char *, QString> properties[] = {
        {"message.prop.type", QStringLiteral("message.prop.type.chat")},
        {"message.prop.chattype", chatType},
        {"message.prop.id", id},
        {"message.prop.security", QStringLiteral("plain")},
        {"message.prop.destroy", QStringLiteral("never_burn")},
        {"message.prop.with", with},
        {"message.prop.im.msgtype", QStringLiteral("text")},
        {"message.prop.timestamp", QString::number(ts)},
        {"message.prop.seqNo", QString::number(seq)},
    };
    for (const auto &property : properties)
        xml += QStringLiteral("<property><name>%1</name><value type='string'>%2</value>"
                              "</property>")
                   .arg(QLatin1String(property.first), property.second);
    return xml + QStringLiteral("</properties></message>");
}

const char *const kSeededTexts[] = {
    "Good morning, are we still on for the review at ten?",
    "Yes. I moved it to the small room on the third floor.",
    "The figures for the quarter are in the shared folder now",
    "Thanks! I will read them before lunch and send my notes.",
    "Could you check the draft of the customer letter as well?",
    "Done, two small changes in the second paragraph.",
};

} // namespace

bool TessalyService::seedChats() {
    if ((m_options.chats <= 0 && m_options.groups <= 0) || m_accounts.isEmpty()) return true;
    const DemoAccount &owner = m_accounts.first();
    const QString domain = m_options.domain;
    const QString ownerJid = owner.user + QLatin1Char('@') + domain;
    const int perChat = qMax(1, m_options.messages);
    // Spread over the weeks before the demo's date, one minute apart, the last chat newest.
    const qint64 start =
        1767225600000LL - qint64(m_options.chats + m_options.groups) * perChat * 60000LL;
    qint64 clock = start;
    QByteArray items;
    QString unread;
    const auto addMessages = [&](const QString &session, const QString &peerJid,
                                 const QString &chatType, const QStringList &senders,
                                 const std::function<QString(const QString &)> &fromOf) {
        for (int k = 0; k < perChat; ++k) {
            clock += 60000;
            const QString sender = senders.at(k % senders.size());
            const bool own = sender == owner.user;
            const QString id = QStringLiteral("seed-%1-%2").arg(session).arg(k + 1);
            const QString text = QString::fromLatin1(
                kSeededTexts[(k + session.size()) % int(std::size(kSeededTexts))]);
            // A group's messages are with the group whoever wrote them.
            const QString with = own || chatType == QLatin1String("group") ? peerJid : ownerJid;
            const QString xml = seededMessageXml(fromOf(sender), own ? peerJid : ownerJid, id,
                                                 chatType, with, clock, k + 1, text);
            items += seededHistoryItem(session, sender, k + 1, clock, id, xml);
        }
    };
    for (int i = 0; i < m_options.chats; ++i) {
        const QString peer = seededContact(i);
        const QString peerJid = peer + QLatin1Char('@') + domain;
        const QString session = owner.user + QLatin1Char('_') + peer;
        addMessages(session, peerJid, QStringLiteral("single"), {peer, owner.user},
                    [&](const QString &sender) -> QString {
                        return sender == owner.user ? ownerJid : sender + QLatin1Char('@') + domain;
                    });
        // Every fourth chat has unread messages, as a real list has a few.
        if (i % 4 == 0)
            unread += QStringLiteral(" [%1] = %2;")
                          .arg(ProsodyServer::luaString(session.toUtf8()))
                          .arg(qMin(3, perChat));
    }
    if (m_options.groups > 0) {
        const QByteArray bundle = serviceNewBundle();
        if (bundle.isEmpty()) return false;
        const int contacts = qMax(m_options.contacts, m_options.chats);
        for (int g = 0; g < m_options.groups; ++g) {
            // Named as the service names a new group ("<creator>_<number>"), far from the
            // numbers the client picks.
            const QString name = QStringLiteral("%1_%2").arg(owner.user).arg(800001 + g);
            const QString room = name + QStringLiteral("@conference.") + domain;
            QStringList members{owner.user};
            for (int m = 0; m < qMin(9, contacts); ++m)
                members << seededContact((g + m) % contacts);
            for (const DemoAccount &other : m_accounts)
                if (other.user != owner.user) members << other.user;
            QString memberList;
            for (const QString &member : members)
                memberList += ProsodyServer::luaString(member.toUtf8()) + QLatin1Char(';');
            if (!m_prosody->writeStore(
                    QStringLiteral("tessaly_groups"), name,
                    QStringLiteral(
                        "{ [\"owner\"] = %1; [\"subject\"] = %2; [\"members\"] = { %3 }; "
                        "[\"removed\"] = {}; [\"bundle\"] = %4; [\"version\"] = 1; }")
                        .arg(ProsodyServer::luaString(owner.user.toUtf8()),
                             ProsodyServer::luaString(
                                 QStringLiteral("Group %1").arg(g + 1).toUtf8()),
                             memberList, ProsodyServer::luaString(bundle))))
                return false;
            addMessages(owner.user + QLatin1Char('_') + name, room, QStringLiteral("group"),
                        members.mid(0, qMin(4, members.size())),
                        [&](const QString &sender) -> QString {
                            // The owner's own copy too: a group's messages come from the
                            // room in the sender's name.
                            return room + QLatin1Char('/') + sender;
                        });
        }
    }
    return m_prosody->writeArchive(QStringLiteral("tessaly_history"), owner.user, items) &&
           m_prosody->writeStore(QStringLiteral("tessaly_unread"), owner.user,
                                 QStringLiteral("{") + unread + QStringLiteral(" }"));
}

// ---- end of an account at scale ----

} // namespace TestServers
