// Grid filter files: the criteria read from a file write back to bytes that
// read as the same criteria, and writing those again gives the same bytes.
#include "fuzz_support.h"

#include "grid/column_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    const std::optional<std::vector<grid::ColumnFilter>> filters = grid::readFilters(input);
    if (!filters)
        return 0;
    for (const grid::ColumnFilter& f : *filters) {
        FUZZ_CHECK(grid::filterOpFromName(grid::filterOpName(f.op)) == f.op);
        // Every condition that was read can be tested on cells.
        for (const grid::ColumnKind kind : {grid::ColumnKind::Number, grid::ColumnKind::Text}) {
            const grid::CellMatcher matcher(f, kind);
            FUZZ_CHECK(matcher.matches(true, {}) == (f.op == grid::FilterOp::IsNull));
            matcher.matches(false, f.value.toUtf8());
            matcher.matches(false, input.left(16));
        }
    }
    const QByteArray written = grid::writeFilters(*filters);
    const std::optional<std::vector<grid::ColumnFilter>> reread = grid::readFilters(written);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(*reread == *filters);
    FUZZ_CHECK(grid::writeFilters(*reread) == written);
    return 0;
}
