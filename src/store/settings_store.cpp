/*
 * Keeps a settings file of "[group]" headers and "name=value" lines as a list of lines, each with
 * its raw bytes, so that every call loads the whole file, edits single lines and writes all bytes
 * back unchanged except for the lines it touched. load() sorts each line into blank or comment,
 * header, value or unparsed, and records the group it stands in; values tagged "int:" or "str:"
 * are decoded, any other text is kept as Untyped. Lookups search from the last line backwards, so
 * a later duplicate wins. Writes re-render one line with render() or place a new one with
 * insertValue(), then save through writeFileAtomically. Names and groups compare
 * case-insensitively, and group paths drop empty segments.
 */
#include "store/settings_store.h"

#include "store/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

namespace store {

namespace {

// Tags are matched case-sensitively at the start of the value, after the blanks that follow '='.
const QLatin1StringView kIntTag("int:");
const QLatin1StringView kStrTag("str:");

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "/Servers//00003/" -> "Servers/00003"
QString normalizeGroup(const QString& group)
{
    // An empty path or "/" gives "", the root group of values above the first header.
    return group.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// Characters that are always written as \uXXXX: anything that is not plainly
// visible text or that some tools take for a line break.
bool needsCodeEscape(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

void appendCode(QString& out, char16_t c)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += QLatin1String("\\u");
    for (int shift = 12; shift >= 0; shift -= 4)
        out += QLatin1Char(kHex[(c >> shift) & 0xF]);
}

enum class EscapeKind
{
    Name,  // value name: '=' ends it, blanks around it are trimmed, must not look like a header/comment
    Group, // group path: blanks around it are trimmed
    Text   // string value: only its end is exposed to editors trimming lines
};

QString escape(QStringView s, EscapeKind kind)
{
    QString out;
    out.reserve(s.size() + 8);
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        const bool edge = (i == n - 1) || (i == 0 && kind != EscapeKind::Text);
        if (c == u'\\') {
            out += QLatin1String("\\\\");
        } else if (c == u'\n') {
            out += QLatin1String("\\n");
        } else if (c == u'\r') {
            out += QLatin1String("\\r");
        } else if (c == u'\t') {
            out += QLatin1String("\\t");
        } else if (needsCodeEscape(c)) {
            appendCode(out, c);
        } else if (QChar::isHighSurrogate(c)) {
            // A valid surrogate pair is copied as it is; a lone surrogate is written as a code, so
            // that unescape gives back the same code unit.
            if (i + 1 < n && s[i + 1].isLowSurrogate()) {
                out += s[i];
                out += s[i + 1];
                ++i;
            } else {
                appendCode(out, c);
            }
        } else if (QChar::isLowSurrogate(c)) {
            appendCode(out, c);
        } else if (edge && QChar::isSpace(c)) {
            appendCode(out, c);
        } else if (kind == EscapeKind::Name &&
                   (c == u'=' || (i == 0 && (c == u'[' || c == u';' || c == u'#')))) {
            appendCode(out, c);
        } else {
            out += s[i];
        }
    }
    return out;
}

// Reads the escapes the writer makes. A backslash that starts none of them
// ("C:\Temp", "\u12", a final backslash) stands for itself, as the user wrote it.
QString unescape(QStringView s)
{
    auto isHex = [](QChar h) {
        return h.isDigit() || (h >= QLatin1Char('a') && h <= QLatin1Char('f')) ||
               (h >= QLatin1Char('A') && h <= QLatin1Char('F'));
    };
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A final lone backslash, like any other character, is copied as it is.
        if (c != QLatin1Char('\\') || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        switch (s[i + 1].unicode()) {
        case u'\\':
            out += QLatin1Char('\\');
            break;
        case u'n':
            out += QLatin1Char('\n');
            break;
        case u'r':
            out += QLatin1Char('\r');
            break;
        case u't':
            out += QLatin1Char('\t');
            break;
        case u'u': {
            const QStringView hex = s.mid(i + 2, 4);
            if (hex.size() == 4 && std::all_of(hex.begin(), hex.end(), isHex)) {
                out += QChar(static_cast<char16_t>(hex.toUInt(nullptr, 16)));
                i += 4;
                break;
            }
            out += c;
            // continue skips the ++i below, so the character after the backslash is read normally.
            continue;
        }
        default:
            out += c;
            continue;
        }
        // Together with the loop's ++i, this consumes the backslash and its escape letter.
        ++i;
    }
    return out;
}

// The text of a hand-written value without a type tag; nothing for a tagged
// value that did not parse.
std::optional<QString> plainText(const QString& raw)
{
    // Raw text that still starts with a tag is a tagged value whose payload did not parse, as
    // "int:abc", so it is damaged rather than plain.
    if (raw.startsWith(kIntTag) || raw.startsWith(kStrTag))
        return std::nullopt;
    // Plain values ignore blanks at both ends, unlike "str:" text.
    return raw.trimmed();
}

QStringView trimLeft(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    return s.mid(i);
}

// The first lines of a file the program creates.
const char kIntroduction[] = "; Tornquil settings. Value lines: name=int:<number> or name=str:<text>.\n"
                             "; Escapes in names and text: \\\\ \\n \\r \\t \\uXXXX.\n";

} // namespace

// Nothing is read until the first call; every call reads m_path afresh.
SettingsStore::SettingsStore(QString filePath) : m_path(std::move(filePath)) {}

QString SettingsStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Penwick/Ostrel.conf");
}

