/*
 * Opens an SSH port forward from a free loopback port to a database host and hands out shared
 * SshTunnel objects for it. open reuses a running tunnel with the same target key; otherwise it
 * starts an ssh master process whose control socket and askpass socket live in a private temporary
 * folder. While ssh logs in, open serves its questions over the askpass socket, filling in stored
 * passwords or asking the user through the prompter. It returns once the control socket appears,
 * and throws DbError when ssh exits or stays silent for a minute. The destructor asks the master
 * to exit and drops the registry entry.
 */
#include "net/ssh_tunnel.h"

#include "db/db_error.h"
#include "ui/prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <optional>

namespace net {

namespace {

// One instance shared by setSshSettings, sshSettings, askpassProgram, open and the destructor; it
// stays default-constructed until setSshSettings is called.
SshSettings& settings()
{
    static SshSettings instance;
    return instance;
}

// Tunnels that are open, by target: a second connection shares the first's.
QHash<QString, std::weak_ptr<SshTunnel>>& openTunnels()
{
    // Holds weak pointers so the registry never keeps a tunnel alive; the last owner's release
    // runs the destructor, which erases the entry.
    static QHash<QString, std::weak_ptr<SshTunnel>> tunnels;
    return tunnels;
}

// Tries the configured program first, then an executable tornquil-ssh-askpass in the
// TORNQUIL_ASKPASS_FROM_BIN subfolder of the program's folder, then in that folder itself, and
// finally the build-time path. The folder search needs a QCoreApplication.
QString askpassProgram()
{
    if (!settings().askpassProgram.isEmpty())
        return settings().askpassProgram;
    if (QCoreApplication::instance()) {
        const QString folder = QCoreApplication::applicationDirPath();
        for (const QString& candidate :
             {folder + QStringLiteral("/" TORNQUIL_ASKPASS_FROM_BIN "/tornquil-ssh-askpass"),
              folder + QStringLiteral("/tornquil-ssh-askpass")}) {
            if (QFileInfo(candidate).isExecutable())
                return QFileInfo(candidate).canonicalFilePath();
        }
    }
    return QStringLiteral(TORNQUIL_BUILD_ASKPASS);
}

// A TCP port on 127.0.0.1 that nothing listens on right now.
unsigned freeLocalPort()
{
    // Binding to port 0 lets the kernel choose a port, which getsockname reads back. The socket is
    // closed before returning, so the port is only known free at that moment;
    // ExitOnForwardFailure=yes makes ssh exit if it can't listen there.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    unsigned port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    // 0 on any failure, which open reports as no free local port.
    return port;
}

[[noreturn]] void fail(const QString& text)
{
    // 2002: the client library's "can't connect" (CR_CONNECTION_ERROR).
    throw db::DbError(text, 2002);
}

// The listening end of the askpass channel: one question per connection.
class AskpassServer
{
public:
    // SOCK_CLOEXEC keeps the listening socket out of the ssh child. Any failure to create, bind or
    // listen throws through fail.
    explicit AskpassServer(const QString& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The path must leave room for the terminating zero, which the zero-initialised address
        // supplies after the memcpy.
        if (fd_ < 0 || size_t(name.size()) >= sizeof(address.sun_path))
            fail(QStringLiteral("The SSH tunnel could not be prepared (askpass socket)."));
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd_, 4) != 0)
            fail(QStringLiteral("The SSH tunnel could not be prepared (askpass socket)."));
    }
    ~AskpassServer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    AskpassServer(const AskpassServer&) = delete;
    AskpassServer& operator=(const AskpassServer&) = delete;

