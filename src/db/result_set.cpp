#include "db/result_set.h"

#include <mysql.h>

#include <algorithm>
#include <stdexcept>

namespace db {

bool Field::isNotNull() const
{
    return (flags & NOT_NULL_FLAG) != 0;
}

bool Field::isPrimaryKeyPart() const
{
    return (flags & PRI_KEY_FLAG) != 0;
}

bool Field::isNumeric() const
{
    switch (type) {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
        return true;
    default:
        return false;
    }
}

bool Field::isBlobOrText() const
{
    switch (type) {
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        return true;
    default:
        return false;
    }
}

QStringList ResultSet::fieldNames() const
{
    QStringList names;
    names.reserve(fieldCount());
    for (const Field& f : fields_)
        names << f.name;
    return names;
}

int ResultSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fieldCount(); ++i) {
        if (fields_[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

size_t ResultSet::cellIndex(qsizetype row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= fieldCount())
        throw std::out_of_range("result cell out of range");
    return size_t(row) * fields_.size() + size_t(column);
}

bool ResultSet::isNull(qsizetype row, int column) const
{
    return (cellEnd_[cellIndex(row, column)] & NullBit) != 0;
}

QByteArrayView ResultSet::raw(qsizetype row, int column) const
{
    const size_t cell = cellIndex(row, column);
    const uint32_t end = cellEnd_[cell] & ~NullBit;
    const uint32_t begin = column == 0 ? 0 : (cellEnd_[cell - 1] & ~NullBit);
    return QByteArrayView(chunks_[chunkOf(row)].data() + rowStart_[size_t(row)] + begin,
                          qsizetype(end - begin));
}

QString ResultSet::text(qsizetype row, int column) const
{
    return QString::fromUtf8(raw(row, column));
}

QVariant ResultSet::value(qsizetype row, int column) const
{
    if (isNull(row, column))
        return {};
    if (fields_[size_t(column)].isBinary() && fields_[size_t(column)].isBlobOrText())
        return bytes(row, column);
    return text(row, column);
}

QString ResultSet::sourceDatabase() const
{
    return sourceTable().isEmpty() ? QString() : fields_[0].database;
}

QString ResultSet::sourceTable() const
{
    if (fields_.empty() || fields_[0].orgTable.isEmpty())
        return {};
    for (const Field& f : fields_) {
        if (f.orgTable != fields_[0].orgTable || f.table != fields_[0].table ||
            f.database != fields_[0].database)
            return {};
    }
    return fields_[0].orgTable;
}

size_t ResultSet::storageBytes() const
{
    size_t bytes = 0;
    for (const auto& c : chunks_)
        bytes += c.capacity();
    return bytes + rowStart_.capacity() * sizeof(uint32_t) + cellEnd_.capacity() * sizeof(uint32_t) +
           chunkFirstRow_.capacity() * sizeof(qsizetype);
}

void ResultSet::setFields(std::vector<Field> fields)
{
    fields_ = std::move(fields);
    chunks_.clear();
    chunkFirstRow_.clear();
    cellEnd_.clear();
    rowStart_.clear();
}

void ResultSet::reserveRows(size_t rows)
{
    rowStart_.reserve(rows);
    cellEnd_.reserve(rows * fields_.size());
}

std::vector<char>& ResultSet::chunkFor(size_t length)
{
    if (chunks_.empty() || chunks_.back().capacity() - chunks_.back().size() < length) {
        // Chunks double from a few KiB up to ChunkSize, so a small result
        // stays small and a big one never copies what it has read.
        const size_t previous = chunks_.empty() ? 0 : chunks_.back().capacity();
        const size_t next = std::min(ChunkSize, std::max(FirstChunkSize, previous * 2));
        chunks_.emplace_back();
        chunks_.back().reserve(std::max(next, length));
        chunkFirstRow_.push_back(rowCount());
    }
    return chunks_.back();
}

size_t ResultSet::chunkOf(qsizetype row) const
{
    return size_t(std::upper_bound(chunkFirstRow_.begin(), chunkFirstRow_.end(), row) - chunkFirstRow_.begin()) - 1;
}

void ResultSet::appendRow(const char* const* values, const unsigned long* lengths)
{
    size_t length = 0;
    for (size_t i = 0; i < fields_.size(); ++i)
        length += values[i] ? lengths[i] : 0;
    std::vector<char>& chunk = chunkFor(length);
    rowStart_.push_back(uint32_t(chunk.size()));
    uint32_t end = 0;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (values[i] == nullptr) {
            cellEnd_.push_back(end | NullBit);
            continue;
        }
        chunk.insert(chunk.end(), values[i], values[i] + lengths[i]);
        end += uint32_t(lengths[i]);
        cellEnd_.push_back(end);
    }
}

void ResultSet::append(const ResultSet& block)
{
    if (block.fields_.size() != fields_.size())
        throw std::invalid_argument("appended rows have other fields");
    const qsizetype rows = block.rowCount();
    if (rows == 0)
        return;
    const size_t columns = fields_.size();
    size_t blockChunk = 0;
    for (qsizetype row = 0; row < rows; ++row) {
        while (blockChunk + 1 < block.chunkFirstRow_.size() && block.chunkFirstRow_[blockChunk + 1] <= row)
            ++blockChunk;
        const size_t firstCell = size_t(row) * columns;
        // Cell ends are relative to the row's start, so they copy as they are.
        const size_t length = columns == 0 ? 0 : (block.cellEnd_[firstCell + columns - 1] & ~NullBit);
        std::vector<char>& chunk = chunkFor(length);
        rowStart_.push_back(uint32_t(chunk.size()));
        if (length) {
            const char* from = block.chunks_[blockChunk].data() + block.rowStart_[size_t(row)];
            chunk.insert(chunk.end(), from, from + length);
        }
        for (size_t c = 0; c < columns; ++c)
            cellEnd_.push_back(block.cellEnd_[firstCell + c]);
    }
}

} // namespace db
