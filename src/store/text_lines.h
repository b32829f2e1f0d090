#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace store {

// The lines of a text file written by hand or by this program: UTF-8 (a byte
// order mark dropped), or Latin-1 when the bytes are not valid UTF-8; lines
// end in CR LF, LF or CR, and a line end after the last line starts no other.
// nullopt when the file can't be read; `error` then says why.
std::optional<QStringList> ReadTextLines(const QString& path, QString* error = nullptr);

} // namespace store
