/*
 * Converts a BinaryTable to and from the byte layout described in its header. Reading runs a
 * bounds-checked Cursor over the whole buffer: first the header and field list with readField,
 * then records with readValue until the bytes run out, and any failed check returns the "data is
 * incorrect" error. Writing checks each field as its header is appended, then has appendValue
 * encode each row's values, using the same UTF-8 cutting that fitString exposes, and write() hands
 * the finished bytes to writeFileAtomically.
 */
#include "store/binary_table.h"

#include "store/atomic_file.h"

#include <QDateTime>
#include <QFile>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace store {

namespace {

constexpr char kSignature[] = {'V', 'e', 'r'};
// 1.8 as a little-endian IEEE double.
constexpr unsigned char kVersion[] = {0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFC, 0x3F};
// 3 + 8 + 4 = 15 bytes: signature, version and field count.
constexpr qsizetype kHeaderSize = sizeof(kSignature) + sizeof(kVersion) + 4;
// A name's length byte count n may be at most 256, i.e. the name itself up to 255 bytes.
constexpr qint16 kMaxNameBytes = 255;

// 0001-01-01T00:00:00.000Z and 9999-12-31T23:59:59.999Z.
constexpr qint64 kFirstMSecs = -62135596800000LL;
constexpr qint64 kLastMSecs = 253402300799999LL;

// The only type codes accepted in a field header, on both reading and writing.
bool knownType(qint16 type)
{
    return type == BinaryTable::String || type == BinaryTable::Integer || type == BinaryTable::Boolean ||
           type == BinaryTable::DateTime;
}

// The UTF-8 form of `value` up to its first NUL, cut at the last whole
// character within `maxBytes`.
QByteArray fittedUtf8(const QString& value, qint32 maxBytes)
{
    QByteArray bytes = value.toUtf8();
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    if (bytes.size() > maxBytes) {
        qsizetype end = maxBytes;
        // Bytes of the form 10xxxxxx continue a character, so stepping back over them lands on the
        // lead byte of the character that would be split, and cutting there drops it whole.
        // Example: "é" is C3 A9; with maxBytes 1, bytes[1] is A9, end moves to 0 and the result is
        // empty.
        while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
        bytes.truncate(end);
    }
    return bytes;
}

// Reads little-endian values from a byte array; every read checks that the
// bytes are there, so a short or hostile input only ever makes it fail.
class Cursor
{
public:
    // Keeps a raw pointer into `bytes`, so the array must outlive the cursor and must not be
    // modified meanwhile.
    explicit Cursor(const QByteArray& bytes) : m_data(bytes.constData()), m_left(bytes.size()) {}

    qsizetype left() const { return m_left; }
    bool atEnd() const { return m_left == 0; }

    // nullptr, without consuming anything, when fewer than n bytes remain or n is negative;
    // otherwise the start of the n bytes taken.
    const char* take(qsizetype n)
    {
        if (n < 0 || n > m_left)
            return nullptr;
        const char* p = m_data;
        m_data += n;
        m_left -= n;
        return p;
    }

    template <typename T> bool read(T* out)
    {
        // Decodes from a possibly unaligned pointer into the buffer, which qFromLittleEndian
        // accepts.
        const char* p = take(sizeof(T));
        if (!p)
            return false;
        *out = qFromLittleEndian<T>(p);
        return true;
    }

