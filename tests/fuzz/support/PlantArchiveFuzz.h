#pragma once
// The plant tree's archive loader under fuzzing: the shared part of the plant and standard-value
// targets, with the word-image layout of the model tests (64 words, status block 40..47).
#include "Exception.h"
#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "ModelTestSupport.h"
#include "tree/BasePlant.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define NB_FUZZ_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NB_FUZZ_LSAN 1
#endif
#endif
#ifdef NB_FUZZ_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace nb::fuzz {

// Leaks are not looked for while a damaged standard-values file loads (its reader takes foreign
// parents apart afterwards); plant files are checked for leaks throughout.
class LeakCheckPause {
public:
#ifdef NB_FUZZ_LSAN
    LeakCheckPause() { __lsan_disable(); }
    ~LeakCheckPause() { __lsan_enable(); }
#endif
};

// What the tree wrote must load again.
inline std::unique_ptr<CBasePlant> reloaded(const QByteArray& bytes, int32_t mask)
{
    try {
        std::unique_ptr<CBasePlant> plant = test::loadTree<CBasePlant>(bytes, mask);
        NB_FUZZ_CHECK(plant != nullptr);
        return plant;
    } catch (const CArchiveException& e) {
        std::fprintf(stderr, "a written plant does not load again: archive exception %d\n", e.Cause());
        if (const char* dump = std::getenv("NB_FUZZ_DUMP")) {
            QFile file(QString::fromLocal8Bit(dump));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
        std::abort();
    }
}

// Loads a plant from any bytes with the given content mask; a plant that loads is written back,
// and what was written must load again. Written again, the order of map entries within a hash
// bucket turns round (new entries go to the head of their chain, as in the class library), so
// the bytes of the first writing come back at the third.
inline void fuzzPlantArchive(const uint8_t* data, size_t size, int32_t mask)
{
    initOnce();
    // Made once and kept for the whole run.
    static test::PlantSettings* const settings = new test::PlantSettings;
    (void)settings;

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::unique_ptr<CBasePlant> plant;
    try {
        plant = test::loadTree<CBasePlant>(bytes, mask);
    } catch (const CException&) {
        return; // a damaged file: a clear error is all that is asked
    }
    if (!plant)
        return;
    plant->GetName();
    plant->GetEngines().GetCount();
    plant->GetTools().GetCount();

    // Written as the program writes files of this kind: with the kind's own mask (the mask a
    // file stored is only what it holds).
    QByteArray once;
    try {
        once = test::storeTree(plant.get(), mask);
    } catch (const CException&) {
        return; // loaded, but more than the stored form can carry
    }
    std::unique_ptr<CBasePlant> again = reloaded(once, mask);
    const QByteArray twice = test::storeTree(again.get(), mask);
    again = reloaded(twice, mask);
    checkSameBytes(once, test::storeTree(again.get(), mask), "plant written once and three times");
}

} // namespace nb::fuzz
