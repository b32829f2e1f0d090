#include "store/table_activity.h"

#include "store/binary_table.h"

#include <QFile>
#include <QFileInfo>

namespace store {

namespace {

const QString kObjectField = QStringLiteral("Object");
const QString kLastShowField = QStringLiteral("LastShow");
constexpr qint32 kObjectSize = 256;
constexpr qint32 kLastShowSize = 8;

// The key as the "Object" column holds it, so that a key and its stored row
// compare equal before and after a save and load.
QString storedKey(const QString& key)
{
    return BinaryTable::fitString(key, kObjectSize);
}

bool hasActivityFields(const BinaryTable& table)
{
    return table.fields.size() == 2 && table.fields[0].name == kObjectField &&
           table.fields[0].type == BinaryTable::String && table.fields[1].name == kLastShowField &&
           table.fields[1].type == BinaryTable::DateTime;
}

bool taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Renames `path` to the first free "<path>.damaged", "<path>.damaged.2", ...
// (a rename never replaces an existing file). Empty when it cannot be moved.
QString moveAside(const QString& path)
{
    for (int n = 1; n < 10000; ++n) {
        const QString target =
            n == 1 ? path + QStringLiteral(".damaged") : path + QStringLiteral(".damaged.%1").arg(n);
        if (taken(target))
            continue;
        if (QFile::rename(path, target))
            return target;
        if (!taken(target))
            break; // not a name clash: the file cannot be moved at all
    }
    return {};
}

} // namespace

std::optional<QDateTime> TableActivity::lastShow(const QString& key) const
{
    const auto it = index_.constFind(storedKey(key));
    if (it == index_.constEnd())
        return std::nullopt;
    return rows_[*it].lastShow;
}

void TableActivity::rebuildIndex()
{
    index_.clear();
    index_.reserve(qsizetype(rows_.size()));
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (!index_.contains(rows_[i].object)) // lookups find a key's first row
            index_.insert(rows_[i].object, i);
    }
}

void TableActivity::addIfMissing(const QString& key, const QDateTime& when)
{
    open_ = true;
    const QString object = storedKey(key);
    if (index_.contains(object))
        return;
    index_.insert(object, rows_.size());
    rows_.push_back(Row{object, when});
}

void TableActivity::touch(const QString& key, const QDateTime& when)
{
    open_ = true;
    const QString object = storedKey(key);
    const auto it = index_.constFind(object);
    if (it != index_.constEnd()) {
        rows_[*it].lastShow = when;
        return;
    }
    index_.insert(object, rows_.size());
    rows_.push_back(Row{object, when});
}

TableActivity::LoadResult TableActivity::load(const QString& path)
{
    damagedPath_.clear();
    keepFile_.clear();
    if (!taken(path))
        return LoadResult::NoFile;

    const std::optional<BinaryTable> table = BinaryTable::read(path);
    if (table && hasActivityFields(*table)) {
        rows_.clear();
        rows_.reserve(table->rows.size());
        for (const BinaryTable::Row& row : table->rows)
            rows_.push_back(Row{storedKey(row[0].toString()), row[1].toDateTime()});
        rebuildIndex();
        open_ = true;
        return LoadResult::Loaded;
    }

    open_ = false;
    rows_.clear();
    index_.clear();
    damagedPath_ = moveAside(path);
    // A damaged file that could not be moved aside must not be overwritten.
    if (damagedPath_.isEmpty())
        keepFile_ = path;
    return LoadResult::Damaged;
}

bool TableActivity::save(const QString& path) const
{
    if (!open_)
        return true;
    if (!keepFile_.isEmpty() && QFileInfo(keepFile_) == QFileInfo(path))
        return false;
    BinaryTable table;
    table.fields = {{kObjectField, BinaryTable::String, kObjectSize},
                    {kLastShowField, BinaryTable::DateTime, kLastShowSize}};
    table.rows.reserve(rows_.size());
    for (const Row& row : rows_)
        table.rows.push_back({row.object, row.lastShow});
    return table.write(path);
}

} // namespace store
