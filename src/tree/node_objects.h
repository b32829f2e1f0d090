#pragma once

#include "db/connection.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace db {
class Connection;
}

namespace tree {

// How a server is reached beyond its host and port: TLS, an SSH tunnel, or a
// local socket instead of host and port. A server whose settings hold none of
// it connects in clear text straight to host and port.
struct ServerTransport
{
    db::TlsSettings tls;
    bool sshTunnel = false;
    QString sshHost;
    QString sshPort = QStringLiteral("22");
    QString sshUser;
    QString sshKeyFile;    // empty: log in with sshPassword
    QString sshPassword;   // in memory and the keyring only
    QString sshPassphrase; // of sshKeyFile; in memory and the keyring only
    QString socketPath;    // empty: host and port
    bool operator==(const ServerTransport&) const = default;
};

// The object every tree node below the root carries. Commands find out what a
// node stands for from className(), and walk up the tree to find its server
// or database.
class TNodeObject
{
public:
    virtual ~TNodeObject() = default;
    virtual QString className() const = 0;
};

class TServerNode : public TNodeObject
{
public:
    QString className() const override { return QStringLiteral("TServerNode"); }

    QString HostName;      // display name, the node text
    QString HostIP;        // host name or address to connect to
    QString HostPort;      // TCP port as text; "3306" when stored empty
    QString HostUser;      // login
    QString HostPass;      // password: in memory only, never written to a file
    QString HostRegNumber; // the server's entry in the settings, e.g. "Servers/00003"
    bool InitDone = false; // the database list has been fetched
    ServerTransport Transport;
    // How the server was reached when its databases were listed: "TLS 1.3",
    // "via SSH host", "socket", "TCP" (clear text); empty before that.
    QString ReachedAs;

    // Whether HostPass holds the real password: false when no keyring could
    // tell it, so the first connection in the session asks for it.
    bool PasswordKnown = true;
};

class TDatabaseNode : public TNodeObject
{
public:
    TDatabaseNode();
    ~TDatabaseNode() override;
    QString className() const override { return QStringLiteral("TDatabaseNode"); }

    QString Name;
    bool InitDone = false; // the three folders exist

    // The node's own connection to its server with this database selected.
    // It is created with the object and is closed until someone opens it.
    db::Connection* Database() const { return database_.get(); }
    // Replaces the connection; a null value is ignored.
    void setDatabase(std::unique_ptr<db::Connection> connection);
    // The command object: statements without a result set, sent strictly.
    db::Connection& Transact() const { return *database_; }

private:
    std::unique_ptr<db::Connection> database_;
};

class TTablesNode : public TNodeObject
{
public:
    QString className() const override { return QStringLiteral("TTablesNode"); }
    bool InitDone = false;
};

class TTableNode : public TNodeObject
{
public:
    QString className() const override { return QStringLiteral("TTableNode"); }
    QString Name;
    bool InitDone = false;
    bool TableShown = false;
    QString TreePath;
    int RecNum = 0;
    bool SystemCheck = false;
};

class TSQLsNode : public TNodeObject
{
public:
    QString className() const override { return QStringLiteral("TSQLsNode"); }
    bool InitDone = false;
    QString TreePath;
};

class TSQLNode : public TNodeObject
{
public:
    QString className() const override { return QStringLiteral("TSQLNode"); }
    bool InitDone = false;
    QString Sql;
    QStringList SqlList;
    QString Name;
    bool SQLShown = false;
    QString TreePath;
};

class TReportsNode : public TNodeObject
{
public:
    QString className() const override { return QStringLiteral("TReportsNode"); }
    bool InitDone = false;
    QString TreePath;
};

class TReportNode : public TNodeObject
{
public:
    TReportNode();
    ~TReportNode() override;
    QString className() const override { return QStringLiteral("TReportNode"); }

    QString Name;
    bool InitDone = false;
    QString TreePath;
    bool ReportShown = false;
    QString Sql;
    QString SqlBefore;
    QString SqlAfter;
    QStringList SqlList;
    QStringList SqlListAfter;
    QString SqlFile;
    QString SqlAfterFile;
    QString ReportFile;
    QString FrfFile;
    QString ParamFile;
    // The database that runs the report. A report starts with a database
    // object of its own; the report commands point it at the tree's.
    TDatabaseNode* DatabaseNode = nullptr;

private:
    std::unique_ptr<TDatabaseNode> ownDatabase_;
};

class TForceShow : public TNodeObject
{
public:
    QString className() const override { return QStringLiteral("TForceShow"); }
    QString Tip = QStringLiteral("Table");
};

class TFieldNode : public TNodeObject
{
public:
    QString className() const override { return QStringLiteral("TFieldNode"); }
    bool FieldExist = false;
};

class TCompareTableNode : public TNodeObject
{
public:
    QString className() const override { return QStringLiteral("TCompareTableNode"); }
    bool TableExist = false;
};

} // namespace tree