SettingsStore::Contents SettingsStore::load() const
{
    Contents contents;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing file is readable and empty, so a write creates it; an existing file that
        // cannot be opened is not readable, and writeValue and the removals then refuse to
        // overwrite it.
        contents.readable = !QFileInfo::exists(m_path);
        return contents;
    }
    const QByteArray bytes = file.readAll();
    // A final "\n" leaves an empty last piece; dropping it lets save(), which ends every line with
    // '\n', give back the same bytes: "a\nb\n" gives ["a","b"] and then "a\nb\n" again.
    QList<QByteArray> pieces = bytes.split('\n');
    if (!pieces.isEmpty() && pieces.back().isEmpty())
        pieces.pop_back();
    // Only the first line decides the line ends used for rendered and new lines.
    contents.crlf = !pieces.isEmpty() && pieces.front().endsWith('\r');

    QString group;
    // After a '[' line without ']', every line up to the next good header is Unparsed and in no
    // group, so its values are not taken for the previous group's.
    bool orphaned = false; // below a damaged group header
    int number = 0;
    for (const QByteArray& piece : pieces) {
        Line line;
        line.raw = piece;
        line.number = ++number;
        QByteArrayView textBytes(piece);
        if (textBytes.endsWith('\r'))
            textBytes.chop(1);
        // The byte order mark is dropped from the text only; raw keeps it, so save() writes it
        // back.
        if (number == 1 && textBytes.startsWith("\xEF\xBB\xBF"))
            textBytes = textBytes.sliced(3);
        const QString text = QString::fromUtf8(textBytes);
        const QStringView trimmed = QStringView(text).trimmed();

        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'))) {
            line.kind = Line::Kind::Other;
        } else if (trimmed.startsWith(QLatin1Char('['))) {
            // "[ Servers//00003 ]" gives the group "Servers/00003": the name between the brackets
            // is trimmed, unescaped and normalized.
            orphaned = !trimmed.endsWith(QLatin1Char(']'));
            line.kind = orphaned ? Line::Kind::Unparsed : Line::Kind::Header;
            if (!orphaned)
                group = normalizeGroup(unescape(trimmed.mid(1, trimmed.size() - 2).trimmed()));
        } else {
            const qsizetype eq = text.indexOf(QLatin1Char('='));
            // The first raw '=' separates name from value, since the writer escapes '=' in names.
            // No '=' or an empty name makes the line Unparsed. A value above every header stands
            // in the root group "".
            const QString name = eq < 0 ? QString() : unescape(QStringView(text).left(eq).trimmed());
            line.kind = name.isEmpty() || orphaned ? Line::Kind::Unparsed : Line::Kind::Value;
            if (line.kind == Line::Kind::Value) {
                line.name = name;
                const QStringView rest = trimLeft(QStringView(text).mid(eq + 1));
                // A value that does not parse as its tag says stays as written.
                line.data = Untyped{rest.toString()};
                if (rest.startsWith(kIntTag)) {
                    bool ok = false;
                    // The payload is trimmed before parsing: "int: 42 " gives 42, while "int:4x"
                    // stays Untyped and counts as damaged.
                    const int v = rest.mid(kIntTag.size()).trimmed().toInt(&ok, 10);
                    if (ok)
                        line.data = v;
                } else if (rest.startsWith(kStrTag)) {
                    line.data = unescape(rest.mid(kStrTag.size()));
                }
            }
        }
        line.group = group;
        line.orphaned = orphaned;
        // Text is kept only for lines that unreadableLines() and removeGroup() inspect.
        if (line.kind != Line::Kind::Other)
            line.text = text;
        contents.lines.push_back(std::move(line));
    }
    return contents;
}

