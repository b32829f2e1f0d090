// Server passwords in the desktop keyring. This program runs once per suite
// (see CMakeLists.txt), since a process connects to its session bus only once:
//   PasswordStoreKeyring.*   under `dbus-run-session -- scripts/with-keyring.sh`,
//                            with a private, unlocked gnome-keyring;
//   PasswordStoreNoKeyring.* with DBUS_SESSION_BUS_ADDRESS pointing nowhere;
//   PasswordStoreSilentBus.* on a session bus of its own that never answers.
// Each suite fails when it finds itself in another's surroundings.
#include "store/password_store.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using store::PasswordStore;

// Kept apart from the program's own service, so that a run against someone's
// real keyring cannot touch their server passwords.
const QString kService = QStringLiteral("TornquilTest");
const QString kServer1 = QStringLiteral("Servers/00001");
const QString kServer2 = QStringLiteral("Servers/00002");
const QString kServer3 = QStringLiteral("Servers/00003");

// A store of its own for each read: what it finds comes from the keyring, not
// from a copy in memory.
std::optional<QString> readFresh(const QString& key)
{
    return PasswordStore(kService).read(key);
}

// Files below the folder named by `variable` (the test run's private config or
// program folder) that contain `secret` in clear or in base64.
QStringList filesHolding(const char* variable, const QString& secret)
{
    const QString folder = qEnvironmentVariable(variable);
    if (folder.isEmpty() || !QDir(folder).exists()) {
        ADD_FAILURE() << variable << " names no folder: \"" << folder.toStdString() << '"';
        return {};
    }
    const QByteArray clear = secret.toUtf8();
    const QByteArray encoded = clear.toBase64();
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << path.toStdString();
            continue;
        }
        const QByteArray bytes = file.readAll();
        if (bytes.contains(clear) || bytes.contains(encoded))
            found.append(path);
    }
    return found;
}

void expectNoFileHolds(const QString& secret)
{
    for (const char* variable : {"XDG_CONFIG_HOME", "TORNQUIL_HOME"})
        EXPECT_EQ(filesHolding(variable, secret), QStringList())
            << "password found in a file below " << variable;
}

// Whether a keyring answers, asked once per run: empty when it stores and
// gives back a probe, else what went wrong.
QString probeKeyring()
{
    const QString probeKey = QStringLiteral("Servers/probe");
    PasswordStore probe(kService);
    if (!probe.write(probeKey, QStringLiteral("probe")))
        return QStringLiteral("writing to the keyring failed: ") + probe.lastError();
    const std::optional<QString> back = readFresh(probeKey);
    probe.remove(probeKey);
    if (back != QStringLiteral("probe"))
        return QStringLiteral("the keyring did not give back what was written: ") + probe.lastError();
    return {};
}

const QString& keyringProblem()
{
    static const QString problem = probeKeyring();
    return problem;
}

class PasswordStoreKeyring : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyringProblem().isEmpty())
            << keyringProblem().toStdString()
            << "\nThese tests need a desktop keyring: run them under "
               "`dbus-run-session -- scripts/with-keyring.sh` (scripts/test.sh does).";
    }

    void TearDown() override
    {
        if (!keyringProblem().isEmpty())
            return;
        PasswordStore cleaner(kService);
        for (const QString& key : {kServer1, kServer2, kServer3})
            EXPECT_TRUE(cleaner.remove(key)) << cleaner.lastError().toStdString();
    }

    PasswordStore m_store{kService};
};

TEST_F(PasswordStoreKeyring, TrickyPasswordsRoundTrip)
{
    QString longOne;
    for (int i = 0; i < 255; ++i)
        longOne.append(QChar(u'!' + i % 94));
    const std::vector<QString> passwords = {
        QString(),
        QStringLiteral("plain"),
        QString::fromUtf8("Pässwörd — ключ 密码 \xF0\x9F\x94\x91"),
        QStringLiteral("it's \"quoted\" `twice`; --"),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("  blanks around  "),
        QStringLiteral("tab\tand\nline break"),
        longOne,
    };
    for (const QString& password : passwords) {
        SCOPED_TRACE(password.toStdString());
        ASSERT_TRUE(m_store.write(kServer1, password)) << m_store.lastError().toStdString();
        EXPECT_EQ(m_store.read(kServer1), password);
        // Another store object, as the next program run would have.
        EXPECT_EQ(readFresh(kServer1), password);
        EXPECT_EQ(m_store.lastError(), QString());
    }
}

