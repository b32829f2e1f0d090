#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace store {

// Persistent program settings and the server list, kept in one small text file
// (by default <config folder>/Penwick/Ostrel.conf).
//
// Values are addressed by a group path and a value name, for example
// ("Options", "SQLFolder") or ("Servers/00003", "HostPort"). Group paths use '/'
// between levels; empty levels and leading/trailing '/' are ignored, and "" is
// the root group. Group paths and value names are matched case-insensitively
// and keep the spelling they were first written with.
//
// Every value the program writes is either an int or a string, and keeps its
// type: readInt() of a string value (even "3306") gives nothing, and so does
// readString() of an int. A value written by hand without a type tag is plain:
// readString() gives its text, and readInt() gives it too when it is a decimal
// number, so the reader that knows the setting's type decides.
//
// File format (UTF-8, '\n' line ends; '\r\n' is accepted on reading):
//
//   ; comment lines start with ';' or '#'
//   [Options]
//   Idiotic=int:0
//   SQLFolder=str:/home/me/sql
//
// A "[group/path]" line opens a group; values before the first one belong to
// the root group. A value line is "name=int:<decimal>" or "name=str:<text>".
// Blanks around the name and before the type tag are ignored; the text after
// "str:" is taken as it stands up to the end of the line. In names, group
// paths and text a backslash starts an escape: "\\" (backslash), "\n", "\r",
// "\t" and "\uXXXX" (one UTF-16 code unit, four hex digits); a backslash that
// starts none of them stands for itself ("C:\Temp" reads as written). The
// writer escapes every control character, so a value always stays on its
// line, and a final blank, so that editors which strip trailing blanks do not
// change the value. A name given twice in a group reads as its last line.
//
// Hand-edited lines: "name=<text>" without a tag is a plain value, its text
// taken literally (no escapes) and trimmed of blanks. A value whose tag is
// followed by something that does not parse ("int:12abc") is damaged: it is
// there, but reads as neither type. Any other line that does not parse (no
// "=", an empty name, an unclosed group header and the lines below it) is not
// a value; unreadableLines() lists these and the damaged values.
//
// A write changes only the line of the value written (or adds one, after the
// group's last value); every other line is written back byte for byte where
// it stood: comments, blank lines, lines that do not parse, bytes that are not
// UTF-8, earlier lines of a name given twice, CRLF line ends.
//
// Nothing is cached: each call reads the file again (it is small), so several
// SettingsStore objects on one file, in one process or several, always see
// each other's writes. Each write rewrites the whole file through QSaveFile, so
// the file on disk is always either the old or the new version. A missing file
// reads as empty; missing folders are created on the first write.
class SettingsStore
{
public:
    enum class ValueType
    {
        None,
        Int,
        String,
        Plain,  // written by hand without a type tag
        Damaged // a type tag followed by something that does not parse
    };

    explicit SettingsStore(QString filePath);

    // <GenericConfigLocation>/Penwick/Ostrel.conf; honours XDG_CONFIG_HOME.
    static QString defaultPath();

    const QString& filePath() const { return m_path; }

    bool hasValue(const QString& group, const QString& name) const;
    ValueType valueType(const QString& group, const QString& name) const;
    std::optional<int> readInt(const QString& group, const QString& name) const;
    std::optional<QString> readString(const QString& group, const QString& name) const;

    // Direct child groups of group, in ascending order (plain string comparison).
    QStringList subgroups(const QString& group) const;
    // Value names of group in file order.
    QStringList valueNames(const QString& group) const;

    // The writers return false when the file could not be written (or could
    // not be read first: an existing file that cannot be read is never
    // overwritten). A failed write leaves the file as it was.
    bool writeInt(const QString& group, const QString& name, int value);
    bool writeString(const QString& group, const QString& name, const QString& value);
    // Removing a value leaves its group in place, even when it becomes empty.
    bool removeValue(const QString& group, const QString& name);
    // Removes the group, its values and every group below it.
    bool removeGroup(const QString& group);

    // A line that is neither a value, a group header, a comment nor blank, or
    // a value whose type tag is followed by something that does not parse.
    struct UnreadableLine
    {
        int number; // 1 for the first line of the file
        QString text;
    };
    std::vector<UnreadableLine> unreadableLines() const;

private:
    // A hand-written value as it stands after "=": a plain text, or a damaged
    // tagged value.
    struct Untyped
    {
        QString raw;
    };
    using Data = std::variant<int, QString, Untyped>;

    // One line of the file: its bytes as read, written back unchanged unless a
    // write gives the value on it a new value.
    struct Line
    {
        enum class Kind
        {
            Other, // blank or comment
            Header,
            Value,
            Unparsed
        };

        QByteArray raw; // without the '\n'; a '\r' before it stays here
        Kind kind = Kind::Other;
        int number = 0; // in the file read; 0 for a new line
        QString group;  // the group the line stands in
        bool orphaned = false; // below a damaged group header: in no group
        QString text;   // decoded; empty for blank lines and comments
        QString name;   // of a value
        Data data;      // of a value

        bool belongsTo(const QString& path) const;
    };

    struct Contents
    {
        std::vector<Line> lines;
        // The file's first line ends in "\r\n": new lines do too.
        bool crlf = false;
        // False when the file exists but could not be opened.
        bool readable = true;

        const Line* find(const QString& path, const QString& name) const;
        Line* find(const QString& path, const QString& name);
        void render(Line& line) const;
        void insertValue(const QString& path, const QString& name, Data data);
        static Line plainLine(QByteArray raw);
    };

    Contents load() const;
    bool save(const Contents& contents) const;
    bool writeValue(const QString& group, const QString& name, Data data);
    std::optional<Data> find(const QString& group, const QString& name) const;

    QString m_path;
};

} // namespace store
