#include "server/command_line.h"
#include "server/database_address.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

using namespace centeremp::server;

namespace {

struct AddressCase {
    const char* name;
    QString text;
    const char* error;  // nullptr: accepted with the fields below
    DatabaseAddress::Kind kind = DatabaseAddress::Kind::Sqlite;
    QString sqlitePath = {};
    QString host = {};
    int port = -1;
    QString user = {};
    QString password = {};
    QString databaseName = {};
    QString connectOptions = {};
    friend void PrintTo(const AddressCase& row, std::ostream* out) { *out << row.name; }
};

class DatabaseLocation : public testing::TestWithParam<AddressCase> {};

TEST_P(DatabaseLocation, IsParsedOrRefused) {
    const auto& row = GetParam();
    const auto parsed = parseDatabaseAddress(row.text);
    if (row.error) {
        const auto* error = std::get_if<QString>(&parsed);
        ASSERT_NE(error, nullptr) << "accepted";
        EXPECT_TRUE(error->contains(QLatin1String(row.error))) << error->toStdString();
        return;
    }
    const auto* address = std::get_if<DatabaseAddress>(&parsed);
    ASSERT_NE(address, nullptr) << std::get<QString>(parsed).toStdString();
    EXPECT_EQ(address->kind, row.kind);
    EXPECT_EQ(address->sqlitePath, row.sqlitePath);
    EXPECT_EQ(address->host, row.host);
    EXPECT_EQ(address->port, row.port);
    EXPECT_EQ(address->user, row.user);
    EXPECT_EQ(address->password, row.password);
    EXPECT_EQ(address->databaseName, row.databaseName);
    EXPECT_EQ(address->connectOptions, row.connectOptions);
    EXPECT_FALSE(address->describe().contains(u"secret"_qs)) << "the password must not show in messages";
}

using K = DatabaseAddress::Kind;

INSTANTIATE_TEST_SUITE_P(
    ServerDatabaseText, DatabaseLocation,
    testing::Values(AddressCase{"AbsoluteFile", u"/var/lib/centeremp/data.sqlite"_qs, nullptr, K::Sqlite,
                                u"/var/lib/centeremp/data.sqlite"_qs},
                    AddressCase{"RelativeFile", u"data.db"_qs, nullptr, K::Sqlite, u"data.db"_qs},
                    AddressCase{"SocketDirectoryInQuery",
                                u"postgresql://postgres@/centeremp_test?host=/tmp/centeremp-pg.Ab12&port=54321"_qs,
                                nullptr,
                                K::Postgres,
                                {},
                                u"/tmp/centeremp-pg.Ab12"_qs,
                                54321,
                                u"postgres"_qs,
                                {},
                                u"centeremp_test"_qs},
                    AddressCase{"HostPortAndPassword",
                                u"postgresql://alice:s%40secret@db.internal:5433/payroll"_qs,
                                nullptr,
                                K::Postgres,
                                {},
                                u"db.internal"_qs,
                                5433,
                                u"alice"_qs,
                                u"s@secret"_qs,
                                u"payroll"_qs},
                    AddressCase{"ShortSchemeAndIpv6",
                                u"postgres://bob@[::1]:6000/x"_qs,
                                nullptr,
                                K::Postgres,
                                {},
                                u"::1"_qs,
                                6000,
                                u"bob"_qs,
                                {},
                                u"x"_qs},
                    AddressCase{"NothingButTheDatabase",
                                u"postgresql:///centeremp"_qs,
                                nullptr,
                                K::Postgres,
                                {},
                                {},
                                -1,
                                {},
                                {},
                                u"centeremp"_qs},
                    AddressCase{"EncodedSocketDirectory",
                                u"postgresql://u@%2Frun%2Fpg/db"_qs,
                                nullptr,
                                K::Postgres,
                                {},
                                u"/run/pg"_qs,
                                -1,
                                u"u"_qs,
                                {},
                                u"db"_qs},
                    AddressCase{"PassThroughSettings",
                                u"postgresql://u@h/db?sslmode=require&connect_timeout=5"_qs,
                                nullptr,
                                K::Postgres,
                                {},
                                u"h"_qs,
                                -1,
                                u"u"_qs,
                                {},
                                u"db"_qs,
                                u"sslmode=require;connect_timeout=5"_qs},
                    AddressCase{"Empty", u""_qs, "empty"},
                    AddressCase{"PortOutOfRange", u"postgresql://u@h:99999/db"_qs, "invalid port"},
                    AddressCase{"PortNotNumeric", u"postgresql://u@/db?port=abc"_qs, "invalid port"},
                    AddressCase{"UnknownSetting", u"postgresql://u@h/db?hots=/tmp"_qs, "unknown setting \"hots\""},
                    AddressCase{"SettingThatWouldInjectOptions",
                                u"postgresql://u@h/db?sslmode=disable%20host%3Devil"_qs, "unsupported character"},
                    AddressCase{"TwoPathSegments", u"postgresql://u@h/db/extra"_qs, "more than one path segment"},
                    AddressCase{"OtherScheme", u"mysql://u@h/db"_qs, "unsupported database URI scheme"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ListenCase {
    const char* name;
    QString text;
    bool accepted;
    QString host = {};
    quint16 port = 0;
    QString url = {};
    friend void PrintTo(const ListenCase& row, std::ostream* out) { *out << row.name; }
};

class ListenAddressText : public testing::TestWithParam<ListenCase> {};

TEST_P(ListenAddressText, IsParsedOrRefused) {
    const auto& row = GetParam();
    const auto parsed = parseListenAddress(row.text);
    const auto* address = std::get_if<ListenAddress>(&parsed);
    ASSERT_EQ(address != nullptr, row.accepted) << (address ? "accepted" : std::get<QString>(parsed).toStdString());
    if (!address) return;
    EXPECT_EQ(address->host, row.host);
    EXPECT_EQ(address->port, row.port);
    EXPECT_EQ(address->url(8000), row.url);
}

INSTANTIATE_TEST_SUITE_P(
    ServerListenText, ListenAddressText,
    testing::Values(
        ListenCase{"Ipv4AnyPort", u"127.0.0.1:0"_qs, true, u"127.0.0.1"_qs, 0, u"http://127.0.0.1:8000"_qs},
        ListenCase{"Ipv6", u"[::1]:8080"_qs, true, u"::1"_qs, 8080, u"http://[::1]:8000"_qs},
        ListenCase{"Localhost", u"localhost:65535"_qs, true, u"127.0.0.1"_qs, 65535, u"http://127.0.0.1:8000"_qs},
        ListenCase{"NoPort", u"127.0.0.1"_qs, false}, ListenCase{"EmptyPort", u"127.0.0.1:"_qs, false},
        ListenCase{"PortTooLarge", u"127.0.0.1:65536"_qs, false}, ListenCase{"NegativePort", u"127.0.0.1:-1"_qs, false},
        ListenCase{"PlusPort", u"127.0.0.1:+80"_qs, false}, ListenCase{"Ipv6WithoutBrackets", u"::1:80"_qs, false},
        ListenCase{"Ipv4InBrackets", u"[127.0.0.1]:80"_qs, false}, ListenCase{"HostName", u"example.com:80"_qs, false},
        ListenCase{"NoAddress", u":80"_qs, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct OriginCase {
    const char* name;
    QString text;
    const char* origin;  // as a browser would send it; nullptr: refused
    friend void PrintTo(const OriginCase& row, std::ostream* out) { *out << row.name; }
};

class OriginText : public testing::TestWithParam<OriginCase> {};

// A trusted page is matched by its Origin header exactly, so the setting must be written the
// way browsers write it.
TEST_P(OriginText, IsWrittenAsBrowsersSendIt) {
    const auto& row = GetParam();
    const auto parsed = parseOrigin(row.text);
    const auto* origin = std::get_if<QByteArray>(&parsed);
    ASSERT_EQ(origin != nullptr, row.origin != nullptr)
        << (origin ? origin->toStdString() : std::get<QString>(parsed).toStdString());
    if (origin) {
        EXPECT_EQ(*origin, row.origin);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ServerOriginText, OriginText,
    testing::Values(OriginCase{"CaseFolded", u"HTTPS://Desk.Example:8443"_qs, "https://desk.example:8443"},
                    OriginCase{"DefaultPortLeftOut", u"http://desk.example:80/"_qs, "http://desk.example"},
                    OriginCase{"OtherSchemesPortKept", u"http://desk.example:443"_qs, "http://desk.example:443"},
                    OriginCase{"Ipv6", u"https://[::1]:8443"_qs, "https://[::1]:8443"},
                    OriginCase{"NoScheme", u"desk.example"_qs, nullptr},
                    OriginCase{"WithPath", u"https://desk.example/page"_qs, nullptr},
                    OriginCase{"WithUser", u"https://ann@desk.example"_qs, nullptr},
                    OriginCase{"Null", u"null"_qs, nullptr}, OriginCase{"Ftp", u"ftp://desk.example"_qs, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct ArgumentsCase {
    const char* name;
    QStringList arguments;
    const char* error;  // nullptr: accepted
    bool demo = false;
    quint16 port = 8080;
    int threads = 0;
    friend void PrintTo(const ArgumentsCase& row, std::ostream* out) { *out << row.name; }
};

class Arguments : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(Arguments, AreAcceptedOrRefused) {
    const auto& row = GetParam();
    const auto parsed = parseCommandLine(row.arguments);
    if (row.error) {
        const auto* error = std::get_if<CommandLineError>(&parsed);
        ASSERT_NE(error, nullptr);
        EXPECT_TRUE(error->message.contains(QLatin1String(row.error))) << error->message.toStdString();
        return;
    }
    const auto* options = std::get_if<ServerOptions>(&parsed);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->demo, row.demo);
    EXPECT_EQ(options->listen.port, row.port);
    EXPECT_EQ(options->threads, row.threads);
    EXPECT_EQ(options->database.sqlitePath, u"a.db"_qs);
}

INSTANTIATE_TEST_SUITE_P(
    ServerArguments, Arguments,
    testing::Values(
        ArgumentsCase{"DatabaseOnly", {u"--db"_qs, u"a.db"_qs}, nullptr},
        ArgumentsCase{
            "AllOptions", {u"--demo"_qs, u"--listen"_qs, u"127.0.0.1:0"_qs, u"--db"_qs, u"a.db"_qs}, nullptr, true, 0},
        ArgumentsCase{"InlineValues", {u"--db=a.db"_qs, u"--listen=127.0.0.1:9"_qs}, nullptr, false, 9},
        ArgumentsCase{"NoDatabase", {u"--demo"_qs}, "--db is required"},
        ArgumentsCase{"DatabaseWithoutValue", {u"--db"_qs}, "--db needs a value"},
        ArgumentsCase{"DatabaseTwice", {u"--db"_qs, u"a.db"_qs, u"--db"_qs, u"b.db"_qs}, "twice"},
        ArgumentsCase{"BadListen", {u"--db"_qs, u"a.db"_qs, u"--listen"_qs, u"8080"_qs}, "ADDRESS:PORT"},
        ArgumentsCase{"BadDatabaseUri", {u"--db"_qs, u"postgresql://u@h:0/x"_qs}, "invalid port"},
        ArgumentsCase{"Unknown", {u"--db"_qs, u"a.db"_qs, u"--verbose"_qs}, "unknown argument"},
        ArgumentsCase{"DemoWithValue", {u"--db"_qs, u"a.db"_qs, u"--demo=yes"_qs}, "unknown argument"},
        ArgumentsCase{"Threads", {u"--db"_qs, u"a.db"_qs, u"--threads"_qs, u"3"_qs}, nullptr, false, 8080, 3},
        ArgumentsCase{"ThreadsZero", {u"--db"_qs, u"a.db"_qs, u"--threads=0"_qs}, "from 1 to 256"},
        ArgumentsCase{"ThreadsSigned", {u"--db"_qs, u"a.db"_qs, u"--threads=+2"_qs}, "from 1 to 256"},
        ArgumentsCase{"ThreadsWithoutValue", {u"--db"_qs, u"a.db"_qs, u"--threads"_qs}, "from 1 to 256"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerArgumentsHelp, IsRecognised) {
    EXPECT_TRUE(std::holds_alternative<HelpRequested>(parseCommandLine({u"--db"_qs, u"a.db"_qs, u"--help"_qs})));
}

}  // namespace

namespace {

// The configuration file every case reads, whatever --config names; none: it cannot be read.
const char* configText = nullptr;
std::optional<QByteArray> readConfig(const QString&) {
    if (!configText) return std::nullopt;
    return QByteArray(configText);
}

struct ConfigCase {
    const char* name;
    const char* file;
    QStringList arguments;
    QStringList expected;  // the command line parsed; empty: refused with error
    const char* error = nullptr;
    friend void PrintTo(const ConfigCase& row, std::ostream* out) { *out << row.name; }
};

class ConfigFile : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigFile, GivesWhatTheCommandLineDoesNot) {
    const auto& row = GetParam();
    configText = row.file;
    const auto merged = withConfigFile(row.arguments, &readConfig);
    if (row.error) {
        const auto* error = std::get_if<CommandLineError>(&merged);
        ASSERT_NE(error, nullptr) << std::get<QStringList>(merged).join(u' ').toStdString();
        EXPECT_TRUE(error->message.contains(QLatin1String(row.error))) << error->message.toStdString();
        return;
    }
    ASSERT_TRUE(std::holds_alternative<QStringList>(merged))
        << std::get<CommandLineError>(merged).message.toStdString();
    EXPECT_EQ(std::get<QStringList>(merged), row.expected);
    EXPECT_TRUE(std::holds_alternative<ServerOptions>(parseCommandLine(std::get<QStringList>(merged))));
}

const char* const fullFile =
    "# the service's settings\n"
    "db = /var/lib/tarvocenteremp/a b.sqlite\n"
    "\n"
    "  listen = 127.0.0.1:8081  \n"
    "threads=3\n"
    "behind-proxy = yes\n"
    "open = no\n"
    "allow-origin = https://a.example\n"
    "allow-origin = https://b.example\n";

INSTANTIATE_TEST_SUITE_P(
    ServerConfig, ConfigFile,
    testing::Values(
        ConfigCase{"NoConfigOption", "db = x\n", {u"--db"_qs, u"y"_qs}, {u"--db"_qs, u"y"_qs}},
        ConfigCase{"EverySetting",
                   fullFile,
                   {u"--config"_qs, u"/etc/x.conf"_qs},
                   {u"--db"_qs, u"/var/lib/tarvocenteremp/a b.sqlite"_qs, u"--listen"_qs, u"127.0.0.1:8081"_qs,
                    u"--threads"_qs, u"3"_qs, u"--behind-proxy"_qs, u"--allow-origin"_qs, u"https://a.example"_qs,
                    u"--allow-origin"_qs, u"https://b.example"_qs}},
        ConfigCase{
            "CommandLineWins",
            fullFile,
            {u"--listen=127.0.0.1:9000"_qs, u"--config=/etc/x.conf"_qs, u"--allow-origin"_qs, u"https://c.example"_qs},
            {u"--db"_qs, u"/var/lib/tarvocenteremp/a b.sqlite"_qs, u"--threads"_qs, u"3"_qs, u"--behind-proxy"_qs,
             u"--listen=127.0.0.1:9000"_qs, u"--allow-origin"_qs, u"https://c.example"_qs}},
        ConfigCase{"AdminCommandTakesOnlyTheDatabase",
                   fullFile,
                   {u"--config"_qs, u"/etc/x.conf"_qs, u"operator"_qs, u"list"_qs},
                   {u"--db"_qs, u"/var/lib/tarvocenteremp/a b.sqlite"_qs, u"operator"_qs, u"list"_qs}},
        ConfigCase{"Unreadable", nullptr, {u"--config"_qs, u"/nope.conf"_qs}, {}, "cannot read /nope.conf"},
        ConfigCase{"UnknownSetting", "db = x\nport = 80\n", {u"--config"_qs, u"f"_qs}, {}, "f, line 2: unknown"},
        ConfigCase{"NoEquals", "db x\n", {u"--config"_qs, u"f"_qs}, {}, "f, line 1: expected NAME = VALUE"},
        ConfigCase{"Twice", "db = x\ndb = y\n", {u"--config"_qs, u"f"_qs}, {}, "line 2: db given twice"},
        ConfigCase{"FlagNotYesOrNo", "db = x\nopen = maybe\n", {u"--config"_qs, u"f"_qs}, {}, "yes or no"},
        ConfigCase{"ConfigInConfig", "config = g\n", {u"--config"_qs, u"f"_qs}, {}, "unknown setting \"config\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
