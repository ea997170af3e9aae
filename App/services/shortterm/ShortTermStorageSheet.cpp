/*
 * Builds the short-term-storage sheet. The two constructors differ only in where the caption comes
 * from, and both call AddPages, so the general page always comes first. SetDocument passes the
 * document on to both pages.
 */
#include "shortterm/ShortTermStorageSheet.h"

#include "shortterm/ShortTermStorageGeneralPage.h"
#include "shortterm/ShortTermStorageProtocolPage.h"

namespace nb {

CShortTermStorageSheet::CShortTermStorageSheet(unsigned captionId, QWidget* parent, int selectPage)
    : CBasePropertySheet(captionId, parent, selectPage)
{
    AddPages();
}

CShortTermStorageSheet::CShortTermStorageSheet(const QString& caption, QWidget* parent, int selectPage)
    : CBasePropertySheet(caption, parent, selectPage)
{
    AddPages();
}

void CShortTermStorageSheet::AddPages()
{
    m_general = new CShortTermStorageGeneralPage;
    m_protocol = new CShortTermStorageProtocolPage;
    AddPage(m_general);
    AddPage(m_protocol);
}

// Both page pointers are set by AddPages in every constructor, so they are never null here.
void CShortTermStorageSheet::SetDocument(CStsDocument* document)
{
    m_general->SetDocument(document);
    m_protocol->SetDocument(document);
}

} // namespace nb