    // Waits up to `milliseconds` for a question; answers it with `answer`.
    // True when one came.
    template <typename Answer> bool serveOne(int milliseconds, Answer answer)
    {
        pollfd p{fd_, POLLIN, 0};
        // A timeout or poll error returns false without accepting, so the caller's loop goes on.
        if (::poll(&p, 1, milliseconds) <= 0)
            return false;
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return false;
        QByteArray question;
        char buffer[512];
        // Reads until the client shuts its write side, as the askpass program does after sending
        // its question, or until more than 65536 bytes have arrived.
        while (true) {
            const ssize_t n = ::read(client, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            question.append(buffer, n);
            if (question.size() > 65536)
                break;
        }
        const std::optional<QString> reply = answer(QString::fromUtf8(question));
        // "1" followed by the UTF-8 answer, or "0" when the handler returns no answer; the askpass
        // program exits with status 1 unless the first byte is '1'.
        QByteArray out = reply ? QByteArrayLiteral("1") + reply->toUtf8() : QByteArrayLiteral("0");
        qsizetype sent = 0;
        while (sent < out.size()) {
            const ssize_t n = ::write(client, out.constData() + sent, size_t(out.size() - sent));
            if (n <= 0)
                break;
            sent += n;
        }
        // The outgoing bytes, which may hold a password, are zero-filled once sent.
        out.fill('\0');
        ::close(client);
        // True whenever a question was accepted, even if the write failed.
        return true;
    }

private:
    int fd_ = -1;
};

// The lines of ssh's host key question that identify the key.
QString fingerprintLines(const QString& question)
{
    QStringList lines;
    for (const QString& line : question.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("fingerprint is"), Qt::CaseInsensitive) ||
            line.contains(QLatin1String("authenticity of host"), Qt::CaseInsensitive))
            lines << line.trimmed();
    }
    // Matching lines are joined with CRLF for the dialog; when none match, the whole trimmed
    // question is shown.
    return lines.isEmpty() ? question.trimmed() : lines.join(QStringLiteral("\r\n"));
}

// ssh's words on why it stopped: its last lines on stderr, without the
// banner of a changed host key.
QString sshWords(const QByteArray& errors)
{
    QStringList lines;
    // Drops blank lines and lines starting with '@', then keeps the last six; with nine remaining
    // lines the first three go.
    for (const QString& line : QString::fromUtf8(errors).split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        if (!text.isEmpty() && !text.startsWith(QLatin1String("@")))
            lines << text;
    }
    while (lines.size() > 6)
        lines.removeFirst();
    return lines.join(QLatin1Char(' '));
}

} // namespace

QString SshTarget::key() const
{
    // Passwords and passphrases are left out, so targets differing only in them share one tunnel;
    // user "u", host "h", port 22, target "db" port 3306 and no key file give "u@h:22>db:3306|".
    return QStringLiteral("%1@%2:%3>%4:%5|%6")
        .arg(user, host)
        .arg(port)
        .arg(targetHost)
        .arg(targetPort)
        .arg(keyFile);
}

void setSshSettings(const SshSettings& value)
{
    settings() = value;
}

const SshSettings& sshSettings()
{
    return settings();
}

struct SshTunnel::Private
{
    // Declared before process, so the process is destroyed first and the folder and its sockets
    // are removed after it.
    QTemporaryDir folder; // private (0700): control and askpass sockets
    QProcess process;
    QString key;
};

SshTunnel::SshTunnel(std::unique_ptr<Private> d) : d_(std::move(d)) {}

// Runs ssh -O exit on the control socket and waits up to 3 s for it, then up to 3 s for the master
// before killing it. Only an expired entry is erased, so a newer tunnel stored under the same key
// stays.
SshTunnel::~SshTunnel()
{
    QProcess& ssh = d_->process;
    if (ssh.state() != QProcess::NotRunning) {
        // The master ends its forwards and itself; a stuck one is killed.
        QProcess exit;
        exit.setStandardOutputFile(QProcess::nullDevice());
        exit.setStandardErrorFile(QProcess::nullDevice());
        exit.start(settings().sshProgram,
                   {QStringLiteral("-S"), d_->folder.filePath(QStringLiteral("ctl")), QStringLiteral("-O"),
                    QStringLiteral("exit"), QStringLiteral("tunnel")});
        exit.waitForFinished(3000);
        if (!ssh.waitForFinished(3000)) {
            ssh.kill();
            ssh.waitForFinished(3000);
        }
    }
    auto& tunnels = openTunnels();
    const auto it = tunnels.find(d_->key);
    if (it != tunnels.end() && it->expired())
        tunnels.erase(it);
}

