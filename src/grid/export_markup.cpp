// The text, HTML and XML export files.
#include "grid/cell_compare.h"
#include "grid/export_writers.h"
#include "grid/result_model.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace grid::exporting {

namespace {

// ---- text ---------------------------------------------------------------------------

// A value as a spreadsheet reads it back from a tab-separated file.
QString textValue(const QString& value)
{
    // A field holding any of these characters would otherwise be split, or be read as starting a
    // quoted field, when it is read back.
    static const QString special = QStringLiteral("\t\r\n\"");
    const bool quote = std::any_of(value.begin(), value.end(), [](QChar c) { return special.contains(c); });
    if (!quote)
        return value;
    // The value is wrapped in double quotes and each inner quote is doubled; for example, a"b
    // becomes "a""b".
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// ---- HTML and XML -------------------------------------------------------------------

bool isXmlChar(char32_t c)
{
    // True for the code points the XML 1.0 Char rule allows: tab, line feed, carriage return and
    // the ranges from U+0020 upward, excluding the surrogates, U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Text for element content or an attribute value. The markup characters
// become entity references; a carriage return (which a reader would turn into
// a line feed) and, in attributes, tabs and line feeds (which a reader would
// turn into blanks) become character references. A character XML can't hold
// at all (control characters, U+FFFE, a lone surrogate) becomes U+FFFD.
QString escaped(const QString& text, bool attribute = false)
{
    QString out;
    // Reserves an extra eighth so that a few references fit without the string growing again.
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A complete surrogate pair is one character above U+FFFF, which XML allows, so both
        // halves are copied unchanged.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        switch (c.unicode()) {
        case '<':
            out += QLatin1String("&lt;");
            continue;
        case '>':
            out += QLatin1String("&gt;");
            continue;
        case '&':
            out += QLatin1String("&amp;");
            continue;
        case '"':
            out += QLatin1String("&quot;");
            continue;
        case '\'':
            // Escaped so the text also stays intact inside an attribute quoted with apostrophes.
            out += QLatin1String("&#39;");
            continue;
        case '\r':
            out += QLatin1String("&#13;");
            continue;
        case '\n':
            out += attribute ? QLatin1String("&#10;") : QLatin1String("\n");
            continue;
        case '\t':
            out += attribute ? QLatin1String("&#9;") : QLatin1String("\t");
            continue;
        default:
            break;
        }
        // Every other UTF-16 unit reaches this line. A surrogate here has no partner, because
        // complete pairs were handled above. It becomes U+FFFD, as does any code point isXmlChar()
        // rejects, for example U+0001 or U+FFFE.
        out += c.isSurrogate() || !isXmlChar(c.unicode()) ? QChar(QChar::ReplacementCharacter) : c;
    }
    return out;
}

// Bits columns count as numbers too, so in HTML their cells get the right-aligned number class.
bool isNumberColumn(const ExportTable& table, int column)
{
    const ColumnKind kind = columnKind(table.model.result().field(column));
    return kind == ColumnKind::Number || kind == ColumnKind::Bits;
}

// Gives the XML field's type attribute: Number and Bits give number, Binary gives binary, and Text
// or any other value gives text.
const char* kindName(const ExportTable& table, int column)
{
    switch (columnKind(table.model.result().field(column))) {
    case ColumnKind::Number:
    case ColumnKind::Bits:
        return "number";
    case ColumnKind::Binary:
        return "binary";
    case ColumnKind::Text:
        break;
    }
    return "text";
}

// Cells keep their line breaks and blanks on the page; the style sheet holds
// no markup characters, so the file stays well-formed.
constexpr const char* kHtmlStyle =
    "table{border-collapse:collapse;font-family:Tahoma,sans-serif;font-size:9pt}"
    "th,td{border:1px solid #c0c0c0;padding:2px 6px;white-space:pre-wrap;vertical-align:top}"
    "th{background:#e8e8e8;text-align:left}"
    "td.number{text-align:right}"
    "td.null::before{content:\"(NULL)\";color:#808080;font-style:italic}";

} // namespace

