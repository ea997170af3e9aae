#pragma once
// The plant the recording benchmarks sample: a registry and plant file of its own, and `devices`
// devices, ten to a machine, each recording `words` words of its status block from `start` on.
// Only benchmarks that link the model include it.
#include "AppSettings.h"
#include "datalog/RecordingDocument.h"
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "tree/ModelClasses.h"
#include "tree/ModelSettings.h"
#include "values/BaseValueMultitext.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace nb::bench {

class RecordingBenchPlant : public CRecordingDocument {
public:
    // extraSections: more of the plant file after its [Config] section.
    RecordingBenchPlant(int devices, int start, int words, const QByteArray& extraSections = {})
    {
        qputenv("NB_REGISTRY_DIR", m_dir.path().toLocal8Bit());
        const QString plantFile = m_dir.filePath(QStringLiteral("plant.cfg"));
        QFile file(plantFile);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("[Config]\r\nDataBufferSize=1000\r\nVisValuesStartID=900\r\nVisValuesCount=69\r\n");
            file.write(extraSections);
        }
        file.close();
        m_settings = std::make_unique<CAppSettings>(QStringLiteral("Software\\Norvi\\Main"));
        m_settings->SetIniFile(plantFile);
        m_settings->ReloadConfigIds();
        m_settings->RegistryKey().SetString(QStringLiteral("Environment"), QStringLiteral("DL_PATH"), m_dir.path());
        m_inForce = std::make_unique<ScopedModelSettings>(m_settings.get());
        RegisterModelClasses();

        CBaseEngine* engine = nullptr;
        for (int d = 0; d < devices; ++d) {
            if (d % 10 == 0) {
                engine = new CBaseEngine(m_plant.get());
                m_plant->GetEngines().Add(engine);
            }
            auto* tool = new CBaseTool(engine);
            tool->SetDeviceNr(uint16_t(d + 1));
            engine->GetTools().Add(tool);
            m_plant->GetTools().Add(tool);
            for (int w = 0; w < words; ++w) {
                auto* value = new CBaseValueMultitext(uint16_t(start + w), 1, tool);
                value->SetMask(0xFFFF);
                tool->GetRecordedValues().Add(value);
                SingleLock lock(tool->GetLock());
                tool->SetWord(start + w, uint16_t(d * w));
            }
            tool->BuildRecordMaps();
        }
    }

    CBasePlant* GetPlant() const override { return m_plant.get(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<ScopedModelSettings> m_inForce;
    std::unique_ptr<CBasePlant> m_plant = std::make_unique<CBasePlant>();
};

} // namespace nb::bench
