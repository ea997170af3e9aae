#pragma once
#include "Dib.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class QPainter;

namespace nb {

class CBasePicture;

// The bitmap of a page's or a window's picture, taken from the picture's file when the page is
// bound. The model keeps only the file name and the place; this holds the pixels, shared with
// every other window that shows the same file (CPictureCache).
class CPictureImage {
public:
    // Load-message codes of a picture the bounds of LoadLimits leave out.
    enum : int {
        loadPictureTooLarge = -147,
        loadPicturesTooLarge = -148,
        loadMorePicturesLeftOut = -149,
    };

    // From its making until Show (the view binding a page), the load messages of pictures are
    // gathered; Show says them in one box, the first few of them and how many more, so a page of
    // many windows gives one box, not one per window. A batch that goes without Show (the binding
    // was left by an exception) shows nothing: no box from a destructor. User-interface thread
    // only; batches nest.
    class MessageBatch {
    public:
        MessageBatch();
        ~MessageBatch();
        MessageBatch(const MessageBatch&) = delete;
        MessageBatch& operator=(const MessageBatch&) = delete;

        // Ends the gathering and shows what was gathered; later messages are shown at once.
        void Show();

    private:
        friend class CPictureImage;
        void end();

        MessageBatch* m_outer;
        bool m_ended = false;
        QStringList m_texts;
        int m_more = 0;
    };

    // Reads the picture's file: a stored Windows path, relative paths below folder (the plant's
    // folder), names matched without regard to case. An empty name reads nothing; a file that
    // cannot be read leaves the image empty (the bitmap shows its message). A picture over the
    // bounds of LoadLimits (pictureBytes, shownPictureBytes) stays empty too; its load message is
    // shown once per file. True when read.
    bool Load(const CBasePicture& picture, const QString& folder);
    bool Load(const QString& storedPath, const QString& folder);
    void Clear() { m_dib.reset(); }

    // Draws the image stretched to the rectangle (a width or height of 0 or less takes the
    // image's own); without an image the rectangle is filled with the background.
    void Draw(QPainter& dc, int x, int y, int width, int height, const QColor& background) const;
    // The picture at its place on the page.
    void Draw(QPainter& dc, const CBasePicture& picture, const QColor& background) const;

    QSize GetImageSize() const { return m_dib ? m_dib->GetImageSize() : QSize(0, 0); }
    bool IsEmpty() const { return !m_dib || m_dib->IsEmpty(); }
    // The picture; an empty one without.
    const CDib& GetDib() const;

    // The local path a stored picture path names.
    static QString LocalPath(const QString& storedPath, const QString& folder);

private:
    static void sayLoadMessage(int code, const QStringList& arguments);

    std::shared_ptr<const CDib> m_dib;
};

} // namespace nb
