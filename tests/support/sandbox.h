#pragma once

#include <QString>

#include <memory>

namespace db {
class Connection;
}

namespace test {

// The sandbox server the test command started. Its address comes from the
// environment (TORNQUIL_TEST_HOST, _PORT, _USER, _PASSWORD); when that is
// missing, sandbox() ends the test with a fatal failure that says so.
struct SandboxServer
{
    QString host;
    unsigned port = 0;
    QString user;
    QString password;
};

const SandboxServer& sandbox();

// A file the sandbox script made, named by its environment variable
// (TORNQUIL_TEST_TLS_CA, _OTHER_CA, _CERT, _KEY, TORNQUIL_TEST_SOCKET); a
// missing one ends the test program loudly.
QString sandboxFile(const char* variable);

// A new, open connection to the sandbox server with `database` selected
// (none when empty).
std::unique_ptr<db::Connection> connectSandbox(const QString& database = {});

// The statements the server logged for one connection, oldest first.
QStringList generalLog(unsigned long threadId);

} // namespace test
