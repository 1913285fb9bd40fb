// tessaly-service: the local service of tests/servers/README.md, for people (scripts/run)
// and tests alike. It runs until SIGINT or SIGTERM (or, with --until-stdin-closes, until
// its standard input ends), then stops Prosody and removes its folder unless it was kept.

#include "core/types.h"
#include "service/TessalyService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

int gSignalPipe[2] = {-1, -1};

void serviceOnSignal(int) {
    const char byte = 1;
    (void)!write(gSignalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessaly-service"));
    InitOpenSSL openssl;

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A local Tessaly service on 127.0.0.1: Prosody with the service's modules and the "
        "application server, demo accounts with passwords made at start.\n"
        "Prints one line per fact: \"folder <path>\", \"xmpp <host>:<port> <domain>\", "
        "\"discovery <host>:<port>\", \"ca <file>\", \"account <user> <password> <nickname>\" "
        "(one per account), \"orvoid <user> <Orvo ID>\" (one per account that has one), "
        "\"deployment <file>\" (with --deployment), then \"ready\"; later \"code <user> "
        "<code>\" for each desktop login request and password reset."));
    parser.addHelpOption();
    const QCommandLineOption keep(QStringLiteral("keep"),
                                  QStringLiteral("Keep the service's data in <folder> (accounts "
                                                 "and history survive a restart)."),
                                  QStringLiteral("folder"));
    const QCommandLineOption accounts(QStringLiteral("accounts"),
                                      QStringLiteral("Number of demo accounts (default 3)."),
                                      QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption deployment(
        QStringLiteral("deployment"),
        QStringLiteral("Write a deployment file pointing the client at this service."),
        QStringLiteral("file"));
    const QCommandLineOption groupBundles(
        QStringLiteral("group-bundles"),
        QStringLiteral("Key bundles made at start for new groups, one per group (default 8)."),
        QStringLiteral("n"), QStringLiteral("8"));
    const QCommandLineOption plain(QStringLiteral("allow-plain"),
                                   QStringLiteral("Offer SASL PLAIN too (over TLS), for "
                                                  "ordinary XMPP clients as test peers."));
    const QCommandLineOption relayAnything(
        QStringLiteral("relay-anything"),
        QStringLiteral("Relay and keep what the service would refuse as malformed, as a service "
                       "that checks nothing would (its own properties still stamped)."));
    const QCommandLineOption untilStdin(QStringLiteral("until-stdin-closes"),
                                        QStringLiteral("Stop when standard input ends."));
    const QCommandLineOption orvoIds(
        QStringLiteral("orvo-ids"),
        QStringLiteral("Demo accounts made with an Orvo ID, the first n (default: all); the "
                       "others may choose one."),
        QStringLiteral("n"));
    parser.addOptions(
        {keep, accounts, deployment, groupBundles, plain, relayAnything, untilStdin, orvoIds});
    // ---- an account at scale ----
    const QCommandLineOption contacts(
        QStringLiteral("contacts"),
        QStringLiteral("Contacts of the first account beside the demo accounts, its friends "
                       "only, each with a key bundle (default 0, at most 20000)."),
        QStringLiteral("n"), QStringLiteral("0"));
    parser.addOption(contacts);
    // ---- end of an account at scale ----
    const QCommandLineOption offerUpdate(
        QStringLiteral("offer-update"),
        QStringLiteral("Offer the program of the built bundle <folder> as an update, one "
                       "version above the bundle's, signed with a key made at start (the "
                       "deployment file names its public half)."),
        QStringLiteral("folder"));
    const QCommandLineOption offerUpdateFault(
        QStringLiteral("offer-update-fault"),
        QStringLiteral("Name a faulty package in the update check instead: %1.")
            .arg(TestServers::TessalyService::updateFaults().join(QStringLiteral(", "))),
        QStringLiteral("fault"));
    parser.addOptions({offerUpdate, offerUpdateFault});
    // ---- chats, messages and groups at scale ----
    const QCommandLineOption chats(
        QStringLiteral("chats"),
        QStringLiteral("Chats of the first account with its first contacts (raising --contacts "
                       "to as many), in its history (default 0, at most 20000)."),
        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption messages(
        QStringLiteral("messages"),
        QStringLiteral("Messages in each seeded chat and group (default 20, 1 to 1000)."),
        QStringLiteral("m"), QStringLiteral("20"));
    const QCommandLineOption seededGroups(
        QStringLiteral("groups"),
        QStringLiteral("Groups of the first account with a few of its contacts, with their "
                       "messages in its history (default 0, at most 2000)."),
        QStringLiteral("g"), QStringLiteral("0"));
    parser.addOptions({chats, messages, seededGroups});
    // ---- end of chats, messages and groups at scale ----
    parser.process(app);

    TestServers::TessalyService::Options options;
    options.keep = parser.value(keep);
    options.deployment = parser.value(deployment);
    options.allowPlain = parser.isSet(plain);
    options.relayAnything = parser.isSet(relayAnything);
    options.offerUpdate = parser.value(offerUpdate);
    options.offerUpdateFault = parser.value(offerUpdateFault);
    if (!options.offerUpdateFault.isEmpty() &&
        (options.offerUpdate.isEmpty() ||
         !TestServers::TessalyService::updateFaults().contains(options.offerUpdateFault))) {
        std::fprintf(
            stderr, "tessaly-service: --offer-update-fault takes %s, with --offer-update\n",
            qPrintable(TestServers::TessalyService::updateFaults().join(QStringLiteral(", "))));
        return 2;
    }
    bool countOk = false;
    options.accounts = parser.value(accounts).toInt(&countOk);
    if (!countOk || options.accounts < 1 || options.accounts > 500) {
        std::fprintf(stderr, "tessaly-service: --accounts takes 1 to 500\n");
        return 2;
    }
    if (parser.isSet(orvoIds)) {
        options.orvoIds = parser.value(orvoIds).toInt(&countOk);
        if (!countOk || options.orvoIds < 0 || options.orvoIds > 500) {
            std::fprintf(stderr, "tessaly-service: --orvo-ids takes 0 to 500\n");
            return 2;
        }
    }
    options.groupBundles = parser.value(groupBundles).toInt(&countOk);
    if (!countOk || options.groupBundles < 0 || options.groupBundles > 500) {
        std::fprintf(stderr, "tessaly-service: --group-bundles takes 0 to 500\n");
        return 2;
    }

    // ---- an account at scale ----
    options.contacts = parser.value(contacts).toInt(&countOk);
    if (!countOk || options.contacts < 0 || options.contacts > 20000) {
        std::fprintf(stderr, "tessaly-service: --contacts takes 0 to 20000\n");
        return 2;
    }
    // ---- end of an account at scale ----
    // ---- chats, messages and groups at scale ----
    options.chats = parser.value(chats).toInt(&countOk);
    if (!countOk || options.chats < 0 || options.chats > 20000) {
        std::fprintf(stderr, "tessaly-service: --chats takes 0 to 20000\n");
        return 2;
    }
    options.messages = parser.value(messages).toInt(&countOk);
    if (!countOk || options.messages < 1 || options.messages > 1000) {
        std::fprintf(stderr, "tessaly-service: --messages takes 1 to 1000\n");
        return 2;
    }
    options.groups = parser.value(seededGroups).toInt(&countOk);
    if (!countOk || options.groups < 0 || options.groups > 2000) {
        std::fprintf(stderr, "tessaly-service: --groups takes 0 to 2000\n");
        return 2;
    }
    // ---- end of chats, messages and groups at scale ----

    if (pipe(gSignalPipe) != 0) return 1;
    QSocketNotifier signalNotifier(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, serviceOnSignal);
    std::signal(SIGTERM, serviceOnSignal);
    std::signal(SIGHUP, serviceOnSignal);
    std::unique_ptr<QSocketNotifier> input;
    if (parser.isSet(untilStdin)) {
        input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(input.get(), &QSocketNotifier::activated, &app, [&app] {
            char buffer[256];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
        });
    }

    TestServers::TessalyService service(options, [](const QString &line) {
        std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stdout);
    });
    QString error;
    if (!service.start(&error)) {
        std::fprintf(stderr, "tessaly-service: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return app.exec();
}
