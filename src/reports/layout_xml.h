#pragma once

#include "reports/layout_document.h"

#include <QByteArray>
#include <QString>

namespace reports {

// The ".fr3" file: XML with the root element <tornquil-report version="1">.
// The reader takes only what this version writes: an unknown element,
// attribute or value, a newer version or a foreign file is refused with the
// reason and the line it was found on.

inline constexpr int kLayoutFormatVersion = 1;

struct LayoutReadResult
{
    std::optional<LayoutDocument> document; // empty when refused
    QString error;                          // why, for the user
};

LayoutReadResult readLayout(const QByteArray& bytes);
QByteArray writeLayout(const LayoutDocument& document);

// The file forms. loadLayoutFile names the file in its error; it never
// changes the file. saveLayoutFile writes atomically (the old file stays
// whole when writing fails).
LayoutReadResult loadLayoutFile(const QString& path);
bool saveLayoutFile(const QString& path, const LayoutDocument& document);

} // namespace reports
