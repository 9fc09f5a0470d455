#pragma once
// An effect record that a gameplay object keeps inside its own level record: the common
// prefix of effect data (a tag word and the variant byte under which the effect service
// pools the nodes that play it), then the fields of its kind. The object hands the record
// to the node it borrows (CKFxInterfaces.h).
#include <cstdint>

#include "gameplay/interfaces/CKFxInterfaces.h"

class CKStream;

class CKFxRecord : public CKFxDataInterface {
public:
    // What Save writes in front of every record; Load passes over whatever stands there.
    static constexpr uint32_t kTag = 0x02A4CA65;

    CKFxRecord() = default;
    virtual ~CKFxRecord() = default;
    CKFxRecord(const CKFxRecord&) = delete;
    CKFxRecord& operator=(const CKFxRecord&) = delete;

    uint8_t GetVariant() const override { return m_ui8Variant; }

    // Kind 0 only (other kinds read nothing and answer true). A record that lies is
    // refused: reported, the stream marked, and the record left as it was; answers false.
    bool Load(CKStream* a_pStream, int a_iKind);
    // Kind 0 only: the prefix and the fields, in the order Load reads them.
    void Save(CKStream* a_pStream, int a_iKind) const;
    // Gives back what loading took (key tables, texture references).
    virtual void Release() {}

protected:
    // The fields after the prefix; committed only when all of them were read.
    virtual bool LoadFields(CKStream* a_pStream) = 0;
    virtual void SaveFields(CKStream* a_pStream) const = 0;

private:
    uint8_t m_ui8Variant = 0;
};
