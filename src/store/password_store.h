#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace QKeychain {
class Job;
}

namespace store {

// Server passwords in the desktop keyring (Secret Service, through
// QtKeychain), stored under the server's settings entry ("Servers/00003").
// Nothing is ever written to a file. Where no keyring answers, reads give
// nothing and writes fail; a password the user typed is then kept in memory
// for the session (rememberForSession) and read back from there.
class PasswordStore
{
public:
    // How long one keyring call may take before it counts as no answer.
    static constexpr std::chrono::milliseconds kDefaultTimeout{10'000};

    explicit PasswordStore(QString service = defaultService());

    // "Tornquil", or $TORNQUIL_KEYRING_SERVICE when set (the tests give each
    // test program a service of its own, so that they can share one keyring).
    static QString defaultService();

    // The password stored for `key`: the session's own first, then the
    // keyring's. nullopt when neither holds one.
    std::optional<QString> read(const QString& key);
    // Stores in the keyring; false when no keyring took it. Once stored, the
    // session's own copy of `key` is dropped so that the new one is read.
    bool write(const QString& key, const QString& password);
    // Deletes from the keyring and from the session. false when the keyring
    // could not be asked; the session's copy is gone either way.
    bool remove(const QString& key);
    void rememberForSession(const QString& key, const QString& password);
    // Whether the password of `key` is the session's own (typed in, no keyring took it).
    bool isSessionOnly(const QString& key) const { return session_.contains(key); }
    // The text of the keyring's last error, for diagnostics.
    const QString& lastError() const { return lastError_; }
    // A keyring that waits for the user (an unlock prompt) or hangs must not
    // freeze the program: a call that takes longer counts as no answer. The
    // keyring may still carry out a write that timed out once it wakes up.
    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

private:
    // Runs the job to its end; nullptr (and lastError_ set) when the keyring
    // did not answer in time.
    template <typename J> std::unique_ptr<J> run(std::unique_ptr<J> job);
    // Takes over the job's error, if any, as lastError_.
    void noteError(const QKeychain::Job& job);

    QString service_;
    std::chrono::milliseconds timeout_ = kDefaultTimeout;
    QHash<QString, QString> session_;
    QString lastError_;
};

// The program-wide store.
PasswordStore& passwords();

} // namespace store
