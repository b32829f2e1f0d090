/*
 * Ties each export format to its dialog texts and its writer, and runs the export command.
 * exportGrid() asks for a path, adds the format's extension when the name has none, and calls
 * writeExport() under a busy cursor with the model, the view's shown columns and the title;
 * writeExport() passes the work to one writer. The writers share cellText(), caption() and
 * OutputFile. OutputFile keeps the first error from opening or writing, and its commit() either
 * commits the QSaveFile or cancels it, so each writer ends with one commit() call.
 */
#include "grid/grid_export.h"

#include "grid/export_writers.h"
#include "grid/grid_view.h"
#include "grid/result_model.h"
#include "ui/busy_cursor.h"
#include "ui/prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>

namespace grid {

namespace {

} // namespace

// Text, and any value not listed, falls back to the text kind.
const ExportKind& exportKind(ExportFormat format)
{
    static const ExportKind excel{
        QStringLiteral("Excel"),
        QStringLiteral("xlsx"),
        QStringLiteral("MSExcel (xlsx) (*.xlsx)"),
        QStringLiteral("Export dataset to MS Excel"),
        QStringLiteral("Export table to MS Excel"),
    };
    static const ExportKind html{
        QStringLiteral("HTML"),
        QStringLiteral("html"),
        QStringLiteral("HTML (html) (*.html)"),
        QStringLiteral("Export dataset to HTML"),
        QStringLiteral("Export table to HTML"),
    };
    static const ExportKind xml{
        QStringLiteral("XML"),
        QStringLiteral("xml"),
        QStringLiteral("XML (xml) (*.xml)"),
        QStringLiteral("Export dataset to XML"),
        QStringLiteral("Export table to XML"),
    };
    static const ExportKind text{
        QStringLiteral("Text"),
        QStringLiteral("txt"),
        QStringLiteral("Text (txt) (*.txt)"),
        QStringLiteral("Export dataset to Text file"),
        QStringLiteral("Export table to Text file"),
    };
    switch (format) {
    case ExportFormat::Excel:
        return excel;
    case ExportFormat::Html:
        return html;
    case ExportFormat::Xml:
        return xml;
    case ExportFormat::Text:
        break;
    }
    return text;
}

const std::vector<ExportFormat>& exportFormats()
{
    static const std::vector<ExportFormat> all{ExportFormat::Excel, ExportFormat::Html, ExportFormat::Xml,
                                               ExportFormat::Text};
    return all;
}

std::vector<int> shownColumns(const QTableView& view)
{
    std::vector<int> columns;
    const QHeaderView* header = view.horizontalHeader();
    // Walks visual positions so that moved columns come out in their shown order; logicalIndex()
    // maps each position back to its model column.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !header->isSectionHidden(logical))
            columns.push_back(logical);
    }
    return columns;
}

std::optional<QString> writeExport(ExportFormat format, const ExportTable& table, const QString& path)
{
    switch (format) {
    case ExportFormat::Excel:
        return exporting::writeExcel(table, path);
    case ExportFormat::Html:
        return exporting::writeHtml(table, path);
    case ExportFormat::Xml:
        return exporting::writeXml(table, path);
    case ExportFormat::Text:
        break;
    }
    return exporting::writeText(table, path);
}

std::optional<QString> exportGrid(const GridView& view, ExportFormat format, ExportSource source,
                                  const QString& defaultName, const QString& title)
{
    const ResultModel* model = view.resultModel();
    if (!model)
        return std::nullopt;
    const ExportKind& kind = exportKind(format);
    const QString dialogTitle = source == ExportSource::Dataset ? kind.datasetTitle : kind.tableTitle;
    std::optional<QString> path = ui::prompter().saveFile(dialogTitle, defaultName, kind.filter);
    if (!path || path->isEmpty())
        return std::nullopt;
    // A name that already has any suffix keeps it: report.csv stays as it is, while report becomes
    // report.xlsx for Excel.
    if (QFileInfo(*path).suffix().isEmpty())
        *path += QLatin1Char('.') + kind.extension;

    std::optional<QString> failure;
    {
        // Scoped so that the busy cursor is gone before the error dialog appears.
        const ui::BusyCursor busy;
        failure = writeExport(format, {*model, shownColumns(view), title}, *path);
    }
    if (failure) {
        ui::prompter().error(
            QStringLiteral("Can't write the file %1:\r\n%2").arg(QDir::toNativeSeparators(*path), *failure));
        return std::nullopt;
    }
    return path;
}

namespace exporting {

QString cellText(const ExportTable& table, int row, int column)
{
    // A NULL always gives an empty string, whatever the model's cellText() would return for it.
    return table.model.isNull(row, column) ? QString() : table.model.cellText(row, column);
}

QString caption(const ExportTable& table, int column)
{
    return table.model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

OutputFile::OutputFile(const QString& path) : file_(path)
{
    // A failed open is kept as the error, so every later write is skipped and commit() reports the
    // open failure.
    if (!file_.open(QIODevice::WriteOnly))
        error_ = file_.errorString();
}

void OutputFile::write(const QByteArray& bytes)
{
    // A short write also counts as a failure. Once an error is set, later writes do nothing, so
    // the first reason is the one kept.
    if (!error_ && file_.write(bytes) != bytes.size())
        error_ = file_.errorString();
}

std::optional<QString> OutputFile::commit()
{
    if (error_) {
        // Discards the temporary file, so the existing file at the path stays untouched.
        file_.cancelWriting();
        return error_;
    }
    if (!file_.commit())
        return file_.errorString();
    return std::nullopt;
}

} // namespace exporting

} // namespace grid
