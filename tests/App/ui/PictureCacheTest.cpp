#include "PictureCache.h"
#include "RecordingMessageService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace nb;
using Status = CPictureCache::Status;

namespace {

// A 24-bit bitmap of one colour; decoded it takes width * 4 * height bytes.
void writeBitmap(const QString& path, int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "BMP")) << path.toStdString();
}

QColor colourOf(const CDib& dib)
{
    return dib.GetImage().pixelColor(0, 0);
}

class PictureCacheTest : public ::testing::Test {
protected:
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    RecordingMessageService boxes;
    ScopedMessageService inForce{&boxes};
    CPictureCache cache;
    const CPictureCache::Limits unlimited;
};

TEST_F(PictureCacheTest, OneDecodedPictureServesEveryHolderUntilTheLastDropsIt)
{
    const QString path = file("Lampe.bmp");
    writeBitmap(path, 40, 30, Qt::red);
    std::vector<std::shared_ptr<const CDib>> windows;
    for (int i = 0; i < 8; ++i) {
        // The same file by another name is the same picture.
        const QString name = i % 2 ? path : dir.path() + QStringLiteral("/./Lampe.bmp");
        CPictureCache::Result r = cache.Acquire(name, unlimited);
        ASSERT_EQ(r.status, Status::Ok);
        EXPECT_EQ(r.bytes, 40 * 4 * 30);
        windows.push_back(r.dib);
    }
    for (const auto& dib : windows)
        EXPECT_EQ(dib.get(), windows.front().get());
    EXPECT_EQ(colourOf(*windows.front()), QColor(Qt::red));
    EXPECT_EQ(cache.GetHeldCount(), 1);
    EXPECT_EQ(cache.GetHeldBytes(), 40 * 4 * 30);

    windows.resize(1);
    EXPECT_EQ(cache.GetHeldBytes(), 40 * 4 * 30);
    windows.clear();
    EXPECT_EQ(cache.GetHeldCount(), 0);
    EXPECT_EQ(cache.GetHeldBytes(), 0);
    EXPECT_TRUE(boxes.boxes().empty());
}

// Each way a file can change gives the new picture to the next window, while a window that
// holds the old one keeps it unharmed.
TEST_F(PictureCacheTest, AChangedFileIsDecodedAgain)
{
    struct Change {
        const char* name;
        void (*apply)(const QString& path, const QString& spare);
    };
    const Change changes[] = {
        {"rewritten with another size", [](const QString& path, const QString&) { writeBitmap(path, 41, 30, Qt::blue); }},
        {"rewritten in the same size later",
         [](const QString& path, const QString&) {
             const QDateTime before = QFileInfo(path).lastModified();
             writeBitmap(path, 40, 30, Qt::blue);
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(before.addSecs(10), QFileDevice::FileModificationTime));
         }},
        {"replaced by another file of the same size and time",
         [](const QString& path, const QString& spare) {
             const QDateTime before = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
             writeBitmap(spare, 40, 30, Qt::blue);
             {
                 QFile f(spare);
                 ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                 ASSERT_TRUE(f.setFileTime(before, QFileDevice::FileModificationTime));
             }
             ASSERT_EQ(::rename(QFile::encodeName(spare).constData(), QFile::encodeName(path).constData()), 0);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const QString path = file("Bild.bmp");
        QFile::remove(path);
        writeBitmap(path, 40, 30, Qt::red);
        CPictureCache::Result old = cache.Acquire(path, unlimited);
        ASSERT_EQ(old.status, Status::Ok);
        change.apply(path, file("neu.bmp"));

        CPictureCache::Result now = cache.Acquire(path, unlimited);
        ASSERT_EQ(now.status, Status::Ok);
        EXPECT_NE(now.dib.get(), old.dib.get());
        EXPECT_EQ(colourOf(*now.dib), QColor(Qt::blue));
        EXPECT_EQ(colourOf(*old.dib), QColor(Qt::red));
        EXPECT_EQ(cache.GetHeldCount(), 2);
        EXPECT_EQ(cache.GetHeldBytes(), old.bytes + now.bytes);
        EXPECT_EQ(cache.Acquire(path, unlimited).dib.get(), now.dib.get());
        old = {};
        now = {};
        EXPECT_EQ(cache.GetHeldBytes(), 0);
    }
}

// The bounds: a picture over the picture limit, and one that the pictures already held leave no
// room for, are not decoded; each refusal is said once, and the room freed makes a picture fit.
TEST_F(PictureCacheTest, PicturesOverTheBoundsAreRefusedAndSaidOnce)
{
    const QString big = file("gross.bmp");
    const QString first = file("eins.bmp");
    const QString second = file("zwei.bmp");
    writeBitmap(big, 100, 100, Qt::red); // 40,000 bytes decoded
    writeBitmap(first, 50, 50, Qt::green); // 10,000
    writeBitmap(second, 60, 50, Qt::blue); // 12,000
    CPictureCache::Limits limits;
    limits.pictureBytes = 20000;
    limits.totalBytes = 20000;

    struct Step {
        const QString& path;
        Status status;
        int64_t bytes;
        bool firstRefusal;
    };
    CPictureCache::Result held = cache.Acquire(first, limits);
    ASSERT_EQ(held.status, Status::Ok);
    const Step steps[] = {
        {big, Status::TooLarge, 40000, true},
        {big, Status::TooLarge, 40000, false},
        {second, Status::OverTotal, 12000, true},
        {second, Status::OverTotal, 12000, false},
        {first, Status::Ok, 10000, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.path.toStdString());
        CPictureCache::Result r = cache.Acquire(s.path, limits);
        EXPECT_EQ(r.status, s.status);
        EXPECT_EQ(r.bytes, s.bytes);
        EXPECT_EQ(r.firstRefusal, s.firstRefusal);
        EXPECT_EQ(r.dib != nullptr, s.status == Status::Ok);
    }
    EXPECT_EQ(cache.GetHeldBytes(), 10000);
    EXPECT_TRUE(boxes.boxes().empty()); // the caller says it

    held = {};
    CPictureCache::Result fits = cache.Acquire(second, limits);
    ASSERT_EQ(fits.status, Status::Ok);
    EXPECT_EQ(colourOf(*fits.dib), QColor(Qt::blue));
    // A larger bound lets the large one in.
    limits.pictureBytes = limits.totalBytes = 100000;
    EXPECT_EQ(cache.Acquire(big, limits).status, Status::Ok);
}

TEST_F(PictureCacheTest, AFileThatIsNoBitmapIsSaidOnceUntilItChanges)
{
    const QString path = file("text.bmp");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no bitmap");
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cache.Acquire(path, unlimited).status, Status::Failed);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Bitmap-Datei '" + path + "' hat ein falsches Format !");

    writeBitmap(path, 3, 2, Qt::red);
    EXPECT_EQ(cache.Acquire(path, unlimited).status, Status::Ok);

    // A missing file has no state to remember: it is said each time it is asked for.
    boxes.clear();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(cache.Acquire(file("fehlt.bmp"), unlimited).status, Status::Failed);
    EXPECT_EQ(boxes.boxes().size(), 2u);
}

