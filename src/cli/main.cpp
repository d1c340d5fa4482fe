/*
 * Looks up each domain name given on the command line, printing what the window's log would show
 * to standard output and problems to standard error. It builds the options, checks each value,
 * loads the zones document and a fresh settings document, then calls RunLookup once per name with
 * a StandardOutputLog over stdout. A bad option ends the run with status 2 before any lookup; a
 * lookup that fails or throws sets status 1, and the remaining names are still looked up.
 */
#include "cli/StandardOutputLog.h"
#include "core/ProgramFolders.h"
#include "rdap/RdapBootstrap.h"
#include "store/SettingsKeys.h"
#include "store/XmlDocument.h"
#include "whois/Lookup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace {

// The status is 0 only when every name ends Clean, 1 when any name ends NoServer or Failed or
// throws, and 2 for a usage error.
constexpr int ExitClean = 0;
constexpr int ExitLookupError = 1;
constexpr int ExitUsage = 2;

[[noreturn]] void UsageError(const QString &message)
{
    std::fprintf(stderr, "nameprobe-cli: %s (try --help)\n", qPrintable(message));
    std::exit(ExitUsage);
}

// toInt fails on text that is not a whole number or does not fit in 32 bits; with a maximum of
// 65535, '443' gives 443, while '0', '70000' and '4x' stop the run.
qint32 PositiveNumber(const QString &text, const QString &option, qint32 maximum)
{
    bool ok = false;
    const qint32 value = text.toInt(&ok);
    if (!ok || value < 1 || value > maximum)
        UsageError(QStringLiteral("%1 wants a number from 1 to %2, not '%3'").arg(option).arg(maximum).arg(text));
    return value;
}

