#pragma once
#include "FormatedString.h"
#include "Object.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace nb {

// Every node of the plant tree: a stored object with the version it was read with and a
// formatted name.
class CBaseNode : public CObject {
    NB_DECLARE_SERIAL(CBaseNode)
public:
    // The version this program writes; older ones are read.
    static constexpr int currentVersion = 12;

    CBaseNode();
    ~CBaseNode() override;
    CBaseNode(const CBaseNode&) = delete;
    CBaseNode& operator=(const CBaseNode&) = delete;

    void Serialize(CArchive& ar) override;
    // The name as plain text.
    virtual QString GetName() const;
    virtual const CFormatedString& GetNameObject() const;
    virtual void SetName(const CFormatedString& name);

    // The name given as tagged text.
    void SetNameText(const QString& taggedText);
    int GetVersion() const { return m_version; }

protected:
    // Reads a formatted text stored as an object into target. An object the model owns
    // nowhere else is kept by this node for as long as the archive may refer to it again.
    void ReadFormatedObject(CArchive& ar, CFormatedString& target);

    int32_t m_version = currentVersion;
    CFormatedString m_name;

private:
    std::vector<std::unique_ptr<CObject>> m_loadedObjects;
};

} // namespace nb
