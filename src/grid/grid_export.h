#pragma once

#include <QString>

#include <optional>
#include <vector>

class QTableView;

namespace grid {

class GridView;
class ResultModel;

// The file kinds a grid's rows are exported to.
enum class ExportFormat
{
    Excel, // .xlsx: numeric columns as numbers, everything else as text
    Html,  // one table; well-formed, so an XML reader reads it too
    Xml,   // <dataset> with the captions under <fields> and one <row> per row
           // of <value>s; a NULL is <value null="true"/>
    Text,  // tab-separated values, a first line of captions
};

// Which window exports: the save dialog's title says "dataset" or "table".
enum class ExportSource
{
    Dataset,
    Table,
};

// What the export command and its save dialog show for one format.
struct ExportKind
{
    QString caption;      // the command's caption ("Excel", "HTML", ...)
    QString extension;    // added to a chosen name that has none
    QString filter;       // the save dialog's filter, in Qt's form
    QString datasetTitle; // the dialog's title in an SQL window
    QString tableTitle;   // the dialog's title in a table window
};
const ExportKind& exportKind(ExportFormat format);
// Every format in menu order.
const std::vector<ExportFormat>& exportFormats();

// The rows that go into a file: every row of `model` in the order the grid
// shows them (sorted, filtered), the cells of `columns` in the given order,
// as the grid shows them (binary columns as their placeholder); a NULL
// becomes an empty cell, marked as NULL where the format can say so (HTML:
// class "null", shown as (NULL); XML: null="true"), so it stays apart from an
// empty string there. `title` names the document inside HTML and XML.
struct ExportTable
{
    const ResultModel& model;
    std::vector<int> columns;
    QString title;
};

// The columns `view` shows, in the order it shows them.
std::vector<int> shownColumns(const QTableView& view);

// Writes `table` to `path` in `format`, replacing the file only once all of
// it is written. Returns the reason when it fails; the file is then left as
// it was.
//
// The text file quotes a value holding a tab, a line break or a double quote
// in double quotes (a quote inside doubled), as spreadsheets read it; other
// values go as they are, and nothing is written before or after a row.
std::optional<QString> writeExport(ExportFormat format, const ExportTable& table, const QString& path);

// The export command of a window: asks for the file through the prompter
// (the title for `source`, `defaultName` offered), adds the format's
// extension to a name without one and writes the grid's rows and shown
// columns; a failure is shown as an error naming the file. Returns the file
// written; nothing when cancelled or failed.
std::optional<QString> exportGrid(const GridView& view, ExportFormat format, ExportSource source,
                                  const QString& defaultName, const QString& title);

} // namespace grid
