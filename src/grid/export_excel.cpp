// The Excel export file (.xlsx), written with libxlsxwriter.
#include "grid/cell_compare.h"
#include "grid/export_writers.h"
#include "grid/result_model.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>

namespace grid::exporting {

namespace {

// The client library's floating-point type codes: their values are
// approximations already and always go in as numbers.
constexpr int kTypeFloat = 4;
constexpr int kTypeDouble = 5;
// What a sheet's number keeps exactly.
constexpr int kExcelDigits = 15;
// A cell holds at most this many characters.
constexpr qsizetype kExcelTextMax = 32767;
constexpr int kMinColumnWidth = 8;
constexpr int kMaxColumnWidth = 60;

// Significant digits of a plain or exponent number's mantissa.
int significantDigits(const QString& text)
{
    QString digits;
    for (QChar c : text) {
        if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            break;
        if (c.isDigit())
            digits += c;
    }
    qsizetype first = 0;
    while (first < digits.size() && digits.at(first) == QLatin1Char('0'))
        ++first;
    qsizetype last = digits.size();
    while (last > first && digits.at(last - 1) == QLatin1Char('0'))
        --last;
    return int(last - first);
}

// A numeric cell goes into the sheet as a number when that loses nothing:
// a float or double always; an integer or decimal when it has no more digits
// than a sheet's number keeps and no padding zeros ("007" of a ZEROFILL
// column stays text).
bool sheetNumber(const QString& text, int type, double* value)
{
    bool ok = false;
    *value = parseNumber(text.toLatin1(), &ok);
    if (!ok)
        return false;
    if (type == kTypeFloat || type == kTypeDouble)
        return true;
    const qsizetype start = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0;
    const bool padded =
        text.size() > start + 1 && text.at(start) == QLatin1Char('0') && text.at(start + 1).isDigit();
    return !padded && significantDigits(text) <= kExcelDigits;
}

// The text cut to what a cell holds, never between the halves of a surrogate
// pair. A sheet reads "_xHHHH_" as the character HHHH (the library writes
// control characters that way), so such a text of the user's own has its
// underscore written as "_x005F_".
QByteArray sheetText(QString text)
{
    static const QRegularExpression escapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    text.replace(escapeLike, QStringLiteral("_x005F_\\1"));
    if (text.size() > kExcelTextMax) {
        qsizetype end = kExcelTextMax;
        if (text.at(end - 1).isHighSurrogate())
            --end;
        text.truncate(end);
    }
    return text.toUtf8();
}

struct WorkbookCloser
{
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};
using Workbook = std::unique_ptr<lxw_workbook, WorkbookCloser>;

QString libraryError(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

// Fills the sheet; the reason when a cell can't be written.
std::optional<QString> fillSheet(lxw_workbook* workbook, const ExportTable& table)
{
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* bold = workbook_add_format(workbook);
    if (!sheet || !bold)
        return QStringLiteral("Out of memory.");
    format_set_bold(bold);

    std::vector<int> types;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const int column = table.columns[i];
        const ColumnKind kind = columnKind(table.model.result().field(column));
        const bool numeric = kind == ColumnKind::Number || kind == ColumnKind::Bits;
        types.push_back(numeric ? table.model.result().field(column).type : -1);
        const QString text = caption(table, column);
        const auto col = lxw_col_t(i);
        const double width = std::clamp(int(text.size()) + 2, kMinColumnWidth, kMaxColumnWidth);
        worksheet_set_column(sheet, col, col, width, nullptr);
        if (lxw_error e = worksheet_write_string(sheet, 0, col, sheetText(text).constData(), bold))
            return libraryError(e);
    }
    worksheet_freeze_panes(sheet, 1, 0);

    const int rows = table.model.rowCount();
    for (int row = 0; row < rows; ++row) {
        const auto sheetRow = lxw_row_t(row + 1);
        for (size_t i = 0; i < table.columns.size(); ++i) {
            const int column = table.columns[i];
            if (table.model.isNull(row, column))
                continue;
            const QString text = table.model.cellText(row, column);
            const auto col = lxw_col_t(i);
            double number = 0;
            lxw_error e = LXW_NO_ERROR;
            if (types[i] >= 0 && sheetNumber(text, types[i], &number))
                e = worksheet_write_number(sheet, sheetRow, col, number, nullptr);
            else if (!text.isEmpty())
                e = worksheet_write_string(sheet, sheetRow, col, sheetText(text).constData(), nullptr);
            if (e)
                return libraryError(e);
        }
    }
    return std::nullopt;
}

// Copies the finished workbook to its place.
std::optional<QString> copyInto(const QString& from, const QString& path)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    OutputFile out(path);
    constexpr qint64 kChunk = qint64(1) << 20;
    while (out.isOpen() && !in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return in.errorString();
        out.write(chunk);
    }
    return out.commit();
}

} // namespace

std::optional<QString> writeExcel(const ExportTable& table, const QString& path)
{
    if (table.columns.size() > LXW_COL_MAX)
        return QStringLiteral("An Excel sheet holds at most %1 columns.").arg(LXW_COL_MAX);
    if (qint64(table.model.rowCount()) >= LXW_ROW_MAX)
        return QStringLiteral("An Excel sheet holds at most %1 rows below its captions.")
            .arg(LXW_ROW_MAX - 1);

    // The library writes a whole file of its own; it goes to a private
    // folder first so that a failure leaves the chosen file untouched.
    const QTemporaryDir work;
    if (!work.isValid())
        return QStringLiteral("Can't make a temporary folder: %1").arg(work.errorString());
    const QString temporary = work.filePath(QStringLiteral("export.xlsx"));
    QByteArray folder = QFile::encodeName(work.path());
    lxw_workbook_options options{};
    // Rows go out as they are written: a big grid doesn't pile up in memory.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = folder.data();

    lxw_workbook* raw = workbook_new_opt(QFile::encodeName(temporary).constData(), &options);
    if (!raw)
        return QStringLiteral("Can't start the workbook.");
    Workbook workbook(raw);
    if (std::optional<QString> failure = fillSheet(raw, table))
        return failure;
    if (lxw_error e = workbook_close(workbook.release()))
        return libraryError(e);
    return copyInto(temporary, path);
}

} // namespace grid::exporting
