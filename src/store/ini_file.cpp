/*
 * Loads an INI file as a list of lines that each keep their raw text, plus the section, key and
 * value parsed from it, so save() writes unchanged lines back exactly as they were. Section and
 * key lookups are case-insensitive, and the first match wins. setValue edits an entry's line in
 * place, inserts a new entry after the section's last line, or appends a new section. The two
 * remove methods drop lines from the list, and save() writes every line's text followed by '\n'.
 */
#include "store/ini_file.h"

#include "store/atomic_file.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace store {

namespace {

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A "\r\n" pair becomes a single space, so one entry always stays on one line.
QString withoutLineBreaks(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

} // namespace

IniFile IniFile::load(const QString& path, bool* ok)
{
    IniFile ini;
    QFile file(path);
    // On failure the result is empty and *ok is false.
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return ini;
    }
    // A byte order mark stays in the first line's text, so that it is written
    // back; it is skipped where the line is read.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decode(file.readAll());
    QList<QStringView> pieces = QStringView(text).split(QLatin1Char('\n'));
    // A final '\n' leaves an empty last piece, which is dropped so that save() does not add an
    // extra line.
    if (!pieces.isEmpty() && pieces.back().isEmpty())
        pieces.pop_back();

    QString section;
    bool inSection = false;
    for (QStringView piece : pieces) {
        Line line;
        line.text = piece.toString();
        QStringView content = piece;
        // A '\r' stays in the line's text, so CRLF files are written back as CRLF; it is removed
        // only for parsing.
        if (content.endsWith(QLatin1Char('\r')))
            content.chop(1);
        if (ini.m_lines.empty() && content.startsWith(QChar(0xFEFF)))
            content = content.sliced(1);
        const QStringView trimmed = content.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'))) {
            // a comment or a blank line
        } else if (trimmed.startsWith(QLatin1Char('['))) {
            const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
            // A '[' line without ']' leaves its line at the default kind and ends the current
            // section, so the key=value lines after it are not entries until the next valid
            // header.
            inSection = close >= 0;
            if (inSection) {
                section = trimmed.mid(1, close - 1).trimmed().toString();
                line.kind = Line::Kind::Header;
                line.section = section;
            }
        } else if (const qsizetype eq = content.indexOf(QLatin1Char('=')); inSection && eq >= 0) {
            line.kind = Line::Kind::Entry;
            line.section = section;
            line.key = content.left(eq).trimmed().toString();
            line.value = content.mid(eq + 1).toString();
        }
        ini.m_lines.push_back(std::move(line));
    }
    if (ok)
        *ok = true;
    return ini;
}

bool IniFile::save(const QString& path) const
{
    QString text;
    for (const Line& line : m_lines) {
        text += line.text;
        text += QLatin1Char('\n');
    }
    return writeFileAtomically(path, text.toUtf8());
}

QString IniFile::lineEnd() const
{
    // New lines follow the first line's style: "\r" when it ended in CRLF, and nothing for an
    // empty file.
    return !m_lines.empty() && m_lines.front().text.endsWith(QLatin1Char('\r')) ? QStringLiteral("\r")
                                                                                 : QString();
}

const IniFile::Line* IniFile::findEntry(const QString& section, const QString& key) const
{
    // The key is trimmed but the section is compared as given; setValue passes it already trimmed.
    const QString trimmedKey = key.trimmed();
    for (const Line& line : m_lines) {
        if (line.kind == Line::Kind::Entry && sameName(line.section, section) && sameName(line.key, trimmedKey))
            return &line;
    }
    return nullptr;
}

IniFile::Line* IniFile::findEntry(const QString& section, const QString& key)
{
    return const_cast<Line*>(std::as_const(*this).findEntry(section, key));
}

qsizetype IniFile::endOfSection(const QString& section) const
{
    // Scans backwards for the section's last header or entry and returns the index just after it.
    // Example: [A], x=1, blank, [B] gives 2, so a new entry goes before the blank line. With no
    // such line the result is the end of the list.
    for (qsizetype i = qsizetype(m_lines.size()); i > 0; --i) {
        const Line& line = m_lines[size_t(i - 1)];
        if (line.kind != Line::Kind::Other && sameName(line.section, section))
            return i;
    }
    return qsizetype(m_lines.size());
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Line& line : m_lines) {
        // A section given by several headers is listed once, under the spelling of its first
        // header.
        if (line.kind == Line::Kind::Header && !names.contains(line.section, Qt::CaseInsensitive))
            names.append(line.section);
    }
    return names;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    for (const Line& line : m_lines) {
        if (line.kind == Line::Kind::Entry && sameName(line.section, section) &&
            !names.contains(line.key, Qt::CaseInsensitive))
            names.append(line.key);
    }
    return names;
}

