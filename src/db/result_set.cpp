/*
 * Keeps a query result's rows as raw bytes in shared chunks and decodes cells only when read.
 * appendRow writes each row at openUsed_ through segmentFor, which either extends the last segment
 * or starts a new one. cell finds a row's segment by binary search on firstRow, then reads its
 * narrow or wide end offsets. takeRows and append hand segments between results without copying
 * bytes. setFields must come before appendRow, since every offset index depends on the column
 * count.
 */
#include "db/result_set.h"

#include <mysql.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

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
    // YEAR counts as numeric; BIT, dates and times do not.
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
    // The client library reports TEXT columns with these blob types too; value() tells them apart
    // by the binary charset.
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
    // A linear scan; with duplicate labels the first match wins.
    for (int i = 0; i < fieldCount(); ++i) {
        if (fields_[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

namespace {

// Marks a NULL cell in a 32-bit end offset, leaving 31 bits for the offset itself.
constexpr uint32_t NullBit = 0x80000000u;
constexpr uint16_t NarrowNullBit = 0x8000u;
// The bytes a group of 16-bit offsets can span.
constexpr uint32_t NarrowLimit = 0x7fffu;
// Chunks double from a few KiB up to ChunkSize, so a small result stays
// small and a big one never copies what it has read.
constexpr size_t FirstChunkSize = size_t(4) << 10;
constexpr size_t ChunkSize = size_t(8) << 20;

} // namespace

ResultSet::ResultSet(const ResultSet& other)
    : fields_(other.fields_), segments_(other.segments_), rowCount_(other.rowCount_),
      primaryKey_(other.primaryKey_)
{
    // The copy's own rows go into a chunk of its own: the original goes on
    // writing into its open chunk.
}

ResultSet& ResultSet::operator=(const ResultSet& other)
{
    if (this != &other)
        *this = ResultSet(other);
    return *this;
}

ResultSet::ResultSet(ResultSet&& other) noexcept
    : fields_(std::move(other.fields_)), segments_(std::move(other.segments_)),
      rowCount_(std::exchange(other.rowCount_, 0)), open_(std::move(other.open_)),
      openCapacity_(std::exchange(other.openCapacity_, 0)), openUsed_(std::exchange(other.openUsed_, 0)),
      primaryKey_(std::move(other.primaryKey_))
{
    other.segments_.clear();
}

ResultSet& ResultSet::operator=(ResultSet&& other) noexcept
{
    if (this != &other) {
        // After the swaps, this local holds this result's old state and releases it at the end of
        // the scope.
        ResultSet moved(std::move(other));
        std::swap(fields_, moved.fields_);
        std::swap(segments_, moved.segments_);
        std::swap(rowCount_, moved.rowCount_);
        std::swap(open_, moved.open_);
        std::swap(openCapacity_, moved.openCapacity_);
        std::swap(openUsed_, moved.openUsed_);
        std::swap(primaryKey_, moved.primaryKey_);
    }
    return *this;
}

const ResultSet::Segment& ResultSet::segmentOf(qsizetype row) const
{
    // Segments are ordered by firstRow, so the one holding row is the last that starts at or
    // before it.
    const auto after = std::upper_bound(segments_.begin(), segments_.end(), row,
                                        [](qsizetype r, const Segment& s) { return r < s.firstRow; });
    return *(after - 1);
}

ResultSet::Cell ResultSet::cell(qsizetype row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= fieldCount())
        throw std::out_of_range("result cell out of range");
    const Segment& s = segmentOf(row);
    const qsizetype local = row - s.firstRow;
    // Ends are stored row by row: with 3 columns, local row 2, column 1 is index 7.
    const size_t index = size_t(local) * fields_.size() + size_t(column);
    if (s.wide) {
        const uint32_t end = s.wideEnds[index];
        // Only ends are stored: a cell begins where the previous one ends, with that end's NULL
        // bit masked off.
        const uint32_t begin = index == 0 ? 0 : (s.wideEnds[index - 1] & ~NullBit);
        return {s.bytes + begin, (end & ~NullBit) - begin, (end & NullBit) != 0};
    }
    const uint16_t end = s.narrowEnds[index];
    // A group's first cell starts at its group's offset 0; with GroupRows 16, local row 16, column
    // 0 starts at groupStart[1].
    const uint32_t begin = column == 0 && local % GroupRows == 0 ? 0 : (s.narrowEnds[index - 1] & NarrowLimit);
    return {s.bytes + s.groupStart[size_t(local / GroupRows)] + begin, (end & NarrowLimit) - begin,
            (end & NarrowNullBit) != 0};
}

bool ResultSet::isNull(qsizetype row, int column) const
{
    return cell(row, column).null;
}

QByteArrayView ResultSet::raw(qsizetype row, int column) const
{
    const Cell c = cell(row, column);
    return QByteArrayView(c.data, qsizetype(c.length));
}

QString ResultSet::text(qsizetype row, int column) const
{
    return QString::fromUtf8(raw(row, column));
}

QVariant ResultSet::value(qsizetype row, int column) const
{
    if (isNull(row, column))
        return {};
    // Only binary blob columns come back as bytes; binary numeric or VARCHAR columns still return
    // text.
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
        // The alias must match too, so a self-join of one table under two aliases gives no source
        // table.
        if (f.orgTable != fields_[0].orgTable || f.table != fields_[0].table ||
            f.database != fields_[0].database)
            return {};
    }
    return fields_[0].orgTable;
}

size_t ResultSet::storageBytes() const
{
    size_t bytes = segments_.capacity() * sizeof(Segment);
    const void* counted = nullptr;
    for (const Segment& s : segments_) {
        bytes += s.narrowEnds.capacity() * sizeof(uint16_t) + s.groupStart.capacity() * sizeof(uint32_t) +
                 s.wideEnds.capacity() * sizeof(uint32_t);
        // Segments side by side share a chunk; its bytes count once.
        if (s.chunk.get() != counted) {
            counted = s.chunk.get();
            // The open chunk counts at its whole capacity, because its unwritten tail is allocated
            // as well.
            bytes += s.chunk.get() == open_.get() ? openCapacity_ : s.used;
        }
    }
    return bytes;
}

void ResultSet::setFields(std::vector<Field> fields)
{
    fields_ = std::move(fields);
    // open_ is kept, so the next row starts a new segment in the same chunk.
    segments_.clear();
    rowCount_ = 0;
}

ResultSet::Segment& ResultSet::segmentFor(size_t length)
{
    // The last segment is extended only while it ends exactly at openUsed_ in the open chunk;
    // otherwise a new segment begins there.
    const bool fits = open_ && openCapacity_ - openUsed_ >= length;
    if (fits && !segments_.empty() && segments_.back().chunk.get() == open_.get() &&
        segments_.back().bytes + segments_.back().used == open_.get() + openUsed_)
        return segments_.back();
    if (!fits) {
        // Example: capacities go 4096, 8192, and so on, up to 8 MiB. A 10 MiB row gets a 10 MiB
        // chunk.
        const size_t next = std::min(ChunkSize, std::max(FirstChunkSize, openCapacity_ * 2));
        openCapacity_ = std::max(next, length);
        // Not value-initialised: pages of the chunk are touched only when
        // rows are written into them.
        open_.reset(new char[openCapacity_]);
        openUsed_ = 0;
    }
    Segment s;
    s.chunk = open_;
    s.bytes = open_.get() + openUsed_;
    s.firstRow = rowCount_;
    // With no columns there are no offsets to narrow.
    s.wide = fields_.empty();
    segments_.push_back(std::move(s));
    return segments_.back();
}

void ResultSet::appendRow(const char* const* values, const unsigned long* lengths)
{
    const size_t columns = fields_.size();
    size_t length = 0;
    for (size_t i = 0; i < columns; ++i)
        length += values[i] ? lengths[i] : 0;
    if (length >= NullBit)
        throw std::length_error("result row too long");
    Segment& s = segmentFor(length);
    // Wide ends need the top bit free, so a segment's bytes stay below NullBit.
    if (s.used + length >= NullBit)
        throw std::length_error("result segment too long");
    char* to = open_.get() + openUsed_;
    const qsizetype local = s.rows;
    if (!s.wide) {
        const bool groupStarts = local % GroupRows == 0;
        // Bytes already in the current group; zero when this row starts a new group.
        const uint32_t groupUsed =
            groupStarts ? 0 : uint32_t(s.used - s.groupStart[size_t(local / GroupRows)]);
        // Example: a group holding 32000 bytes plus a 1000-byte row gives 33000 > 32767, so the
        // segment goes wide.
        if (groupUsed + length <= NarrowLimit) {
            if (groupStarts)
                s.groupStart.push_back(uint32_t(s.used));
            uint32_t end = groupUsed;
            for (size_t i = 0; i < columns; ++i) {
                if (values[i] == nullptr) {
                    s.narrowEnds.push_back(uint16_t(end | NarrowNullBit));
                    continue;
                }
                // end counts from the group's start, so end - groupUsed is the offset from this
                // row's first byte.
                std::memcpy(to + (end - groupUsed), values[i], lengths[i]);
                end += uint32_t(lengths[i]);
                s.narrowEnds.push_back(uint16_t(end));
            }
            s.used += length;
            openUsed_ += length;
            ++s.rows;
            ++rowCount_;
            return;
        }
        // The group would span more than 16-bit offsets reach: the segment
        // turns to 32-bit offsets from its first byte.
        s.wideEnds.reserve(s.narrowEnds.size() + columns);
        for (size_t i = 0; i < s.narrowEnds.size(); ++i) {
            const uint16_t e = s.narrowEnds[i];
            // Cell i lies in group i / columns / GroupRows. Adding that group's start turns its
            // offset into one from the segment's first byte, and the NULL mark is kept.
            const uint32_t base = s.groupStart[i / columns / size_t(GroupRows)];
            s.wideEnds.push_back((base + (e & NarrowLimit)) | ((e & NarrowNullBit) ? NullBit : 0));
        }
        s.narrowEnds = PodBuffer<uint16_t>();
        s.groupStart = PodBuffer<uint32_t>();
        s.wide = true;
    }
    // Wide ends count from the segment's first byte, continuing where its rows so far end.
    uint32_t end = uint32_t(s.used);
    for (size_t i = 0; i < columns; ++i) {
        if (values[i] == nullptr) {
            s.wideEnds.push_back(end | NullBit);
            continue;
        }
        std::memcpy(to + (end - s.used), values[i], lengths[i]);
        end += uint32_t(lengths[i]);
        s.wideEnds.push_back(end);
    }
    s.used += length;
    openUsed_ += length;
    ++s.rows;
    ++rowCount_;
}

ResultSet ResultSet::takeRows()
{
    ResultSet rows;
    // open_ stays here, so the taken rows are never written again, and later rows go into a new
    // segment behind them.
    rows.fields_ = fields_;
    rows.segments_ = std::move(segments_);
    rows.rowCount_ = rowCount_;
    rows.primaryKey_ = primaryKey_;
    segments_.clear();
    rowCount_ = 0;
    return rows;
}

void ResultSet::append(ResultSet&& block)
{
    // Only the column count is compared, not the fields themselves.
    if (block.fields_.size() != fields_.size())
        throw std::invalid_argument("appended rows have other fields");
    for (Segment& s : block.segments_) {
        if (s.rows == 0)
            continue;
        // Block rows are numbered after ours: with 100 rows here, a block segment starting at row
        // 0 now starts at 100.
        s.firstRow += rowCount_;
        segments_.push_back(std::move(s));
    }
    rowCount_ += block.rowCount_;
    block.segments_.clear();
    block.rowCount_ = 0;
}

} // namespace db