bool SettingsStore::save(const Contents& contents) const
{
    QByteArray bytes;
    for (const Line& line : contents.lines) {
        // raw still holds any '\r', so untouched lines come back byte for byte.
        bytes += line.raw;
        bytes += '\n';
    }
    return writeFileAtomically(m_path, bytes);
}

bool SettingsStore::Line::belongsTo(const QString& path) const
{
    // Unparsed and orphaned lines belong to no group, so no lookup, write or removal by name ever
    // matches them.
    return !orphaned && kind != Kind::Unparsed && sameName(group, path);
}

const SettingsStore::Line* SettingsStore::Contents::find(const QString& path, const QString& name) const
{
    // A later line for the same name wins, as when the lines are read in turn.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->kind == Line::Kind::Value && it->belongsTo(path) && sameName(it->name, name))
            return &*it;
    }
    return nullptr;
}

SettingsStore::Line* SettingsStore::Contents::find(const QString& path, const QString& name)
{
    // The non-const overload reuses the const search; the pointer points into this object's own
    // lines.
    return const_cast<Line*>(std::as_const(*this).find(path, name));
}

void SettingsStore::Contents::render(Line& line) const
{
    // The line is rebuilt from name and data, so its old spacing and escapes are lost; an Untyped
    // value is written back as its raw text.
    QString text = escape(line.name, EscapeKind::Name);
    text += QLatin1Char('=');
    if (const int* i = std::get_if<int>(&line.data)) {
        text += kIntTag;
        text += QString::number(*i);
    } else if (const QString* str = std::get_if<QString>(&line.data)) {
        text += kStrTag;
        text += escape(*str, EscapeKind::Text);
    } else {
        text += std::get<Untyped>(line.data).raw;
    }
    line.raw = text.toUtf8();
    // The '\r' goes before the '\n' that save() adds.
    if (crlf)
        line.raw += '\r';
}

SettingsStore::Line SettingsStore::Contents::plainLine(QByteArray raw)
{
    Line line;
    line.raw = std::move(raw);
    return line;
}

