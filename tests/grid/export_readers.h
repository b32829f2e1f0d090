/*
 * Turns the grid's exported files back into a Sheet of captions and rows of cell texts, so tests
 * can compare them with what the model shows. Text files go through a small hand-written state
 * machine for tabs, quotes and line ends; HTML and XML walk QXmlStreamReader start elements and
 * note which cells are marked NULL. Excel workbooks are opened with the external unzip command:
 * shared strings are read first, then the first worksheet's cells go into a sparse row and column
 * map that is laid out as a full grid. An unreadable file ends in Sheet::error instead of stopping
 * the test, though a failed unzip also adds a gtest failure.
 */
#pragma once

// Readers for the grid's export files, for checking what they hold: each
// turns a file back into its captions and rows of cell texts.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace exporttest {

struct Sheet
{
    QStringList captions;
    // Data rows only; the captions row is kept apart, so rows[0] is the first data row.
    std::vector<QStringList> rows;
    // Excel: the cells stored as numbers, as "row:column" (0-based, row 0 the captions).
    QStringList numberCells;
    // HTML and XML: the cells marked as NULL, "row:column" as above.
    QStringList nullCells;
    // Empty when the file read without trouble; tests assert that by comparing it with an empty
    // QString.
    QString error; // what made the file unreadable
};

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that can't be opened gives empty bytes, which the readers then parse as an empty
    // document.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Tab-separated values, with a value in double quotes when it holds a tab,
// a line break or a quote (a quote inside doubled).
inline Sheet readText(const QString& path)
{
    const QString text = QString::fromUtf8(readAll(path));
    // Starts with one empty row so the first value has a row to join; each line break closes the
    // current row and opens a new one, so a file whose last line ends properly leaves exactly one
    // empty row over.
    std::vector<QStringList> lines(1);
    QString value;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote and skips its twin, and a single
            // quote ends quoting, so "a""b" reads as a"b.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                value += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                value += c;
            }
        } else if (c == QLatin1Char('"') && value.isEmpty()) {
            // A quote opens quoting only before any character of the value has been read; a quote
            // later in a value stays as text.
            quoted = true;
        } else if (c == QLatin1Char('\t')) {
            lines.back() << value;
            value.clear();
        } else if (c == QLatin1Char('\n')) {
            lines.back() << value;
            value.clear();
            lines.emplace_back();
        } else {
            value += c;
        }
    }
    Sheet sheet;
    // The leftover row must be empty with nothing pending; otherwise the last line had no line
    // end, and that incomplete line is dropped with the leftover row just below.
    if (!lines.back().isEmpty() || !value.isEmpty())
        sheet.error = QStringLiteral("the last line has no line end");
    lines.pop_back();
    // An empty file gives no captions, no rows and no error.
    if (lines.empty())
        return sheet;
    sheet.captions = lines.front();
    sheet.rows.assign(lines.begin() + 1, lines.end());
    return sheet;
}

inline Sheet readHtml(const QString& path)
{
    Sheet sheet;
    QXmlStreamReader xml(readAll(path));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // A tr opens a data row only once captions exist, so the header row's own tr, met before
        // its th cells, adds no empty row.
        if (xml.name() == QLatin1String("th"))
            sheet.captions << xml.readElementText();
        else if (xml.name() == QLatin1String("tr") && !sheet.captions.isEmpty())
            sheet.rows.emplace_back();
        else if (xml.name() == QLatin1String("td")) {
            const QStringList classes =
                xml.attributes().value(QLatin1String("class")).toString().split(QLatin1Char(' '));
            // The class attribute is split on spaces so "null" is found among other classes; the
            // key uses the number of data rows, counted from 1, and the cells already in the row,
            // so the second cell of the first data row is "1:1".
            if (classes.contains(QLatin1String("null")))
                sheet.nullCells
                    << QStringLiteral("%1:%2").arg(sheet.rows.size()).arg(sheet.rows.back().size());
            sheet.rows.back() << xml.readElementText();
        }
    }
    if (xml.hasError())
        sheet.error = xml.errorString();
    return sheet;
}

inline Sheet readXml(const QString& path)
{
    Sheet sheet;
    QXmlStreamReader xml(readAll(path));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // field elements give the captions, each row element opens a row, and value elements add
        // its cells, with null="true" recorded under the same "row:column" scheme as HTML.
        if (xml.name() == QLatin1String("field"))
            sheet.captions << xml.readElementText();
        else if (xml.name() == QLatin1String("row"))
            sheet.rows.emplace_back();
        else if (xml.name() == QLatin1String("value")) {
            if (xml.attributes().value(QLatin1String("null")) == QLatin1String("true"))
                sheet.nullCells
                    << QStringLiteral("%1:%2").arg(sheet.rows.size()).arg(sheet.rows.back().size());
            sheet.rows.back() << xml.readElementText();
        }
    }
    if (xml.hasError())
        sheet.error = xml.errorString();
    return sheet;
}

