#pragma once

#include "db/pod_buffer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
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

// A whole result read into memory. Rows are kept compactly: the bytes of
// every cell of every row in a few large chunks, one 32-bit start per row
// (within its chunk) and one 32-bit end offset per cell (relative to the row
// start, top bit set for NULL); each chunk knows its first row.
// Cells are converted to text only when asked for.
class ResultSet
{
public:
    ResultSet() = default;

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const Field& field(int column) const { return fields_.at(static_cast<size_t>(column)); }
    const std::vector<Field>& fields() const { return fields_; }
    QStringList fieldNames() const;
    // Index of the field labelled `name` (case-insensitive), or -1.
    int fieldIndex(const QString& name) const;

    qsizetype rowCount() const { return qsizetype(rowStart_.size()); }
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
    void reserveRows(size_t rows);
    // Appends one row; `values[i]` is nullptr for NULL.
    void appendRow(const char* const* values, const unsigned long* lengths);
    // Appends every row of `block`, which has the same fields (a streaming
    // read hands its rows over in blocks). The cell bytes are copied into
    // this result's chunks, so the block can go right after.
    void append(const ResultSet& block);

private:
    size_t cellIndex(qsizetype row, int column) const;
    // Room for `length` more bytes in the last chunk, for the row about to
    // be appended; a new chunk when needed.
    std::vector<char>& chunkFor(size_t length);
    // The chunk that holds `row`.
    size_t chunkOf(qsizetype row) const;

    static constexpr uint32_t NullBit = 0x80000000u;

    std::vector<Field> fields_;
    // Cell bytes, row after row, in chunks; a row never crosses a chunk and a
    // chunk never grows past its reserve (so it is never copied).
    static constexpr size_t FirstChunkSize = size_t(4) << 10;
    static constexpr size_t ChunkSize = size_t(8) << 20;
    std::vector<std::vector<char>> chunks_;
    std::vector<qsizetype> chunkFirstRow_; // per chunk, ascending
    PodBuffer<uint32_t> rowStart_;         // per row, within its chunk
    PodBuffer<uint32_t> cellEnd_;
    QStringList primaryKey_;
};

} // namespace db
