/*
 * Loads the servers kept under the settings' servers group into the object tree, one node per
 * subkey, and writes back what the add and edit dialogs return. Each server's password and SSH
 * secrets live in the password store under the subkey path, the SSH ones under suffixed entries; a
 * clear-text password found in the settings is moved there on load. applyLogin copies a server's
 * address, credentials and transport onto a connection, asking for an unknown password.
 * OpenServerConnection retries after an access denial only when the password was typed this
 * session. Adding a server reloads the whole list; editing one rebuilds its children.
 */
#include "tree/server_registry.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "net/ssh_tunnel.h"
#include "store/options.h"
#include "store/password_store.h"
#include "store/settings_store.h"
#include "tree/navigator.h"
#include "tree/object_tree.h"
#include "ui/prompter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace tree {

namespace {

// The server's "access denied for user" (ER_ACCESS_DENIED_ERROR).
constexpr unsigned kAccessDenied = 1045;

const QString kHostName = QStringLiteral("HostName");
const QString kHostIP = QStringLiteral("HostIP");
const QString kHostPort = QStringLiteral("HostPort");
const QString kHostUser = QStringLiteral("HostUser");
// Only ever read: files from before the keyring may still hold it.
const QString kHostPass = QStringLiteral("HostPass");
const QString kDefaultPort = QStringLiteral("3306");
// How the server is reached; a server without them connects as before.
const QString kTlsMode = QStringLiteral("TlsMode");
const QString kTlsCaFile = QStringLiteral("TlsCaFile");
const QString kTlsCertFile = QStringLiteral("TlsCertFile");
const QString kTlsKeyFile = QStringLiteral("TlsKeyFile");
const QString kSshTunnel = QStringLiteral("SshTunnel");
const QString kSshHost = QStringLiteral("SshHost");
const QString kSshPort = QStringLiteral("SshPort");
const QString kSshUser = QStringLiteral("SshUser");
const QString kSshKeyFile = QStringLiteral("SshKeyFile");
const QString kSocketPath = QStringLiteral("SocketPath");
// The keyring entries of the SSH secrets, under the server's own.
const QString kSshPasswordEntry = QStringLiteral("/SshPassword");
const QString kSshPassphraseEntry = QStringLiteral("/SshPassphrase");

// Maps each TLS mode to the name stored in the settings; TlsModeName and TlsModeFromName both
// search this table, so a name added here is read and written alike.
const struct
{
    db::TlsMode mode;
    const char* name;
} kTlsModeNames[] = {
    {db::TlsMode::Off, "off"},
    {db::TlsMode::Preferred, "preferred"},
    {db::TlsMode::Required, "required"},
    {db::TlsMode::VerifyCa, "verify-ca"},
    {db::TlsMode::VerifyIdentity, "verify-identity"},
};

// The servers group, a slash, then the subkey; AddServerNode and writeServer take this full path
// as keyPath.
QString serverKey(const QString& subkey)
{
    return ServerRegistry::serversGroup() + QLatin1Char('/') + subkey;
}

// A missing value reads as empty; a number typed into the file by hand reads
// as its text.
QString readText(const store::SettingsStore& settings, const QString& group, const QString& name)
{
    // Text is tried first, so a value stored as a string is returned as it is.
    if (const std::optional<QString> text = settings.readString(group, name))
        return *text;
    if (const std::optional<int> number = settings.readInt(group, name))
        return QString::number(*number);
    return {};
}

// The port to connect to: an empty one is the default; one that is no port
// is refused rather than replaced.
unsigned portNumber(const QString& text)
{
    // An empty port, which an edit can leave, uses the connection's default; "0" or "70000" throw
    // with code 0 instead.
    if (text.isEmpty())
        return db::Connection::DefaultPort;
    if (!IsValidPort(text))
        throw db::DbError(BadPortMessage(text), 0);
    return text.toUInt();
}

// The number of a subkey, or 0 when the name is not a plain decimal number.
qint64 subkeyNumber(const QString& name)
{
    // Digits are checked first, so "12a" or "-5" give 0; a digit string too long for qint64 fails
    // toLongLong and also gives 0.
    const bool digitsOnly =
        !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) { return c.isDigit(); });
    bool ok = false;
    const qint64 number = digitsOnly ? name.toLongLong(&ok) : 0;
    return ok ? number : 0;
}

