// TLS modes, local sockets and routes of a connection, against the sandbox
// server, which offers TLS with certificates of a throw-away CA.
#include "db/connection.h"
#include "db/db_error.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

using db::Connection;
using db::DbError;
using db::TlsMode;
using db::TlsSettings;

namespace {

// Points the connection at the sandbox server. With no user given it takes the sandbox's own user
// and password; with a named user it takes the given password as it is, so an empty password
// passed with a named user stays empty.
void login(Connection& c, const QString& user = {}, const QString& password = {})
{
    const test::SandboxServer& s = test::sandbox();
    c.setHostName(s.host);
    c.setPort(s.port);
    c.setUser(user.isEmpty() ? s.user : user);
    c.setPassword(user.isEmpty() ? s.password : password);
}

// Asks the server, not the client, which TLS version this session runs. Column 1 of the one status
// row holds the value, and that value is empty on an unencrypted session, so an empty string here
// means plain transport.
QString serverSideTls(Connection& c)
{
    return c.select(QStringLiteral("show session status like 'Ssl_version'")).text(0, 1);
}

TEST(Transport, EachTlsModeConnectsAsTheServerSees)
{
    const QString ca = test::sandboxFile("TORNQUIL_TEST_TLS_CA");
    struct Case
    {
        TlsMode mode;
        bool encrypted;
        const char* description;
    } cases[] = {
        {TlsMode::Off, false, ""},
        {TlsMode::Preferred, true, "TLS 1.3"},
        {TlsMode::Required, true, "TLS 1.3"},
        {TlsMode::VerifyCa, true, "TLS 1.3"},
        // The server's certificate names 127.0.0.1, the address connected to.
        {TlsMode::VerifyIdentity, true, "TLS 1.3"},
    };
    // Each mode gets a fresh connection, so no TLS setting carries over from one case to the next.
    // The CA file is passed even for Off, where the case expects no encryption at all.
    for (const Case& k : cases) {
        Connection c;
        login(c);
        // The settings take the mode and the CA file first. The two empty places are the ones the
        // client-certificate test below fills with a certificate file and a key file.
        c.setTls({k.mode, ca, {}, {}});
        c.open();
        const QString version = serverSideTls(c);
        // Compares "encrypted" with whether the server reported any version at all. Off passes
        // only when the status is empty, and every other mode passes only when it is not.
        EXPECT_EQ(!version.isEmpty(), k.encrypted) << int(k.mode) << " " << version.toStdString();
        if (k.encrypted) {
            EXPECT_TRUE(version.startsWith(QLatin1String("TLSv"))) << version.toStdString();
        }
        // The client's own account of the transport must match the case as well: empty for Off,
        // and the expected text for each encrypted mode.
        EXPECT_EQ(c.transportDescription(), QString::fromLatin1(k.description)) << int(k.mode);
    }
}

TEST(Transport, WrongCaFailsInPlainWordsBeforeTheLoginIsSent)
{
    const QString other = test::sandboxFile("TORNQUIL_TEST_TLS_OTHER_CA");
    auto admin = test::connectSandbox();
    admin->execute(QStringLiteral("drop user if exists 'tls_probe'@'127.0.0.1'"));
    admin->execute(QStringLiteral("create user 'tls_probe'@'127.0.0.1' identified by 'probe-secret'"));

    // Counts the probe user's login records in the server's general log. If the handshake fails
    // before any credentials are sent, this count must not grow.
    const QString probeLogins = QStringLiteral("select count(*) from mysql.general_log where command_type = "
                                               "'Connect' and argument like 'tls_probe@%'");
    const QString loginsBefore = admin->select(probeLogins).text(0, 0);
    // Both verifying modes must refuse a CA that signed nothing in the server's chain.
    for (const TlsMode mode : {TlsMode::VerifyCa, TlsMode::VerifyIdentity}) {
        Connection c;
        login(c, QStringLiteral("tls_probe"), QStringLiteral("probe-secret"));
        c.setTls({mode, other, {}, {}});
        try {
            c.open();
            ADD_FAILURE() << "connected although the CA signed nothing of the server's";
        } catch (const DbError& e) {
            // The message must open with a plain sentence that names the CA file the user chose.
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("The server's certificate is not signed by the CA in ") + other))
                << e.message().toStdString();
            // A message made only of that sentence and an empty pair of parentheses fails here, so
            // some detail must follow the sentence.
            EXPECT_GT(e.message().size(),
                      (QStringLiteral("The server's certificate is not signed by the CA in ") + other +
                       QStringLiteral(" ()"))
                          .size())
                << "the library's own words are missing";
        }
        // A failed open leaves the connection closed rather than half open.
        EXPECT_FALSE(c.isOpen());
    }
    // The server never saw the login: no connection of that user reached it.
    EXPECT_EQ(admin->select(probeLogins).text(0, 0), loginsBefore);
    // The "drop user if exists" at the start also clears a user left behind by an earlier run that
    // stopped before this line.
    admin->execute(QStringLiteral("drop user 'tls_probe'@'127.0.0.1'"));
}