// A file that could not be opened is not known to be broken: each time it is asked for it is
// tried again and says why, and once it can be read it is shown. Root reads whatever the
// permission bits say, so then the reading is done as nobody, in a child.
TEST_F(PictureCacheTest, AFileThatCouldNotBeOpenedIsTriedAgainWithItsMessage)
{
    const QString path = file("Lampe.bmp");
    writeBitmap(path, 4, 3, Qt::red);
    const QByteArray local = QFile::encodeName(path);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(local.constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        if (::chmod(local.constData(), 0) != 0)
            ::_exit(11);
        for (int i = 0; i < 2; ++i) {
            if (cache.Acquire(path, unlimited).status != Status::Failed)
                ::_exit(12);
        }
        const std::vector<RecordingMessageService::Box> said = boxes.boxes();
        if (said.size() != 2u || said[1].text != QString::fromUtf8("Bitmap-Datei '%1' kann nicht geöffnet werden !").arg(path))
            ::_exit(13);
        if (::chmod(local.constData(), 0644) != 0)
            ::_exit(11);
        const CPictureCache::Result now = cache.Acquire(path, unlimited);
        if (now.status != Status::Ok || colourOf(*now.dib) != QColor(Qt::red))
            ::_exit(14);
        ::_exit(boxes.boxes().size() == 2u ? 0 : 15);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: root not given up, 11: chmod, 12: opened without permission, "
                                         "13: not said each time, 14: not shown once readable, 15: said once more";
}

TEST_F(PictureCacheTest, ThreadsAskingAtOnceShareOnePicture)
{
    const QString path = file("Lampe.bmp");
    writeBitmap(path, 200, 100, Qt::red);
    constexpr int kThreads = 8;
    std::vector<std::shared_ptr<const CDib>> got(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] { got[size_t(i)] = cache.Acquire(path, unlimited).dib; });
    }
    for (const auto& dib : got) {
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(dib.get(), got.front().get());
    }
    EXPECT_EQ(cache.GetHeldCount(), 1);
    EXPECT_EQ(cache.GetHeldBytes(), 200 * 4 * 100);
    got.clear();
    EXPECT_EQ(cache.GetHeldBytes(), 0);
}

} // namespace
