#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace store {

// An INI file that keeps its sections and keys in file order, so that callers
// can read them by position ("the third section", "the second key of X"), and
// that keeps every line it does not change as it stands.
//
// Reading: UTF-8 (a leading byte order mark is skipped, and kept for writing), "\n" or "\r\n" line
// ends. "[Name]" opens a section (blanks around the name are trimmed); a
// "key=value" line adds a key to the current section: the key is trimmed, the
// value is everything after the first '=' exactly as it stands (a '\r' before
// a "\r\n" line end included). Lines whose first non-blank character is ';'
// are comments. Blank lines, lines without '=' and keys before the first
// section hold no key. A section that appears twice reads as one, with the
// keys of both; a key that appears twice in a section reads as its first value.
//
// Section and key lookup ignores case; the spelling first seen is kept.
//
// Writing: atomically (the old file stays in place until the new one is
// complete), UTF-8. Every line that no call changed is written back as it was
// read: comments, lines without '=', keys given twice, the case of every
// section header, each line's own line end. A changed value keeps its line
// and the text before its '='. New lines end like the file's first line; a
// new section goes at the end, after a blank line. An INI line cannot hold a
// line break, so setValue() turns each line break ("\r\n", "\r" or "\n") in a
// value, key or section name into one space. A key cannot hold '=' either,
// nor start with ';' or '[': such keys do not read back the same.
class IniFile
{
public:
    // A missing or unreadable file gives an empty IniFile and *ok = false.
    static IniFile load(const QString& path, bool* ok = nullptr);
    bool save(const QString& path) const;

    QStringList sections() const;
    QStringList keys(const QString& section) const;

    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;

    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // The value's leading decimal number after optional blanks and sign
    // ("42", " -7", "12px" -> 12); defaultValue when there is none or it does
    // not fit in an int.
    int intValue(const QString& section, const QString& key, int defaultValue) const;

    // Replaces the value in place when the key exists; otherwise appends the
    // key to its section, and the section to the file when it is new.
    void setValue(const QString& section, const QString& key, const QString& value);
    void removeSection(const QString& section);
    void removeKey(const QString& section, const QString& key);

private:
    struct Line
    {
        enum class Kind
        {
            Other, // blank, comment, no '=', or outside any section
            Header,
            Entry
        };

        QString text; // as read, without the '\n'
        Kind kind = Kind::Other;
        QString section; // a header's name, or the section an entry stands in
        QString key;     // of an entry
        QString value;   // of an entry
    };

    const Line* findEntry(const QString& section, const QString& key) const;
    Line* findEntry(const QString& section, const QString& key);
    // After the section's last key, or its header; the end when it has none.
    qsizetype endOfSection(const QString& section) const;
    QString lineEnd() const;

    std::vector<Line> m_lines;
};

} // namespace store