// One member of a zip file, through the unzip command.
inline QByteArray unzipMember(const QString& zip, const QString& member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member});
    // Waits up to thirty seconds; a timeout, a crash or a non-zero exit records a test failure
    // with unzip's error output and returns empty bytes, which the callers' XML readers see as an
    // empty document.
    if (!unzip.waitForFinished(30000) || unzip.exitStatus() != QProcess::NormalExit ||
        unzip.exitCode() != 0) {
        ADD_FAILURE() << "unzip -p " << zip.toStdString() << " " << member.toStdString()
                      << " failed: " << unzip.readAllStandardError().toStdString();
        return {};
    }
    return unzip.readAllStandardOutput();
}

// A sheet string as Excel reads it: _xHHHH_ stands for that character.
inline QString excelString(QString text)
{
    // Each _xHHHH_ becomes the character with that four-digit hex code, so "_x0041_" reads as "A";
    // text between matches is copied as it stands.
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype from = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(from, m.capturedStart() - from);
        out += QChar(m.captured(1).toUShort(nullptr, 16));
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

// The text of every <t> inside the current element (rich text has several).
inline QString stringItem(QXmlStreamReader& xml)
{
    // Reads on until the end tag of the element it started in, so every t of a rich-text item is
    // joined before the whole text is unescaped.
    const QString end = xml.name().toString();
    QString text;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("t"))
            text += xml.readElementText();
        else if (token == QXmlStreamReader::EndElement && xml.name() == end)
            break;
    }
    return excelString(text);
}

// The letters of a reference count in base 26 with A as 1, then one is taken off: "A1" gives 0,
// "Z9" 25 and "AA3" 26 (1 times 26 plus 1, less 1); counting stops at the first digit.
inline int columnOf(const QString& reference)
{
    int column = 0;
    for (QChar c : reference) {
        if (!c.isLetter())
            break;
        column = column * 26 + (c.toUpper().unicode() - 'A' + 1);
    }
    return column - 1;
}

// The first sheet of a workbook: strings (shared or inline) as text, numbers
// as their shortest decimal form.
inline Sheet readExcel(const QString& path)
{
    Sheet sheet;
    QStringList shared;
    if (!QFile::exists(path)) {
        sheet.error = QStringLiteral("no file");
        return sheet;
    }
    QProcess names;
    names.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), path});
    names.waitForFinished(30000);
    // unzip -Z1 lists the member names; the shared strings are read only when that member is
    // listed, so a workbook without it reads without an error.
    if (names.readAllStandardOutput().contains("xl/sharedStrings.xml")) {
        QXmlStreamReader xml(unzipMember(path, QStringLiteral("xl/sharedStrings.xml")));
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
                shared << stringItem(xml);
        }
    }

    // Keyed by row, then column, so cells land in place whatever order the sheet lists them in.
    std::map<int, std::map<int, QString>> cells;
    QXmlStreamReader xml(unzipMember(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    int maxColumn = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("c"))
            continue;
        const QString reference = xml.attributes().value(QLatin1String("r")).toString();
        const QString type = xml.attributes().value(QLatin1String("t")).toString();
        const int column = columnOf(reference);
        // The row is the number after the letters, made 0-based: "C12" gives row 11.
        const int row =
            reference.mid(reference.indexOf(QRegularExpression(QStringLiteral("[0-9]")))).toInt() - 1;
        maxColumn = std::max(maxColumn, column);
        QString text;
        if (type == QLatin1String("inlineStr")) {
            text = stringItem(xml);
        } else {
            QString v;
            while (!xml.atEnd()) {
                const auto token = xml.readNext();
                if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("v"))
                    v = xml.readElementText();
                else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c"))
                    break;
            }
            // Type "s" indexes the shared strings, and an index out of range gives an empty text
            // through value(); no type or "n" means a number; any other type keeps v's text
            // unchanged.
            if (type == QLatin1String("s")) {
                text = shared.value(v.toInt());
            } else if (type.isEmpty() || type == QLatin1String("n")) {
                // Written with 17 significant digits in 'g' form, so 12.5 reads as "12.5" and
                // 0.30000000000000004 keeps every digit.
                text = QString::number(v.toDouble(), 'g', 17);
                sheet.numberCells << QStringLiteral("%1:%2").arg(row).arg(column);
            } else {
                text = v;
            }
        }
        cells[row][column] = text;
    }
    if (xml.hasError())
        sheet.error = xml.errorString();
    // Rows run from 0 to the last row seen and every row is as wide as the widest column met; a
    // cell never written reads as an empty text through operator[], and row 0 becomes the
    // captions.
    const int lastRow = cells.empty() ? -1 : cells.rbegin()->first;
    for (int row = 0; row <= lastRow; ++row) {
        QStringList line;
        for (int column = 0; column <= maxColumn; ++column)
            line << cells[row][column];
        if (row == 0)
            sheet.captions = line;
        else
            sheet.rows.push_back(line);
    }
    return sheet;
}

} // namespace exporttest