void SettingsStore::Contents::insertValue(const QString& path, const QString& name, Data data)
{
    Line line;
    line.kind = Line::Kind::Value;
    line.group = path;
    line.name = name;
    line.data = std::move(data);
    render(line);

    // The introduction goes only into an empty file; the split leaves an empty last piece, which
    // is skipped.
    if (lines.empty()) {
        for (const QByteArray& intro : QByteArray(kIntroduction).split('\n')) {
            if (!intro.isEmpty())
                lines.push_back(plainLine(intro + (crlf ? "\r" : "")));
        }
    }
    // After the group's last value, or its header when it has none.
    auto at = std::find_if(lines.rbegin(), lines.rend(), [&](const Line& l) {
        return (l.kind == Line::Kind::Value || l.kind == Line::Kind::Header) && l.belongsTo(path);
    });
    if (at != lines.rend()) {
        lines.insert(at.base(), std::move(line));
        return;
    }
    if (path.isEmpty()) {
        // Root values have no header: they go before the first group and the
        // blank line above it.
        auto before = std::find_if(lines.begin(), lines.end(), [](const Line& l) {
            // A damaged header also opens a region, so root values stay above it.
            return l.kind == Line::Kind::Header || (l.kind == Line::Kind::Unparsed && l.orphaned);
        });
        // Stepping back over blank lines puts the value above the blank line that separates the
        // first group.
        while (before != lines.begin() && QByteArrayView((before - 1)->raw).trimmed().isEmpty())
            --before;
        lines.insert(before, std::move(line));
        return;
    }
    Line header;
    header.kind = Line::Kind::Header;
    header.group = path;
    // The group is escaped, so blanks at its ends survive the trimming on read.
    header.raw = (QLatin1Char('[') + escape(path, EscapeKind::Group) + QLatin1Char(']')).toUtf8();
    if (crlf)
        header.raw += '\r';
    // A blank separator goes before the new group unless the file already ends with one; it
    // carries '\r' in CRLF files.
    if (!lines.empty() && !QByteArrayView(lines.back().raw).trimmed().isEmpty())
        lines.push_back(plainLine(crlf ? QByteArray("\r") : QByteArray()));
    lines.push_back(std::move(header));
    lines.push_back(std::move(line));
}

std::optional<SettingsStore::Data> SettingsStore::find(const QString& group, const QString& name) const
{
    // No cache: each lookup loads the file, so edits made outside the program are seen.
    const Contents contents = load();
    if (const Line* line = contents.find(normalizeGroup(group), name))
        return line->data;
    return std::nullopt;
}

bool SettingsStore::hasValue(const QString& group, const QString& name) const
{
    return find(group, name).has_value();
}

SettingsStore::ValueType SettingsStore::valueType(const QString& group, const QString& name) const
{
    const std::optional<Data> data = find(group, name);
    if (!data)
        return ValueType::None;
    if (std::holds_alternative<int>(*data))
        return ValueType::Int;
    if (std::holds_alternative<QString>(*data))
        return ValueType::String;
    // Untyped text is Plain when it has no tag and Damaged when a tag failed to parse.
    return plainText(std::get<Untyped>(*data).raw) ? ValueType::Plain : ValueType::Damaged;
}

std::optional<int> SettingsStore::readInt(const QString& group, const QString& name) const
{
    const std::optional<Data> data = find(group, name);
    if (!data)
        return std::nullopt;
    if (const int* value = std::get_if<int>(&*data))
        return *value;
    if (const Untyped* untyped = std::get_if<Untyped>(&*data)) {
        if (const std::optional<QString> text = plainText(untyped->raw)) {
            bool ok = false;
            // Plain text counts as an int only when the whole trimmed text is a decimal number:
            // "42" gives 42, "12px" nothing.
            const int value = text->toInt(&ok, 10);
            if (ok)
                return value;
        }
    }
    return std::nullopt;
}

std::optional<QString> SettingsStore::readString(const QString& group, const QString& name) const
{
    std::optional<Data> data = find(group, name);
    if (!data)
        return std::nullopt;
    // data is a local copy, so its string can be moved out.
    if (QString* value = std::get_if<QString>(&*data))
        return std::move(*value);
    if (const Untyped* untyped = std::get_if<Untyped>(&*data))
        return plainText(untyped->raw);
    return std::nullopt;
}

