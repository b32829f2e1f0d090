// The settings file: reading never changes it, and a write through the store
// keeps every line as it stood and every value that could be read before,
// with its type, next to the new one; the values read from the file also read back the same from a
// file the store writes itself.
#include "fuzz_support.h"

#include "store/settings_store.h"

#include <map>
#include <variant>

namespace {

using store::SettingsStore;
using Value = std::variant<int, QString>;
// group path + '\n' + value name, folded to lower case, as the store matches them.
using Snapshot = std::map<QString, std::pair<QString, Value>>;

void collect(const SettingsStore& store, const QString& group, Snapshot& out, int depth)
{
    FUZZ_CHECK(depth < 1000);
    for (const QString& name : store.valueNames(group)) {
        const QString id = (group + QLatin1Char('\n') + name).toLower();
        if (out.count(id))
            continue; // a name read twice gives its first value, as find() does
        const SettingsStore::ValueType type = store.valueType(group, name);
        if (type == SettingsStore::ValueType::Int) {
            const std::optional<int> v = store.readInt(group, name);
            FUZZ_CHECK(v.has_value());
            out.emplace(id, std::make_pair(group + QLatin1Char('\n') + name, Value(*v)));
        } else if (type == SettingsStore::ValueType::String || type == SettingsStore::ValueType::Plain) {
            // A value written by hand without a type tag reads as its text.
            const std::optional<QString> v = store.readString(group, name);
            FUZZ_CHECK(v.has_value());
            out.emplace(id, std::make_pair(group + QLatin1Char('\n') + name, Value(*v)));
        } else {
            // A damaged value reads as neither type; its line is kept as it stands.
            FUZZ_CHECK(type == SettingsStore::ValueType::Damaged);
            FUZZ_CHECK(!store.readInt(group, name).has_value());
            FUZZ_CHECK(!store.readString(group, name).has_value());
        }
    }
    for (const QString& child : store.subgroups(group))
        collect(store, group.isEmpty() ? child : group + QLatin1Char('/') + child, out, depth + 1);
}

Snapshot snapshot(const SettingsStore& store)
{
    Snapshot out;
    collect(store, QString(), out, 0);
    return out;
}

QList<QByteArray> linesOf(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

// True when `after` holds every line of `before` in the same order, with at
// most `added` lines more.
bool keepsEveryLine(const QByteArray& before, const QByteArray& after, qsizetype added)
{
    const QList<QByteArray> old = linesOf(before);
    const QList<QByteArray> now = linesOf(after);
    if (now.size() < old.size() || now.size() > old.size() + added)
        return false;
    qsizetype i = 0;
    for (const QByteArray& line : now) {
        if (i < old.size() && line == old[i])
            ++i;
    }
    return i == old.size();
}

bool sameValues(const Snapshot& a, const Snapshot& b)
{
    if (a.size() != b.size())
        return false;
    for (const auto& [id, entry] : a) {
        const auto it = b.find(id);
        if (it == b.end() || it->second.second != entry.second)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    const QString path = fuzz::scratchPath(QStringLiteral("input.conf"));
    fuzz::writeFile(path, input);
    const SettingsStore store(path);
    const Snapshot before = snapshot(store);
    FUZZ_CHECK(fuzz::readFile(path) == input);

    // Every value written to a new file by the store reads back the same.
    const QString copyPath = fuzz::scratchPath(QStringLiteral("copy.conf"));
    QFile::remove(copyPath);
    SettingsStore copy(copyPath);
    for (const auto& [id, entry] : before) {
        const QString& where = entry.first;
        const qsizetype cut = where.lastIndexOf(QLatin1Char('\n'));
        const QString group = where.left(cut);
        const QString name = where.mid(cut + 1);
        if (const int* i = std::get_if<int>(&entry.second))
            FUZZ_CHECK(copy.writeInt(group, name, *i));
        else
            FUZZ_CHECK(copy.writeString(group, name, std::get<QString>(entry.second)));
    }
    FUZZ_CHECK(sameValues(before, snapshot(copy)));

    // A write to the damaged file keeps what could be read from it.
    SettingsStore damaged(path);
    const QString probeGroup = QStringLiteral("FuzzProbe/Group");
    const QString probeName = QStringLiteral("Probe");
    FUZZ_CHECK(damaged.writeString(probeGroup, probeName, QStringLiteral("written\n \\ value ")));
    // Every line of the file stays as it stood, byte for byte; the write adds
    // its value line, a blank line and the group's header (and two comment
    // lines at the top of a file that was empty).
    FUZZ_CHECK(keepsEveryLine(input, fuzz::readFile(path), linesOf(input).isEmpty() ? 5 : 3));
    Snapshot after = snapshot(damaged);
    const auto probe = after.find((probeGroup + QLatin1Char('\n') + probeName).toLower());
    FUZZ_CHECK(probe != after.end());
    FUZZ_CHECK(probe->second.second == Value(QStringLiteral("written\n \\ value ")));
    Snapshot expected = before;
    expected.erase(probe->first);
    after.erase(probe);
    FUZZ_CHECK(sameValues(expected, after));
    return 0;
}
