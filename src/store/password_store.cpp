/*
 * Turns QtKeychain's asynchronous jobs into blocking calls: run() starts a job and spins a local
 * event loop until the job finishes or a timer runs out. read, write and remove each build a job
 * for service_, run it and map its error code to the result. A session hash is checked first on
 * read and loses a key once the keyring stores or deletes it. lastError_ is cleared at the start
 * of each call that reaches the keyring and set on a timeout or a failure.
 */
#include "store/password_store.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <utility>

namespace store {

// service_ is the keyring service name that every job of this store is created with.
PasswordStore::PasswordStore(QString service) : service_(std::move(service)) {}

QString PasswordStore::defaultService()
{
    return qEnvironmentVariable("TORNQUIL_KEYRING_SERVICE", QStringLiteral("Tornquil"));
}

template <typename J> std::unique_ptr<J> PasswordStore::run(std::unique_ptr<J> job)
{
    // The job never falls back to a plain-text settings file.
    job->setInsecureFallback(false);
    // Without this the job would delete itself after finishing, leaving the unique_ptr pointing at
    // freed memory.
    job->setAutoDelete(false);

    QEventLoop loop;
    // Set by the finished handler, so the code after exec() can tell completion from a timeout.
    bool finished = false;
    // The loop is the context: once it is gone, a late answer reaches nothing here.
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);

    // The job may finish inside start(); a quit() issued before exec() does not end a later
    // exec(), so the flag is checked first to avoid waiting out the whole timeout.
    job->start();
    timer.start(timeout_);
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (finished)
        return job;

    lastError_ = QStringLiteral("The keyring did not answer within %1 ms.").arg(timeout_.count());
    // QtKeychain still holds the job in its queue and its keyring callback
    // still points at it, so it may not be deleted now; it deletes itself if
    // an answer ever comes.
    job->setAutoDelete(true);
    (void)job.release();
    return nullptr;
}

void PasswordStore::noteError(const QKeychain::Job& job)
{
    lastError_ = job.errorString();
    // Falls back to the numeric error code when QtKeychain gives no text.
    if (lastError_.isEmpty())
        lastError_ = QStringLiteral("Keyring error %1.").arg(int(job.error()));
}

std::optional<QString> PasswordStore::read(const QString& key)
{
    // A session password is returned without asking the keyring, and lastError_ keeps the text of
    // the previous call.
    if (const auto it = session_.constFind(key); it != session_.cend())
        return *it;

    lastError_.clear();
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(service_);
    job->setKey(key);
    // run() hands back the same job, or nullptr on a timeout, so ownership stays with job.
    job = run(std::move(job));
    if (!job)
        return std::nullopt;
    switch (job->error()) {
    case QKeychain::NoError:
        return job->textData();
    case QKeychain::EntryNotFound:
        // A missing entry is no error: lastError_ stays empty, which tells "no password" apart
        // from a keyring failure.
        return std::nullopt;
    default:
        noteError(*job);
        return std::nullopt;
    }
}

bool PasswordStore::write(const QString& key, const QString& password)
{
    lastError_.clear();
    auto job = std::make_unique<QKeychain::WritePasswordJob>(service_);
    job->setKey(key);
    job->setTextData(password);
    job = run(std::move(job));
    if (!job)
        return false;
    if (job->error() != QKeychain::NoError) {
        noteError(*job);
        return false;
    }
    // Dropped only after the keyring took the password; on failure the session copy still answers
    // reads.
    session_.remove(key);
    return true;
}

bool PasswordStore::remove(const QString& key)
{
    session_.remove(key);

    lastError_.clear();
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(service_);
    job->setKey(key);
    job = run(std::move(job));
    if (!job)
        return false;
    // EntryNotFound counts as success, since nothing is left to delete.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        noteError(*job);
        return false;
    }
    return true;
}

void PasswordStore::rememberForSession(const QString& key, const QString& password)
{
    // An existing session password for the key is replaced.
    session_.insert(key, password);
}

PasswordStore& passwords()
{
    // Uses defaultService() and kDefaultTimeout; created on first call.
    static PasswordStore store;
    return store;
}

} // namespace store
