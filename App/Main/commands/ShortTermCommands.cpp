// The short-term-storage sheet on the main window's command: the document's plant and recorder,
// and the frame's "STS" pane after a start or a stop.
#include "ServiceCommands.h"

#include "doc/NorviDoc.h"
#include "frame/FrameCommands.h"
#include "frame/MainFrame.h"
#include "shortterm/ShortTermStorageSheet.h"
#include "shortterm/StsDocument.h"

namespace {

class NorviStsDocument : public nb::CStsDocument {
public:
    NorviStsDocument(nb::CNorviDoc* document, nb::CMainFrame* frame) : m_document(document), m_frame(frame) {}
    nb::CBasePlant* GetPlant() const override { return m_document->IsOpen() ? m_document->GetPlant() : nullptr; }
    nb::CStsRecorder* GetStsRecorder() const override { return &m_document->GetStsRecorder(); }
    void UpdateStsPane() override { m_frame->UpdateStsPane(); }

private:
    nb::CNorviDoc* m_document;
    nb::CMainFrame* m_frame;
};

} // namespace

NB_SERVICE_COMMANDS(ShortTerm)
{
    nb::CMainFrame* frame = &context.frame;
    nb::CNorviDoc* doc = &context.document;
    frame->SetCommandHandler(nb::cmd::ID_SHORT_TERM_STORAGE, [frame, doc] {
        NorviStsDocument document(doc, frame);
        nb::CShortTermStorageSheet sheet(nb::CShortTermStorageSheet::IDS_CAPTION, frame);
        sheet.SetDocument(&document);
        sheet.DoModal();
        frame->UpdateStsPane();
    });
}
