#include "server/command_line.h"

#include <QHostAddress>

#include <optional>

namespace centeremp::server {

namespace {

constexpr uint maxPort = 65535;
constexpr int maxThreads = 256;

}  // namespace

QString ListenAddress::url(quint16 actualPort) const {
    return isIpv6() ? QStringLiteral("http://[%1]:%2").arg(host).arg(actualPort)
                    : QStringLiteral("http://%1:%2").arg(host).arg(actualPort);
}

std::variant<ListenAddress, QString> parseListenAddress(const QString& text) {
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0) return QStringLiteral("--listen wants ADDRESS:PORT, got \"%1\"").arg(text);
    QString host = text.first(colon);
    const QString portText = text.sliced(colon + 1);
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    if (!ok || port > maxPort || portText.isEmpty() || !portText.front().isDigit())
        return QStringLiteral("--listen: invalid port \"%1\" (0 to %2)").arg(portText).arg(maxPort);

    const bool bracketed = host.startsWith(u'[') && host.endsWith(u']');
    if (bracketed) host = host.sliced(1, host.size() - 2);
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) host = QStringLiteral("127.0.0.1");
    QHostAddress address;
    if (host.isEmpty() || !address.setAddress(host) || host.contains(u'%'))
        return QStringLiteral("--listen: \"%1\" is not an IP address").arg(host);
    const bool ipv6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    if (ipv6 != bracketed)
        return ipv6 ? QStringLiteral("--listen: write an IPv6 address in brackets, as [%1]:%2").arg(host, portText)
                    : QStringLiteral("--listen: only IPv6 addresses go in brackets");
    return ListenAddress{address.toString(), quint16(port)};
}

QString usageText() {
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
        "  --threads N          pages loaded at once, and as many batches saved at once (twice\n"
        "                       as many on PostgreSQL), each on a database connection of its\n"
        "                       own (1 to 256; default: the number of processor cores)\n"
        "  --demo               fill an empty database with sample centres and employees\n"
        "  --help               show this text\n");
}

namespace {

std::variant<DatabaseAddress, QString> parseDatabaseOption(const QString& text) {
    auto address = parseDatabaseAddress(text);
    if (auto* error = std::get_if<QString>(&address)) return QStringLiteral("--db: %1").arg(*error);
    return address;
}

QString threadsRange() { return QStringLiteral("--threads wants a number from 1 to %1").arg(maxThreads); }

std::variant<int, QString> parseThreads(const QString& text) {
    bool ok = false;
    const int threads = text.toInt(&ok);
    if (!ok || threads < 1 || threads > maxThreads || !text.front().isDigit()) return threadsRange();
    return threads;
}

// An option that takes a value and may be given once: parse turns the text into the setting or
// into the message for the operator; missingValue is that message when there is no text.
template <typename T>
std::optional<CommandLineError> setOnce(bool& given, const QString& name, const std::optional<QString>& text,
                                        const QString& missingValue, std::variant<T, QString> (*parse)(const QString&),
                                        T& setting) {
    if (given) return CommandLineError{QStringLiteral("%1 given twice").arg(name)};
    if (!text) return CommandLineError{missingValue};
    auto parsed = parse(*text);
    if (auto* error = std::get_if<QString>(&parsed)) return CommandLineError{*error};
    setting = std::get<T>(std::move(parsed));
    given = true;
    return std::nullopt;
}

QString needsValue(const QString& name) { return QStringLiteral("%1 needs a value").arg(name); }

// Walks the arguments; an option's value is the text after '=' in "--name=value", or else the
// argument after it.
class ArgumentReader {
public:
    explicit ArgumentReader(const QStringList& arguments) : arguments_(arguments) {}

    bool next() {
        ++index_;
        if (index_ >= arguments_.size()) return false;
        name_ = arguments_[index_];
        inlineValue_.reset();
        if (name_.startsWith(u"--")) {
            if (const qsizetype equals = name_.indexOf(u'='); equals >= 0) {
                inlineValue_ = name_.sliced(equals + 1);
                name_.truncate(equals);
            }
        }
        return true;
    }
    const QString& name() const { return name_; }
    const QString& asGiven() const { return arguments_[index_]; }
    bool hasInlineValue() const { return inlineValue_.has_value(); }
    std::optional<QString> value() {
        if (inlineValue_ || index_ + 1 >= arguments_.size()) return inlineValue_;
        return arguments_[++index_];
    }

private:
    const QStringList& arguments_;
    qsizetype index_ = -1;
    QString name_;
    std::optional<QString> inlineValue_;
};

}  // namespace

std::variant<ServerOptions, HelpRequested, CommandLineError> parseCommandLine(const QStringList& arguments) {
    ServerOptions options;
    bool haveDatabase = false;
    bool haveListen = false;
    bool haveThreads = false;
    ArgumentReader reader(arguments);
    while (reader.next()) {
        const QString& name = reader.name();
        std::optional<CommandLineError> error;
        if (name == u"--help" || name == u"-h") return HelpRequested{};
        if (name == u"--demo" && !reader.hasInlineValue())
            options.demo = true;
        else if (name == u"--db")
            error =
                setOnce(haveDatabase, name, reader.value(), needsValue(name), &parseDatabaseOption, options.database);
        else if (name == u"--listen")
            error = setOnce(haveListen, name, reader.value(), needsValue(name), &parseListenAddress, options.listen);
        else if (name == u"--threads")
            error = setOnce(haveThreads, name, reader.value(), threadsRange(), &parseThreads, options.threads);
        else
            error = CommandLineError{QStringLiteral("unknown argument \"%1\"").arg(reader.asGiven())};
        if (error) return *error;
    }
    if (!haveDatabase) return CommandLineError{QStringLiteral("--db is required")};
    return options;
}

}  // namespace centeremp::server
