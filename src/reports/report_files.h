#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The files of a report. All reports of all servers and databases lie
// directly in the Reports folder of the program folder. A report named `name`
// under the "reports" folder whose TreePath is `folderTreePath` has the base
// path Reports folder + folderTreePath + "." + name + ".", and the files
// base + "rpt" (the marker that makes it listed, INI), "sql" and "sqlafter"
// (text, CR LF line ends), "fr3" (page layout) and "param" (parameter rows in
// the binary table layout).
namespace reports {

// The program folder followed by "Reports/".
QString ReportsFolder();

// Reports folder + folder TreePath + "." + name + "." (ending with the dot).
QString ReportBasePath(const QString& folderTreePath, const QString& name);

struct ReportFileNames
{
    QString sql;
    QString sqlAfter;
    QString rpt;
    QString frf;
    QString param;
};
// The five files of the base path.
ReportFileNames ReportFiles(const QString& basePath);

// A name the user may give a report: not empty, none of the nine forbidden
// characters. Dots are allowed.
bool IsValidReportName(const QString& name);

// The ".rpt" file names in `reportsFolder` of the reports of the folder whose
// TreePath is given: names that start with the TreePath and a dot and end in
// ".rpt", with a report name between them. Regular files only, in name order.
QStringList ListReportFiles(const QString& reportsFolder, const QString& folderTreePath);

// The report name of a ".rpt" file of the folder; empty when the file name
// does not belong to it.
QString ReportNameFromFile(const QString& fileName, const QString& folderTreePath);

// Writes the creation time into the ".rpt" file: key "Created" of section
// "GLOBAL", the local date in the short and the time in the long format of
// the user's locale, with one space between. Other content of an existing file
// is kept; the file is replaced in one step. False when the existing file
// can't be read or the new one can't be written.
bool WriteReportMarker(const QString& rptFile);

// One parameter row of a report's ".param" file.
struct ReportParam
{
    std::optional<int> order; // missing: stored as an absent integer
    QString name;             // up to 32 characters
    QString type;             // up to 16
    QString defaultValue;     // up to 16
    QString inputText;        // up to 32

    bool operator==(const ReportParam&) const = default;
};

// The rows of a ".param" file in file order. Fields are found by name; a
// field the file lacks reads as empty (or missing, for Order). Nothing, with
// *error set, when the file can't be read or its content is incorrect.
std::optional<std::vector<ReportParam>> ReadParamFile(const QString& path, QString* error = nullptr);

// Replaces the ".param" file in one step with the five fields Order, Name,
// Type, DefaultValue and InputText and the rows in ascending Order (rows
// without an Order first; equal ones keep their order). Texts longer than
// their field are cut. False, with *error set, when the file can't be written.
bool WriteParamFile(const QString& path, const std::vector<ReportParam>& params, QString* error = nullptr);

} // namespace reports
