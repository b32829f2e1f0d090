// The ordered INI reader (".rpt", ".dbd", layouts): what it reads, saved and
// read again, gives the same sections, keys and values in the same order;
// reading never changes the file; saving writes every line back as it was
// read, and a change to one key leaves every other line in place.
#include "fuzz_support.h"

#include "store/ini_file.h"

#include <QStringDecoder>

namespace {

using store::IniFile;

bool sameIni(const IniFile& a, const IniFile& b)
{
    const QStringList sections = a.sections();
    if (sections != b.sections())
        return false;
    for (const QString& section : sections) {
        const QStringList keys = a.keys(section);
        if (keys != b.keys(section))
            return false;
        for (const QString& key : keys)
            if (a.value(section, key) != b.value(section, key))
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    const QString path = fuzz::scratchPath(QStringLiteral("input.ini"));
    fuzz::writeFile(path, input);
    bool ok = false;
    const IniFile ini = IniFile::load(path, &ok);
    FUZZ_CHECK(ok);
    FUZZ_CHECK(fuzz::readFile(path) == input);

    const QString out = fuzz::scratchPath(QStringLiteral("written.ini"));
    FUZZ_CHECK(ini.save(out));
    const QByteArray written = fuzz::readFile(out);
    const IniFile reread = IniFile::load(out, &ok);
    FUZZ_CHECK(ok);
    FUZZ_CHECK(sameIni(ini, reread));
    // Saved once more, the bytes no longer change.
    FUZZ_CHECK(reread.save(out));
    FUZZ_CHECK(fuzz::readFile(out) == written);

    // Every line is written back as it was read: a file in plain UTF-8 that
    // ends its last line saves to the same bytes.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const bool plain = QString(decode(input)).toUtf8() == input;
    if (plain && (input.isEmpty() || input.endsWith('\n')))
        FUZZ_CHECK(written == input);

    // A change to one key leaves every other line in place.
    IniFile edited = ini;
    // (setValue() turns a line break in a section name into a blank.)
    QString section = QStringLiteral("Fuzz");
    for (const QString& name : ini.sections()) {
        if (!name.contains(QLatin1Char('\r'))) {
            section = name;
            break;
        }
    }
    edited.setValue(section, QStringLiteral("FuzzProbe"), QStringLiteral("probe"));
    FUZZ_CHECK(edited.value(section, QStringLiteral("FuzzProbe")) == QStringLiteral("probe"));
    FUZZ_CHECK(edited.save(out));
    // Lines of a probe key already in the file may change; every other line
    // stays, in order.
    auto withoutProbe = [](const QByteArray& bytes) {
        QList<QByteArray> lines = bytes.split('\n');
        lines.removeIf([](const QByteArray& line) { return line.trimmed().toLower().startsWith("fuzzprobe"); });
        return lines;
    };
    const QList<QByteArray> before = withoutProbe(written);
    const QList<QByteArray> after = withoutProbe(fuzz::readFile(out));
    qsizetype kept = 0;
    for (const QByteArray& line : after) {
        if (kept < before.size() && line == before[kept])
            ++kept;
    }
    FUZZ_CHECK(kept == before.size());
    FUZZ_CHECK(after.size() <= before.size() + 3);
    return 0;
}