// The subkey for a new server: one more than the last existing name in
// case-insensitive text order, at least five digits. A name that is already
// taken (text order is not number order) is never reused.
QString nextSubkey(QStringList existing)
{
    qint64 number = 1;
    if (!existing.isEmpty()) {
        // Sorting by text puts the last subkey last: for {"00002", "00010"} it is "00010", which
        // gives 11 and the name "00011".
        std::sort(existing.begin(), existing.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        number = subkeyNumber(existing.last()) + 1;
    }
    QString name = QString::number(number).rightJustified(5, QLatin1Char('0'));
    // Text order can pick a smaller number: for {"00010", "9"} the last is "9", giving "00010",
    // which is taken, so the loop steps on to "00011". If the last name is not all digits, the
    // count starts again from 1.
    while (existing.contains(name, Qt::CaseInsensitive))
        name = QString::number(++number).rightJustified(5, QLatin1Char('0'));
    return name;
}

// Stores the password in the keyring; where no keyring takes it, the
// program still knows it until it ends.
void storePassword(store::PasswordStore& passwords, const QString& key, const QString& password)
{
    if (!passwords.write(key, password))
        passwords.rememberForSession(key, password);
}

// The way to the server through its SSH host, opened when a connection needs it.
void applyRoute(db::Connection& connection, const TServerNode& server, unsigned port)
{
    const ServerTransport& t = server.Transport;
    // A socket path, or no tunnel, means a direct connection, and any route set earlier on this
    // reused connection is cleared.
    if (!t.sshTunnel || !t.socketPath.isEmpty()) {
        connection.setRoute({}, {});
        return;
    }
    // An empty SSH port means 22; a malformed one throws before anything is opened.
    if (!t.sshPort.isEmpty() && !IsValidPort(t.sshPort))
        throw db::DbError(QStringLiteral("SSH ") + BadPortMessage(t.sshPort), 0);
    net::SshTarget target;
    target.host = t.sshHost;
    target.port = t.sshPort.isEmpty() ? 22 : t.sshPort.toUInt();
    target.user = t.sshUser;
    target.keyFile = t.sshKeyFile;
    target.password = t.sshPassword;
    target.passphrase = t.sshPassphrase;
    target.targetHost = server.HostIP;
    target.targetPort = port;
    // The tunnel is opened only when the connection calls this factory, not here; the target is
    // captured by value, so later changes to the server do not affect it.
    connection.setRoute(target.key(), [target] {
        std::shared_ptr<net::SshTunnel> tunnel = net::SshTunnel::open(target);
        return db::Route{QStringLiteral("127.0.0.1"), tunnel->localPort(),
                         QStringLiteral("via SSH ") + target.host, tunnel,
                         [weak = std::weak_ptr<net::SshTunnel>(tunnel)] {
                             const std::shared_ptr<net::SshTunnel> t = weak.lock();
                             return t && t->running();
                         }};
    });
}

bool applyLogin(db::Connection& connection, TServerNode& server, const QString& database,
                store::PasswordStore& passwords)
{
    // The port is checked before any prompt, so a bad port throws without asking for a password.
    const unsigned port = portNumber(server.HostPort);
    if (!server.PasswordKnown) {
        const QString caption =
            QStringLiteral("Password for %1@%2 (%3)").arg(server.HostUser, server.HostIP, server.HostName);
        const std::optional<QString> answer = ui::prompter().textInput(caption, QString(), true);
        // Cancelling returns false and leaves the connection untouched.
        if (!answer)
            return false;
        server.HostPass = *answer;
        server.PasswordKnown = true;
        // A typed password is remembered for this session only, under the server's key path;
        // OpenServerConnection uses that to tell a typed password from a stored one.
        passwords.rememberForSession(server.HostRegNumber, *answer);
    }
    connection.setHostName(server.HostIP);
    connection.setPort(port);
    connection.setUser(server.HostUser);
    connection.setPassword(server.HostPass);
    connection.setDatabase(database);
    connection.setTls(server.Transport.tls);
    connection.setSocketPath(server.Transport.socketPath);
    applyRoute(connection, server, port);
    return true;
}

ServerTransport readTransport(const store::SettingsStore& settings, store::PasswordStore& passwords,
                              const QString& keyPath)
{
    ServerTransport t;
    t.tls.mode = TlsModeFromName(readText(settings, keyPath, kTlsMode));
    t.tls.caFile = readText(settings, keyPath, kTlsCaFile);
    t.tls.certFile = readText(settings, keyPath, kTlsCertFile);
    t.tls.keyFile = readText(settings, keyPath, kTlsKeyFile);
    t.sshTunnel = readText(settings, keyPath, kSshTunnel) == QLatin1String("1");
    t.sshHost = readText(settings, keyPath, kSshHost);
    t.sshPort = readText(settings, keyPath, kSshPort);
    // A missing SSH port reads as 22, which writeServer in turn leaves out of the file.
    if (t.sshPort.isEmpty())
        t.sshPort = QStringLiteral("22");
    t.sshUser = readText(settings, keyPath, kSshUser);
    t.sshKeyFile = readText(settings, keyPath, kSshKeyFile);
    t.socketPath = readText(settings, keyPath, kSocketPath);
    // SSH secrets are read only when the tunnel is on; otherwise they stay empty.
    if (t.sshTunnel) {
        t.sshPassword = passwords.read(keyPath + kSshPasswordEntry).value_or(QString());
        t.sshPassphrase = passwords.read(keyPath + kSshPassphraseEntry).value_or(QString());
    }
    return t;
}

// Keeps a secret in the keyring, or takes an emptied one out of it.
void storeSecret(store::PasswordStore& passwords, const QString& key, const QString& secret)
{
    // An emptied secret is removed rather than stored as an empty string.
    if (secret.isEmpty())
        passwords.remove(key);
    else
        storePassword(passwords, key, secret);
}

// Waits `milliseconds` with the user locked out but the windows still painted.
void waitShowingSplash(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    QElapsedTimer timer;
    timer.start();
    while (true) {
        // For 50 ms, for example, the loop pumps non-input events for up to 20 ms, then sleeps at
        // most 10 ms, and repeats until the elapsed time reaches 50.
        const qint64 left = milliseconds - timer.elapsed();
        if (left <= 0)
            break;
        // Without an application object it only sleeps.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents,
                                            int(std::min<qint64>(left, 20)));
        QThread::msleep(ulong(std::min<qint64>(left, 10)));
    }
}

