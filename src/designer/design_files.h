#pragma once

#include <QRect>
#include <QString>

#include <vector>

namespace store {
class BinaryTable;
}

namespace designer {

// The connection values of a design, all text as typed.
struct DesignValues
{
    QString Name;
    QString Host;
    QString Database;
    QString User;
    QString Pass;
    QString Port;

    bool operator==(const DesignValues&) const = default;
};

// One column of a table box.
struct DesignColumn
{
    int Ordinal = 0;
    QString Field;
    QString Type;
    QString Null;
    QString Default;
    bool Primary = false;
    bool Key = false;

    bool operator==(const DesignColumn&) const = default;
};

// What a table box holds and what the design file keeps of it.
struct TableBoxValues
{
    QString TableHost;
    QString TableDatabase;
    QString TableName;
    QString TableUser;
    QString TablePassword;
    QString TablePort;
    QRect geometry; // left, top, width and height on the canvas
    std::vector<DesignColumn> columns;

    bool operator==(const TableBoxValues&) const = default;
};

// The Designs folder below the program folder, ending with '/'.
QString DesignsFolder();

// Whether `name` may name a design file in the Designs folder: not empty, no
// path separator, none of the characters \ / : * ? " < > | and no control
// character (which an INI line cannot hold).
bool IsValidDesignName(const QString& name);

// The key of the "Tables" section for `key` of box `index`: "TableX000012".
QString TableKey(const QString& key, int index);

// The table file of a box: designsFolder + name + ".table." + host + "." +
// database + "." + table + ".dbt". Separators, '%' and NUL in these names are
// written as %2F, %5C, %25 and %00, so the file always lies in `designsFolder`.
QString TableFilePath(const QString& designsFolder, const QString& designName, const TableBoxValues& box);

// A box's column list as the seven-field table of a ".dbt" file, and back.
// Fields are found by name; a missing one reads as empty or false.
store::BinaryTable ColumnsToTable(const std::vector<DesignColumn>& columns);
std::vector<DesignColumn> ColumnsFromTable(const store::BinaryTable& table);

// Writes the design file at `path` (keys that are there are replaced in place,
// others stay) and one table file per box in `designsFolder`. Passwords are
// never written: "Pass" and every "TablePassword" hold an empty value.
// false with *error set when a file cannot be written, or when `path` exists
// but cannot be read (it is then left as it is).
bool SaveDesign(const QString& path, const DesignValues& design, const std::vector<TableBoxValues>& boxes,
                const QString& designsFolder, QString* error);

// Writes the "General" section of a new design file.
bool WriteNewDesignFile(const QString& path, const DesignValues& design);

// What LoadDesign read from a design file.
struct LoadedDesign
{
    DesignValues values; // a missing key reads as "ERROR"
    std::vector<TableBoxValues> boxes;
    // Set when a table file could not be read; the boxes before it are in `boxes`.
    QString fileError;
    // Name, Host, Database, User, Pass or Port read "ERROR".
    bool incomplete() const;
};

// Reads a design file: the "General" keys, then the "Tables" lines by
// position, eleven per box, with each box's column list from its table file.
LoadedDesign LoadDesign(const QString& path);

// The message for a design file whose "General" section is incomplete.
QString CantLoadDesignText();

} // namespace designer