TEST_F(PasswordStoreKeyring, WriteReplacesTheStoredPassword)
{
    ASSERT_TRUE(m_store.write(kServer1, QStringLiteral("first")));
    ASSERT_TRUE(m_store.write(kServer1, QStringLiteral("second")));
    EXPECT_EQ(readFresh(kServer1), QStringLiteral("second"));
}

TEST_F(PasswordStoreKeyring, MissingEntryReadsAsNothingNotAsError)
{
    EXPECT_EQ(m_store.read(kServer3), std::nullopt);
    EXPECT_EQ(m_store.lastError(), QString());

    ASSERT_TRUE(m_store.write(kServer1, QStringLiteral("secret")));
    EXPECT_TRUE(m_store.remove(kServer1)) << m_store.lastError().toStdString();
    EXPECT_EQ(m_store.read(kServer1), std::nullopt);
    EXPECT_EQ(readFresh(kServer1), std::nullopt);
    EXPECT_EQ(m_store.lastError(), QString());
    // Removing what is not there is no failure.
    EXPECT_TRUE(m_store.remove(kServer1)) << m_store.lastError().toStdString();
}

TEST_F(PasswordStoreKeyring, ServersAndServicesDoNotMix)
{
    ASSERT_TRUE(m_store.write(kServer1, QStringLiteral("one")));
    ASSERT_TRUE(m_store.write(kServer2, QStringLiteral("two")));
    EXPECT_EQ(readFresh(kServer1), QStringLiteral("one"));
    EXPECT_EQ(readFresh(kServer2), QStringLiteral("two"));

    ASSERT_TRUE(m_store.remove(kServer1));
    EXPECT_EQ(readFresh(kServer1), std::nullopt);
    EXPECT_EQ(readFresh(kServer2), QStringLiteral("two"));

    // The same entry name under another program's service is another entry.
    EXPECT_EQ(PasswordStore(kService + QStringLiteral("Other")).read(kServer2), std::nullopt);
}

TEST_F(PasswordStoreKeyring, SessionCopyWinsUntilTheNextWrite)
{
    ASSERT_TRUE(m_store.write(kServer1, QStringLiteral("in keyring")));
    m_store.rememberForSession(kServer1, QStringLiteral("typed"));
    EXPECT_EQ(m_store.read(kServer1), QStringLiteral("typed"));
    // The session copy lives in this object only; the keyring keeps its own.
    EXPECT_EQ(readFresh(kServer1), QStringLiteral("in keyring"));

    // A password written later is the one read, not the older typed one.
    ASSERT_TRUE(m_store.write(kServer1, QStringLiteral("changed")));
    EXPECT_EQ(m_store.read(kServer1), QStringLiteral("changed"));

    m_store.rememberForSession(kServer1, QStringLiteral("typed again"));
    ASSERT_TRUE(m_store.remove(kServer1));
    EXPECT_EQ(m_store.read(kServer1), std::nullopt);
}

TEST_F(PasswordStoreKeyring, NoPlainTextCopyInTheConfigOrProgramFolder)
{
    // QtKeychain's plain-text fallback would write into a settings file in
    // the config folder; nothing of ours may put it into the program folder.
    const QString password = QString::fromUtf8("canary-4f1c9e-пароль");
    ASSERT_TRUE(m_store.write(kServer1, password)) << m_store.lastError().toStdString();
    ASSERT_EQ(readFresh(kServer1), password);
    expectNoFileHolds(password);
}

