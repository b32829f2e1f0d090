/*
 * Reads the sandbox server's address from environment variables once and gives out connections to
 * it. sandbox and sandboxFile abort the whole test program when their settings are missing or
 * their file does not exist. connectSandbox goes through sandbox, so every connection passes that
 * check first. generalLog opens its own connection to read the statements the server logged for
 * another connection's thread.
 */
#include "support/sandbox.h"

#include "db/connection.h"

#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace test {

namespace {

SandboxServer readEnvironment()
{
    SandboxServer s;
    s.host = qEnvironmentVariable("TORNQUIL_TEST_HOST");
    // toUInt gives 0 for an unset or non-numeric value, and sandbox treats 0 as missing.
    s.port = qEnvironmentVariable("TORNQUIL_TEST_PORT").toUInt();
    s.user = qEnvironmentVariable("TORNQUIL_TEST_USER");
    s.password = qEnvironmentVariable("TORNQUIL_TEST_PASSWORD");
    return s;
}

} // namespace

const SandboxServer& sandbox()
{
    // A function-local static, so the environment is read once, on the first call. The check below
    // runs on every call, but always on the same values. An empty password is allowed.
    static const SandboxServer server = readEnvironment();
    if (server.host.isEmpty() || server.port == 0 || server.user.isEmpty()) {
        // Without the server these tests prove nothing: stop loudly.
        std::fprintf(stderr, "FATAL: no sandbox server: TORNQUIL_TEST_HOST/PORT/USER/PASSWORD are not set. "
                             "Run the tests through scripts/test.sh, which starts the server.\n");
        std::abort();
    }
    return server;
}

QString sandboxFile(const char* variable)
{
    // The variable must name a path that exists at the moment of the call, not merely be set.
    const QString path = qEnvironmentVariable(variable);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        std::fprintf(stderr,
                     "FATAL: %s does not name a file the sandbox script made; start the sandbox "
                     "server with scripts/sandbox-server.sh.\n",
                     variable);
        std::abort();
    }
    return path;
}

std::unique_ptr<db::Connection> connectSandbox(const QString& database)
{
    const SandboxServer& s = sandbox();
    auto c = std::make_unique<db::Connection>();
    c->setHostName(s.host);
    c->setPort(s.port);
    c->setUser(s.user);
    c->setPassword(s.password);
    c->setDatabase(database);
    c->open();
    return c;
}

QStringList generalLog(unsigned long threadId)
{
    auto c = connectSandbox();
    // Only Query and Init DB entries are kept for the given thread. This query runs on a fresh
    // connection, so its own statement is logged under a different thread id.
    const db::ResultSet rows =
        c->select(QStringLiteral("select argument from mysql.general_log where thread_id = %1 and "
                                 "command_type in ('Query', 'Init DB')")
                      .arg(threadId));
    QStringList out;
    for (qsizetype r = 0; r < rows.rowCount(); ++r)
        out << rows.text(r, 0);
    return out;
}

} // namespace test
