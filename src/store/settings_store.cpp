#include "store/settings_store.h"

#include "store/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

namespace store {

namespace {

const QLatin1StringView kIntTag("int:");
const QLatin1StringView kStrTag("str:");

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "/Servers//00003/" -> "Servers/00003"
QString normalizeGroup(const QString& group)
{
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

std::optional<QString> unescape(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (++i >= s.size())
            return std::nullopt;
        switch (s[i].unicode()) {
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
            if (i + 4 >= s.size())
                return std::nullopt;
            bool ok = false;
            const QStringView hex = s.mid(i + 1, 4);
            const uint code = hex.toUInt(&ok, 16);
            // toUInt() accepts a sign or blanks; insist on four hex digits.
            const bool allHex = std::all_of(hex.begin(), hex.end(), [](QChar h) {
                return h.isDigit() || (h >= QLatin1Char('a') && h <= QLatin1Char('f')) ||
                       (h >= QLatin1Char('A') && h <= QLatin1Char('F'));
            });
            if (!ok || !allHex)
                return std::nullopt;
            out += QChar(static_cast<char16_t>(code));
            i += 4;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The text of a hand-written value without a type tag; nothing for a tagged
// value that did not parse.
std::optional<QString> plainText(const QString& raw)
{
    if (raw.startsWith(kIntTag) || raw.startsWith(kStrTag))
        return std::nullopt;
    return raw.trimmed();
}

QStringView trimLeft(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    return s.mid(i);
}

} // namespace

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
        contents.readable = !QFileInfo::exists(m_path);
        return contents;
    }
    // fromUtf8() drops a leading byte order mark.
    const QString text = QString::fromUtf8(file.readAll());

    // Index of the group that lines go to; -1 after a damaged header, whose
    // lines are kept aside rather than filed under the wrong group.
    qsizetype current = -1;
    bool inRoot = true;
    auto groupIndex = [&contents](const QString& path) {
        for (size_t i = 0; i < contents.groups.size(); ++i) {
            if (sameName(contents.groups[i].path, path))
                return static_cast<qsizetype>(i);
        }
        contents.groups.push_back(Group{path, {}, {}});
        return static_cast<qsizetype>(contents.groups.size() - 1);
    };
    // The group of the line being read, or nullptr below a damaged header.
    auto currentGroup = [&]() -> Group* {
        if (inRoot && current < 0)
            current = groupIndex(QString());
        return current < 0 ? nullptr : &contents.groups[static_cast<size_t>(current)];
    };
    auto keepUnparsed = [&](QStringView line) {
        if (Group* group = currentGroup())
            group->unparsed.push_back(line.toString());
        else
            contents.orphaned.push_back(line.toString());
    };

    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;

        if (trimmed.startsWith(QLatin1Char('['))) {
            inRoot = false;
            current = -1;
            const std::optional<QString> path = trimmed.endsWith(QLatin1Char(']'))
                                                    ? unescape(trimmed.mid(1, trimmed.size() - 2).trimmed())
                                                    : std::nullopt;
            if (path)
                current = groupIndex(normalizeGroup(*path));
            else
                contents.orphaned.push_back(line.toString());
            continue;
        }

        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const std::optional<QString> name = eq < 0 ? std::nullopt : unescape(line.left(eq).trimmed());
        if (!name || name->isEmpty()) {
            keepUnparsed(line);
            continue;
        }
        Group* group = currentGroup();
        if (!group) {
            contents.orphaned.push_back(line.toString());
            continue;
        }
        const QStringView rest = trimLeft(line.mid(eq + 1));
        // A value that does not parse as its tag says stays as written.
        Data data = Untyped{rest.toString()};
        if (rest.startsWith(kIntTag)) {
            bool ok = false;
            const int v = rest.mid(kIntTag.size()).trimmed().toInt(&ok, 10);
            if (ok)
                data = v;
        } else if (rest.startsWith(kStrTag)) {
            if (std::optional<QString> v = unescape(rest.mid(kStrTag.size())))
                data = std::move(*v);
        }

        std::vector<Value>& values = group->values;
        const auto it = std::find_if(values.begin(), values.end(),
                                     [&](const Value& v) { return sameName(v.name, *name); });
        if (it != values.end())
            it->data = std::move(data);
        else
            values.push_back(Value{*name, std::move(data)});
    }
    return contents;
}

bool SettingsStore::save(const Contents& contents) const
{
    QString text = QStringLiteral("; Tornquil settings. Value lines: name=int:<number> or name=str:<text>.\n"
                                  "; Escapes in names and text: \\\\ \\n \\r \\t \\uXXXX.\n");

    auto writeValues = [&text](const Group& group) {
        for (const Value& v : group.values) {
            text += escape(v.name, EscapeKind::Name);
            text += QLatin1Char('=');
            if (const int* i = std::get_if<int>(&v.data)) {
                text += kIntTag;
                text += QString::number(*i);
            } else if (const QString* str = std::get_if<QString>(&v.data)) {
                text += kStrTag;
                text += escape(*str, EscapeKind::Text);
            } else {
                text += std::get<Untyped>(v.data).raw;
            }
            text += QLatin1Char('\n');
        }
        for (const QString& line : group.unparsed) {
            text += line;
            text += QLatin1Char('\n');
        }
    };

    // Values of the root group have no header, so they go first.
    for (const Group& group : contents.groups) {
        if (group.path.isEmpty())
            writeValues(group);
    }
    for (const Group& group : contents.groups) {
        if (group.path.isEmpty())
            continue;
        text += QLatin1String("\n[");
        text += escape(group.path, EscapeKind::Group);
        text += QLatin1String("]\n");
        writeValues(group);
    }
    if (!contents.orphaned.empty())
        text += QLatin1Char('\n');
    for (const QString& line : contents.orphaned) {
        text += line;
        text += QLatin1Char('\n');
    }

    return writeFileAtomically(m_path, text.toUtf8());
}

std::optional<SettingsStore::Data> SettingsStore::find(const QString& group, const QString& name) const
{
    const QString path = normalizeGroup(group);
    const Contents contents = load();
    for (const Group& g : contents.groups) {
        if (!sameName(g.path, path))
            continue;
        for (const Value& v : g.values) {
            if (sameName(v.name, name))
                return v.data;
        }
        break;
    }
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
    for (const Group& g : load().groups) {
        if (g.path.isEmpty() || !g.path.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString child = g.path.mid(prefix.size()).section(QLatin1Char('/'), 0, 0);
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
    for (const Group& g : load().groups) {
        if (!sameName(g.path, path))
            continue;
        for (const Value& v : g.values)
            names.append(v.name);
        break;
    }
    return names;
}

bool SettingsStore::writeValue(const QString& group, const QString& name, Data data)
{
    if (name.isEmpty())
        return false;
    const QString path = normalizeGroup(group);
    Contents contents = load();
    if (!contents.readable)
        return false;

    auto g = std::find_if(contents.groups.begin(), contents.groups.end(),
                          [&](const Group& x) { return sameName(x.path, path); });
    if (g == contents.groups.end()) {
        contents.groups.push_back(Group{path, {}, {}});
        g = contents.groups.end() - 1;
    }
    auto v = std::find_if(g->values.begin(), g->values.end(),
                          [&](const Value& x) { return sameName(x.name, name); });
    if (v == g->values.end())
        g->values.push_back(Value{name, std::move(data)});
    else
        v->data = std::move(data);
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
    for (Group& g : contents.groups) {
        if (!sameName(g.path, path))
            continue;
        const auto removed = std::remove_if(g.values.begin(), g.values.end(),
                                            [&](const Value& v) { return sameName(v.name, name); });
        if (removed == g.values.end())
            return true;
        g.values.erase(removed, g.values.end());
        return save(contents);
    }
    return true;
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
    const auto removed = std::remove_if(contents.groups.begin(), contents.groups.end(), [&](const Group& g) {
        return sameName(g.path, path) || g.path.startsWith(prefix, Qt::CaseInsensitive);
    });
    if (removed == contents.groups.end())
        return true;
    contents.groups.erase(removed, contents.groups.end());
    return save(contents);
}

} // namespace store
