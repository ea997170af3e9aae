#include "values/ValueEditor.h"

#include <atomic>

namespace nb {

namespace {
std::atomic<CValueEditor*> g_editor{nullptr};
}

CValueEditor* CValueEditor::Installed()
{
    return g_editor.load();
}

void CValueEditor::Install(CValueEditor* editor)
{
    g_editor.store(editor);
}

} // namespace nb
