#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace store {

// Server passwords in the desktop keyring (Secret Service, through
// QtKeychain), stored under the server's settings entry ("Servers/00003").
// Nothing is ever written to a file. Where no keyring answers, reads give
// nothing and writes fail; a password the user typed is then kept in memory
// for the session (rememberForSession) and read back from there.
class PasswordStore
{
public:
    explicit PasswordStore(QString service = QStringLiteral("Tornquil"));

    // The password stored for `key`: the session's own first, then the
    // keyring's. nullopt when neither holds one.
    std::optional<QString> read(const QString& key);
    // Stores in the keyring; false when no keyring took it.
    bool write(const QString& key, const QString& password);
    // Deletes from the keyring and from the session.
    bool remove(const QString& key);
    void rememberForSession(const QString& key, const QString& password);
    // The text of the keyring's last error, for diagnostics.
    const QString& lastError() const { return lastError_; }

private:
    QString service_;
    QHash<QString, QString> session_;
    QString lastError_;
};

// The program-wide store.
PasswordStore& passwords();

} // namespace store
