// The design file reader (".dbd" with its ".dbt" table files): reading never
// changes the file; what it reads, saved to a new design and read again,
// gives the same design values and boxes (passwords aside, which are never
// written); every file the save writes lies in the Designs folder.
//
// "@DIR@" in an input stands for the target's scratch folder, which holds a
// table file "t.dbt" with two columns and a zero-byte "e.dbt".
#include "fuzz_support.h"

#include "designer/design_files.h"
#include "store/binary_table.h"

#include <QDirIterator>

#include <map>

namespace {

using designer::TableBoxValues;

QString scratchFolder()
{
    return QFileInfo(fuzz::scratchPath(QStringLiteral("x"))).absolutePath() + QLatin1Char('/');
}

void writeTableFiles()
{
    const std::vector<designer::DesignColumn> columns = {
        {1, QStringLiteral("id"), QStringLiteral("int(11)"), QStringLiteral("NO"), QString(), true, false},
        {2, QStringLiteral("name"), QStringLiteral("varchar(20)"), QStringLiteral("YES"), QStringLiteral("x"),
         false, false},
    };
    FUZZ_CHECK(designer::ColumnsToTable(columns).write(scratchFolder() + QStringLiteral("t.dbt")));
    fuzz::writeFile(scratchFolder() + QStringLiteral("e.dbt"), {});
}

// An INI line holds no line break: the writer turns a carriage return that
// the reader kept inside a value into a space.
bool holdsCarriageReturn(const designer::LoadedDesign& d)
{
    const auto cr = [](const QString& s) { return s.contains(QLatin1Char('\r')); };
    const designer::DesignValues& v = d.values;
    if (cr(v.Name) || cr(v.Host) || cr(v.Database) || cr(v.User) || cr(v.Port))
        return true;
    for (const TableBoxValues& b : d.boxes)
        if (cr(b.TableHost) || cr(b.TableDatabase) || cr(b.TableName) || cr(b.TableUser) || cr(b.TablePort))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (writeTableFiles(), true);
    (void)ready;
    const QString folder = scratchFolder();
    QByteArray input = fuzz::bytesOf(data, size);
    input.replace("@DIR@", QFile::encodeName(folder.chopped(1)));
    const QString path = folder + QStringLiteral("input.dbd");
    fuzz::writeFile(path, input);

    const designer::LoadedDesign first = designer::LoadDesign(path);
    FUZZ_CHECK(fuzz::readFile(path) == input);
    if (holdsCarriageReturn(first))
        return 0;

    const QString designs = folder + QStringLiteral("Designs/");
    QDir(designs).removeRecursively();
    FUZZ_CHECK(QDir().mkpath(designs));
    const QString out = folder + QStringLiteral("written.dbd");
    QFile::remove(out);
    QString error;
    if (!designer::SaveDesign(out, first.values, first.boxes, designs, &error))
        return 0; // a name the file system refuses (a NUL character, too long)

    QDirIterator written(designs, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (written.hasNext())
        FUZZ_CHECK(QFileInfo(written.next()).absolutePath() + QLatin1Char('/') == designs);

    const designer::LoadedDesign second = designer::LoadDesign(out);
    designer::DesignValues values = first.values;
    values.Pass.clear();
    FUZZ_CHECK(second.values == values);
    FUZZ_CHECK(second.fileError.isEmpty());
    FUZZ_CHECK(second.boxes.size() == first.boxes.size());

    // Boxes of one table share one table file: the last one written wins.
    std::map<QString, std::vector<designer::DesignColumn>> lastColumns;
    for (const TableBoxValues& box : first.boxes)
        lastColumns[designer::TableFilePath(designs, values.Name, box)] = box.columns;
    for (size_t i = 0; i < first.boxes.size(); ++i) {
        TableBoxValues expected = first.boxes[i];
        expected.TablePassword.clear();
        expected.columns = lastColumns[designer::TableFilePath(designs, values.Name, expected)];
        FUZZ_CHECK(second.boxes[i] == expected);
    }
    return 0;
}
