#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace store {

// When each table was last used: first listed, or its data window last
// opened. One row per table key ("Ostrel.Main.shop.tables.orders"); rows are
// never deleted. Kept in the program folder as "Hide.bin", in the binary
// table container (fields "Object", a string of up to 255 characters, and
// "LastShow", a date and time).
//
// The store is closed (empty) until a file is loaded or its first row added;
// only an open store is saved.
//
// The "Object" column holds at most 255 UTF-8 bytes (255 characters for
// plain ASCII keys). A longer key is cut at the last whole character that
// fits, in every call that takes a key and when it is stored, so lookups
// before and after a save and load agree; two keys that share those first
// bytes share one row. LastShow is kept as an instant (see BinaryTable) and
// reads back in local time; a row loaded without a date has an invalid one.
class TableActivity
{
public:
    struct Row
    {
        QString object;
        QDateTime lastShow; // local time
    };

    enum class LoadResult
    {
        NoFile,  // nothing to load; the store stays closed
        Loaded,  // the store is open with the file's rows
        Damaged, // the file could not be read; it was moved aside (damagedPath)
    };

    static QString fileName() { return QStringLiteral("Hide.bin"); }

    bool isOpen() const { return open_; }
    const std::vector<Row>& rows() const { return rows_; }

    // LastShow of the first row whose Object equals `key` exactly.
    std::optional<QDateTime> lastShow(const QString& key) const;
    // Adds a row when none has the key (opening the store); the listing's rule.
    void addIfMissing(const QString& key, const QDateTime& when);
    // Renews the first row with the key, or adds one; the table window's rule.
    void touch(const QString& key, const QDateTime& when);

    // Replaces the rows with the file's. A damaged or truncated file leaves
    // the store closed and empty and is renamed aside (never overwritten
    // later); damagedPath() then names where it went.
    LoadResult load(const QString& path);
    // Writes every row, replacing the file atomically; nothing when the store
    // is closed. False when the file could not be written, or when it is a
    // damaged file that load() could not move aside.
    bool save(const QString& path) const;
    const QString& damagedPath() const { return damagedPath_; }

private:
    void rebuildIndex();

    bool open_ = false;
    std::vector<Row> rows_;
    QHash<QString, size_t> index_; // stored key -> its first row
    QString damagedPath_;
    QString keepFile_; // a damaged file that could not be moved aside: never written
};

} // namespace store