// Writes the captions line, then one line per model row, with tabs between cells and a line feed
// after each line, all in UTF-8. A NULL and an empty string both become an empty field. The row
// loop stops at the first failed write, and commit() then returns that reason and leaves the old
// file in place.
std::optional<QString> writeText(const ExportTable& table, const QString& path)
{
    OutputFile out(path);
    QStringList line;
    for (int column : table.columns)
        line << textValue(caption(table, column));
    out.write(line.join(QLatin1Char('\t')).toUtf8() + '\n');
    const int rows = table.model.rowCount();
    for (int row = 0; row < rows && out.isOpen(); ++row) {
        line.clear();
        for (int column : table.columns)
            line << textValue(cellText(table, row, column));
        out.write(line.join(QLatin1Char('\t')).toUtf8() + '\n');
    }
    return out.commit();
}

// The head, the row markup and the closing tags are fixed text. Only the title, the captions and
// the cell texts pass through escaped(), as element content.
std::optional<QString> writeHtml(const ExportTable& table, const QString& path)
{
    OutputFile out(path);
    QString head = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\" />\n");
    head += QStringLiteral("<title>%1</title>\n").arg(escaped(table.title));
    head += QStringLiteral("<style>%1</style>\n").arg(QLatin1String(kHtmlStyle));
    head += QStringLiteral("</head>\n<body>\n<table>\n<thead>\n<tr>");
    for (int column : table.columns)
        head += QStringLiteral("<th>%1</th>").arg(escaped(caption(table, column)));
    head += QStringLiteral("</tr>\n</thead>\n<tbody>\n");
    out.write(head.toUtf8());

    // A NULL cell is empty and of the class "null", which the page shows as
    // (NULL); an empty string is an empty cell.
    std::vector<QString> openCell;
    // Built once per shown column and indexed by position in table.columns, not by model column,
    // so each row only joins ready strings.
    std::vector<QString> nullCell;
    for (int column : table.columns) {
        const bool number = isNumberColumn(table, column);
        openCell.push_back(number ? QStringLiteral("<td class=\"number\">") : QStringLiteral("<td>"));
        nullCell.push_back(number ? QStringLiteral("<td class=\"number null\"></td>")
                                  : QStringLiteral("<td class=\"null\"></td>"));
    }
    const int rows = table.model.rowCount();
    for (int row = 0; row < rows && out.isOpen(); ++row) {
        QString line = QStringLiteral("<tr>");
        for (size_t i = 0; i < table.columns.size(); ++i) {
            const int column = table.columns[i];
            // A NULL cell takes the ready nullCell. Any other cell is escaped, so an empty string
            // gives an empty cell without the null class.
            line += table.model.isNull(row, column)
                        ? nullCell[i]
                        : openCell[i] + escaped(cellText(table, row, column)) + QLatin1String("</td>");
        }
        line += QLatin1String("</tr>\n");
        out.write(line.toUtf8());
    }
    out.write("</tbody>\n</table>\n</body>\n</html>\n");
    return out.commit();
}

// Fields are listed in table.columns order with their kind as the type attribute. Each row then
// holds one value per field, in the same order.
std::optional<QString> writeXml(const ExportTable& table, const QString& path)
{
    OutputFile out(path);
    QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    // The title is escaped as an attribute, so its tabs and line breaks survive a reader's
    // attribute normalisation.
    head += QStringLiteral("<dataset title=\"%1\">\n  <fields>\n").arg(escaped(table.title, true));
    for (int column : table.columns)
        head += QStringLiteral("    <field type=\"%1\">%2</field>\n")
                    .arg(QLatin1String(kindName(table, column)), escaped(caption(table, column)));
    head += QStringLiteral("  </fields>\n  <rows>\n");
    out.write(head.toUtf8());

    const int rows = table.model.rowCount();
    // The loop stops early once a write has failed.
    for (int row = 0; row < rows && out.isOpen(); ++row) {
        QString line = QStringLiteral("    <row>");
        for (int column : table.columns) {
            const QString value = cellText(table, row, column);
            // There are three cases: a NULL gives <value null="true"/>, an empty string gives
            // <value/>, and anything else becomes escaped content; for example, a<b gives
            // <value>a&lt;b</value>.
            if (table.model.isNull(row, column))
                line += QStringLiteral("<value null=\"true\"/>");
            else if (value.isEmpty())
                line += QStringLiteral("<value/>");
            else
                line += QLatin1String("<value>") + escaped(value) + QLatin1String("</value>");
        }
        line += QLatin1String("</row>\n");
        out.write(line.toUtf8());
    }
    out.write("  </rows>\n</dataset>\n");
    return out.commit();
}

} // namespace grid::exporting
