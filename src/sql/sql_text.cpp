/*
 * Plain-string helpers behind the SQL window's quote, unquote, fix and find commands. A blank is
 * any character at or below U+0020, so trimming also removes tabs, CR and LF. FindNext works on
 * the lines joined with CR LF and counts lines by the CR LF pairs before the match. This is the
 * same counting the editor uses for joined offsets.
 */
#include "sql/sql_text.h"

#include <algorithm>
#include <array>

namespace sql {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

// Whether `text` ends with `tail` and that is the first place `tail` occurs.
bool firstOccurrenceEnds(const QString& text, QLatin1StringView tail)
{
    // Example: "'a'+b'+" has its first "'+" at index 2 rather than at the end, so this gives
    // false.
    const qsizetype at = text.indexOf(tail);
    return at >= 0 && at == text.size() - tail.size();
}

} // namespace

QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool LinesLookQuoted(const QStringList& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        const QString t = trimBlanks(line);
        return t.startsWith(QLatin1Char('\'')) && (firstOccurrenceEnds(t, QLatin1StringView("'+")) ||
                                                   firstOccurrenceEnds(t, QLatin1StringView("';")));
    });
}

QStringList QuoteLines(const QStringList& lines)
{
    QStringList out = lines;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QString t = trimBlanks(out.at(i));
        // Blank lines are skipped and left untrimmed.
        if (t.isEmpty())
            continue;
        // "Last" means the list's last index, so a blank final line leaves no line ending in "
        // ';". Example: "select *", "", "from t" become "'select * '+", "", "'from t ';".
        const bool last = i == out.size() - 1;
        out[i] = QLatin1Char('\'') + t + (last ? QStringLiteral(" ';") : QStringLiteral(" '+"));
    }
    return out;
}

QStringList UnQuoteLines(const QStringList& lines)
{
    QStringList out = lines;
    for (QString& line : out) {
        const QString t = trimBlanks(line);
        if (t.startsWith(QLatin1Char('\'')) &&
            (t.endsWith(QLatin1StringView("'+")) || t.endsWith(QLatin1StringView("';"))))
            line = t.mid(1, std::max<qsizetype>(0, t.size() - 3));
    }
    return out;
}

std::optional<QStringList> FixLines(const QStringList& lines)
{
    // The lines are joined and trimmed once, so blank text, however many lines it spans, gives
    // nothing.
    QString text = trimBlanks(lines.join(kCrLf));
    if (text.isEmpty())
        return std::nullopt;

    static const std::array<QLatin1StringView, 3> breaks = {
        QLatin1StringView("'#$D#$A'"), QLatin1StringView("#$D#$A'"), QLatin1StringView("'#$D#$A")};
    // The full pattern is replaced before its halves, so its quotes do not remain as stray
    // characters.
    for (QLatin1StringView pattern : breaks) {
        while (text.contains(pattern))
            text.replace(pattern, kCrLf);
    }

    static const std::array<QLatin1StringView, 8> words = {
        QLatin1StringView("select"), QLatin1StringView("from"),  QLatin1StringView("where"),
        QLatin1StringView("left"),   QLatin1StringView("group"), QLatin1StringView("having"),
        QLatin1StringView("order"),  QLatin1StringView("union")};
    for (QLatin1StringView word : words)
        text.replace(word, kCrLf + word);

    // The quotes are stripped after the replacements, so they apply to the final text's ends.
    if (text.startsWith(QLatin1Char('\'')))
        text.remove(0, 1);
    if (text.endsWith(QLatin1Char('\'')))
        text.chop(1);
    return text.split(kCrLf);
}

std::optional<FindMatch> FindNext(const QString& text, const QString& pattern, int from)
{
    // A from equal to the length is accepted; the search then simply finds nothing.
    if (pattern.isEmpty() || from < 0 || from > text.size())
        return std::nullopt;
    const qsizetype at = text.indexOf(pattern, from);
    if (at < 0)
        return std::nullopt;

    FindMatch match;
    match.position = int(at);
    match.length = int(pattern.size());
    qsizetype lineStart = 0;
    for (qsizetype brk = text.indexOf(kCrLf); brk >= 0 && brk + 2 <= at; brk = text.indexOf(kCrLf, brk + 2)) {
        ++match.line;
        lineStart = brk + 2;
    }
    match.column = int(at - lineStart);
    // The value clamps at 0 for matches in the first three lines.
    match.firstVisible = std::max(0, match.line - 3);
    return match;
}

} // namespace sql
