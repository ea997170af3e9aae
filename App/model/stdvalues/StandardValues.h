#pragma once
#include "Object.h"

#include <QString>

#include <functional>
#include <memory>

class QIODevice;

namespace nb {

class CBasePlant;
class CBaseTool;
class CException;

// A standard-values file (.std): the parameter values of devices kept as they were read or
// edited, so that a proven set can be written into a device later. The file is an object archive
// whose root is a plant tree stored with the standard-values content mask (-386): a plant with
// machines and their devices, the devices with their word images, parameters and status blocks.
//
// Loading accepts the plant as an object of any stored schema, and the bare form (a file whose
// first 16-bit word is 0: the plant's own fields without object header). Only the model's
// registered classes are created, every count and length is checked against the bytes left and
// value ids outside their device's word image are refused (the archive and the tree check them).
// Afterwards the tree is re-linked: each machine belongs to the loaded plant and each device to
// the machine that lists it; parents the file named that the tree does not own (a foreign plant,
// a stray machine) are deleted, each once.
//
// Saving writes a temporary file beside the target and renames it over the target only when
// every byte was written; a failed save leaves the old file (or none) and is reported.
//
// Errors go to the reporter in force (ScopedStdValuesReporter), by default the model's file
// error box. User-interface thread.
class CStandardValues : public CObject {
    NB_DECLARE_DYNAMIC(CStandardValues)
public:
    // "Fehler beim Öffnen des Dokuments." and "Fehler beim Speichern der Datei.": the prompts
    // of errors without a prompt of their own.
    static constexpr unsigned IDS_OPEN_FAILED = 179;
    static constexpr unsigned IDS_SAVE_FAILED = 178;

    using Reporter =
        std::function<void(const QString& path, const CException& exception, bool saving, unsigned defaultPromptId)>;

    CStandardValues();
    ~CStandardValues() override;
    CStandardValues(const CStandardValues&) = delete;
    CStandardValues& operator=(const CStandardValues&) = delete;

    // Reads a .std file into the holder; the plant held before is gone either way. 1, or 0
    // after a failure, which was reported (the holder then holds no plant).
    int Load(const QString& path);
    // Writes the held plant; 1, or 0 after a reported failure (also when nothing is held).
    int Save(const QString& path);
    // Writes a tree that holds only the given live device (plant and machine without names).
    // The device stays its own plant's: it is never handed to an owner here. 1, or 0 after a
    // reported failure.
    int SaveDevice(const QString& path, CBaseTool* device);

    // The held plant; nullptr until a file was loaded or written.
    CBasePlant* GetPlant() const { return m_plant.get(); }

    // The archive itself, on an open file from its current position. ReadFrom answers the
    // re-linked plant; both throw CArchiveException and CFileException.
    static std::unique_ptr<CBasePlant> ReadFrom(QIODevice& file);
    static void WriteTo(QIODevice& file, const CBasePlant& plant);

    // Makes every machine of the plant the plant's and every device the machine's that lists
    // it. Parents named instead that the plant does not own (other plants, machines no plant
    // lists) are deleted with what they own, each once; the flat device list and the curves
    // drop what was theirs.
    static void Relink(CBasePlant& plant);

    static Reporter& ReporterInForce();

private:
    // Writes the plant to the path through a temporary file; false after a reported failure.
    bool WriteFile(const QString& path, const CBasePlant& plant);

    std::unique_ptr<CBasePlant> m_plant;
};

// Puts a reporter in force for the lifetime of the object (the program's box, tests).
class ScopedStdValuesReporter {
public:
    explicit ScopedStdValuesReporter(CStandardValues::Reporter reporter);
    ~ScopedStdValuesReporter();
    ScopedStdValuesReporter(const ScopedStdValuesReporter&) = delete;
    ScopedStdValuesReporter& operator=(const ScopedStdValuesReporter&) = delete;

private:
    CStandardValues::Reporter m_previous;
};

} // namespace nb