ServerFields fieldsOf(const TServerNode& server)
{
    return {server.HostName, server.HostIP,   server.HostPort,
            server.HostUser, server.HostPass, server.Transport};
}

} // namespace

QString TlsModeName(db::TlsMode mode)
{
    for (const auto& entry : kTlsModeNames) {
        if (entry.mode == mode)
            return QString::fromLatin1(entry.name);
    }
    // A mode missing from the table is named "off".
    return QStringLiteral("off");
}

db::TlsMode TlsModeFromName(const QString& name)
{
    for (const auto& entry : kTlsModeNames) {
        // Names match case-insensitively; an empty or unknown name, as from an entry without
        // TlsMode, reads as Off.
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.mode;
    }
    return db::TlsMode::Off;
}

bool IsValidPort(const QString& text)
{
    // At most five ASCII digits, so "123456" is refused without conversion; "0" and "65536" pass
    // the digit test but fall outside 1 to 65535.
    const bool digitsOnly =
        !text.isEmpty() && text.size() <= 5 &&
        std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const unsigned port = digitsOnly ? text.toUInt() : 0;
    return port >= 1 && port <= 65535;
}

QString BadPortMessage(const QString& port)
{
    return QStringLiteral("Port must be a number from 1 to 65535 [") + port + QStringLiteral("]!");
}

