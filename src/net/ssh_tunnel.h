#pragma once

#include <QString>

#include <memory>

namespace net {

// Where an SSH tunnel goes: through `user`@`host`:`port` to `targetHost`:
// `targetPort` as the SSH host sees them. A key file logs in with the key
// (its passphrase, when it has one, in `passphrase`); without one, with
// `password`. The secrets are only ever handed to ssh through its askpass
// channel, never on a command line, in the environment or in a file.
struct SshTarget
{
    QString host;
    unsigned port = 22;
    QString user;
    QString keyFile;
    QString password;
    QString passphrase;
    QString targetHost;
    unsigned targetPort = 3306;
    // The tunnel's identity: the same for every connection that may share it.
    QString key() const;
};

// What the tunnels of this program use of the system's OpenSSH client.
struct SshSettings
{
    QString sshProgram = QStringLiteral("ssh");
    // Empty: ssh's own (~/.ssh/known_hosts, ~/.ssh/config); "none" reads no config file.
    QString knownHostsFile;
    QString configFile;
    // The program ssh runs to ask for a password, a passphrase or whether a
    // new host key is to be trusted; empty: tornquil-ssh-askpass beside the
    // program, or the one of the build.
    QString askpassProgram;
};

void setSshSettings(const SshSettings& settings);
const SshSettings& sshSettings();

// One local port forward through the system's ssh client, run as a child
// process (a control master with its socket in a private folder). It ends
// when the last holder lets it go.
class SshTunnel
{
public:
    ~SshTunnel();
    SshTunnel(const SshTunnel&) = delete;
    SshTunnel& operator=(const SshTunnel&) = delete;

    // The near end: 127.0.0.1 and this port lead to the target.
    unsigned localPort() const { return localPort_; }
    // The ssh process; 0 once it has ended.
    qint64 processId() const;
    // Whether the ssh process still runs (and so the forward still listens).
    bool running();

    // The open tunnel for `target`, shared with every other holder of one to
    // the same place, or a new one. Host keys are checked against known_hosts:
    // an unknown one is shown with its fingerprint and trusted only when the
    // user says so (through the Prompter); a changed one is refused. Throws
    // db::DbError with ssh's own words when the tunnel cannot be opened.
    static std::shared_ptr<SshTunnel> open(const SshTarget& target);

private:
    struct Private;
    explicit SshTunnel(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d_;
    unsigned localPort_ = 0;
};

} // namespace net
