#pragma once

// Helpers shared by the fuzz targets. Each target defines
// LLVMFuzzerTestOneInput(); it runs under libFuzzer (clang) or under the
// replay and mutation driver of replay_main.cpp (any compiler).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// Stops the run with the broken property's text; libFuzzer and the replay
// driver both keep the input that did it.
[[noreturn]] inline void fail(const char* file, int line, const char* what)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

// A folder of the process's own for the files a target writes and reads.
inline QString scratchPath(const QString& name)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        fail(__FILE__, __LINE__, "no temporary folder");
    return QDir(dir.path()).filePath(name);
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail(__FILE__, __LINE__, "can't write the scratch file");
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(__FILE__, __LINE__, "can't read the scratch file back");
    return file.readAll();
}

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

} // namespace fuzz

#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond))                                                                               \
            ::fuzz::fail(__FILE__, __LINE__, #cond);                                               \
    } while (false)
