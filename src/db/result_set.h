#pragma once

#include "db/pod_buffer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace db {

// One column of a result as the server describes it.
struct Field
{
    QString name;     // the column's label in the result
    QString orgName;  // the column's name in its table, empty for expressions
    QString table;    // the table (or alias) the column comes from
    QString orgTable; // the real table name, empty for expressions and derived tables
    QString database;
    int type = 0;       // the client library's field type code
    unsigned flags = 0; // the client library's field flags
    unsigned long length = 0;
    unsigned decimals = 0;
    unsigned charset = 0; // 63 means binary

    bool isBinary() const { return charset == 63; }
    bool isNotNull() const;
    bool isPrimaryKeyPart() const;
    bool isNumeric() const;
    bool isBlobOrText() const;
};

// A whole result read into memory, kept compactly. The bytes of every cell
// of every row lie in a few large chunks; a run of rows within one chunk is
// a segment, which knows its first row and keeps one end offset per cell
// (top bit set for NULL). A segment's offsets take 16 bits, counted from the
// start of a group of GroupRows rows (one 32-bit start per group), as long
// as each group's bytes fit; otherwise 32 bits counted from the segment's
// first byte. Cells are converted to text only when asked for.
//
// Chunks are shared, never reallocated and never written where a row has
// been stored: a streaming read hands its rows over (takeRows) while it goes
// on writing into the same chunk behind them, and the result that receives
// them (append) takes the segments over without copying a byte. A copy of a
// result shares its chunks and writes its own new rows into a chunk of its
// own.
class ResultSet
{
public:
    ResultSet() = default;
    ResultSet(const ResultSet& other);
    ResultSet& operator=(const ResultSet& other);
    ResultSet(ResultSet&& other) noexcept;
    ResultSet& operator=(ResultSet&& other) noexcept;
    ~ResultSet() = default;

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const Field& field(int column) const { return fields_.at(static_cast<size_t>(column)); }
    const std::vector<Field>& fields() const { return fields_; }
    QStringList fieldNames() const;
    // Index of the field labelled `name` (case-insensitive), or -1.
    int fieldIndex(const QString& name) const;

    qsizetype rowCount() const { return rowCount_; }
    bool isEmpty() const { return rowCount() == 0; }

    bool isNull(qsizetype row, int column) const;
    // The cell's bytes exactly as the server sent them; empty for NULL.
    QByteArrayView raw(qsizetype row, int column) const;
    QByteArray bytes(qsizetype row, int column) const { return raw(row, column).toByteArray(); }
    // The cell decoded as UTF-8; an empty string for NULL.
    QString text(qsizetype row, int column) const;
    // An invalid QVariant for NULL, a QByteArray for binary columns, else text.
    QVariant value(qsizetype row, int column) const;

    // The database and table every column of the result comes from, when
    // they all come from one base table; empty otherwise.
    QString sourceDatabase() const;
    QString sourceTable() const;

    // The primary-key columns of the source table, in key order. Filled in
    // when the result was read, for results with a primary-key column.
    const QStringList& primaryKeyColumns() const { return primaryKey_; }
    void setPrimaryKeyColumns(QStringList columns) { primaryKey_ = std::move(columns); }

    // Bytes held by the row storage, for measurements.
    size_t storageBytes() const;

    // Filling, used by the connection that reads the result.
    void setFields(std::vector<Field> fields);
    // Appends one row; `values[i]` is nullptr for NULL.
    void appendRow(const char* const* values, const unsigned long* lengths);
    // Moves the rows appended so far into a result of their own (same
    // fields) and goes on appending behind them in the same chunk.
    ResultSet takeRows();
    // Appends every row of `block`, which has the same fields, by taking
    // over its storage.
    void append(ResultSet&& block);

    // Rows per group of 16-bit offsets.
    static constexpr qsizetype GroupRows = 16;

private:
    struct Segment
    {
        // Keeps the chunk alive; `bytes` is the segment's first byte in it.
        std::shared_ptr<const char[]> chunk;
        const char* bytes = nullptr;
        size_t used = 0; // bytes of the segment's rows
        qsizetype firstRow = 0;
        qsizetype rows = 0;
        bool wide = false;
        PodBuffer<uint16_t> narrowEnds; // per cell, from its group's start
        PodBuffer<uint32_t> groupStart; // per group, from `bytes`
        PodBuffer<uint32_t> wideEnds;   // per cell, from `bytes`
    };
    struct Cell
    {
        const char* data;
        uint32_t length;
        bool null;
    };
    Cell cell(qsizetype row, int column) const;
    const Segment& segmentOf(qsizetype row) const;
    // The segment the next row of `length` bytes goes into.
    Segment& segmentFor(size_t length);

    std::vector<Field> fields_;
    std::vector<Segment> segments_; // by first row
    qsizetype rowCount_ = 0;
    // The chunk this result appends to, shared with the segments stored in
    // it; only bytes past openUsed_ are written.
    std::shared_ptr<char[]> open_;
    size_t openCapacity_ = 0;
    size_t openUsed_ = 0;
    QStringList primaryKey_;
};

} // namespace db
