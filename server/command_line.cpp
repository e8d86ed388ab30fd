#include "server/command_line.h"

#include <QHostAddress>

namespace centeremp::server {

QString ListenAddress::url(quint16 actualPort) const
{
    return isIpv6() ? QStringLiteral("http://[%1]:%2").arg(host).arg(actualPort)
                    : QStringLiteral("http://%1:%2").arg(host).arg(actualPort);
}

std::variant<ListenAddress, QString> parseListenAddress(const QString &text)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0)
        return QStringLiteral("--listen wants ADDRESS:PORT, got \"%1\"").arg(text);
    QString host = text.first(colon);
    const QString portText = text.sliced(colon + 1);
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    if (!ok || port > 65535 || portText.isEmpty() || !portText.front().isDigit())
        return QStringLiteral("--listen: invalid port \"%1\" (0 to 65535)").arg(portText);

    const bool bracketed = host.startsWith(u'[') && host.endsWith(u']');
    if (bracketed)
        host = host.sliced(1, host.size() - 2);
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        host = QStringLiteral("127.0.0.1");
    QHostAddress address;
    if (host.isEmpty() || !address.setAddress(host) || host.contains(u'%'))
        return QStringLiteral("--listen: \"%1\" is not an IP address").arg(host);
    const bool ipv6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    if (ipv6 != bracketed)
        return ipv6 ? QStringLiteral("--listen: write an IPv6 address in brackets, as [%1]:%2").arg(host, portText)
                    : QStringLiteral("--listen: only IPv6 addresses go in brackets");
    return ListenAddress{address.toString(), quint16(port)};
}

QString usageText()
{
    return QStringLiteral(
        "usage: centeremp-server --db FILE|postgresql://... [--listen ADDRESS:PORT] [--threads N] [--demo]\n"
        "\n"
        "Serves /CenterEmployee.asp: GET ?centerID=N lists a centre's employees as XML,\n"
        "POST applies a batch of assignment changes in one transaction.\n"
        "\n"
        "  --db FILE            SQLite database file (created, with its tables, when missing)\n"
        "  --db postgresql://user[:password]@host[:port]/dbname\n"
        "  --db postgresql://user@/dbname?host=/socket/dir&port=N\n"
        "                       PostgreSQL database (its tables are created when missing)\n"
        "  --listen ADDRESS:PORT  address to serve on (default 127.0.0.1:8080; port 0 picks a\n"
        "                       free port); the first line on stdout tells the URL\n"
        "  --threads N          pages loaded at once, and as many batches saved at once, each\n"
        "                       on a database connection of its own (1 to 256; default: the\n"
        "                       number of processor cores)\n"
        "  --demo               fill an empty database with sample centres and employees\n"
        "  --help               show this text\n");
}

std::variant<ServerOptions, HelpRequested, CommandLineError> parseCommandLine(const QStringList &arguments)
{
    ServerOptions options;
    bool haveDatabase = false;
    bool haveListen = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        QString value;
        bool inlineValue = false;
        if (argument.startsWith(u"--")) {
            if (const qsizetype equals = argument.indexOf(u'='); equals >= 0) {
                value = argument.sliced(equals + 1);
                argument.truncate(equals);
                inlineValue = true;
            }
        }
        auto takeValue = [&]() -> std::optional<QString> {
            if (inlineValue)
                return value;
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        if (argument == u"--help" || argument == u"-h") {
            return HelpRequested{};
        } else if (argument == u"--demo" && !inlineValue) {
            options.demo = true;
        } else if (argument == u"--db") {
            if (haveDatabase)
                return CommandLineError{QStringLiteral("--db given twice")};
            const auto text = takeValue();
            if (!text)
                return CommandLineError{QStringLiteral("--db needs a value")};
            auto address = parseDatabaseAddress(*text);
            if (auto *error = std::get_if<QString>(&address))
                return CommandLineError{QStringLiteral("--db: %1").arg(*error)};
            options.database = std::get<DatabaseAddress>(address);
            haveDatabase = true;
        } else if (argument == u"--listen") {
            if (haveListen)
                return CommandLineError{QStringLiteral("--listen given twice")};
            const auto text = takeValue();
            if (!text)
                return CommandLineError{QStringLiteral("--listen needs a value")};
            auto listen = parseListenAddress(*text);
            if (auto *error = std::get_if<QString>(&listen))
                return CommandLineError{*error};
            options.listen = std::get<ListenAddress>(listen);
            haveListen = true;
        } else if (argument == u"--threads") {
            if (options.threads != 0)
                return CommandLineError{QStringLiteral("--threads given twice")};
            const auto text = takeValue();
            bool ok = false;
            const int threads = text ? text->toInt(&ok) : 0;
            if (!ok || threads < 1 || threads > 256 || !text->front().isDigit())
                return CommandLineError{QStringLiteral("--threads wants a number from 1 to 256")};
            options.threads = threads;
        } else {
            return CommandLineError{QStringLiteral("unknown argument \"%1\"").arg(arguments[i])};
        }
    }
    if (!haveDatabase)
        return CommandLineError{QStringLiteral("--db is required")};
    return options;
}

} // namespace centeremp::server