bool IniFile::hasSection(const QString& section) const
{
    return std::any_of(m_lines.begin(), m_lines.end(), [&](const Line& line) {
        return line.kind == Line::Kind::Header && sameName(line.section, section);
    });
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return findEntry(section, key) != nullptr;
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Line* line = findEntry(section, key);
    return line ? line->value : defaultValue;
}

// Parses an optional sign and then decimal digits, ignoring anything after the digits, so "12abc"
// gives 12. No digits, or a value outside int, gives defaultValue.
int IniFile::intValue(const QString& section, const QString& key, int defaultValue) const
{
    const Line* line = findEntry(section, key);
    if (!line)
        return defaultValue;
    const QStringView s = QStringView(line->value).trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    const qsizetype digitsStart = i;
    long long n = 0;
    for (; i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
        n = n * 10 + (s[i].unicode() - u'0');
        // Allowing INT_MAX + 1 lets "-2147483648" through; "2147483648" passes here but fails the
        // range check after the sign is applied.
        if (n > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return defaultValue;
    }
    if (i == digitsStart)
        return defaultValue;
    if (negative)
        n = -n;
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return defaultValue;
    return static_cast<int>(n);
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString sectionName = withoutLineBreaks(section).trimmed();
    const QString keyName = withoutLineBreaks(key).trimmed();
    const QString text = withoutLineBreaks(value);
    if (Line* line = findEntry(sectionName, keyName)) {
        // The line keeps its own line end.
        const QString end = line->text.endsWith(QLatin1Char('\r')) ? QStringLiteral("\r") : QString();
        // Keeps the line up to and including its first '=', so the key's spelling and spacing are
        // unchanged.
        line->text = line->text.left(line->text.indexOf(QLatin1Char('=')) + 1) + text + end;
        line->value = text;
        return;
    }
    const QString end = lineEnd();
    Line entry;
    entry.kind = Line::Kind::Entry;
    entry.section = sectionName;
    entry.key = keyName;
    entry.value = text;
    entry.text = keyName + QLatin1Char('=') + text + end;
    // When the section exists, the entry goes after its last header or entry line, even if the
    // section is split across several headers.
    if (hasSection(sectionName)) {
        m_lines.insert(m_lines.begin() + endOfSection(sectionName), std::move(entry));
        return;
    }
    // A blank separator line is added before the new section unless the file is empty or already
    // ends with a blank line.
    if (!m_lines.empty() && !m_lines.back().text.trimmed().isEmpty()) {
        Line blank;
        blank.text = end;
        m_lines.push_back(std::move(blank));
    }
    Line header;
    header.kind = Line::Kind::Header;
    header.section = sectionName;
    header.text = QLatin1Char('[') + sectionName + QLatin1Char(']') + end;
    m_lines.push_back(std::move(header));
    m_lines.push_back(std::move(entry));
}

void IniFile::removeSection(const QString& section)
{
    // Each header of the section and every line up to the next header.
    bool removing = false;
    const auto removed = std::remove_if(m_lines.begin(), m_lines.end(), [&](const Line& line) {
        // Every line that looks like a header, including a '[' line without ']', decides whether
        // removal runs on; lines before the first header are never removed. Example: [A], x=1,
        // [B], y=2 with section "a" removes the first two lines.
        if (line.kind == Line::Kind::Header || line.text.trimmed().startsWith(QLatin1Char('[')))
            removing = line.kind == Line::Kind::Header && sameName(line.section, section);
        return removing;
    });
    m_lines.erase(removed, m_lines.end());
}

void IniFile::removeKey(const QString& section, const QString& key)
{
    // Every line of the key, or one given twice would come back.
    const QString trimmedKey = key.trimmed();
    // Removes every matching entry, because findEntry would otherwise find a duplicate that was
    // left behind.
    const auto removed = std::remove_if(m_lines.begin(), m_lines.end(), [&](const Line& line) {
        return line.kind == Line::Kind::Entry && sameName(line.section, section) && sameName(line.key, trimmedKey);
    });
    m_lines.erase(removed, m_lines.end());
}

} // namespace store
