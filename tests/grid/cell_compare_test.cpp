// The comparisons sorting and filtering rest on.
#include "grid/cell_compare.h"

#include <QByteArray>

#include <gtest/gtest.h>

using grid::ColumnKind;

namespace {

// Folds any compareCells result to -1, 0 or 1, so the cases fix only the direction of an ordering
// and not its size; a return of 7 or of 1 both count as 1.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(CellCompare, ThreeWayByKind)
{
    // Each case names the column kind, two cell texts and the sign expected for a against b.
    struct Case
    {
        ColumnKind kind;
        QByteArray a;
        QByteArray b;
        int expected;
    } cases[] = {
        {ColumnKind::Number, "2", "10", -1},
        {ColumnKind::Number, "-5", "-10", 1},
        {ColumnKind::Number, "-0", "0", 0},
        {ColumnKind::Number, "0.10", "0.1", 0},
        {ColumnKind::Number, "007", "7", 0},
        {ColumnKind::Number, "1e3", "999", 1},
        {ColumnKind::Number, "+3", "3", 0},
        {ColumnKind::Number, "12345678901234567891", "12345678901234567890", 1},
        {ColumnKind::Number, "-12345678901234567891", "-12345678901234567890", -1},
        {ColumnKind::Number, "0.30000000000000000001", "0.3", 1},
        {ColumnKind::Text, "abc", "ABD", -1},
        {ColumnKind::Text, "ABC", "abc", 0},
        {ColumnKind::Text, "ab", "abc", -1},
        {ColumnKind::Text, "\xc3\xa9", "z", 1}, // bytes: é after every ASCII letter
        {ColumnKind::Text, "10", "9", -1},
        {ColumnKind::Bits, QByteArray("\x00\x05", 2), "\x04", 1},
        {ColumnKind::Bits, QByteArray("\x00\x04", 2), "\x04", 0},
        {ColumnKind::Binary, "a", "B", 1}, // binary: no case folding
    };
    // Every pair is compared both ways round, and the swapped call must give the opposite sign, so
    // an ordering that is right in one direction only still fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.toStdString() + " vs " + c.b.toStdString());
        EXPECT_EQ(sign(grid::compareCells(c.kind, c.a, c.b)), c.expected);
        EXPECT_EQ(sign(grid::compareCells(c.kind, c.b, c.a)), -c.expected);
    }
}

TEST(CellCompare, MatchingIgnoresCase)
{
    // Each case gives the expected answer of all three case-ignoring matchers for one text and
    // needle.
    struct Case
    {
        const char* hay;
        const char* needle;
        bool contains;
        bool startsWith;
        bool equals;
    } cases[] = {
        {"Hello World", "WORLD", true, false, false},
        {"Hello World", "hello", true, true, false},
        {"Hello", "HELLO", true, true, true},
        {"Hello", "", true, true, false},
        {"", "", true, true, true},
        {"Hel", "hello", false, false, false},
        {"\xc3\x84rger", "\xc3\xa4r", true, true, false}, // Ä / ä: Unicode folding for non-ASCII needles
        {"caf\xc3\xa9", "CAF\xc3\x89", true, true, true},
        {"aXbXc", "xc", true, false, false},
    };
    // An empty needle is contained in and starts every text, but equals only an empty text.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hay) + " / " + c.needle);
        EXPECT_EQ(grid::containsNoCase(c.hay, c.needle), c.contains);
        EXPECT_EQ(grid::startsWithNoCase(c.hay, c.needle), c.startsWith);
        EXPECT_EQ(grid::equalsNoCase(c.hay, c.needle), c.equals);
    }
}

} // namespace
