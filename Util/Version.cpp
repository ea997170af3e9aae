#include "Version.h"

#include "Cp1252.h"
#include "MessageService.h"
#include "ModulePath.h"
#include "SafeFormat.h"
#include "VersionResource.h"

#include <QFileInfo>

#include <cstring>

namespace nb {
namespace {

QString caption()
{
    return QFileInfo(ModulePath::moduleFile()).completeBaseName();
}

// Byte-wise comparison of the texts in the Windows code page, as a multibyte compare orders them.
int compareText(const QString& a, const QString& b)
{
    const QByteArray x = Cp1252::encode(a), y = Cp1252::encode(b);
    const int n = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
    if (n != 0)
        return n;
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

} // namespace

CVersion::CVersion(const QString& fileName)
    : m_fileName(fileName)
{
}

int CVersion::QueryValue(const QString& fileName, const QString& valueName, QString& out)
{
    const auto block = VersionResource::load(fileName);
    if (!block)
        return 0;
    out = block->value(valueName, block->translation());
    return 1;
}

int ValidateRequiredVersion(const QString& filePath, const QString& requiredVersion)
{
    if (!QFileInfo(filePath).isFile()) {
        MessageService::instance().messageBox(
            FormatTextArgs(QStringLiteral("Installation Fault !\n\n--> Required file does not exist.\n\n%s"), {filePath}),
            caption(), MB_OK);
        return 0;
    }
    const QString found = CVersion(filePath).GetFileVersion();
    if (!found.isEmpty() && compareText(found, requiredVersion) >= 0)
        return 1;
    MessageService::instance().messageBox(
        FormatTextArgs(QStringLiteral("Installation Fault !\n\n--> Version validation.\n\n%s\n\nVersion aviable:\t%s\n"
                                      "Version required:\t%s"),
                       {filePath, found, requiredVersion}),
        caption(), MB_OK);
    return 0;
}

} // namespace nb
