#pragma once
#include <QByteArray>

#include <cstdio>
#include <cstdlib>

// A broken promise of the parser under test: reported and turned into a crash, so that the
// fuzzer keeps the input.
#define NB_FUZZ_CHECK(condition)                                                                  \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);   \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)

namespace nb::fuzz {

// Two byte strings that must be equal; on a difference both are shown from shortly before it.
inline void checkSameBytes(const QByteArray& a, const QByteArray& b, const char* what)
{
    if (a == b)
        return;
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const qsizetype from = at > 40 ? at - 40 : 0;
    std::fprintf(stderr, "%s differ at byte %lld:\n  %s\n  %s\n", what, static_cast<long long>(at),
                 a.mid(from, 120).toPercentEncoding(" =[]\"\\:,").constData(),
                 b.mid(from, 120).toPercentEncoding(" =[]\"\\:,").constData());
    std::abort();
}

} // namespace nb::fuzz