bool ApplyServerLogin(db::Connection& connection, TServerNode& server, const QString& database)
{
    return applyLogin(connection, server, database, store::passwords());
}

bool OpenServerConnection(db::Connection& connection, TServerNode& server)
{
    while (true) {
        try {
            connection.open();
            return true;
        } catch (const db::DbError& e) {
            // Any error other than access denied, or a denial for a password that came from the
            // keyring or the settings, goes on to the caller.
            if (e.code() != kAccessDenied || !store::passwords().isSessionOnly(server.HostRegNumber))
                throw;
        }
        // The typed password was wrong: ask again rather than keep failing.
        server.PasswordKnown = false;
        if (!ApplyServerLogin(connection, server, connection.database()))
            return false;
    }
}

ServerRegistry::ServerRegistry(ObjectTree& tree, store::SettingsStore& settings,
                               store::PasswordStore& passwords, db::Connection& scratch, Hooks hooks)
    : tree_(tree), settings_(settings), passwords_(passwords), scratch_(scratch), hooks_(std::move(hooks))
{}

void ServerRegistry::LoadServerList()
{
    // From the last node to the second: each one is a leaf when its turn comes.
    const std::vector<TreeNode*> nodes = tree_.nodesInOrder();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        tree_.deleteNode(*it);

    if (hooks_.showSplash)
        hooks_.showSplash();

    // Each subgroup of the servers group becomes a child of the root, in the order the settings
    // list them.
    for (const QString& subkey : settings_.subgroups(serversGroup()))
        AddServerNode(serverKey(subkey), tree_.root());

    // The wait starts after loading, so the splash stays up for the full configured period however
    // long loading took.
    waitShowingSplash(store::options().SplashPeriod);
    if (hooks_.closeSplash)
        hooks_.closeSplash();
    if (hooks_.expandRoot)
        hooks_.expandRoot();
}

bool ServerRegistry::AddServerNode(const QString& keyPath, TreeNode* root)
{
    if (!root || keyPath.isEmpty())
        return false;

    auto server = std::make_unique<TServerNode>();
    server->HostName = readText(settings_, keyPath, kHostName);
    server->HostIP = readText(settings_, keyPath, kHostIP);
    server->HostPort = readText(settings_, keyPath, kHostPort);
    // An empty port is filled with the default, so a freshly loaded server always has one.
    if (server->HostPort.isEmpty())
        server->HostPort = kDefaultPort;
    server->HostUser = readText(settings_, keyPath, kHostUser);
    server->HostRegNumber = keyPath;
    server->InitDone = false;
    server->Transport = readTransport(settings_, passwords_, keyPath);

    if (settings_.hasValue(keyPath, kHostPass)) {
        // A password in clear from an older file: into the keyring with it.
        server->HostPass = readText(settings_, keyPath, kHostPass);
        server->PasswordKnown = true;
        // The clear text leaves the file only once the keyring has taken it; otherwise it stays
        // there and is read again on the next load.
        if (passwords_.write(keyPath, server->HostPass))
            settings_.removeValue(keyPath, kHostPass);
    } else if (const std::optional<QString> password = passwords_.read(keyPath)) {
        server->HostPass = *password;
        server->PasswordKnown = true;
    } else {
        // With no password anywhere, applyLogin prompts at the first connection.
        server->PasswordKnown = false;
    }

    // Compared only with servers already loaded, so the later of two duplicates draws the warning;
    // both are still added.
    if (ServerNameExists(server->HostName)) {
        ui::prompter().warning(QStringLiteral("Server name is not unique [") + server->HostName +
                               QStringLiteral("]! This may cause serious troubles(tm)!!"));
    }

    const QString text = server->HostName;
    // The image number is passed explicitly, so UpdateNodeImage is not consulted for a new server
    // node.
    tree_.addNode(root, text, std::move(server), 6);
    return true;
}