QStringList SettingsStore::subgroups(const QString& group) const
{
    const QString parent = normalizeGroup(group);
    const QString prefix = parent.isEmpty() ? QString() : parent + QLatin1Char('/');
    QStringList children;
    for (const Line& line : load().lines) {
        // The root's empty prefix matches every header. Under "Servers", the header
        // "servers/00003/x" gives the child "00003".
        if (line.kind != Line::Kind::Header || line.group.isEmpty() ||
            !line.group.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString child = line.group.mid(prefix.size()).section(QLatin1Char('/'), 0, 0);
        // A child seen again in another case is skipped, the first spelling is kept, and the list
        // is then sorted case-sensitively.
        if (!child.isEmpty() && !children.contains(child, Qt::CaseInsensitive))
            children.append(child);
    }
    std::sort(children.begin(), children.end());
    return children;
}

QStringList SettingsStore::valueNames(const QString& group) const
{
    const QString path = normalizeGroup(group);
    QStringList names;
    for (const Line& line : load().lines) {
        // Names come in file order, with the first spelling of each kept.
        if (line.kind == Line::Kind::Value && line.belongsTo(path) && !names.contains(line.name, Qt::CaseInsensitive))
            names.append(line.name);
    }
    return names;
}

std::vector<SettingsStore::UnreadableLine> SettingsStore::unreadableLines() const
{
    std::vector<UnreadableLine> found;
    for (const Line& line : load().lines) {
        const Untyped* untyped = std::get_if<Untyped>(&line.data);
        // Unreadable means Unparsed lines plus values whose tag did not parse; line numbers count
        // from 1.
        const bool damaged = line.kind == Line::Kind::Value && untyped && !plainText(untyped->raw);
        if (line.kind == Line::Kind::Unparsed || damaged)
            found.push_back({line.number, line.text.trimmed()});
    }
    return found;
}

bool SettingsStore::writeValue(const QString& group, const QString& name, Data data)
{
    // An empty name could not be read back, since load() makes such lines Unparsed.
    if (name.isEmpty())
        return false;
    const QString path = normalizeGroup(group);
    Contents contents = load();
    if (!contents.readable)
        return false;

    // Only the last line of the name is re-rendered; earlier duplicates stay, shadowed by it.
    if (Line* line = contents.find(path, name)) {
        line->data = std::move(data);
        contents.render(*line);
    } else {
        contents.insertValue(path, name, std::move(data));
    }
    return save(contents);
}

bool SettingsStore::writeInt(const QString& group, const QString& name, int value)
{
    return writeValue(group, name, value);
}

bool SettingsStore::writeString(const QString& group, const QString& name, const QString& value)
{
    return writeValue(group, name, value);
}

bool SettingsStore::removeValue(const QString& group, const QString& name)
{
    const QString path = normalizeGroup(group);
    Contents contents = load();
    if (!contents.readable)
        return false;
    // Every line of the name goes, or an earlier one would take its place.
    const auto removed = std::remove_if(contents.lines.begin(), contents.lines.end(), [&](const Line& l) {
        return l.kind == Line::Kind::Value && l.belongsTo(path) && sameName(l.name, name);
    });
    // Nothing matched: true without writing the file.
    if (removed == contents.lines.end())
        return true;
    contents.lines.erase(removed, contents.lines.end());
    return save(contents);
}

bool SettingsStore::removeGroup(const QString& group)
{
    const QString path = normalizeGroup(group);
    // The root group holds everything; wiping the whole file takes more than an
    // empty or mistyped group name.
    if (path.isEmpty())
        return false;
    Contents contents = load();
    if (!contents.readable)
        return false;
    const QString prefix = path + QLatin1Char('/');
    auto inside = [&](const QString& g) { return sameName(g, path) || g.startsWith(prefix, Qt::CaseInsensitive); };
    // A group's header and every line up to the next header go with it.
    bool removing = false;
    const auto removed = std::remove_if(contents.lines.begin(), contents.lines.end(), [&](const Line& l) {
        // Damaged '[' lines count as headers too, so removal stops at them. For "[A]", "x=1",
        // "[A/B]", "y=2", "[C]", removeGroup("A") removes the first four lines; lines above the
        // first header are never removed.
        const bool header = l.kind == Line::Kind::Header || (l.kind == Line::Kind::Unparsed && l.text.trimmed().startsWith(QLatin1Char('[')));
        if (header)
            removing = l.kind == Line::Kind::Header && inside(l.group);
        return removing;
    });
    if (removed == contents.lines.end())
        return true;
    contents.lines.erase(removed, contents.lines.end());
    return save(contents);
}

} // namespace store
