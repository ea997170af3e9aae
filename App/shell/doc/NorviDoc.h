#pragma once
#include "datalog/RecordingDocument.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace nb {

class CAppSettings;
class CBasePlant;
class CDataLogger;
class CDocumentFrame;
class HeldFolder;
class CMessageList;
class CProductInfo;
class CStsRecorder;

// The plant document: owns the plant tree, the data-logging sampler and the short-term-storage
// recorder for the program's whole run and carries out opening and closing a plant file (file
// kind and software checks, the load with its message list, driver selection, cyclic requests,
// autostarts, clean-up). It has no file format of its own and is never modified or saved.
//
// Every open and close advances the plant generation (PlantGeneration), so results that worker
// threads posted about the plant before are dropped by their receivers, never dereferenced.
// A plant refused for its SoftwareID leaves no plant open and the settings without INI file.
//
// The plant's folder is held from the open until the plant closes: every file of the plant opened
// meanwhile (the plant file, the stores, the protocol, alarms) is opened relative to it, and a
// folder swapped for another or for a link since is refused.
//
// User-interface thread only, except TakeSample (the recorders' threads).
class CNorviDoc : public QObject, public CRecordingDocument {
    Q_OBJECT
public:
    enum FileKind : int { kindNone = 0, kindAsm = 1, kindCfg = 2 };
    // View hints.
    enum : int { HINT_UNBIND = 3 };
    // The plant level of the navigator: the page shown for a plant.
    static constexpr unsigned ID_LEVEL_PLANT = 32776;
    // Commands whose state the document decides.
    enum : unsigned { ID_FILE_NEW = 57600, ID_FILE_SAVE = 57603, ID_FILE_SAVE_AS = 57604 };

    // settings and product: the application's (they outlive the document).
    CNorviDoc(CAppSettings& settings, const CProductInfo& product, QObject* parent = nullptr);
    ~CNorviDoc() override;
    CNorviDoc(const CNorviDoc&) = delete;
    CNorviDoc& operator=(const CNorviDoc&) = delete;

    // The frame that shows the document; set by the frame before any open.
    void SetFrame(CDocumentFrame* frame) { m_frame = frame; }
    CDocumentFrame* GetFrame() const { return m_frame; }

    // Opens a plant file (".cfg" or ".asm", any case); false when it is refused. Named through a
    // link the walk follows, the plant is the file it leads to: GetPathName() and the plant's
    // folder are that file's, the registry's CfgFile keeps the name chosen.
    bool OnOpenDocument(const QString& named);
    // Closes the open plant and shows an empty page.
    bool OnNewDocument();
    // Closes the open plant (the program ends or the frame closes).
    void OnCloseDocument();
    // Closes the open plant: recorders stopped, autosave, protocol saved, requests removed,
    // disconnected, alarms deleted, settings without INI file, "CfgFile" deleted.
    void CloseConfiguration();

    CBasePlant* GetPlant() const override { return m_plant.get(); }
    void TakeSample(int kind) override;

    bool IsOpen() const { return m_open != 0; }
    int GetFileKind() const { return m_fileKind; }
    // The path of the open plant file; empty without one.
    QString GetPathName() const { return m_pathName; }
    // The file name of the open plant; empty without one.
    QString GetTitle() const { return m_title; }
    bool IsModified() const { return false; }
    // Enable state of the commands the document decides (New, Save, Save as); true for others.
    bool IsCommandEnabled(unsigned id) const;

    CDataLogger& GetDataLogger() { return *m_dataLogger; }
    CStsRecorder& GetStsRecorder() { return *m_stsRecorder; }

signals:
    // After every open, close and new: the title or the open state changed.
    void documentChanged();

protected:
    // Step 10 with CfgSyntaxCheck 2: shows the list in the "Protokoll" dialog. Overridable so
    // the model-only path of a headless run can stand in.
    virtual void ShowMessageList(CMessageList& messages, const QString& title);

private:
    void stopRecorders();
    void clearAndShowEmpty();
    void handleSyntaxCheck(CMessageList& messages, const QString& title);
    void setPath(const QString& path);

    CAppSettings& m_settings;
    const CProductInfo& m_product;
    CDocumentFrame* m_frame = nullptr;
    int m_fileKind = kindNone;
    std::unique_ptr<CBasePlant> m_plant;
    std::unique_ptr<CDataLogger> m_dataLogger;
    int m_open = 0;
    std::unique_ptr<CStsRecorder> m_stsRecorder;
    QString m_pathName;
    QString m_title;
    std::unique_ptr<HeldFolder> m_plantFolder;
};

} // namespace nb