bool ServerRegistry::ServerNameExists(const QString& name) const
{
    const TreeNode* root = tree_.root();
    // Only direct children of the root are compared, and the names must match case-sensitively.
    for (int i = 0; i < root->childCount(); ++i) {
        const auto* server = root->child(i)->objectAs<TServerNode>();
        if (server && server->HostName == name)
            return true;
    }
    return false;
}

bool ServerRegistry::TestServerConnection(TServerNode* server)
{
    // A password asked for here is kept in this registry's store; the open
    // then asks no more.
    try {
        // The scratch connection is reused and pointed at the mysql database; a bad port or SSH
        // port throws and ends here as false.
        if (!server || !applyLogin(scratch_, *server, QStringLiteral("mysql"), passwords_))
            return false;
        return OpenScratchConnection(scratch_, *server);
    } catch (const db::DbError&) {
        return false;
    }
}

void ServerRegistry::writeServer(const QString& keyPath, const ServerFields& fields, bool withPassword)
{
    // The && chain stops at the first failed write, and the later keys are then left untouched.
    const bool written = settings_.writeString(keyPath, kHostName, fields.name) &&
                         settings_.writeString(keyPath, kHostIP, fields.ip) &&
                         settings_.writeString(keyPath, kHostPort, fields.port) &&
                         settings_.writeString(keyPath, kHostUser, fields.user);
    // Only what differs from a plain TCP connection is written: an entry
    // without these keys reads as one.
    const ServerTransport& t = fields.transport;
    // Writes a value that differs from the plain one, or removes the key for the plain value; a
    // key already absent counts as done.
    const auto keep = [&](const QString& name, const QString& value, const QString& plain) {
        if (value == plain)
            return !settings_.hasValue(keyPath, name) || settings_.removeValue(keyPath, name);
        return settings_.writeString(keyPath, name, value);
    };
    const bool transportWritten =
        written && keep(kTlsMode, TlsModeName(t.tls.mode), TlsModeName(db::TlsMode::Off)) &&
        keep(kTlsCaFile, t.tls.caFile, {}) && keep(kTlsCertFile, t.tls.certFile, {}) &&
        keep(kTlsKeyFile, t.tls.keyFile, {}) &&
        keep(kSshTunnel, t.sshTunnel ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("0")) &&
        keep(kSshHost, t.sshHost, {}) && keep(kSshPort, t.sshPort, QStringLiteral("22")) &&
        keep(kSshUser, t.sshUser, {}) && keep(kSshKeyFile, t.sshKeyFile, {}) &&
        keep(kSocketPath, t.socketPath, {});
    // The password goes to the keyring only if the basic fields were written, and the SSH secrets
    // only if every transport key was.
    if (written && withPassword)
        storePassword(passwords_, keyPath, fields.password);
    if (transportWritten) {
        storeSecret(passwords_, keyPath + kSshPasswordEntry, t.sshPassword);
        storeSecret(passwords_, keyPath + kSshPassphraseEntry, t.sshPassphrase);
    }
}

void ServerRegistry::acAddServerExecute(ServerDialog& dialog)
{
    ServerFields initial;
    initial.port = kDefaultPort;
    // New servers take TLS whenever the server offers it.
    initial.transport.tls.mode = db::TlsMode::Preferred;
    const std::optional<ServerFields> fields = dialog.edit(initial, false);
    if (!fields)
        return;

    // Name, address and user are required; the port may stay empty and then means the default port
    // at connect time.
    if (fields->name.isEmpty() || fields->ip.isEmpty() || fields->user.isEmpty()) {
        ui::prompter().warning(QStringLiteral("Incomplete server specification! Server nor added!!"));
        return;
    }
    if (ServerNameExists(fields->name)) {
        ui::prompter().warning(QStringLiteral("Server name is not unique [") + fields->name +
                               QStringLiteral("]! This may cause serious troubles(tm)! You are NOT allowed "
                                              "to do this!!"));
        return;
    }
    if (!fields->port.isEmpty() && !IsValidPort(fields->port)) {
        ui::prompter().warning(BadPortMessage(fields->port) + QStringLiteral(" Server not added!"));
        return;
    }

    // The new entry is written under a fresh subkey, and the whole tree is then rebuilt from the
    // settings.
    writeServer(serverKey(nextSubkey(settings_.subgroups(serversGroup()))), *fields, true);
    LoadServerList();
}

