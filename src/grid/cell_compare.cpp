/*
 * Decides how the grid orders and matches a column's raw cell bytes. columnKind sorts a field into
 * one of four kinds by its type code and charset. compareCells then dispatches on that kind:
 * numbers by parsed double with an exact digit tie-break, BIT values as unsigned big-endian bytes,
 * binary values as plain bytes, and everything else as bytes with ASCII letters folded. The NoCase
 * search helpers fold ASCII byte by byte and fall back to QString case-insensitive matching only
 * when the needle holds non-ASCII bytes. No function here keeps state.
 */
#include "grid/cell_compare.h"

#include "db/result_set.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace grid {

namespace {

// The client library's type codes the grid cares about.
enum : int
{
    TypeBit = 16,
    TypeTinyBlob = 249,
    TypeGeometry = 255,
    TypeVarchar = 15,
    TypeVarString = 253,
    TypeString = 254,
    BinaryCharset = 63,
};

// Folds only A to Z; bytes of 0x80 and above pass through unchanged, so folded comparisons never
// alter a UTF-8 multibyte character.
constexpr unsigned char lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Tells whether byte-wise folding is enough: an ASCII needle can only match ASCII bytes in UTF-8
// text.
bool isAscii(QByteArrayView s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A plain decimal: optional sign, digits, optional fraction. Anything else
// (exponents, "inf") is left to the double comparison.
struct Decimal
{
    bool negative = false;
    QByteArrayView whole;    // without leading zeros
    QByteArrayView fraction; // without trailing zeros
};

// Accepts only an optional sign, digits, and an optional dot followed by digits; any other byte
// fails. Example: "-007.50" gives negative, whole "7", fraction "5". A lone "-" or "." reads as
// zero.
bool readDecimal(QByteArrayView s, Decimal& d)
{
    qsizetype i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        d.negative = s[i] == '-';
        ++i;
    }
    const qsizetype wholeStart = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    QByteArrayView whole = s.sliced(wholeStart, i - wholeStart);
    QByteArrayView fraction;
    if (i < s.size() && s[i] == '.') {
        const qsizetype fracStart = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        fraction = s.sliced(fracStart, i - fracStart);
    }
    if (i != s.size())
        return false;
    while (!whole.isEmpty() && whole.front() == '0')
        whole = whole.sliced(1);
    while (!fraction.isEmpty() && fraction.back() == '0')
        fraction.chop(1);
    d.whole = whole;
    d.fraction = fraction;
    if (whole.isEmpty() && fraction.isEmpty())
        d.negative = false; // -0
    return true;
}

// Compares absolute values. With leading zeros gone, a longer whole part is the bigger number (10
// beats 9), and equal lengths compare byte by byte. Fractions compare as bytes, so "5" (0.5) beats
// "49" and loses to "51".
int compareMagnitude(const Decimal& a, const Decimal& b)
{
    if (a.whole.size() != b.whole.size())
        return a.whole.size() < b.whole.size() ? -1 : 1;
    if (int c = a.whole.compare(b.whole); c != 0)
        return c;
    return a.fraction.compare(b.fraction); // trailing zeros gone: plain byte order works
}

// Returns 0 when either side isn't a plain decimal, so such values count as equal once their
// doubles are. Opposite signs settle the order at once; for two negatives the magnitude order is
// reversed.
int compareDecimals(QByteArrayView a, QByteArrayView b)
{
    Decimal da;
    Decimal db;
    if (!readDecimal(a, da) || !readDecimal(b, db))
        return 0;
    if (da.negative != db.negative)
        return da.negative ? -1 : 1;
    const int c = compareMagnitude(da, db);
    return da.negative ? -c : c;
}

int sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

ColumnKind columnKind(const db::Field& field)
{
    if (field.type == TypeBit)
        return ColumnKind::Bits;
    if (field.isNumeric())
        return ColumnKind::Number;
    const bool stringType =
        (field.type >= TypeTinyBlob && field.type <= TypeGeometry) || field.type == TypeVarchar;
    if (field.type == TypeGeometry || (stringType && field.charset == BinaryCharset))
        return ColumnKind::Binary;
    return ColumnKind::Text;
}

// The '+' is skipped because std::from_chars rejects a leading plus. Leading spaces, any trailing
// byte or an empty text make it not a number.
double parseNumber(QByteArrayView text, bool* ok)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    const bool good = ec == std::errc() && ptr == end && begin != end;
    if (ok)
        *ok = good;
    return good ? value : 0.0;
}

