/*
 * Maps a report's folder TreePath and name to the paths of its files in the Reports folder, lists
 * a folder's reports from the ".rpt" marker files there, stamps a marker with its creation time,
 * and reads and writes the parameter rows kept in a binary table. ReportBasePath builds the base
 * from ReportsFolder, and ReportFiles appends the five suffixes to it. ListReportFiles keeps only
 * the names that ReportNameFromFile accepts for the folder. Parameter fields are matched by name
 * on reading and written in the fixed order of paramFields().
 */
#include "reports/report_files.h"

#include "sql/saved_sql.h"
#include "store/binary_table.h"
#include "store/ini_file.h"
#include "store/options.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace reports {

namespace {

const QString kRptSuffix = QStringLiteral(".rpt");

const QString kOrder = QStringLiteral("Order");
const QString kName = QStringLiteral("Name");
const QString kType = QStringLiteral("Type");
const QString kDefaultValue = QStringLiteral("DefaultValue");
const QString kInputText = QStringLiteral("InputText");

// The five columns of a ".param" file, each with its type and size for store::BinaryTable, in the
// order WriteParamFile fills each row.
std::vector<store::BinaryTable::Field> paramFields()
{
    using T = store::BinaryTable;
    return {{kOrder, T::Integer, 4},
            {kName, T::String, 33},
            {kType, T::String, 17},
            {kDefaultValue, T::String, 17},
            {kInputText, T::String, 33}};
}

// A negative index (a field the file lacks) or a row shorter than the index reads as an empty
// string instead of indexing out of range.
QString textAt(const store::BinaryTable::Row& row, int index)
{
    return index >= 0 && size_t(index) < row.size() ? row[size_t(index)].toString() : QString();
}

} // namespace

QString ReportsFolder()
{
    return store::programFolder() + QStringLiteral("Reports/");
}

QString ReportBasePath(const QString& folderTreePath, const QString& name)
{
    return ReportsFolder() + folderTreePath + QLatin1Char('.') + name + QLatin1Char('.');
}

ReportFileNames ReportFiles(const QString& basePath)
{
    return {basePath + QStringLiteral("sql"), basePath + QStringLiteral("sqlafter"),
            basePath + QStringLiteral("rpt"), basePath + QStringLiteral("fr3"),
            basePath + QStringLiteral("param")};
}

bool IsValidReportName(const QString& name)
{
    return sql::IsValidSqlName(name);
}

QString ReportNameFromFile(const QString& fileName, const QString& folderTreePath)
{
    const QString head = folderTreePath + QLatin1Char('.');
    // Example: TreePath "A.B" and file "A.B.Sales.rpt" give a head "A.B." of 4 characters and a
    // file of 13; 13 > 4 + 4, and mid(4, 5) gives "Sales". "A.B..rpt" fails the length check, so
    // the name is never empty. Names may hold dots, so TreePath "A" also yields "B.Sales" from
    // that file.
    if (!fileName.startsWith(head) || !fileName.endsWith(kRptSuffix) ||
        fileName.size() <= head.size() + kRptSuffix.size())
        return {};
    return fileName.mid(head.size(), fileName.size() - head.size() - kRptSuffix.size());
}

QStringList ListReportFiles(const QString& reportsFolder, const QString& folderTreePath)
{
    const QDir dir(reportsFolder);
    // The file system keeps its entries in no particular order. Plain string
    // comparison: the TreePath is matched as it stands, without any pattern.
    QStringList files = dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    files.sort(Qt::CaseSensitive);
    QStringList matches;
    for (const QString& file : std::as_const(files)) {
        // The name test runs first; the file check then drops directories and other entries that
        // are not regular files. QDir::Hidden keeps hidden files in the listing.
        if (!ReportNameFromFile(file, folderTreePath).isEmpty() && QFileInfo(dir.filePath(file)).isFile())
            matches << file;
    }
    return matches;
}

bool WriteReportMarker(const QString& rptFile)
{
    store::IniFile ini;
    // A missing file starts from an empty IniFile, so a new marker holds only the GLOBAL Created
    // key.
    if (QFileInfo::exists(rptFile)) {
        bool ok = false;
        ini = store::IniFile::load(rptFile, &ok);
        if (!ok)
            return false; // never replace a file whose content could not be kept
    }
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    ini.setValue(QStringLiteral("GLOBAL"), QStringLiteral("Created"),
                 locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                     locale.toString(now.time(), QLocale::LongFormat));
    return ini.save(rptFile);
}

std::optional<std::vector<ReportParam>> ReadParamFile(const QString& path, QString* error)
{
    const std::optional<store::BinaryTable> table = store::BinaryTable::read(path, error);
    if (!table)
        return std::nullopt;
    // Indexes are looked up once by name, so files with the fields in another order, or with extra
    // fields, still read; a missing field gives a negative index.
    const int order = table->fieldIndex(kOrder);
    const int name = table->fieldIndex(kName);
    const int type = table->fieldIndex(kType);
    const int defaultValue = table->fieldIndex(kDefaultValue);
    const int inputText = table->fieldIndex(kInputText);

    std::vector<ReportParam> params;
    params.reserve(table->rows.size());
    for (const store::BinaryTable::Row& row : table->rows) {
        ReportParam param;
        // Order stays unset when the field is missing, null in this row or not convertible to int,
        // so such a row sorts first on the next write.
        if (order >= 0 && size_t(order) < row.size() && row[size_t(order)].isValid()) {
            bool ok = false;
            const int value = row[size_t(order)].toInt(&ok);
            if (ok)
                param.order = value;
        }
        param.name = textAt(row, name);
        param.type = textAt(row, type);
        param.defaultValue = textAt(row, defaultValue);
        param.inputText = textAt(row, inputText);
        params.push_back(std::move(param));
    }
    return params;
}

bool WriteParamFile(const QString& path, const std::vector<ReportParam>& params, QString* error)
{
    // Sorts a copy, so the caller's vector keeps its order. Example: orders (2, none, 1, 2) are
    // written as none, 1, 2, 2, with the two 2s in their input order.
    std::vector<ReportParam> sorted = params;
    // std::optional orders a missing value before every present one.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ReportParam& a, const ReportParam& b) { return a.order < b.order; });

    store::BinaryTable table;
    table.fields = paramFields();
    table.rows.reserve(sorted.size());
    for (const ReportParam& param : sorted) {
        // A missing order becomes an invalid QVariant, which ReadParamFile turns back into an
        // empty optional; the values follow the order of paramFields().
        table.rows.push_back({param.order ? QVariant(*param.order) : QVariant(), param.name, param.type,
                              param.defaultValue, param.inputText});
    }
    return table.write(path, error);
}

} // namespace reports