TEST(Transport, ClientCertificateReachesAServerThatDemandsOne)
{
    const QString ca = test::sandboxFile("TORNQUIL_TEST_TLS_CA");
    const QString cert = test::sandboxFile("TORNQUIL_TEST_TLS_CERT");
    const QString key = test::sandboxFile("TORNQUIL_TEST_TLS_KEY");
    auto admin = test::connectSandbox();
    admin->execute(QStringLiteral("drop user if exists 'tls_x509'@'127.0.0.1'"));
    admin->execute(
        QStringLiteral("create user 'tls_x509'@'127.0.0.1' identified by 'x509-secret' require x509"));

    Connection without;
    login(without, QStringLiteral("tls_x509"), QStringLiteral("x509-secret"));
    without.setTls({TlsMode::Required, ca, {}, {}});
    // The user was created with "require x509", so TLS without a client certificate is not enough
    // and the open must throw.
    EXPECT_THROW(without.open(), DbError);

    Connection with;
    login(with, QStringLiteral("tls_x509"), QStringLiteral("x509-secret"));
    // The same login passes once the certificate and key are added, and the next check shows the
    // session is encrypted.
    with.setTls({TlsMode::VerifyCa, ca, cert, key});
    with.open();
    EXPECT_FALSE(serverSideTls(with).isEmpty());
    admin->execute(QStringLiteral("drop user 'tls_x509'@'127.0.0.1'"));
}

TEST(Transport, LocalSocketReplacesHostAndPort)
{
    Connection c;
    login(c);
    // The host name cannot resolve, so a working query proves that the socket path replaced host
    // and port.
    c.setHostName(QStringLiteral("no-such-host.invalid"));
    c.setSocketPath(test::sandboxFile("TORNQUIL_TEST_SOCKET"));
    c.open();
    EXPECT_EQ(c.select(QStringLiteral("select 1")).text(0, 0), QStringLiteral("1"));
    EXPECT_EQ(c.transportDescription(), QStringLiteral("socket"));
}

// A route that leads straight to the sandbox server and counts its openings.
struct CountingRoute
{
    // Number of times the route source was called, that is, how often a route was opened.
    int opened = 0;
    // Weak handle to the latest route's hold object. It expires only when every owner, the
    // connection included, has let it go, which is how the test sees that a route was released.
    std::weak_ptr<void> last;
    db::RouteSource source()
    {
        // The lambda captures this, so the CountingRoute must outlive every connection that keeps
        // the source.
        return [this] {
            ++opened;
            auto hold = std::make_shared<int>(0);
            last = hold;
            // Leads to the sandbox's real host and port. The shared hold object stands for the
            // route's open resources, and the last member is left empty.
            return db::Route{
                test::sandbox().host, test::sandbox().port, QStringLiteral("via SSH test"), hold, {}};
        };
    }
};

TEST(Transport, RouteOpensWhenNeededAndIsLetGoOnClose)
{
    CountingRoute route;
    Connection c;
    login(c);
    // Host and port are both unusable, so any query that succeeds must have gone through the
    // route.
    c.setHostName(QStringLiteral("no-such-host.invalid"));
    c.setPort(1);
    c.setRoute(QStringLiteral("one"), route.source());
    // Routes open lazily: setting one calls nothing until the connection first opens.
    EXPECT_EQ(route.opened, 0);
    EXPECT_EQ(c.select(QStringLiteral("select 2")).text(0, 0), QStringLiteral("2"));
    EXPECT_EQ(route.opened, 1);
    EXPECT_EQ(c.transportDescription(), QStringLiteral("via SSH test"));
    // The same route set again leaves the connection open.
    c.setRoute(QStringLiteral("one"), route.source());
    EXPECT_TRUE(c.isOpen());
    c.select(QStringLiteral("select 3"));
    // The same route name set again keeps the route, so the count stays at 1.
    EXPECT_EQ(route.opened, 1);

    c.close();
    // Closing drops the connection's share of the hold object, so the weak handle expires; the
    // next open has to call the source again, which makes 2.
    EXPECT_TRUE(route.last.expired());
    c.open();
    EXPECT_EQ(route.opened, 2);

    // A server-side end of the session keeps the route for the reconnect.
    auto admin = test::connectSandbox();
    admin->execute(QStringLiteral("kill connection %1").arg(c.threadId()));
    EXPECT_EQ(c.select(QStringLiteral("select 4")).text(0, 0), QStringLiteral("4"));
    // The reconnect after the server killed the session reuses the held route: opened stays at 2
    // while the reconnection count goes to 1.
    EXPECT_EQ(route.opened, 2);
    EXPECT_EQ(c.reconnections(), 1u);

    // A different route name with an empty source closes the connection and releases the old
    // route.
    c.setRoute(QStringLiteral("two"), {});
    EXPECT_FALSE(c.isOpen());
    EXPECT_TRUE(route.last.expired());
}

} // namespace
