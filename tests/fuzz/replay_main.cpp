// The driver of a fuzz target where libFuzzer is not used: it runs the target
// on every file given (folders are read file by file, in name order) and then,
// when asked, on mutated copies of them. The mutations come from a seeded
// generator, so a run with the same seed and count repeats exactly.
//
//   <target> [--mutations N] [--seconds S] [--seed X] <file or folder>...
//
// --mutations N  runs N mutated inputs after the replay (fixed work);
// --seconds S    keeps mutating until S seconds have passed.
// An input that breaks a property or crashes is written to
// "crash-<target>-<seed>" in the current folder before the program stops.
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// The input being run, kept where a failure can still write it out.
std::vector<uint8_t> g_current;
std::string g_crashPath;

void saveCurrent()
{
    const int fd = ::open(g_crashPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    if (!g_current.empty() && ::write(fd, g_current.data(), g_current.size()) < 0) {
        // Nothing more can be done while the process is going down.
    }
    ::close(fd);
    static const char note[] = "replay: the failing input is in ";
    if (::write(2, note, sizeof note - 1) < 0 || ::write(2, g_crashPath.data(), g_crashPath.size()) < 0 ||
        ::write(2, "\n", 1) < 0) {
    }
}

void onSignal(int sig)
{
    saveCurrent();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void run(const std::vector<uint8_t>& input)
{
    g_current = input;
    LLVMFuzzerTestOneInput(g_current.data(), g_current.size());
}

const uint8_t kInterestingBytes[] = {0, 1, 0x7f, 0x80, 0xff, '\n', '\r', '\t', '=', '[', ']', ';', '\\', ':', '/', ' ', 'u'};
const int32_t kInterestingInts[] = {0, 1, -1, 255, 256, 0x7fff, -0x8000, 0x7fffffff, INT32_MIN};

class Mutator
{
public:
    explicit Mutator(uint64_t seed) : rng_(seed) {}

    std::vector<uint8_t> mutate(std::vector<uint8_t> data, const std::vector<std::vector<uint8_t>>& corpus)
    {
        const int steps = 1 + pick(4);
        for (int i = 0; i < steps; ++i)
            step(data, corpus);
        if (data.size() > kMaxSize)
            data.resize(kMaxSize);
        return data;
    }

private:
    static constexpr size_t kMaxSize = 1 << 16;

    size_t pick(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

    void step(std::vector<uint8_t>& d, const std::vector<std::vector<uint8_t>>& corpus)
    {
        switch (pick(8)) {
        case 0: // flip one bit
            if (!d.empty())
                d[pick(d.size())] ^= uint8_t(1u << pick(8));
            break;
        case 1: // put a byte that parsers care about
            if (!d.empty())
                d[pick(d.size())] = kInterestingBytes[pick(sizeof kInterestingBytes)];
            break;
        case 2: { // insert a few bytes
            const size_t at = pick(d.size() + 1);
            const size_t n = 1 + pick(4);
            for (size_t i = 0; i < n; ++i)
                d.insert(d.begin() + at, pick(2) ? uint8_t(pick(256)) : kInterestingBytes[pick(sizeof kInterestingBytes)]);
            break;
        }
        case 3: // erase a range
            if (!d.empty()) {
                const size_t at = pick(d.size());
                const size_t n = 1 + pick(std::min<size_t>(d.size() - at, 16));
                d.erase(d.begin() + at, d.begin() + at + n);
            }
            break;
        case 4: // copy a range to another place
            if (!d.empty()) {
                const size_t from = pick(d.size());
                const size_t n = 1 + pick(std::min<size_t>(d.size() - from, 32));
                const std::vector<uint8_t> chunk(d.begin() + from, d.begin() + from + n);
                d.insert(d.begin() + pick(d.size() + 1), chunk.begin(), chunk.end());
            }
            break;
        case 5: // cut the end off
            d.resize(pick(d.size() + 1));
            break;
        case 6: { // splice in a part of another input
            const std::vector<uint8_t>& other = corpus[pick(corpus.size())];
            if (!other.empty()) {
                const size_t from = pick(other.size());
                const size_t n = 1 + pick(other.size() - from);
                d.insert(d.begin() + pick(d.size() + 1), other.begin() + from, other.begin() + from + n);
            }
            break;
        }
        default: // overwrite four bytes with a count or length that is often mishandled
            if (d.size() >= 4) {
                const int32_t v = kInterestingInts[pick(std::size(kInterestingInts))];
                std::memcpy(d.data() + pick(d.size() - 3), &v, 4);
            }
            break;
        }
    }

    std::mt19937_64 rng_;
};

std::vector<uint8_t> readAll(const QString& path)
{
    const QByteArray bytes = fuzz::readFile(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    long long mutations = 0;
    double seconds = 0;
    uint64_t seed = 1;
    QStringList inputs;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if ((a == QLatin1String("--mutations") || a == QLatin1String("--seconds") || a == QLatin1String("--seed")) &&
            i + 1 < args.size()) {
            const QString v = args[++i];
            if (a == QLatin1String("--mutations"))
                mutations = v.toLongLong();
            else if (a == QLatin1String("--seconds"))
                seconds = v.toDouble();
            else
                seed = v.toULongLong();
        } else {
            inputs << a;
        }
    }

    std::vector<std::vector<uint8_t>> corpus;
    for (const QString& input : std::as_const(inputs)) {
        const QFileInfo info(input);
        if (info.isDir()) {
            const QDir dir(input);
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
                corpus.push_back(readAll(dir.filePath(name)));
        } else if (info.isFile()) {
            corpus.push_back(readAll(input));
        } else {
            std::fprintf(stderr, "replay: no such file or folder: %s\n", qPrintable(input));
            return 2;
        }
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 2;
    }

    g_crashPath = "crash-" + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString() + "-" +
                  std::to_string(seed);
    std::signal(SIGABRT, onSignal);
    std::signal(SIGSEGV, onSignal);
    std::signal(SIGBUS, onSignal);
    std::signal(SIGFPE, onSignal);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(saveCurrent);
#endif

    for (const std::vector<uint8_t>& input : corpus)
        run(input);

    Mutator mutator(seed);
    long long done = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    while (seconds > 0 ? elapsed() < seconds : done < mutations) {
        const std::vector<uint8_t>& base = corpus[size_t(done) % corpus.size()];
        run(mutator.mutate(base, corpus));
        ++done;
    }
    std::printf("replay: %zu inputs replayed, %lld mutated inputs run (seed %llu)\n", corpus.size(), done,
                static_cast<unsigned long long>(seed));
    return 0;
}
