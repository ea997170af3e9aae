// The data-logging dialog on the main window's data-logging command: the document's plant and
// sampler, the user's rights and the frame's "DL" pane.
#include "ServiceCommands.h"

#include "app/NorviApp.h"
#include "datalog/DataLogger.h"
#include "datalogging/DataLoggingDlg.h"
#include "doc/NorviDoc.h"
#include "frame/FrameCommands.h"
#include "frame/MainFrame.h"
#include "users/UserRights.h"

namespace {

class DocumentDataLoggingHost : public nb::DataLoggingHost {
public:
    DocumentDataLoggingHost(nb::CNorviApp* app, nb::CNorviDoc* document, nb::CMainFrame* frame)
        : m_app(app)
        , m_document(document)
        , m_frame(frame)
    {
    }
    // Without an open plant there is nothing to record: the dialog offers no start, stop or save.
    nb::CRecordingDocument* GetDocument() const override { return m_document->IsOpen() ? m_document : nullptr; }
    nb::CDataLogger* GetDataLogger() const override { return &m_document->GetDataLogger(); }
    bool CheckRight(int right) override
    {
        // Without a rights object nobody can be asked: the guarded function does not run.
        nb::CUserRights* rights = m_app->GetUserRights();
        return rights && rights->CheckRight(quint16(right)) != 0;
    }
    void UpdateDataLoggingPane() override { m_frame->UpdateDataLoggingPane(); }

private:
    nb::CNorviApp* m_app;
    nb::CNorviDoc* m_document;
    nb::CMainFrame* m_frame;
};

} // namespace

NB_SERVICE_COMMANDS(DataLogging)
{
    nb::CNorviApp* app = &context.app;
    nb::CMainFrame* frame = &context.frame;
    nb::CNorviDoc* doc = &context.document;
    frame->SetCommandHandler(nb::cmd::ID_DATA_LOGGING, [app, frame, doc] {
        DocumentDataLoggingHost host(app, doc, frame);
        nb::CDataLoggingDlg dialog(host, frame);
        dialog.DoModal();
        frame->UpdateDataLoggingPane();
    });
}
