/*
 * Reads and writes designs as an INI design file plus one binary ".dbt" table file per box. The
 * INI file has a General section of connection values and a Tables section of eleven values per
 * box, and each table file holds that box's column list. SaveDesign writes the INI file first and
 * the table files after it, in box order, and stops at the first file that cannot be written.
 * LoadDesign reads the Tables values back by position rather than by key name and stops at the
 * first table file that cannot be read. Passwords are written to neither file.
 */
#include "designer/design_files.h"

#include "store/atomic_file.h"
#include "store/binary_table.h"
#include "store/ini_file.h"
#include "store/options.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

namespace designer {

namespace {

const QString kGeneral = QStringLiteral("General");
const QString kTables = QStringLiteral("Tables");
// LoadDesign uses this as the default for missing General keys, and LoadedDesign::incomplete
// checks for it.
const QString kError = QStringLiteral("ERROR");

// The keys of one box in the order they are written and read.
const std::array<QString, 11> kBoxKeys = {
    QStringLiteral("TableFile"), QStringLiteral("TableHost"), QStringLiteral("TableDatabase"),
    QStringLiteral("TableName"), QStringLiteral("TableUser"), QStringLiteral("TablePassword"),
    QStringLiteral("TablePort"), QStringLiteral("TableX"),    QStringLiteral("TableY"),
    QStringLiteral("TableW"),    QStringLiteral("TableH"),
};

// Field name, type code and data size of the seven columns of a table file.
struct ColumnField
{
    const char* name;
    qint16 type;
    qint32 size;
};
// This is the field order ColumnsToTable writes and the order of its row cells; ColumnsFromTable
// reads indices 0 to 6 of this array.
const std::array<ColumnField, 7> kColumnFields = {{
    {"Ordinal", store::BinaryTable::Integer, 4},
    {"Field", store::BinaryTable::String, 65},
    {"Type", store::BinaryTable::String, 65},
    {"NULL", store::BinaryTable::String, 17},
    {"Default", store::BinaryTable::String, 17},
    {"Primary", store::BinaryTable::Boolean, 2},
    {"Key", store::BinaryTable::Boolean, 2},
}};

QString pathPart(QString part)
{
    // '%' is replaced first so the escapes added for the other characters are not escaped again:
    // "a/b%" becomes "a/b%25" and then "a%2Fb%25". In the other order the result would be
    // "a%252Fb%25".
    return part.replace(QLatin1Char('%'), QLatin1String("%25"))
        .replace(QLatin1Char('/'), QLatin1String("%2F"))
        .replace(QLatin1Char('\\'), QLatin1String("%5C"))
        .replace(QChar(), QLatin1String("%00"));
}

// The text as a whole decimal integer, or `fallback`.
int integerOr(const QString& text, int fallback)
{
    // toInt fails on empty or non-integer text such as "12px", which then gives the fallback.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : fallback;
}

QVariant cell(const store::BinaryTable::Row& row, int index)
{
    // A negative or too-large index gives an invalid QVariant, which converts to 0, an empty
    // string or false.
    return index >= 0 && size_t(index) < row.size() ? row[size_t(index)] : QVariant();
}

} // namespace

QString DesignsFolder()
{
    return store::programFolder() + QStringLiteral("Designs/");
}

bool IsValidDesignName(const QString& name)
{
    // Comparing with QChar(0x20) rejects every control character below space.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    return !name.isEmpty() && std::none_of(name.begin(), name.end(),
                                           [](QChar c) { return forbidden.contains(c) || c < QChar(0x20); });
}

QString TableKey(const QString& key, int index)
{
    // The index is zero-padded to six digits: box 0 gives "TableFile000000".
    return key + QStringLiteral("%1").arg(index, 6, 10, QLatin1Char('0'));
}

QString TableFilePath(const QString& designsFolder, const QString& designName, const TableBoxValues& box)
{
    // Design "Sales" with host "db1", database "shop" and table "orders" gives designsFolder +
    // "Sales.table.db1.shop.orders.dbt".
    return designsFolder + pathPart(designName) + QStringLiteral(".table.") + pathPart(box.TableHost) +
           QLatin1Char('.') + pathPart(box.TableDatabase) + QLatin1Char('.') + pathPart(box.TableName) +
           QStringLiteral(".dbt");
}

store::BinaryTable ColumnsToTable(const std::vector<DesignColumn>& columns)
{
    store::BinaryTable table;
    for (const ColumnField& f : kColumnFields)
        table.fields.push_back({QString::fromLatin1(f.name), f.type, f.size});
    for (const DesignColumn& c : columns)
        table.rows.push_back({c.Ordinal, c.Field, c.Type, c.Null, c.Default, c.Primary, c.Key});
    return table;
}

std::vector<DesignColumn> ColumnsFromTable(const store::BinaryTable& table)
{
    // at[i] is where field i of kColumnFields lies in this file, so the fields are found even if
    // the file orders them differently.
    std::array<int, kColumnFields.size()> at{};
    for (size_t i = 0; i < kColumnFields.size(); ++i)
        at[i] = table.fieldIndex(QString::fromLatin1(kColumnFields[i].name));
    std::vector<DesignColumn> columns;
    for (const store::BinaryTable::Row& row : table.rows) {
        DesignColumn c;
        c.Ordinal = cell(row, at[0]).toInt();
        c.Field = cell(row, at[1]).toString();
        c.Type = cell(row, at[2]).toString();
        c.Null = cell(row, at[3]).toString();
        c.Default = cell(row, at[4]).toString();
        c.Primary = cell(row, at[5]).toBool();
        c.Key = cell(row, at[6]).toBool();
        columns.push_back(std::move(c));
    }
    return columns;
}