// Names the folder in use, so that a user knows which file to edit.
QString DefaultDataFileText(const TProgramFolders &folders, const QString &what, const QString &name)
{
    // Both texts follow DataFileToRead: the portable layout reads only the program's folder, and
    // the installed layout prefers the working copy.
    if (!folders.Installed)
        return QStringLiteral("%1 (default: %2 in the program's folder, %3).").arg(what, name, folders.Work);
    return QStringLiteral("%1 (default: %2 in %3 when it is there, else in %4).")
        .arg(what, name, folders.Work, folders.Shipped);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nameprobe-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.2"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Looks up domain names over WHOIS and RDAP, as Nameprobe does."));
    const QCommandLineOption host({QStringLiteral("h"), QStringLiteral("host")},
                                  QStringLiteral("Ask HOST instead of the server the zones name."),
                                  QStringLiteral("HOST"));
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("Port of the WHOIS servers (default 43)."), QStringLiteral("PORT"),
                                  QStringLiteral("43"));
    const QCommandLineOption recursive({QStringLiteral("r"), QStringLiteral("recursive")},
                                       QStringLiteral("Follow referrals to the registrar's server."));
    // The folders are found before the options are made, since the --zones and --bootstrap help
    // texts name them.
    const TProgramFolders folders = CurrentProgramFolders();
    const QCommandLineOption zones(
        QStringLiteral("zones"), DefaultDataFileText(folders, QStringLiteral("Zones file"), QStringLiteral("zones.xml")),
        QStringLiteral("FILE"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("Longest wait for data, in milliseconds (default 5000)."),
                                     QStringLiteral("MS"), QStringLiteral("5000"));
    const QCommandLineOption rdap(QStringLiteral("rdap"),
                                  QStringLiteral("When to ask RDAP: never, fallback (after a WHOIS error, or for a "
                                                 "name the zones give no server of its own; the default) or prefer "
                                                 "(whenever an RDAP service knows the name)."),
                                  QStringLiteral("MODE"), QStringLiteral("fallback"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Print RDAP answers as the JSON received instead of as lines."));
    const QCommandLineOption cacert(QStringLiteral("cacert"),
                                    QStringLiteral("Trust the certificates in FILE (PEM) too, besides the system's."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption bootstrap(
        QStringLiteral("bootstrap"),
        DefaultDataFileText(folders, QStringLiteral("RDAP bootstrap file"), QStringLiteral("rdap.json")),
        QStringLiteral("FILE"));
    // help and version are plain options here, not Qt's built-in ones: Qt's help option also takes
    // -h, which belongs to --host.
    const QCommandLineOption help(QStringLiteral("help"), QStringLiteral("Show this help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    parser.addOptions({host, port, recursive, zones, timeout, rdap, json, cacert, bootstrap, help, version});
    parser.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("Domain names to look up."),
                                 QStringLiteral("NAME..."));

    // parse is used rather than process, so a parse error is reported in this program's own format
    // and exits with status 2.
    if (!parser.parse(QCoreApplication::arguments()))
        UsageError(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return ExitClean;
    }
    if (parser.isSet(version)) {
        std::puts("nameprobe-cli 1.0.2");
        return ExitClean;
    }
    // An empty string satisfies all_of below, so an empty argument is rejected as blank, as is one
    // made only of spaces or control characters up to U+0020.
    const QStringList names = parser.positionalArguments();
    if (names.isEmpty())
        UsageError(QStringLiteral("no name to look up"));
    // Blank as the lookup trims: it would ask nothing and say nothing.
    for (const QString &name : names)
        if (std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() <= 0x20; }))
            UsageError(QStringLiteral("a NAME is blank"));

    TLookupOptions options;
    // The defaults '43' and '5000' are text checked like user input; the timeout's ceiling is 24 *
    // 3600 * 1000 = 86,400,000 ms, which is one day.
    options.Port = PositiveNumber(parser.value(port), QStringLiteral("--port"), 65535);
    options.Timeout = PositiveNumber(parser.value(timeout), QStringLiteral("--timeout"), 24 * 3600 * 1000);
    // Trimmed, so a host of only spaces counts as none, and the zones then choose the server.
    options.Server = parser.value(host).trimmed();

    XmlDocument zonesDocument;
    // A --zones file named on the command line must load, or the run stops with status 2; the
    // default file is tried only without -h and may be absent.
    if (parser.isSet(zones)) {
        if (!LoadDocumentFromFile(zonesDocument, parser.value(zones), QStringLiteral("zones")))
            UsageError(QStringLiteral("cannot read the zones file '%1'").arg(parser.value(zones)));
    } else if (options.Server.isEmpty()
               && !LoadDocumentFromFile(zonesDocument, DataFileToRead(folders, QStringLiteral("zones.xml")),
                                        QStringLiteral("zones"))) {
        // As in the window: without zones every name goes to no server. With -h the zones
        // are never asked, so they are not loaded either: that is most of a short run.
        CreateDocument(zonesDocument, QStringLiteral("zones"));
    }

    const QString rdapMode = parser.value(rdap);
    // indexOf turns the mode into the number stored below: never is 0, fallback 1 and prefer 2.
    const QStringList rdapModes{QStringLiteral("never"), QStringLiteral("fallback"), QStringLiteral("prefer")};
    if (!rdapModes.contains(rdapMode))
        UsageError(QStringLiteral("--rdap wants never, fallback or prefer, not '%1'").arg(rdapMode));
    options.Rdap.RawJson = parser.isSet(json);
    if (parser.isSet(cacert)) {
        options.Rdap.CaFile = parser.value(cacert);
        // Only readability is checked here; the certificates in the file are not parsed at this
        // point.
        if (!QFileInfo(options.Rdap.CaFile).isReadable())
            UsageError(QStringLiteral("cannot read the CA file '%1'").arg(options.Rdap.CaFile));
    }
    if (parser.isSet(bootstrap)) {
        options.Rdap.BootstrapFile = parser.value(bootstrap);
        // A throwaway bootstrap is loaded only to reject a bad file now; the options carry just
        // the file's name.
        if (!TRdapBootstrap().Load(options.Rdap.BootstrapFile))
            UsageError(QStringLiteral("cannot read the RDAP bootstrap file '%1'").arg(options.Rdap.BootstrapFile));
    } else {
        // Without --bootstrap, the default file is not checked here.
        options.Rdap.BootstrapFile = DataFileToRead(folders, QStringLiteral("rdap.json"));
    }

    // A fresh document, not read from any settings file, holding only the -r flag and the RDAP
    // mode.
    XmlDocument settings;
    CreateDocument(settings, QStringLiteral("settings"));
    SetValue(settings, SettingsKeys::Recursive, parser.isSet(recursive));
    // The list's order is the stored mode's.
    SetValue(settings, SettingsKeys::Rdap, qint32(rdapModes.indexOf(rdapMode)));

    // isatty returns 1 only for a terminal, which then gets control characters made visible; a
    // pipe or a file gets the text unchanged.
    StandardOutputLog log(stdout, ::isatty(::fileno(stdout)) == 1);
    // Handed to every RunLookup; the NoServer message prints it as the name that found no server.
    QString lastAddress;
    int status = ExitClean;
    // Names run in the order given; once status is 1, it stays 1 however the later names end.
    for (const QString &name : names) {
        try {
            switch (RunLookup(name, settings, zonesDocument, log, options, lastAddress)) {
            case TLookupEnd::Clean:
                break;
            case TLookupEnd::NoServer:
                std::fprintf(stderr, "nameprobe-cli: no WHOIS server is known for '%s'\n",
                             qPrintable(lastAddress));
                status = ExitLookupError;
                break;
            case TLookupEnd::Failed:
                status = ExitLookupError;
                break;
            }
        } catch (const std::exception &error) {
            std::fprintf(stderr, "nameprobe-cli: %s\n", error.what());
            status = ExitLookupError;
        }
    }
    return status;
}
