#pragma once

class QWidget;

namespace nb {

class CBasePlant;
class CComManager;

// "&Konfiguration aktualisieren": reads the device-defined options of the plant's option file
// in the "Konfigurationsdaten lesen" dialog (the batch read of their values on the dialog's
// task) and, when it ended with OK, sets every defined option word. True when the words were
// set; false without options, when the read was stopped or could not be started.
bool RefreshPlantOptions(CBasePlant& plant, CComManager& com, QWidget* parent = nullptr);

} // namespace nb
