/*
 * Writes a whole byte array through QSaveFile, so the target is replaced only on a successful
 * commit.
 */
#include "store/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace store {

bool writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        // commit() after cancelWriting() discards the temporary file.
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

} // namespace store
