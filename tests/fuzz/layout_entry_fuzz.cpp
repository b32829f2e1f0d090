// Layout files: every window entry read from a layout writes back, under any
// position, to a section that reads as the same entry, and whether it is
// valid does not change.
#include "fuzz_support.h"

#include "app/layout_files.h"
#include "store/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    const QString path = fuzz::scratchPath(QStringLiteral("input.lay"));
    fuzz::writeFile(path, input);
    bool ok = false;
    const store::IniFile ini = store::IniFile::load(path, &ok);
    FUZZ_CHECK(ok);

    std::vector<app::LayoutEntry> entries;
    store::IniFile out;
    const QStringList sections = ini.sections();
    for (qsizetype i = 0; i < sections.size() && i < 64; ++i) {
        entries.push_back(app::ReadLayoutEntry(ini, sections[i]));
        app::WriteLayoutEntry(out, int(i), entries.back());
    }
    const QString outPath = fuzz::scratchPath(QStringLiteral("written.lay"));
    FUZZ_CHECK(out.save(outPath));
    const store::IniFile reread = store::IniFile::load(outPath, &ok);
    FUZZ_CHECK(ok);
    FUZZ_CHECK(fuzz::readFile(path) == input);
    for (size_t i = 0; i < entries.size(); ++i) {
        const app::LayoutEntry back = app::ReadLayoutEntry(reread, app::LayoutSectionName(int(i)));
        FUZZ_CHECK(back == entries[i]);
        FUZZ_CHECK(app::IsLayoutEntryValid(back) == app::IsLayoutEntryValid(entries[i]));
    }
    return 0;
}
