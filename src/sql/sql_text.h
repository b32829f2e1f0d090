#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Text transforms of the SQL editor: Quote and UnQuote turn the editor's
// lines into a quoted, concatenated string constant and back, Fix turns such
// a constant pasted from a program back into plain SQL, and Find looks for
// the find box's text. They work on plain strings; the window applies them.
namespace sql {

// `text` without the blanks and control characters at either end.
QString trimBlanks(const QString& text);

// Whether Quote should ask first: some line, trimmed, starts with "'" and has
// its first "'+" or its first "';" at its very end.
bool LinesLookQuoted(const QStringList& lines);

// Every non-blank line becomes "'" + the trimmed text + " '+", the last line
// of all with " ';" instead. Blank lines stay as they are.
QStringList QuoteLines(const QStringList& lines);

// Every line that, trimmed, starts with "'" and ends with "'+" or "';" loses
// those characters (and its surrounding blanks); other lines stay.
QStringList UnQuoteLines(const QStringList& lines);

// The SQL inside a pasted string constant: "'#$D#$A'" and its halves become
// line breaks, a line break goes before each of the words select, from, where,
// left, group, having, order and union (lower case, also inside longer words),
// and one enclosing quote is dropped at either end. Lines are joined and
// split at CR LF. Nothing when the text is blank.
std::optional<QStringList> FixLines(const QStringList& lines);

// Where Find goes next in `text` (the editor's lines joined with CR LF).
struct FindMatch
{
    int position = 0;     // in `text`
    int length = 0;       // of the pattern
    int line = 0;         // the line the match starts on
    int column = 0;       // where on that line
    int firstVisible = 0; // the line to scroll to the top: three above the match
};

// The first exact (case-sensitive) occurrence of `pattern` at or after `from`;
// nothing when there is none or the pattern is empty.
std::optional<FindMatch> FindNext(const QString& text, const QString& pattern, int from);

} // namespace sql
