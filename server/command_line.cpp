#include "server/command_line.h"

#include <QHostAddress>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace centeremp::server {

namespace {

constexpr uint maxPort = 65535;
constexpr int maxThreads = 256;

}  // namespace

bool ListenAddress::isLoopback() const { return QHostAddress(host).isLoopback(); }

QString ListenAddress::url(quint16 actualPort, bool tls) const {
    const QString scheme = tls ? QStringLiteral("https") : QStringLiteral("http");
    return isIpv6() ? QStringLiteral("%1://[%2]:%3").arg(scheme, host).arg(actualPort)
                    : QStringLiteral("%1://%2:%3").arg(scheme, host).arg(actualPort);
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

std::variant<QByteArray, QString> parseOrigin(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == u"http" || scheme == u"https";
    if (!url.isValid() || !web || url.host().isEmpty() || (!url.path().isEmpty() && url.path() != u"/") ||
        url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return QStringLiteral(
                   "--allow-origin wants http[s]://HOST[:PORT] as a browser names a page's origin, got \"%1\"")
            .arg(text);
    QUrl origin;
    origin.setScheme(scheme);
    origin.setHost(url.host());
    if (url.port() != (scheme == u"https" ? 443 : 80)) origin.setPort(url.port());
    return origin.toString(QUrl::FullyEncoded).toLower().toLatin1();
}

QString usageText() {
    return QStringLiteral(
        "usage: centeremp-server --db FILE|postgresql://... [--listen ADDRESS:PORT] [--threads N] [--demo]\n"
        "                        [--tls-cert FILE --tls-key FILE] [--open] [--allow-origin ORIGIN]...\n"
        "                        [--behind-proxy] [--config FILE]\n"
        "       centeremp-server --db DB operator add NAME (--centres 1,2,... | --all-centres)\n"
        "       centeremp-server --db DB operator remove NAME | operator list\n"
        "       centeremp-server --db DB centre add ID NAME | centre list\n"
        "       centeremp-server --db DB audit [--centre N]\n"
        "       centeremp-server --db DB migrate\n"
        "       centeremp-server --db FILE backup TARGET\n"
        "\n"
        "Serves /CenterEmployee.asp: GET ?centerID=N lists a centre's employees as XML,\n"
        "POST applies a batch of assignment changes in one transaction. Once an operator is\n"
        "defined, every request needs an operator's name and password (HTTP Basic), and each\n"
        "operator sees and changes only their centres.\n"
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
        "  --tls-cert FILE      PEM certificate chain; with --tls-key, serve HTTPS only\n"
        "  --tls-key FILE       PEM private key of that certificate\n"
        "  --open               serve beyond loopback although no operator is defined:\n"
        "                       anyone who reaches the port may read and change everything\n"
        "  --behind-proxy       a load balancer or proxy in front: every request comes from its\n"
        "                       address, so connections and bodies in flight are not limited\n"
        "                       per address (the proxy limits its clients)\n"
        "  --allow-origin ORIGIN  a web page that may send batches from a browser, as the\n"
        "                       browser names it (https://host[:port]); may be repeated. A POST\n"
        "                       carrying any other Origin is refused (403); the control and\n"
        "                       other programs send none\n"
        "  --config FILE        read options from FILE (NAME = VALUE a line, NAME a long option\n"
        "                       without its dashes, yes or no for those without a value); the\n"
        "                       command line overrides them\n"
        "  --help               show this text\n"
        "\n"
        "  operator add         reads the password from standard input (one line)\n"
        "  audit                prints the assignment log, one tab-separated line per entry:\n"
        "                       time (UTC), operator, address, centre, employee, add|remove,\n"
        "                       applied|no-op\n"
        "  migrate              brings the database's schema to this server's version, as the\n"
        "                       server does when it starts; refuses a newer one\n"
        "  backup TARGET        copies a SQLite database to the new file TARGET, consistent\n"
        "                       while servers use it (PostgreSQL: pg_dump, see the README)\n");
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

// A file name given once, not empty.
std::optional<CommandLineError> setFileOnce(bool& given, const QString& name, const std::optional<QString>& text,
                                            QString& setting) {
    if (given) return CommandLineError{QStringLiteral("%1 given twice").arg(name)};
    if (!text || text->isEmpty()) return CommandLineError{needsValue(name)};
    setting = *text;
    given = true;
    return std::nullopt;
}

// --allow-origin may be given once for each page.
std::optional<CommandLineError> addOrigin(const std::optional<QString>& text, std::vector<QByteArray>& origins) {
    if (!text) return CommandLineError{needsValue(u"--allow-origin"_qs)};
    auto origin = parseOrigin(*text);
    if (auto* error = std::get_if<QString>(&origin)) return CommandLineError{*error};
    origins.push_back(std::get<QByteArray>(std::move(origin)));
    return std::nullopt;
}

std::optional<qint32> centreNumber(const QString& text) {
    bool ok = false;
    const qint32 number = text.toInt(&ok);
    if (!ok || text.isEmpty() || text.trimmed() != text || text.startsWith(u'+')) return std::nullopt;
    return number;
}

// "1,2,3": the centres an operator may use.
std::optional<std::vector<qint32>> centreNumbers(const QString& text) {
    std::vector<qint32> numbers;
    for (const QString& part : text.split(u',')) {
        const auto number = centreNumber(part);
        if (!number) return std::nullopt;
        if (std::find(numbers.begin(), numbers.end(), *number) == numbers.end()) numbers.push_back(*number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The words after the options: one administration command and its own arguments.
std::variant<AdminCommand, CommandLineError> parseAdminCommand(const QStringList& words) {
    using Kind = AdminCommand::Kind;
    const auto wrong = [](const QString& why) { return CommandLineError{why}; };
    const QString command = words.mid(0, 2).join(u' ');
    AdminCommand admin;
    if (command == u"operator add") {
        admin.kind = Kind::OperatorAdd;
        if (words.size() != 4 && !(words.size() == 5 && words[3] == u"--centres"))
            return wrong(u"operator add wants NAME and either --centres 1,2,... or --all-centres"_qs);
        admin.name = words[2];
        if (words[3] == u"--all-centres" && words.size() == 4) {
            admin.allCentres = true;
        } else {
            QString list = words.size() == 5 ? words[4] : words[3];
            if (words.size() == 4) {
                if (!list.startsWith(u"--centres="))
                    return wrong(u"operator add: --centres 1,2,... or --all-centres"_qs);
                list = list.sliced(10);
            }
            auto centres = centreNumbers(list);
            if (!centres)
                return wrong(
                    QStringLiteral("--centres wants centre numbers separated by commas, got \"%1\"").arg(list));
            admin.centres = std::move(*centres);
        }
    } else if (command == u"operator remove") {
        admin.kind = Kind::OperatorRemove;
        if (words.size() != 3) return wrong(u"operator remove wants NAME"_qs);
        admin.name = words[2];
    } else if (command == u"operator list" || command == u"centre list") {
        admin.kind = command == u"operator list" ? Kind::OperatorList : Kind::CentreList;
        if (words.size() != 2) return wrong(QStringLiteral("%1 takes nothing more").arg(command));
    } else if (command == u"centre add") {
        admin.kind = Kind::CentreAdd;
        if (words.size() != 4) return wrong(u"centre add wants ID and NAME"_qs);
        admin.centre = centreNumber(words[2]);
        if (!admin.centre) return wrong(QStringLiteral("centre add: \"%1\" is not a 32-bit number").arg(words[2]));
        admin.name = words[3].trimmed();
        if (admin.name.isEmpty()) return wrong(u"centre add: the name is empty"_qs);
    } else if (words[0] == u"backup") {
        admin.kind = Kind::Backup;
        if (words.size() != 2 || words[1].isEmpty()) return wrong(u"backup wants the new file's name"_qs);
        admin.name = words[1];
    } else if (words[0] == u"migrate") {
        admin.kind = Kind::Migrate;
        if (words.size() != 1) return wrong(u"migrate takes nothing more"_qs);
    } else if (words[0] == u"audit") {
        admin.kind = Kind::Audit;
        QStringList rest = words.mid(1);
        if (rest.size() == 1 && rest[0].startsWith(u"--centre=")) rest = {u"--centre"_qs, rest[0].sliced(9)};
        if (!rest.isEmpty()) {
            if (rest.size() != 2 || rest[0] != u"--centre") return wrong(u"audit takes only --centre N"_qs);
            admin.centre = centreNumber(rest[1]);
            if (!admin.centre)
                return wrong(QStringLiteral("audit --centre: \"%1\" is not a 32-bit number").arg(rest[1]));
        }
    } else {
        return wrong(QStringLiteral("unknown command \"%1\"").arg(words.join(u' ')));
    }
    return admin;
}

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
    // This argument and every one after it; the reader is then at the end.
    QStringList rest() {
        const QStringList words = arguments_.mid(index_);
        index_ = arguments_.size();
        return words;
    }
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

namespace {

// The options that take a value, without their dashes; the others are flags.
const QStringList valueOptions = {u"db"_qs,      u"listen"_qs,       u"threads"_qs, u"tls-cert"_qs,
                                  u"tls-key"_qs, u"allow-origin"_qs, u"config"_qs};
const QStringList flagOptions = {u"demo"_qs, u"open"_qs, u"behind-proxy"_qs};

// The long options a command line gives (without dashes), the file --config names, and whether
// it runs an administration command.
struct GivenOptions {
    QStringList names;
    std::optional<QString> configFile;
    bool admin = false;
};

std::variant<GivenOptions, CommandLineError> givenOptions(const QStringList& arguments) {
    GivenOptions given;
    ArgumentReader reader(arguments);
    while (reader.next()) {
        const QString& name = reader.name();
        if (!name.startsWith(u'-')) {
            given.admin = true;
            break;
        }
        const QString bare = name.startsWith(u"--") ? name.sliced(2) : name;
        given.names << bare;
        if (!valueOptions.contains(bare)) continue;
        const auto value = reader.value();
        if (bare != u"config") continue;
        if (given.configFile) return CommandLineError{u"--config given twice"_qs};
        if (!value || value->isEmpty()) return CommandLineError{needsValue(u"--config"_qs)};
        given.configFile = value;
    }
    return given;
}

}  // namespace

std::variant<QStringList, CommandLineError> withConfigFile(const QStringList& arguments, ReadFile readFile) {
    auto found = givenOptions(arguments);
    if (auto* error = std::get_if<CommandLineError>(&found)) return *error;
    const GivenOptions& given = std::get<GivenOptions>(found);
    QStringList commandLine;  // without --config FILE
    ArgumentReader reader(arguments);
    while (reader.next()) {
        if (reader.name() != u"--config") {
            commandLine << reader.asGiven();
            continue;
        }
        if (!reader.hasInlineValue()) reader.value();
    }
    if (!given.configFile) return commandLine;

    const QString& path = *given.configFile;
    const auto text = readFile(path);
    if (!text) return CommandLineError{QStringLiteral("--config: cannot read %1").arg(path)};
    QStringList fromFile;
    QStringList seen;
    int lineNumber = 0;
    for (const QByteArray& raw : text->split('\n')) {
        ++lineNumber;
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const auto wrong = [&](const QString& why) {
            return CommandLineError{QStringLiteral("%1, line %2: %3").arg(path).arg(lineNumber).arg(why)};
        };
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) return wrong(u"expected NAME = VALUE"_qs);
        const QString name = line.first(equals).trimmed();
        const QString value = line.sliced(equals + 1).trimmed();
        const bool flag = flagOptions.contains(name);
        if ((!flag && !valueOptions.contains(name)) || name == u"config")
            return wrong(QStringLiteral("unknown setting \"%1\"").arg(name));
        if (seen.contains(name) && name != u"allow-origin") return wrong(QStringLiteral("%1 given twice").arg(name));
        seen << name;
        if (given.names.contains(name) || (given.admin && name != u"db")) continue;
        if (!flag) {
            fromFile << u"--"_qs + name << value;
        } else if (value == u"yes" || value == u"true") {
            fromFile << u"--"_qs + name;
        } else if (value != u"no" && value != u"false") {
            return wrong(QStringLiteral("%1 wants yes or no").arg(name));
        }
    }
    return fromFile + commandLine;
}

std::variant<ServerOptions, HelpRequested, CommandLineError> parseCommandLine(const QStringList& arguments) {
    ServerOptions options;
    bool haveDatabase = false;
    bool haveListen = false;
    bool haveThreads = false;
    bool haveCertificate = false;
    bool haveKey = false;
    ArgumentReader reader(arguments);
    while (reader.next()) {
        const QString& name = reader.name();
        std::optional<CommandLineError> error;
        if (name == u"--help" || name == u"-h") return HelpRequested{};
        if (!name.startsWith(u'-')) {
            auto admin = parseAdminCommand(reader.rest());
            if (auto* wrong = std::get_if<CommandLineError>(&admin)) return *wrong;
            options.admin = std::get<AdminCommand>(std::move(admin));
            break;
        }
        if (name == u"--demo" && !reader.hasInlineValue())
            options.demo = true;
        else if (name == u"--open" && !reader.hasInlineValue())
            options.open = true;
        else if (name == u"--behind-proxy" && !reader.hasInlineValue())
            options.behindProxy = true;
        else if (name == u"--tls-cert")
            error = setFileOnce(haveCertificate, name, reader.value(), options.tlsCertificate);
        else if (name == u"--tls-key")
            error = setFileOnce(haveKey, name, reader.value(), options.tlsKey);
        else if (name == u"--db")
            error =
                setOnce(haveDatabase, name, reader.value(), needsValue(name), &parseDatabaseOption, options.database);
        else if (name == u"--listen")
            error = setOnce(haveListen, name, reader.value(), needsValue(name), &parseListenAddress, options.listen);
        else if (name == u"--allow-origin")
            error = addOrigin(reader.value(), options.trustedOrigins);
        else if (name == u"--threads")
            error = setOnce(haveThreads, name, reader.value(), threadsRange(), &parseThreads, options.threads);
        else
            error = CommandLineError{QStringLiteral("unknown argument \"%1\"").arg(reader.asGiven())};
        if (error) return *error;
    }
    if (!haveDatabase) return CommandLineError{QStringLiteral("--db is required")};
    if (haveCertificate != haveKey)
        return CommandLineError{QStringLiteral("--tls-cert and --tls-key go together: give both or neither")};
    if (options.admin && (haveListen || haveThreads || haveCertificate || options.demo || options.open ||
                          options.behindProxy || !options.trustedOrigins.empty()))
        return CommandLineError{QStringLiteral("an administration command takes only --db")};
    return options;
}

}  // namespace centeremp::server
