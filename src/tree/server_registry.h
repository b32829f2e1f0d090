#pragma once

#include "tree/node_objects.h"

#include <QString>

#include <functional>
#include <optional>

namespace db {
class Connection;
}
namespace store {
class SettingsStore;
class PasswordStore;
} // namespace store

namespace tree {

class ObjectTree;
class TreeNode;
class TServerNode;

// The five values of a server entry as the server dialog shows them.
struct ServerFields
{
    ServerFields() = default;
    ServerFields(QString name_, QString ip_, QString port_, QString user_, QString password_,
                 ServerTransport transport_ = {})
        : name(std::move(name_)), ip(std::move(ip_)), port(std::move(port_)), user(std::move(user_)),
          password(std::move(password_)), transport(std::move(transport_))
    {}

    QString name;
    QString ip;
    QString port;
    QString user;
    QString password;
    ServerTransport transport;
    bool operator==(const ServerFields&) const = default;
};

// The server dialog: shows `initial` (caption "Add server", or "Server
// Properties" when `properties`) and gives the fields on OK, nullopt otherwise.
class ServerDialog
{
public:
    virtual ~ServerDialog() = default;
    virtual std::optional<ServerFields> edit(const ServerFields& initial, bool properties) = 0;
};

// The TLS modes as the settings store them ("off", "preferred", "required",
// "verify-ca", "verify-identity"); an unknown or missing name reads as off.
QString TlsModeName(db::TlsMode mode);
db::TlsMode TlsModeFromName(const QString& name);

// Whether `text` is a port number: decimal digits, 1 to 65535.
bool IsValidPort(const QString& text);
// What the user is told of a port that is not one.
QString BadPortMessage(const QString& port);

// Sets host, port, login and password of `server` and `database` on
// `connection` (which closes it when they differ), and how it is reached:
// TLS, local socket, or the SSH tunnel it opens when it needs one. When no keyring knew the
// server's password, asks for it once per session and keeps the answer in
// store::passwords() for the session. False when the user cancelled that
// question; the connection is then left as it was. An empty port is 3306;
// any other that is no port throws db::DbError, nothing changed.
bool ApplyServerLogin(db::Connection& connection, TServerNode& server, const QString& database);

// Opens `connection` after a login of `server`'s was applied to it. When the
// server refuses a password that was typed in for the session (no keyring
// keeps it), the password is asked again and the login tried anew, until it
// is taken or the question cancelled. Throws db::DbError for any other
// failure; false when the user cancelled.
bool OpenServerConnection(db::Connection& connection, TServerNode& server);

// The server list: loading it into the tree, and the Add server,
// Properties and Remove server commands.
class ServerRegistry
{
public:
    // What the registry needs from the window around it; unset hooks do nothing.
    struct Hooks
    {
        std::function<void()> showSplash;
        std::function<void()> closeSplash;
        // Closes every child window whose caption starts with `prefix`.
        std::function<void(const QString& prefix)> closeWindowsWithCaptionPrefix;
        // Lists the databases of a server node (tree navigation).
        std::function<void(TreeNode* serverNode)> expandServer;
        std::function<void()> expandRoot;
    };

    ServerRegistry(ObjectTree& tree, store::SettingsStore& settings, store::PasswordStore& passwords,
                   db::Connection& scratch, Hooks hooks = {});

    static QString serversGroup() { return QStringLiteral("Servers"); }

    void LoadServerList();
    bool AddServerNode(const QString& keyPath, TreeNode* root);
    bool ServerNameExists(const QString& name) const;
    bool TestServerConnection(TServerNode* server);

    void acAddServerExecute(ServerDialog& dialog);
    void acEditServerExecute(ServerDialog& dialog); // on the tree's current node
    void acRemoveServerExecute();                   // on the tree's current node

private:
    // Writes the entry's values; the password goes to the keyring (or, where
    // none takes it, into the session) when `withPassword`.
    void writeServer(const QString& keyPath, const ServerFields& fields, bool withPassword);

    ObjectTree& tree_;
    store::SettingsStore& settings_;
    store::PasswordStore& passwords_;
    db::Connection& scratch_;
    Hooks hooks_;
};

} // namespace tree