void ServerRegistry::acEditServerExecute(ServerDialog& dialog)
{
    TreeNode* node = tree_.currentNode();
    auto* server = node ? node->objectAs<TServerNode>() : nullptr;
    if (!server)
        return;

    const ServerFields before = fieldsOf(*server);
    const std::optional<ServerFields> fields = dialog.edit(before, true);
    // A cancelled or unchanged dialog does nothing.
    if (!fields || *fields == before)
        return;
    if (!fields->port.isEmpty() && !IsValidPort(fields->port)) {
        ui::prompter().warning(BadPortMessage(fields->port) +
                               QStringLiteral(" Server properties not changed!"));
        return;
    }

    // Confirmation is asked only when the option equals 1; any answer but Yes cancels with nothing
    // written.
    if (store::options().Idiotic == 1 &&
        ui::prompter().askYesNo(QStringLiteral("You have changed the server properties! This will close all "
                                               "open databases, tables and SQL objects on that server!!"
                                               "\r\n\r\nAre you sure?")) != ui::YesNo::Yes)
        return;

    // A password nobody knew, left empty, stays unknown rather than
    // becoming an empty one.
    const bool passwordGiven = server->PasswordKnown || !fields->password.isEmpty();
    // The settings are written before the in-memory server is updated.
    writeServer(server->HostRegNumber, *fields, passwordGiven);

    server->HostName = fields->name;
    server->HostIP = fields->ip;
    server->HostPort = fields->port;
    server->HostUser = fields->user;
    server->Transport = fields->transport;
    if (passwordGiven) {
        server->HostPass = fields->password;
        server->PasswordKnown = true;
    }

    // Only a server with children has windows and connections below it to close; those children
    // are rebuilt by reconnecting.
    if (node->childCount() > 0) {
        if (hooks_.closeWindowsWithCaptionPrefix)
            hooks_.closeWindowsWithCaptionPrefix(node->text() + QLatin1Char('.'));
        tree_.deleteChildren(node);
        server->InitDone = false;
        // The server is expanded again only if a test connection with the new settings succeeds.
        if (TestServerConnection(server) && hooks_.expandServer)
            hooks_.expandServer(node);
    }
}

void ServerRegistry::acRemoveServerExecute()
{
    TreeNode* node = tree_.currentNode();
    auto* server = node ? node->objectAs<TServerNode>() : nullptr;
    if (!server)
        return;

    if (store::options().Idiotic == 1 &&
        ui::prompter().askYesNo(
            QStringLiteral("You are going to remove the server [") + server->HostName +
            QStringLiteral("]! This action will REALLY remove the server from the tree!!") +
            QStringLiteral("\r\n\r\n") + QStringLiteral("Are you sure?")) != ui::YesNo::Yes)
        return;

    // A server without a key path has nothing stored to remove.
    if (!server->HostRegNumber.isEmpty()) {
        settings_.removeGroup(server->HostRegNumber);
        passwords_.remove(server->HostRegNumber);
        // The SSH entries are removed only when the server uses a tunnel or holds SSH secrets.
        if (server->Transport.sshTunnel || !server->Transport.sshPassword.isEmpty() ||
            !server->Transport.sshPassphrase.isEmpty()) {
            passwords_.remove(server->HostRegNumber + kSshPasswordEntry);
            passwords_.remove(server->HostRegNumber + kSshPassphraseEntry);
        }
    }
    // Deleting the node also closes the connections of the database nodes below it.
    tree_.deleteNode(node);
}

} // namespace tree
