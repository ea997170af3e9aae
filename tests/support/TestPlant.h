#pragma once
// A plant built in code the way a plant file builds one: machines in the plant, and each device
// both in its machine and in the plant's list of all devices. Tests add their values to the
// devices afterwards.
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace nb::test {

struct TestPlant {
    TestPlant() = default;
    // One machine holding devices 1..devices.
    explicit TestPlant(int devices)
    {
        addMachine();
        for (int d = 0; d < devices; ++d)
            addTool(0, uint16_t(d + 1));
    }
    TestPlant(const TestPlant&) = delete;
    TestPlant& operator=(const TestPlant&) = delete;

    // A name only when given: an unnamed machine is what an older plant file gives.
    CBaseEngine* addMachine(const QString& name = QString())
    {
        auto* engine = new CBaseEngine(&plant);
        if (!name.isNull())
            engine->SetNameText(name);
        plant.GetEngines().Add(engine);
        machines.push_back(engine);
        return engine;
    }
    CBaseTool* addTool(int machine, uint16_t deviceNr, const QString& name = QString())
    {
        CBaseEngine* engine = machines.at(size_t(machine));
        auto* tool = new CBaseTool(engine);
        if (!name.isNull())
            tool->SetNameText(name);
        tool->SetDeviceNr(deviceNr);
        engine->GetTools().Add(tool);
        plant.GetTools().Add(tool);
        tools.push_back(tool);
        return tool;
    }

    CBasePlant plant;
    // In the order they were added; the plant owns them.
    std::vector<CBaseEngine*> machines;
    std::vector<CBaseTool*> tools;
};

} // namespace nb::test
