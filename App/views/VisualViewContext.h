#pragma once
#include <QString>

#include <cstdint>
#include <functional>

namespace nb {

class CAlarmManager;
class CBasePlant;

// What the views need of the program around them, so that they link neither the frame nor the
// document: where a window's click goes, the current alarms, the open plant and where its
// pictures lie, and the logo.
struct VisualViewContext {
    // Posts a request to the main frame (WM_OPEN_VIEW, WM_SHOW_ALARMS with its wParam).
    std::function<void(unsigned message, intptr_t wParam)> post;
    // The frame's current alarms; nullptr when there are none to look at.
    const CAlarmManager* alarms = nullptr;
    // The open plant (nullptr without one): its DEF_VIEW and page map.
    std::function<CBasePlant*()> plant;
    // The folder relative picture paths are taken from (the plant file's folder); empty: the
    // current folder.
    std::function<QString()> pictureFolder;
    // The registry value LogoBitmapFile; the file lies in programFolder.
    QString logoFile;
    QString programFolder;

    QString PictureFolder() const { return pictureFolder ? pictureFolder() : QString(); }
};

} // namespace nb
