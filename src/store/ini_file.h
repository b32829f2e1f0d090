#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace store {

// An INI file that keeps its sections and keys in file order, so that callers
// can read them by position ("the third section", "the second key of X").
//
// Reading: UTF-8 (a leading byte order mark is skipped), "\n" or "\r\n" line
// ends. "[Name]" opens a section (blanks around the name are trimmed); a
// "key=value" line adds a key to the current section: the key is trimmed, the
// value is everything after the first '=' exactly as it stands. Lines whose
// first non-blank character is ';' are comments. Blank lines, lines without
// '=' and keys before the first section are ignored. A section that appears
// twice is merged into the first; a key that appears twice in a section keeps
// its first value.
//
// Section and key lookup ignores case; the spelling first seen is kept.
//
// Writing: UTF-8 with "\n" line ends, a blank line between sections, atomically
// (the old file stays in place until the new one is complete). An INI line
// cannot hold a line break, so setValue() turns each line break ("\r\n", "\r"
// or "\n") in a value, key or section name into one space. A key cannot hold
// '=' either, nor start with ';' or '[': such keys do not read back the same.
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
    struct Section
    {
        QString name;
        std::vector<std::pair<QString, QString>> entries;
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    const QString* findValue(const QString& section, const QString& key) const;

    std::vector<Section> m_sections;
};

} // namespace store
