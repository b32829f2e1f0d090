// Report layouts (".fr3"): a file the reader takes writes back to bytes that
// read as the same layout, and those bytes no longer change; a file it
// refuses gets a reason and keeps its bytes.
#include "fuzz_support.h"

#include "reports/layout_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    const QString path = fuzz::scratchPath(QStringLiteral("input.fr3"));
    fuzz::writeFile(path, input);
    const reports::LayoutReadResult read = reports::loadLayoutFile(path);
    FUZZ_CHECK(fuzz::readFile(path) == input);
    if (!read.document) {
        FUZZ_CHECK(!read.error.isEmpty());
        return 0;
    }
    const QString outPath = fuzz::scratchPath(QStringLiteral("written.fr3"));
    FUZZ_CHECK(reports::saveLayoutFile(outPath, *read.document));
    const QByteArray written = fuzz::readFile(outPath);
    const reports::LayoutReadResult back = reports::readLayout(written);
    FUZZ_CHECK(back.document);
    FUZZ_CHECK(*back.document == *read.document);
    FUZZ_CHECK(reports::writeLayout(*back.document) == written);
    return 0;
}