qint64 SshTunnel::processId() const
{
    // 0 once the process has stopped.
    return d_->process.state() == QProcess::NotRunning ? 0 : d_->process.processId();
}

bool SshTunnel::running()
{
    QProcess& ssh = d_->process;
    // waitForFinished(0) lets QProcess notice an exit that happened while no event loop ran.
    return ssh.state() != QProcess::NotRunning && !ssh.waitForFinished(0);
}

std::shared_ptr<SshTunnel> SshTunnel::open(const SshTarget& target)
{
    const QString key = target.key();
    // A shared tunnel is reused only while its ssh still runs; otherwise a new one replaces the
    // entry at the end.
    if (std::shared_ptr<SshTunnel> shared = openTunnels().value(key).lock(); shared && shared->running())
        return shared;

    auto d = std::make_unique<Private>();
    d->key = key;
    if (!d->folder.isValid())
        fail(QStringLiteral("The SSH tunnel could not be prepared: no temporary folder."));
    const QString control = d->folder.filePath(QStringLiteral("ctl"));
    const QString askpassPath = d->folder.filePath(QStringLiteral("askpass"));
    // Must listen before ssh starts so the first question finds the socket; it is closed when open
    // returns or throws.
    AskpassServer askpass(askpassPath);
    const unsigned localPort = freeLocalPort();
    if (localPort == 0)
        fail(QStringLiteral("The SSH tunnel could not be prepared: no free local port."));

    const SshSettings& s = settings();
    // -N runs no remote command and -M with -S makes ssh a master on the control socket.
    // StrictHostKeyChecking=ask sends unknown host keys to askpass, and NumberOfPasswordPrompts=1
    // allows a single password try.
    QStringList args{QStringLiteral("-N"), QStringLiteral("-M"),
                     QStringLiteral("-S"), control,
                     QStringLiteral("-o"), QStringLiteral("ControlPersist=no"),
                     QStringLiteral("-o"), QStringLiteral("ExitOnForwardFailure=yes"),
                     QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=ask"),
                     QStringLiteral("-o"), QStringLiteral("ConnectTimeout=10"),
                     QStringLiteral("-o"), QStringLiteral("NumberOfPasswordPrompts=1"),
                     QStringLiteral("-o"), QStringLiteral("ServerAliveInterval=30")};
    if (!s.configFile.isEmpty())
        args << QStringLiteral("-F") << s.configFile;
    if (!s.knownHostsFile.isEmpty())
        args << QStringLiteral("-o") << QStringLiteral("UserKnownHostsFile=") + s.knownHostsFile;
    // A key file limits ssh to that key and public-key login; without one, public keys are turned
    // off and password or keyboard-interactive is used.
    if (!target.keyFile.isEmpty()) {
        args << QStringLiteral("-i") << target.keyFile << QStringLiteral("-o")
             << QStringLiteral("IdentitiesOnly=yes") << QStringLiteral("-o")
             << QStringLiteral("PreferredAuthentications=publickey");
    } else {
        args << QStringLiteral("-o") << QStringLiteral("PubkeyAuthentication=no") << QStringLiteral("-o")
             << QStringLiteral("PreferredAuthentications=password,keyboard-interactive");
    }
    args << QStringLiteral("-p") << QString::number(target.port);
    if (!target.user.isEmpty())
        args << QStringLiteral("-l") << target.user;
    args << QStringLiteral("-L")
         << QStringLiteral("127.0.0.1:%1:%2:%3").arg(localPort).arg(target.targetHost).arg(target.targetPort);
    // "--" keeps a host starting with '-' from being read as an option.
    args << QStringLiteral("--") << target.host;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SSH_ASKPASS"), askpassProgram());
    // force makes ssh use the askpass program even with a terminal or no display.
    env.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force"));
    env.insert(QStringLiteral("TORNQUIL_ASKPASS_SOCKET"), askpassPath);

    QProcess& ssh = d->process;
    ssh.setProcessEnvironment(env);
    ssh.setStandardInputFile(QProcess::nullDevice());
    ssh.setStandardOutputFile(QProcess::nullDevice());
    // ssh ends with the program, even one that did not get to close it.
    ssh.setChildProcessModifier([] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::setsid();
    });
    // Waits up to 10 s for the process to start; a start failure throws with QProcess's error
    // text.
    ssh.start(s.sshProgram, args);
    if (!ssh.waitForStarted(10000))
        fail(QStringLiteral("The SSH client (%1) could not be started: %2")
                 .arg(s.sshProgram, ssh.errorString()));

    const QString where = target.user.isEmpty() ? target.host : target.user + QLatin1Char('@') + target.host;
    bool passwordGiven = false;
    bool passphraseGiven = false;
    bool hostKeyAsked = false;
    // Host-key questions get a yes/no dialog. A passphrase question gets the stored passphrase
    // once, and a password question the stored password once; every later or other question goes
    // to a text prompt, whose result is passed on as it is.
    const auto answer = [&](const QString& question) -> std::optional<QString> {
        const QString lower = question.toLower();
        if (lower.contains(QLatin1String("authenticity of host")) ||
            lower.contains(QLatin1String("(yes/no"))) {
            hostKeyAsked = true;
            const ui::YesNo yes = ui::prompter().askYesNo(
                QStringLiteral("The SSH host %1 is not in your known hosts yet.\r\n\r\n%2\r\n\r\n"
                               "Trust this key and connect?")
                    .arg(target.host, fingerprintLines(question)));
            return yes == ui::YesNo::Yes ? QStringLiteral("yes") : QStringLiteral("no");
        }
        if (lower.contains(QLatin1String("passphrase"))) {
            if (!passphraseGiven && !target.passphrase.isEmpty()) {
                passphraseGiven = true;
                return target.passphrase;
            }
            return ui::prompter().textInput(
                QStringLiteral("Passphrase for the SSH key %1").arg(target.keyFile), QString(), true);
        }
        if (lower.contains(QLatin1String("password")) && !passwordGiven && !target.password.isEmpty()) {
            passwordGiven = true;
            return target.password;
        }
        return ui::prompter().textInput(QStringLiteral("SSH %1: %2").arg(where, question.trimmed()),
                                        QString(), true);
    };

    // Up once the control socket is there: ssh makes it after the login,
    // once the forward listens.
    QElapsedTimer quiet;
    // Measures time since the last answered question; serveOne blocks while a dialog is open and
    // is then restarted, so the user's reading time doesn't count.
    quiet.start();
    while (!QFileInfo::exists(control)) {
        // ssh ended before making the control socket; its stderr decides which error is thrown.
        if (ssh.state() == QProcess::NotRunning || ssh.waitForFinished(0)) {
            const QString words = sshWords(ssh.readAllStandardError());
            if (words.contains(QLatin1String("IDENTIFICATION HAS CHANGED"), Qt::CaseInsensitive) ||
                words.contains(QLatin1String("has changed and you have requested strict checking")))
                fail(QStringLiteral("The SSH host %1 shows a different key than the one in your known hosts; "
                                    "the tunnel is refused. (%2)")
                         .arg(target.host, words));
            // Only reports the user's refusal when a host-key question was actually answered.
            if (hostKeyAsked && words.contains(QLatin1String("Host key verification failed")))
                fail(QStringLiteral("The SSH host %1 was not trusted; no tunnel was opened.")
                         .arg(target.host));
            fail(QStringLiteral("The SSH tunnel through %1 could not be opened: %2").arg(where, words));
        }
        // The 50 ms poll makes the loop check for exit and timeout about twenty times a second.
        if (askpass.serveOne(50, answer))
            quiet.restart();
        // A minute with neither a question nor the control socket kills ssh before throwing.
        if (quiet.elapsed() > 60000) {
            ssh.kill();
            ssh.waitForFinished(3000);
            fail(QStringLiteral("The SSH tunnel through %1 did not open within a minute.").arg(where));
        }
        // Keeps the GUI repainting during the wait while holding back user input.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    std::shared_ptr<SshTunnel> tunnel(new SshTunnel(std::move(d)));
    tunnel->localPort_ = localPort;
    // Replaces any stale entry for this key.
    openTunnels().insert(key, tunnel);
    return tunnel;
}

} // namespace net
