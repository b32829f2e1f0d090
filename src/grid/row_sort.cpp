/*
 * Reorders row numbers by one column's cells. NULL cells are set apart first, and the remaining
 * cells get a key suited to the column kind. A stable sort of those keys gives the new order. Text
 * keys pack the first 16 case-folded bytes into two integers and number keys hold the parsed
 * double; both read the cells only when keys tie. Other kinds sort bare indexes with compareCells.
 * The sorted indexes are then mapped back to row values, with the NULL group placed before or
 * after them.
 */
#include "grid/row_sort.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace grid {

namespace {

// Lowercases ASCII A to Z only; every other byte, including each byte of a multi-byte UTF-8
// character, is returned unchanged.
constexpr unsigned char fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

constexpr qsizetype PrefixBytes = 16;

struct TextKey
{
    uint64_t high;
    uint64_t low;
    uint32_t index; // into rows/cells
    uint32_t length;
};

// Packs 8 folded bytes from `from`, the first byte the most significant, so integer order matches
// byte order; positions past the end add zero bytes, e.g. "Ab" becomes 'a', 'b' and six zeros.
uint64_t packFolded(QByteArrayView s, qsizetype from)
{
    uint64_t v = 0;
    for (qsizetype i = from; i < from + 8; ++i)
        v = (v << 8) | (i < s.size() ? fold(static_cast<unsigned char>(s[i])) : 0u);
    return v;
}

struct NumberKey
{
    double value;
    uint32_t index;
    uint32_t exact; // the text is a plain integer a double holds exactly
};

// Digits with an optional minus sign, short enough to be exact in a double.
bool isExactInteger(QByteArrayView s)
{
    // A leading '-' is skipped. Both "" and "-" return false, and so does anything over 15 digits,
    // since 15-digit integers stay below 2^53 where a double is exact. "-123" returns true and
    // "1.0" false.
    qsizetype i = !s.isEmpty() && s[0] == '-' ? 1 : 0;
    if (i == s.size() || s.size() - i > 15)
        return false;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
    }
    return true;
}

// Descending swaps the arguments instead of negating the result, so equal keys still compare false
// both ways and stable_sort keeps their original order.
template <typename Key, typename Less> void sortKeys(std::vector<Key>& keys, bool descending, Less less)
{
    if (descending)
        std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) { return less(b, a); });
    else
        std::stable_sort(keys.begin(), keys.end(), less);
}

} // namespace

void sortRowsByCells(std::vector<qsizetype>& rows, ColumnKind kind, const std::vector<SortCell>& cells,
                     bool descending)
{
    // Both vectors hold positions into rows and cells, not row values; cells must have an entry
    // for every position below rows.size().
    std::vector<uint32_t> nulls;
    std::vector<uint32_t> sorted; // indexes of the non-NULL cells, in their new order
    sorted.reserve(rows.size());

    if (kind == ColumnKind::Text) {
        std::vector<TextKey> keys;
        keys.reserve(rows.size());
        for (uint32_t i = 0; i < rows.size(); ++i) {
            const QByteArrayView s = cells[i].bytes;
            if (cells[i].isNull)
                nulls.push_back(i);
            else
                keys.push_back({packFolded(s, 0), packFolded(s, 8), i,
                                uint32_t(std::min<qsizetype>(s.size(), UINT32_MAX))});
        }
        // The packed prefixes decide most pairs with two integer compares and no access to the
        // cell bytes.
        sortKeys(keys, descending, [&](const TextKey& a, const TextKey& b) {
            if (a.high != b.high)
                return a.high < b.high;
            if (a.low != b.low)
                return a.low < b.low;
            // When neither text runs past the packed 16 bytes the keys hold them whole, so only
            // trailing zero bytes can still differ and length settles them; "Ab" and "aB" compare
            // equal and keep their order.
            if (a.length <= PrefixBytes && b.length <= PrefixBytes)
                return a.length < b.length;
            // Equal prefixes with a longer text need the full case-insensitive comparison of both
            // cells.
            return compareTextNoCase(cells[a.index].bytes, cells[b.index].bytes) < 0;
        });
        for (const TextKey& k : keys)
            sorted.push_back(k.index);
    } else if (kind == ColumnKind::Number) {
        std::vector<NumberKey> keys;
        keys.reserve(rows.size());
        for (uint32_t i = 0; i < rows.size(); ++i) {
            if (cells[i].isNull) {
                nulls.push_back(i);
                continue;
            }
            const QByteArrayView s = cells[i].bytes;
            keys.push_back({parseNumber(s), i, isExactInteger(s) ? 1u : 0u});
        }
        sortKeys(keys, descending, [&](const NumberKey& a, const NumberKey& b) {
            // Two plain integers with the same double are the same number and stay equal without
            // reading text; any other tie, such as a decimal text, goes to compareNumbers with the
            // texts.
            if (a.value != b.value)
                return a.value < b.value;
            if (a.exact && b.exact)
                return false;
            return compareNumbers(cells[a.index].bytes, a.value, cells[b.index].bytes, b.value) < 0;
        });
        for (const NumberKey& k : keys)
            sorted.push_back(k.index);
    } else {
        // Kinds without a packed key sort the indexes directly, reading both cells for every
        // comparison.
        for (uint32_t i = 0; i < rows.size(); ++i) {
            if (cells[i].isNull)
                nulls.push_back(i);
            else
                sorted.push_back(i);
        }
        sortKeys(sorted, descending, [&](uint32_t a, uint32_t b) {
            return compareCells(kind, cells[a].bytes, cells[b].bytes) < 0;
        });
    }

    std::vector<qsizetype> result;
    result.reserve(rows.size());
    auto append = [&](const std::vector<uint32_t>& indexes) {
        for (uint32_t i : indexes)
            result.push_back(rows[i]);
    };
    // NULLs go first when ascending and last when descending, each group in its sorted or original
    // order.
    if (descending) {
        append(sorted);
        append(nulls);
    } else {
        append(nulls);
        append(sorted);
    }
    rows = std::move(result);
}

} // namespace grid
