#pragma once

#include <QByteArray>
#include <QString>

namespace store {

// Writes `bytes` to `path` so that the file on disk is always either the old
// or the new version (QSaveFile), creating missing folders first. False when
// anything failed; the old file is then left as it was.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace store