// The doubles decide first, and the digits decide only when the doubles are equal. Example:
// 9007199254740993 and 9007199254740992 become the same double, so compareDecimals ranks the first
// higher by its last digit.
int compareNumbers(QByteArrayView a, double av, QByteArrayView b, double bv)
{
    if (av < bv)
        return -1;
    if (bv < av)
        return 1;
    if (a == b)
        return 0;
    return compareDecimals(a, b);
}

int compareTextNoCase(QByteArrayView a, QByteArrayView b)
{
    // Compares the common prefix with letters folded; if that matches, the shorter text sorts
    // first, e.g. "ab" before "ABc".
    const qsizetype n = std::min(a.size(), b.size());
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char ca = lower(pa[i]);
        const unsigned char cb = lower(pb[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Leading zero bytes carry no value, so once they are dropped the longer value is the larger.
// Example: bytes 00 05 against 04 become 05 against 04, and 05 wins.
int compareBits(QByteArrayView a, QByteArrayView b)
{
    while (!a.isEmpty() && a.front() == '\0')
        a = a.sliced(1);
    while (!b.isEmpty() && b.front() == '\0')
        b = b.sliced(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return sign(a.compare(b));
}

int compareCells(ColumnKind kind, QByteArrayView a, QByteArrayView b)
{
    switch (kind) {
    case ColumnKind::Number:
        return compareNumbers(a, parseNumber(a), b, parseNumber(b));
    case ColumnKind::Bits:
        return compareBits(a, b);
    case ColumnKind::Binary:
        // Binary values compare as raw bytes with case kept; sign() turns the result into -1, 0 or
        // 1.
        return sign(a.compare(b));
    case ColumnKind::Text:
        break;
    }
    return compareTextNoCase(a, b);
}

bool startsWithNoCase(QByteArrayView hay, QByteArrayView needle)
{
    if (!isAscii(needle))
        return QString::fromUtf8(hay).startsWith(QString::fromUtf8(needle), Qt::CaseInsensitive);
    // The size test comes first so that first() never reads past the end of hay.
    return needle.size() <= hay.size() && compareTextNoCase(hay.first(needle.size()), needle) == 0;
}

bool equalsNoCase(QByteArrayView hay, QByteArrayView needle)
{
    if (!isAscii(needle))
        return QString::fromUtf8(hay).compare(QString::fromUtf8(needle), Qt::CaseInsensitive) == 0;
    return compareTextNoCase(hay, needle) == 0;
}

bool containsNoCase(QByteArrayView hay, QByteArrayView needle)
{
    if (!isAscii(needle))
        return QString::fromUtf8(hay).contains(QString::fromUtf8(needle), Qt::CaseInsensitive);
    // An empty needle occurs in every text, even an empty one.
    if (needle.isEmpty())
        return true;
    const auto* h = reinterpret_cast<const unsigned char*>(hay.data());
    const auto* n = reinterpret_cast<const unsigned char*>(needle.data());
    const unsigned char first = lower(n[0]);
    // The bound keeps h[i + j] inside hay. Each position whose first byte matches is then checked
    // byte by byte.
    for (qsizetype i = 0; i + needle.size() <= hay.size(); ++i) {
        if (lower(h[i]) != first)
            continue;
        qsizetype j = 1;
        while (j < needle.size() && lower(h[i + j]) == lower(n[j]))
            ++j;
        if (j == needle.size())
            return true;
    }
    return false;
}

// Shifts each byte in from the right, so bytes 01 02 give 258. A value longer than eight bytes
// keeps only its last eight.
quint64 bitsValue(QByteArrayView bytes)
{
    quint64 v = 0;
    for (char c : bytes)
        v = (v << 8) | static_cast<unsigned char>(c);
    return v;
}

} // namespace grid
