#pragma once
// A registry and plant file of a benchmark's own, with the plant's settings in force, and the
// model's classes registered. Only benchmarks that link the model include it.
#include "AppSettings.h"
#include "tree/ModelClasses.h"
#include "tree/ModelSettings.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace nb::bench {

class BenchPlantSettings {
public:
    // config: the plant file's text (its [Config] section and whatever else it needs).
    explicit BenchPlantSettings(const QByteArray& config)
    {
        qputenv("NB_REGISTRY_DIR", m_dir.path().toLocal8Bit());
        const QString plantFile = m_dir.filePath(QStringLiteral("plant.cfg"));
        QFile file(plantFile);
        if (file.open(QIODevice::WriteOnly))
            file.write(config);
        file.close();
        m_settings = std::make_unique<CAppSettings>(QStringLiteral("Software\\Norvi\\Main"));
        m_settings->SetIniFile(plantFile);
        m_settings->ReloadConfigIds();
        m_inForce = std::make_unique<ScopedModelSettings>(m_settings.get());
        RegisterModelClasses();
    }

    // The folder of the plant file, removed with this.
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<ScopedModelSettings> m_inForce;
};

} // namespace nb::bench
