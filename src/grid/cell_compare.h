#pragma once

#include <QByteArrayView>

namespace db {
struct Field;
}

namespace grid {

// How the grid treats a column's bytes.
enum class ColumnKind
{
    Text,   // text, dates and times: compared as bytes, ASCII case ignored
    Number, // integers, decimals, floats: compared by value
    Bits,   // BIT: big-endian bytes, shown as an unsigned number
    Binary, // binary strings and BLOBs: never decoded, shown as a placeholder
};

ColumnKind columnKind(const db::Field& field);

// The number a numeric cell holds; 0 with *ok false when it isn't one.
double parseNumber(QByteArrayView text, bool* ok = nullptr);

// Three-way comparisons (<0, 0, >0) of two non-NULL cells.
// Numbers: by value; two decimals that round to the same double are told
// apart exactly by their digits.
int compareNumbers(QByteArrayView a, double av, QByteArrayView b, double bv);
// Bytes with the ASCII letters folded to lower case; a shorter prefix first.
int compareTextNoCase(QByteArrayView a, QByteArrayView b);
// Big-endian unsigned bytes of possibly different lengths.
int compareBits(QByteArrayView a, QByteArrayView b);
// The same for one column kind (Number parses each side).
int compareCells(ColumnKind kind, QByteArrayView a, QByteArrayView b);

// Whether `needle` occurs in / starts / equals `hay`, ASCII case ignored.
// A needle with non-ASCII bytes is matched by Unicode case folding.
bool containsNoCase(QByteArrayView hay, QByteArrayView needle);
bool startsWithNoCase(QByteArrayView hay, QByteArrayView needle);
bool equalsNoCase(QByteArrayView hay, QByteArrayView needle);

// The unsigned value of a BIT cell.
quint64 bitsValue(QByteArrayView bytes);

} // namespace grid
