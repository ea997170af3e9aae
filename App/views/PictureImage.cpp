/*
 * Loads a picture's bitmap through the shared picture cache, within the current load limits, and
 * reports refused pictures in message boxes. While a MessageBatch is alive, each load message goes
 * into that batch instead of its own box; Show then gives up to ten texts and a count of the rest
 * in one box. Batches form a stack through one current pointer, so they must end in the reverse
 * order of their making, on one thread.
 */
#include "PictureImage.h"

#include "MessageService.h"
#include "PictureCache.h"
#include "WinPath.h"
#include "readers/LoadLimits.h"
#include "readers/MessageList.h"
#include "visual/BasePicture.h"

#include <QCoreApplication>
#include <QPainter>

#include <utility>

namespace nb {

namespace {

// The innermost gathering batch; while it is null each load message gets its own box.
CPictureImage::MessageBatch* currentBatch = nullptr;
// Texts one box shows; the rest are counted.
constexpr int kTextsPerBox = 10;

// Makes the text by reporting the code into a scratch list and taking the first entry; empty when
// the report adds none.
QString loadMessageText(int code, const QStringList& arguments)
{
    CMessageList messages;
    ReportLoadLimit(&messages, code, arguments);
    const QStringList texts = messages.GetEntryTexts();
    return texts.isEmpty() ? QString() : texts.first();
}

// The page is bound long after its plant's load messages were written, so a picture's load
// message comes as a box, as the bitmap's own messages do.
void showLoadMessages(const QStringList& texts)
{
    if (!texts.isEmpty())
        MessageService::instance().messageBox(texts.join(u'\n'), QCoreApplication::applicationName(),
                                              MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

// Pushes itself: the batch current before becomes the outer one, made current again when this one
// ends.
CPictureImage::MessageBatch::MessageBatch() : m_outer(currentBatch)
{
    currentBatch = this;
}

CPictureImage::MessageBatch::~MessageBatch()
{
    // Only pops the batch; texts that Show never took are dropped without a box.
    end();
}

void CPictureImage::MessageBatch::end()
{
    // end runs from Show and again from the destructor; the flag keeps the pop to once, so the
    // outer pointer is not restored twice.
    if (m_ended)
        return;
    m_ended = true;
    currentBatch = m_outer;
}

void CPictureImage::MessageBatch::Show()
{
    if (m_ended)
        return;
    end();
    // For example, 13 messages keep 10 texts and count 3, so the box has 11 lines, the last saying
    // 3 more were left out.
    if (m_more > 0)
        m_texts.append(loadMessageText(loadMorePicturesLeftOut, {QString::number(m_more)}));
    showLoadMessages(std::exchange(m_texts, QStringList()));
    m_more = 0;
}

void CPictureImage::sayLoadMessage(int code, const QStringList& arguments)
{
    MessageBatch* batch = currentBatch;
    if (!batch) {
        showLoadMessages({loadMessageText(code, arguments)});
        return;
    }
    // Once ten texts are held, later messages are only counted.
    if (batch->m_texts.size() < kTextsPerBox)
        batch->m_texts.append(loadMessageText(code, arguments));
    else
        ++batch->m_more;
}

QString CPictureImage::LocalPath(const QString& storedPath, const QString& folder)
{
    return WinPath::resolve(storedPath, folder);
}

bool CPictureImage::Load(const CBasePicture& picture, const QString& folder)
{
    return Load(picture.GetFileName(), folder);
}

bool CPictureImage::Load(const QString& storedPath, const QString& folder)
{
    // The old bitmap is released first, so every early return leaves the image empty.
    m_dib.reset();
    if (storedPath.trimmed().isEmpty())
        return false;
    const QString path = LocalPath(storedPath, folder);
    const LoadLimits& bounds = LoadLimits::Current();
    CPictureCache::Limits limits;
    limits.pictureBytes = bounds.pictureBytes;
    limits.totalBytes = bounds.shownPictureBytes;
    CPictureCache::Result result = CPictureCache::instance().Acquire(path, limits);
    // Only a refusal the cache marks as the first one for the path says anything, so the same file
    // refused again stays silent; other statuses give no message.
    if (result.firstRefusal) {
        if (result.status == CPictureCache::Status::TooLarge)
            sayLoadMessage(loadPictureTooLarge,
                            {path, QString::number(result.bytes), QString::number(limits.pictureBytes)});
        else if (result.status == CPictureCache::Status::OverTotal)
            sayLoadMessage(loadPicturesTooLarge, {path, QString::number(limits.totalBytes)});
    }
    // The result may carry no bitmap (refused or unreadable), and the return value reflects that.
    m_dib = std::move(result.dib);
    return m_dib != nullptr;
}

const CDib& CPictureImage::GetDib() const
{
    // One shared empty bitmap, so callers get a reference even without an image.
    static const CDib empty;
    return m_dib ? *m_dib : empty;
}

void CPictureImage::Draw(QPainter& dc, int x, int y, int width, int height, const QColor& background) const
{
    // Falls back to the background when there is no bitmap or its Draw reports failure; the fill
    // needs a positive size.
    if (m_dib && m_dib->Draw(&dc, x, y, width, height))
        return;
    if (width > 0 && height > 0)
        dc.fillRect(x, y, width, height, background);
}

void CPictureImage::Draw(QPainter& dc, const CBasePicture& picture, const QColor& background) const
{
    Draw(dc, picture.GetX(), picture.GetY(), picture.GetWidth(), picture.GetHeight(), background);
}

} // namespace nb
