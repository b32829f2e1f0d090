#pragma once

#include "reports/report_files.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// A report's parameters: the rows of its ".param" file, the prompts that
// fill them in before a run, and the rows the edit window collects from the
// markers in its SQL.
namespace reports {

using ParamRows = std::vector<ReportParam>;

// The parameter types a prompt is shown for, exactly as stored in `Type`.
inline constexpr char kTextType[] = "Text";
inline constexpr char kNumberType[] = "Number";
inline constexpr char kDateType[] = "Date";

// (Re)loads `params` from `paramFile`. A missing file leaves the rows of an
// earlier load as they are and returns true. A file that can't be read
// leaves them too and returns false with *error set.
bool LoadParams(const QString& paramFile, ParamRows& params, QString* error);

// The report SQL `sqlList` (lines ended by CR LF) with each row's token
// replaced by the value the user gives for it, row by row; later rows work on
// the text as earlier rows left it. A row's token is `begin` + Name + `end`
// when that occurs in the text, else its bare Name (also inside longer
// words); a row whose token occurs nowhere is not asked for. "Text" and
// "Number" rows are asked for through the Prompter's text input, "Date" rows
// through its date input (value year-month-day, and " hh:mm:ss" when the
// time isn't midnight); a row of any other type is not asked for and its
// token stays as it is. Values go in as typed: the report SQL is the user's
// own. Empty when the SQL is empty or the user cancels a prompt; no later
// row is asked then.
QString SubstituteParams(const QStringList& sqlList, const ParamRows& params, const QString& begin,
                         const QString& end);

// The text a "Date" prompt gives for `value`.
QString DateParamValue(const QDateTime& value);

// Appends a "Text" row, Order = row count, for every name between `begin`
// and the next `end` in `sql` that no row has yet. Names with nothing between
// the markers are skipped, and so is a begin marker with no end marker after
// it. Returns how many rows were added.
int CollectParams(const QString& sql, const QString& begin, const QString& end, ParamRows& rows);

// Puts `rows` in prompting order: ascending Order (a missing Order first),
// equal ones in their present order. Returns, for each new place, the row's
// old index.
std::vector<size_t> SortParams(ParamRows& rows);

// Moves the row at `index` of the sorted `rows` one place up (`step` -1) or
// down (+1) by Order: with k its Order, the row next to it by Order (k + step)
// takes k and it takes k + step; with no row at k + step it only takes that
// Order. Nothing on the first row going up or the last going down. The rows
// are sorted again afterwards; returns the moved row's new index, or -1 when
// nothing moved. *permutation, when given, gets the sort's old indexes.
int MoveParam(ParamRows& rows, int index, int step, std::vector<size_t>* permutation = nullptr);

} // namespace reports
