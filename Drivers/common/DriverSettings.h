#pragma once
#include "FileWriteResult.h"
#include "Object.h"
#include "ProtocolSettings.h"

#include <QString>
#include <QVariantList>

namespace nb {

class CConfig;

// The settings every driver shares, the base of each driver's own settings class. Machine-wide
// values live under the driver's registry key (the configuration's key); per-plant values in
// the driver's section of the plant file that the main program has open (registry "CfgFile").
//
// While a protocol object is prepared (AfterNew to BeforeDelete) the driver publishes its
// settings object with ProtocolSettings::SetCurrent, and the request loop reads it there.
class CDriverSettings : public CObject, public ProtocolSettings {
    NB_DECLARE_DYNAMIC(CDriverSettings)
public:
    // Sets the defaults and makes the open plant file the configuration's INI file. The
    // configuration stays the caller's and must outlive the object.
    explicit CDriverSettings(CConfig* config);
    ~CDriverSettings() override;

    // The plant file named by the product key's "CfgFile" (none when it is missing) becomes the
    // configuration's INI file.
    virtual void ReadCfgFile();
    // RcNoAnswer, RcNoAnswerWait and TimeoutStatusNoResponse from the driver's section, each
    // with its current value as default.
    virtual void Load();
    // Writes RcNoAnswer and RcNoAnswerWait into the driver's section; false when a write failed.
    // Without a plant file there is nothing to write them to: false when a value the plant file
    // keeps (AppendPlantValues) changed since it was last loaded or saved, true otherwise.
    virtual bool Save();

    CConfig* GetConfig() const { return m_pConfig; }
    // The registry path of the product key: the configuration's key without its last name.
    QString GetProductKeyPath() const;

    int GetRetryCount() const override { return m_nRetryCount; }
    int GetTimeoutStatusNoResponse() const override { return m_nTimeoutStatusNoResponse; }
    int GetRcNoAnswer() const override { return m_bRcNoAnswer; }
    int GetRcNoAnswerWait() const override { return m_nRcNoAnswerWait; }
    int GetProtocolVariant() const override { return m_nProtocolVariant; }
    // The driver's section of the plant file; the empty name for a driver that names none.
    const QString& GetSection() const { return m_sSection; }

    void SetRetryCount(int count) { m_nRetryCount = count; }
    void SetTimeoutStatusNoResponse(int seconds) { m_nTimeoutStatusNoResponse = seconds; }
    void SetRcNoAnswer(int flag) { m_bRcNoAnswer = flag; }
    void SetRcNoAnswerWait(int milliseconds) { m_nRcNoAnswerWait = milliseconds; }
    void SetProtocolVariant(int variant) { m_nProtocolVariant = variant; }

protected:
    void SetSection(const QString& section) { m_sSection = section; }

    // The values that Save keeps in the plant file, in a fixed order: the base's RcNoAnswer and
    // RcNoAnswerWait. A subclass that saves more appends its own after its base's.
    virtual void AppendPlantValues(QVariantList& values) const;
    // The plant values now count as stored: after the constructor that set their defaults and at
    // the end of a Load that read them.
    void RememberPlantValues();
    // After a Save wrote the plant values: stored when every write succeeded; otherwise they
    // count as unsaved until the next load or successful save.
    void PlantValuesWritten(bool ok);
    // Whether a plant value changed since it was stored (always, after a failed write).
    bool PlantValuesChanged() const;

public:
    // The first failed write of the plant values at the last Save (its reason and the link that
    // refused it, for the message); written when every one succeeded.
    const FileWriteResult& PlantWrite() const { return m_plantWrite; }

protected:
    // The same for a subclass's writes after its base's Save: stored when they and the base's
    // succeeded; the first failure's reason is kept for PlantWrite().
    void PlantValuesWritten(const FileWriteResult& written);

private:
    void readCfgFile();
    int readPlantInt(const QString& key, int value) const;
    QVariantList plantValues() const;

    CConfig* m_pConfig;
    int m_nRetryCount = kDefaultRetryCount;
    int m_nTimeoutStatusNoResponse = kDefaultTimeoutStatusNoResponse;
    int m_bRcNoAnswer = kDefaultRcNoAnswer;
    int m_nRcNoAnswerWait = kDefaultRcNoAnswerWait;
    int m_nProtocolVariant = kDefaultProtocolVariant;
    QString m_sSection = QStringLiteral("");
    QVariantList m_storedPlantValues;
    bool m_plantValuesStored = true;
    FileWriteResult m_plantWrite;
};

} // namespace nb
