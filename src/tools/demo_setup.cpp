// tornquil-demo-setup <name> <host> <port> <login>
// Adds the server to the server list in the settings file, or updates the
// entry of that name (the sample server gets a new port on every start). The
// password comes from the environment (TORNQUIL_TEST_PASSWORD, not the command
// line, where other users could read it) and goes to the desktop keyring.
#include "store/password_store.h"
#include "store/settings_store.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: tornquil-demo-setup <name> <host> <port> <login>\n");
        return 2;
    }
    store::SettingsStore settings(store::SettingsStore::defaultPath());
    const QString servers = QStringLiteral("Servers");
    QString subkey;
    int last = 0;
    for (const QString& key : settings.subgroups(servers)) {
        last = std::max(last, key.toInt());
        if (settings.readString(servers + '/' + key, QStringLiteral("HostName")) == args[1])
            subkey = key;
    }
    if (subkey.isEmpty())
        subkey = QStringLiteral("%1").arg(last + 1, 5, 10, QLatin1Char('0'));
    const QString group = servers + '/' + subkey;
    const bool ok = settings.writeString(group, QStringLiteral("HostName"), args[1]) &&
                    settings.writeString(group, QStringLiteral("HostIP"), args[2]) &&
                    settings.writeString(group, QStringLiteral("HostPort"), args[3]) &&
                    settings.writeString(group, QStringLiteral("HostUser"), args[4]);
    if (!ok) {
        std::fprintf(stderr, "tornquil-demo-setup: can't write %s\n", qPrintable(settings.filePath()));
        return 1;
    }
    std::printf("Server \"%s\" is in %s\n", qPrintable(args[1]), qPrintable(settings.filePath()));

    if (qEnvironmentVariableIsSet("TORNQUIL_TEST_PASSWORD")) {
        store::PasswordStore passwords;
        if (passwords.write(group, qEnvironmentVariable("TORNQUIL_TEST_PASSWORD")))
            std::printf("Its password is in the desktop keyring.\n");
        else
            std::printf("No desktop keyring answered (%s): Tornquil asks for the password when it "
                        "first connects.\n",
                        qPrintable(passwords.lastError()));
    }
    return 0;
}
