#pragma once

#include <QString>

#include <variant>

namespace centeremp::server {

// Where the data lives: a SQLite file, or a PostgreSQL database given as a libpq-style URI
// (postgresql://user[:password]@host[:port]/dbname, or with ?host=/socket/dir&port=N).
struct DatabaseAddress {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;

    QString sqlitePath;

    QString host;  // a host name, or a directory holding the server's unix socket
    int port = -1;
    QString user;
    QString password;
    QString databaseName;
    QString connectOptions;  // extra libpq settings, "key=value;key=value" as Qt's driver wants them

    // For messages and logs; never shows the password.
    QString describe() const;
};

// The text of --db; an error message when it is a URI we cannot use.
std::variant<DatabaseAddress, QString> parseDatabaseAddress(const QString& text);

}  // namespace centeremp::server
