#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace store {

// A table of typed fields and rows, in the program's binary table file
// ("Hide.bin", report ".param" files, designer ".dbt" files). This class is
// the only code that reads or writes that layout.
//
// Layout, little-endian, without gaps:
//   "Ver"                        3 bytes
//   1.8 as an IEEE double        8 bytes (CD CC CC CC CC CC FC 3F)
//   field count                  signed 32-bit
//   per field:                   signed 32-bit data size, signed 16-bit type
//                                code, signed 16-bit n = name length + 1, the
//                                name's UTF-8 bytes and one zero byte
//   records until the file ends: one value per field, in field order
//
// Values by type code:
//   String    signed 32-bit m, then m bytes: the UTF-8 text and one zero byte.
//             Empty and missing values are both m = 1 and a zero byte, so a
//             string always reads back as a (possibly empty) QString.
//   Integer   flag byte (1 present, 0 missing), then a signed 32-bit value
//             (zero when missing).
//   Boolean   flag byte, then a 16-bit 1 (true) or 0 (false); any non-zero
//             value reads as true.
//   DateTime  flag byte, then signed 64-bit milliseconds since
//             1970-01-01T00:00:00 UTC (zero when missing). Values outside
//             the years 1 to 9999 are rejected on reading and written as
//             missing. A date and time reads back in local time; it is the
//             same instant as the one written, whatever time zone either run
//             used.
//
// A string field holds at most (data size - 1) UTF-8 bytes: longer values are
// cut on writing at the last whole character (code point) that fits, and at
// the first NUL character, if any; fitString() gives the value exactly as it
// will read back. Integer, boolean and date-time values always take their
// fixed number of bytes, whatever the field's data size says.
//
// A zero-byte file is a valid table without fields or rows. Any other file
// that does not follow the layout to the byte (wrong signature or version,
// negative counts or lengths, a field name of 256 bytes or more, an unknown
// type code, a flag byte other than 0 or 1, a value that runs past the end
// of the file, a record cut off in the middle) is rejected with the error
// "The data is incorrect".
class BinaryTable
{
public:
    static constexpr qint16 String = 1;
    static constexpr qint16 Integer = 3;
    static constexpr qint16 Boolean = 5;
    static constexpr qint16 DateTime = 11;

    struct Field
    {
        QString name;
        qint16 type = String;
        qint32 size = 0; // data size; for strings, the longest value in bytes + 1
    };

    // One QVariant per field, in field order: QString, int, bool or
    // QDateTime, or QVariant() for a missing value. On writing, a row shorter
    // than the field list counts as missing values for the rest, extra
    // values are ignored, and a value that does not convert to its field's
    // type is written as missing.
    using Row = std::vector<QVariant>;

    std::vector<Field> fields;
    std::vector<Row> rows;

    // The error text for content that does not follow the layout.
    static QString incorrectDataText() { return QStringLiteral("The data is incorrect"); }

    // nullopt with *error set when the file cannot be read or its content
    // is incorrect.
    static std::optional<BinaryTable> read(const QString& path, QString* error = nullptr);
    static std::optional<BinaryTable> read(const QByteArray& bytes, QString* error = nullptr);

    // The file's bytes. Empty, with *error set, when a field cannot be
    // stored: an unknown type code, a negative data size, a name of 256 UTF-8
    // bytes or more, or more fields than the count can hold.
    QByteArray toBytes(QString* error = nullptr) const;
    // Replaces the file atomically, creating missing folders; on failure the
    // old file stays as it was.
    bool write(const QString& path, QString* error = nullptr) const;

    // Index of the first field with this name (case-sensitive), or -1.
    int fieldIndex(const QString& name) const;

    // `value` as a string field of this data size stores and reads it back.
    static QString fitString(const QString& value, qint32 dataSize);
};

} // namespace store