class PasswordStoreNoKeyring : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString probeKey = QStringLiteral("Servers/probe");
        PasswordStore probe(kService);
        const bool stored = probe.write(probeKey, QStringLiteral("probe"));
        if (stored)
            probe.remove(probeKey);
        ASSERT_FALSE(stored) << "A keyring answered (DBUS_SESSION_BUS_ADDRESS="
                             << qgetenv("DBUS_SESSION_BUS_ADDRESS").toStdString()
                             << "). These tests check the program without one: run them with "
                                "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus "
                                "(ctest entry store_password_nokeyring_test).";
    }

    PasswordStore m_store{kService};
};

TEST_F(PasswordStoreNoKeyring, KeyringCallsFailAtOnceAndWriteNoFile)
{
    const QString password = QString::fromUtf8("canary-9b27d0-пароль");
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(m_store.write(kServer1, password));
    // QtKeychain's own failure, not the guard against a keyring that hangs.
    EXPECT_LT(clock.elapsed(), PasswordStore::kDefaultTimeout.count());
    EXPECT_NE(m_store.lastError(), QString());

    EXPECT_EQ(m_store.read(kServer1), std::nullopt);
    EXPECT_NE(m_store.lastError(), QString());
    EXPECT_FALSE(m_store.remove(kServer1));
    EXPECT_NE(m_store.lastError(), QString());

    // In particular no plain-text fallback.
    expectNoFileHolds(password);
}

TEST_F(PasswordStoreNoKeyring, SessionCopyServesInstead)
{
    m_store.rememberForSession(kServer1, QStringLiteral("typed"));
    EXPECT_EQ(m_store.read(kServer1), QStringLiteral("typed"));
    EXPECT_EQ(m_store.read(kServer2), std::nullopt);
    EXPECT_EQ(readFresh(kServer1), std::nullopt);

    // A failed write keeps what the user typed.
    EXPECT_FALSE(m_store.write(kServer1, QStringLiteral("other")));
    EXPECT_EQ(m_store.read(kServer1), QStringLiteral("typed"));

    m_store.remove(kServer1);
    EXPECT_EQ(m_store.read(kServer1), std::nullopt);
}

// A session bus that takes connections and never says a word, as a keyring
// that hangs would: a call through it waits for ever unless the store gives up.
class SilentBus
{
public:
    SilentBus()
    {
        const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("bus")));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (!m_dir.isValid() || m_fd < 0 || path.size() >= qsizetype(sizeof addr.sun_path))
            return;
        std::memcpy(addr.sun_path, path.constData(), path.size());
        if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
            ::listen(m_fd, 8) == 0)
            m_address = "unix:path=" + path;
    }
    ~SilentBus()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;

    // Empty when the socket could not be set up.
    const QByteArray& address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    int m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QByteArray m_address;
};

TEST(PasswordStoreSilentBus, CallsGiveUpAndTheSessionCopyStillServes)
{
    using namespace std::chrono_literals;
    SilentBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "cannot set up a socket: " << std::strerror(errno);
    // Read when the process first talks to the keyring, which must be now.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address());

    PasswordStore store(kService);
    store.setTimeout(300ms);
    const QString notAnswered = QStringLiteral("did not answer");
    const auto gaveUp = [&] {
        return store.lastError().contains(notAnswered)
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure()
                         << "lastError \"" << store.lastError().toStdString()
                         << "\"; this suite must run alone, as ctest entry store_password_silentbus_test";
    };
    // Each call on its own: one that hangs must not hold up the next for good.
    EXPECT_FALSE(store.write(kServer1, QStringLiteral("secret")));
    EXPECT_TRUE(gaveUp());
    EXPECT_FALSE(store.write(kServer1, QStringLiteral("secret")));
    EXPECT_TRUE(gaveUp());
    EXPECT_EQ(store.read(kServer1), std::nullopt);
    EXPECT_TRUE(gaveUp());
    EXPECT_FALSE(store.remove(kServer1));
    EXPECT_TRUE(gaveUp());

    store.rememberForSession(kServer1, QStringLiteral("typed"));
    EXPECT_EQ(store.read(kServer1), QStringLiteral("typed"));
}

} // namespace
