// The binary table container (Hide.bin, ".param", ".dbt"): whatever it
// accepts writes back to bytes that read as the same table, and a file it
// refuses is left as it was.
#include "fuzz_support.h"

#include "store/binary_table.h"

#include <QDateTime>

namespace {

using store::BinaryTable;

// The value as the table reads it back after writing: strings are cut to
// what the field's data size holds.
QVariant stored(const BinaryTable::Field& field, const QVariant& value)
{
    if (field.type == BinaryTable::String)
        return BinaryTable::fitString(value.toString(), field.size);
    return value;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isValid() != b.isValid() || a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::QDateTime)
        return a.toDateTime().toMSecsSinceEpoch() == b.toDateTime().toMSecsSinceEpoch();
    return a == b;
}

bool sameTable(const BinaryTable& read, const BinaryTable& reread)
{
    if (read.fields.size() != reread.fields.size() || read.rows.size() != reread.rows.size())
        return false;
    for (size_t f = 0; f < read.fields.size(); ++f) {
        const BinaryTable::Field& a = read.fields[f];
        const BinaryTable::Field& b = reread.fields[f];
        if (a.name != b.name || a.type != b.type || a.size != b.size)
            return false;
    }
    for (size_t r = 0; r < read.rows.size(); ++r) {
        if (read.rows[r].size() != read.fields.size() || reread.rows[r].size() != read.fields.size())
            return false;
        for (size_t f = 0; f < read.fields.size(); ++f)
            if (!sameValue(stored(read.fields[f], read.rows[r][f]), reread.rows[r][f]))
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    QString error;
    const std::optional<BinaryTable> table = BinaryTable::read(input, &error);

    // Reading the same bytes from a file gives the same answer and leaves the file alone.
    const QString path = fuzz::scratchPath(QStringLiteral("input.bin"));
    fuzz::writeFile(path, input);
    const std::optional<BinaryTable> fromFile = BinaryTable::read(path);
    FUZZ_CHECK(fromFile.has_value() == table.has_value());
    FUZZ_CHECK(fuzz::readFile(path) == input);
    if (!table) {
        FUZZ_CHECK(error == BinaryTable::incorrectDataText());
        return 0;
    }

    QString writeError;
    const QByteArray written = table->toBytes(&writeError);
    FUZZ_CHECK(writeError.isEmpty());
    const std::optional<BinaryTable> reread = BinaryTable::read(written);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(sameTable(*table, *reread));
    // Written once more, the bytes no longer change.
    FUZZ_CHECK(reread->toBytes() == written);

    // Through a file as the program saves it.
    const QString out = fuzz::scratchPath(QStringLiteral("written.bin"));
    FUZZ_CHECK(table->write(out));
    FUZZ_CHECK(fuzz::readFile(out) == written);
    return 0;
}