namespace {

void writeGeneral(store::IniFile& ini, const DesignValues& d)
{
    ini.setValue(kGeneral, QStringLiteral("Name"), d.Name);
    ini.setValue(kGeneral, QStringLiteral("Host"), d.Host);
    ini.setValue(kGeneral, QStringLiteral("Database"), d.Database);
    ini.setValue(kGeneral, QStringLiteral("User"), d.User);
    // The password lives in the keyring (DesignPasswords), never in the file.
    ini.setValue(kGeneral, QStringLiteral("Pass"), QString());
    ini.setValue(kGeneral, QStringLiteral("Port"), d.Port);
}

} // namespace

bool SaveDesign(const QString& path, const DesignValues& design, const std::vector<TableBoxValues>& boxes,
                const QString& designsFolder, QString* error)
{
    bool ok = false;
    // Loading the existing file keeps keys that this function does not write.
    store::IniFile ini = store::IniFile::load(path, &ok);
    // A missing file is allowed and starts empty; a file that exists but cannot be read stops the
    // save before anything is written.
    if (!ok && QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("Can't read %1").arg(path);
        return false;
    }
    writeGeneral(ini, design);

    // Table files are collected here and written only after the INI file is saved; the pointers
    // refer into `boxes` and are used only within this call.
    std::vector<std::pair<QString, const TableBoxValues*>> tableFiles;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const TableBoxValues& box = boxes[i];
        const QString file = TableFilePath(designsFolder, design.Name, box);
        const QRect& g = box.geometry;
        const std::array<QString, 11> values = {
            file,
            box.TableHost,
            box.TableDatabase,
            box.TableName,
            box.TableUser,
            QString(), // TablePassword: kept in the keyring
            box.TablePort,
            QString::number(g.x()),
            QString::number(g.y()),
            QString::number(g.width()),
            QString::number(g.height()),
        };
        for (size_t k = 0; k < kBoxKeys.size(); ++k)
            ini.setValue(kTables, TableKey(kBoxKeys[k], int(i)), values[k]);
        tableFiles.emplace_back(file, &box);
    }
    if (!ini.save(path)) {
        if (error)
            *error = QStringLiteral("Can't write %1").arg(path);
        return false;
    }
    for (const auto& [file, box] : tableFiles) {
        // A box whose column list was never filled gives an empty file.
        if (box->columns.empty()) {
            // The empty file is written atomically, like the other files.
            if (!store::writeFileAtomically(file, QByteArray())) {
                if (error)
                    *error = QStringLiteral("Cannot write the file %1").arg(file);
                return false;
            }
            continue;
        }
        if (!ColumnsToTable(box->columns).write(file, error))
            return false;
    }
    return true;
}

bool WriteNewDesignFile(const QString& path, const DesignValues& design)
{
    // A fresh IniFile means the new file has no Tables section.
    store::IniFile ini;
    writeGeneral(ini, design);
    return ini.save(path);
}

bool LoadedDesign::incomplete() const
{
    const DesignValues& v = values;
    // A key that is present with the text "ERROR" counts as well, since it cannot be told apart
    // from the default.
    return v.Name == kError || v.Host == kError || v.Database == kError || v.User == kError ||
           v.Pass == kError || v.Port == kError;
}

LoadedDesign LoadDesign(const QString& path)
{
    LoadedDesign loaded;
    const store::IniFile ini = store::IniFile::load(path);
    DesignValues& v = loaded.values;
    v.Name = ini.value(kGeneral, QStringLiteral("Name"), kError);
    v.Host = ini.value(kGeneral, QStringLiteral("Host"), kError);
    v.Database = ini.value(kGeneral, QStringLiteral("Database"), kError);
    v.User = ini.value(kGeneral, QStringLiteral("User"), kError);
    v.Pass = ini.value(kGeneral, QStringLiteral("Pass"), kError);
    v.Port = ini.value(kGeneral, QStringLiteral("Port"), kError);

    // By position: the key names are not looked at.
    QStringList lines;
    for (const QString& key : ini.keys(kTables))
        lines << ini.value(kTables, key);
    // The count rounds down: 23 values give 2 boxes, and the last value is ignored.
    const qsizetype count = lines.size() / qsizetype(kBoxKeys.size());
    for (qsizetype j = 0; j < count; ++j) {
        // l[0] is the table file path; l[1] to l[10] follow kBoxKeys.
        const QStringList l = lines.mid(j * qsizetype(kBoxKeys.size()), qsizetype(kBoxKeys.size()));
        TableBoxValues box;
        box.TableHost = l[1];
        box.TableDatabase = l[2];
        box.TableName = l[3];
        box.TableUser = l[4];
        box.TablePassword = l[5];
        box.TablePort = l[6];
        // Text that is not an integer falls back to x 1, y 1, width 70 and height 1.
        box.geometry =
            QRect(integerOr(l[7], 1), integerOr(l[8], 1), integerOr(l[9], 70), integerOr(l[10], 1));
        // The message is set before reading, so it stands even when the read is not tried for an
        // empty path or one that contains a NUL.
        QString error = QStringLiteral("Can't open the table file \"%1\"").arg(l[0]);
        const std::optional<store::BinaryTable> table =
            l[0].isEmpty() || l[0].contains(QChar()) ? std::nullopt : store::BinaryTable::read(l[0], &error);
        if (!table) {
            loaded.fileError = error;
            // Boxes read before the failing file stay in `boxes`; the later values are not read.
            break;
        }
        box.columns = ColumnsFromTable(*table);
        loaded.boxes.push_back(std::move(box));
    }
    return loaded;
}

QString CantLoadDesignText()
{
    return QStringLiteral("Error!\r\n\r\nCan't load TornquilDesign file!");
}

} // namespace designer
