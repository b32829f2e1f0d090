#pragma once

// The writers behind writeExport(), one per file kind, and what they share.
#include "grid/grid_export.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <optional>

namespace grid::exporting {

// The cell's text as the grid shows it; empty for NULL.
QString cellText(const ExportTable& table, int row, int column);
QString caption(const ExportTable& table, int column);

// A file written through QSaveFile: nothing replaces the old file until
// commit() succeeds. Every failure is kept as the first reason.
class OutputFile
{
public:
    explicit OutputFile(const QString& path);
    bool isOpen() const { return !error_; }
    void write(const QByteArray& bytes);
    // The reason the file couldn't be written, or nothing once it is in place.
    std::optional<QString> commit();

private:
    QSaveFile file_;
    std::optional<QString> error_;
};

std::optional<QString> writeText(const ExportTable& table, const QString& path);
std::optional<QString> writeHtml(const ExportTable& table, const QString& path);
std::optional<QString> writeXml(const ExportTable& table, const QString& path);
std::optional<QString> writeExcel(const ExportTable& table, const QString& path);

} // namespace grid::exporting
