#pragma once

#include "db/result_set.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <optional>
#include <ostream>
#include <vector>

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace gridtest {

// Type codes of the client library, for building results without a server.
enum : int
{
    Long = 3,
    Double = 5,
    LongLong = 8,
    Date = 10,
    NewDecimal = 246,
    Blob = 252,
    VarString = 253,
    Bit = 16,
};

struct Col
{
    const char* name;
    int type = VarString;
    unsigned charset = 45; // utf8mb4; 63 is binary
};

using Cell = std::optional<QByteArray>;
inline const Cell Null = std::nullopt;

inline Cell v(const char* text)
{
    return QByteArray(text);
}

// A result with the given columns and rows; a nullopt cell is NULL.
inline db::ResultSet makeResult(std::initializer_list<Col> columns,
                                std::initializer_list<std::vector<Cell>> rows)
{
    db::ResultSet r;
    std::vector<db::Field> fields;
    for (const Col& c : columns) {
        db::Field f;
        f.name = QString::fromUtf8(c.name);
        f.type = c.type;
        f.charset = c.charset;
        fields.push_back(f);
    }
    r.setFields(std::move(fields));
    for (const std::vector<Cell>& row : rows) {
        std::vector<const char*> values;
        std::vector<unsigned long> lengths;
        for (const Cell& cell : row) {
            values.push_back(cell ? cell->constData() : nullptr);
            lengths.push_back(cell ? static_cast<unsigned long>(cell->size()) : 0);
        }
        r.appendRow(values.data(), lengths.data());
    }
    return r;
}

} // namespace gridtest