    // A flag byte that must be 0 (missing) or 1 (present).
    bool readFlag(bool* present)
    {
        quint8 flag = 0;
        if (!read(&flag) || flag > 1)
            return false;
        *present = flag == 1;
        return true;
    }

private:
    const char* m_data;
    qsizetype m_left;
};

bool readField(Cursor& in, BinaryTable::Field* field)
{
    qint32 size = 0;
    qint16 type = 0;
    qint16 n = 0;
    if (!in.read(&size) || !in.read(&type) || !in.read(&n))
        return false;
    // n counts the closing zero byte, so it must be at least 1 and the name part at most
    // kMaxNameBytes.
    if (size < 0 || !knownType(type) || n < 1 || n - 1 > kMaxNameBytes)
        return false;
    const char* name = in.take(n);
    // The last of the n bytes must be the zero terminator; qstrnlen then also stops at any earlier
    // embedded zero byte.
    if (!name || name[n - 1] != '\0')
        return false;
    field->name = QString::fromUtf8(name, qstrnlen(name, n - 1));
    field->type = type;
    field->size = size;
    return true;
}

bool readValue(Cursor& in, qint16 type, QVariant* value)
{
    switch (type) {
    case BinaryTable::String: {
        qint32 m = 0;
        // m includes the terminating zero byte, so an empty string is m = 1 and m below 1 cannot
        // be valid.
        if (!in.read(&m) || m < 1)
            return false;
        const char* text = in.take(m);
        if (!text || text[m - 1] != '\0')
            return false;
        *value = QString::fromUtf8(text, qstrnlen(text, m - 1));
        return true;
    }
    case BinaryTable::Integer: {
        bool present = false;
        qint32 number = 0;
        // The value bytes are read even when the flag says missing, since they take their place in
        // the record either way.
        if (!in.readFlag(&present) || !in.read(&number))
            return false;
        *value = present ? QVariant(int(number)) : QVariant();
        return true;
    }
    case BinaryTable::Boolean: {
        bool present = false;
        quint16 flag = 0;
        if (!in.readFlag(&present) || !in.read(&flag))
            return false;
        *value = present ? QVariant(flag != 0) : QVariant();
        return true;
    }
    case BinaryTable::DateTime: {
        bool present = false;
        qint64 msecs = 0;
        if (!in.readFlag(&present) || !in.read(&msecs))
            return false;
        if (!present) {
            *value = QVariant();
            return true;
        }
        // Only present values are range-checked, and the same bounds are used by appendValue on
        // writing.
        if (msecs < kFirstMSecs || msecs > kLastMSecs)
            return false;
        *value = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toLocalTime();
        return true;
    }
    }
    // Reached only for a type not in the switch; callers pass types that knownType already
    // accepted.
    return false;
}

// Appends exactly sizeof(T) bytes in little-endian order, matching Cursor::read.
template <typename T> void append(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

void appendValue(QByteArray& out, const BinaryTable::Field& field, const QVariant& value)
{
    // Both an invalid QVariant and a null one of any type are written as missing.
    const bool present = value.isValid() && !value.isNull();
    switch (field.type) {
    case BinaryTable::String: {
        // Leaves room for the zero byte. Example: data size 4 and "hello" give maxBytes 3, so
        // "hel" is stored with m = 4; data size 0 stores every value as empty.
        const qint32 maxBytes = field.size > 0 ? field.size - 1 : 0;
        const QByteArray text = present ? fittedUtf8(value.toString(), maxBytes) : QByteArray();
        append<qint32>(out, qint32(text.size() + 1));
        out.append(text);
        out.append('\0');
        return;
    }
    case BinaryTable::Integer: {
        bool ok = false;
        // ok stays false for a missing value and for one that does not convert to int, such as
        // "abc", and both are written with flag 0 and value 0.
        const int number = present ? value.toInt(&ok) : 0;
        append<quint8>(out, ok ? 1 : 0);
        append<qint32>(out, ok ? number : 0);
        return;
    }
    case BinaryTable::Boolean: {
        const bool ok = present && value.canConvert<bool>();
        append<quint8>(out, ok ? 1 : 0);
        append<quint16>(out, ok && value.toBool() ? 1 : 0);
        return;
    }
    case BinaryTable::DateTime: {
        const QDateTime when = present ? value.toDateTime() : QDateTime();
        // The instant is stored as UTC milliseconds, so the value's own time zone does not change
        // what is written.
        const qint64 msecs = when.isValid() ? when.toMSecsSinceEpoch() : 0;
        const bool ok = when.isValid() && msecs >= kFirstMSecs && msecs <= kLastMSecs;
        append<quint8>(out, ok ? 1 : 0);
        append<qint64>(out, ok ? msecs : 0);
        return;
    }
    }
}

} // namespace

// Errors from opening or reading the file carry QFile's own message; only content errors use
// incorrectDataText().
std::optional<BinaryTable> BinaryTable::read(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return read(bytes, error);
}

std::optional<BinaryTable> BinaryTable::read(const QByteArray& bytes, QString* error)
{
    BinaryTable table;
    // Zero bytes give an empty table and leave *error untouched.
    if (bytes.isEmpty())
        return table;

    const auto fail = [error]() -> std::optional<BinaryTable> {
        if (error)
            *error = incorrectDataText();
        return std::nullopt;
    };

    Cursor in(bytes);
    const char* signature = in.take(sizeof(kSignature));
    const char* version = in.take(sizeof(kVersion));
    qint32 count = 0;
    // take() returns nullptr on short input, so each pointer is tested before memcmp reads through
    // it.
    if (!signature || std::memcmp(signature, kSignature, sizeof(kSignature)) != 0 || !version ||
        std::memcmp(version, kVersion, sizeof(kVersion)) != 0 || !in.read(&count) || count < 0)
        return fail();

    // No reserve(count): a hostile count must not allocate; the loop stops at
    // the end of the bytes.
    for (qint32 i = 0; i < count; ++i) {
        Field field;
        if (!readField(in, &field))
            return fail();
        table.fields.push_back(std::move(field));
    }

    // Without fields a record has no bytes, so anything left is not a record.
    if (table.fields.empty())
        return in.atEnd() ? std::optional<BinaryTable>(std::move(table)) : fail();

    // Each record reads one value per field, so input that ends inside a record fails instead of
    // yielding a short row.
    while (!in.atEnd()) {
        Row row(table.fields.size());
        for (size_t i = 0; i < table.fields.size(); ++i) {
            if (!readValue(in, table.fields[i].type, &row[i]))
                return fail();
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

QByteArray BinaryTable::toBytes(QString* error) const
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    // The field count is stored as a signed 32-bit number.
    if (fields.size() > size_t(std::numeric_limits<qint32>::max()))
        return fail(QStringLiteral("Too many fields"));

    QByteArray out;
    out.reserve(kHeaderSize);
    out.append(kSignature, sizeof(kSignature));
    out.append(reinterpret_cast<const char*>(kVersion), sizeof(kVersion));
    append<qint32>(out, qint32(fields.size()));
    // Fields are checked while their headers are appended; on any failure the partly built array
    // is dropped and an empty one returned.
    for (const Field& field : fields) {
        const QByteArray name = field.name.toUtf8();
        if (!knownType(field.type))
            return fail(
                QStringLiteral("Field \"%1\" has the unknown type code %2").arg(field.name).arg(field.type));
        if (field.size < 0)
            return fail(QStringLiteral("Field \"%1\" has a negative data size").arg(field.name));
        if (name.size() > kMaxNameBytes || name.contains('\0'))
            return fail(QStringLiteral("Field name \"%1\" cannot be stored").arg(field.name));
        append<qint32>(out, field.size);
        append<qint16>(out, field.type);
        append<qint16>(out, qint16(name.size() + 1));
        out.append(name);
        out.append('\0');
    }

    // Rows are not written when there are no fields, because reading treats any bytes after an
    // empty field list as incorrect.
    if (fields.empty())
        return out;
    const QVariant missing;
    for (const Row& row : rows) {
        for (size_t i = 0; i < fields.size(); ++i)
            appendValue(out, fields[i], i < row.size() ? row[i] : missing);
    }
    return out;
}

bool BinaryTable::write(const QString& path, QString* error) const
{
    const QByteArray bytes = toBytes(error);
    // A successful toBytes always holds at least the 15 header bytes, so empty means it failed and
    // already set *error.
    if (bytes.isEmpty())
        return false;
    if (!writeFileAtomically(path, bytes)) {
        if (error)
            *error = QStringLiteral("Cannot write the file %1").arg(path);
        return false;
    }
    return true;
}

int BinaryTable::fieldIndex(const QString& name) const
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == name)
            return int(i);
    }
    return -1;
}

// Uses the same cut as a string field's writer, so the result equals what reading that value back
// would give.
QString BinaryTable::fitString(const QString& value, qint32 dataSize)
{
    return QString::fromUtf8(fittedUtf8(value, dataSize > 0 ? dataSize - 1 : 0));
}

} // namespace store
