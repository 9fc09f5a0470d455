#pragma once
// An effect record of a gameplay object's level record: an object of its own, made through
// the class registry under the identity of the effect data it stands for, with the common
// prefix of effect data (a tag word and the variant byte under which the effect service
// pools the nodes that play it), then the fields of its kind. The object that made it
// hands it to the node it borrows (CKFxInterfaces.h).
#include <cstdint>

#include "core/objects/CKComponent.h"
#include "gameplay/interfaces/CKFxInterfaces.h"

class CKStream;

class CKFxRecord : public CKComponent, public CKFxDataInterface {
public:
    // What Save writes in front of every record; Load passes over whatever stands there.
    static constexpr uint32_t kTag = 0x02A4CA65;
    // The effect data base of the effect library: kind tests answer it, as effect data do.
    static constexpr uint32_t kFxDataClassId = MakeClassId(12, 193);

    CKFxRecord() = default;
    ~CKFxRecord() override = default;
    CKFxRecord(const CKFxRecord&) = delete;
    CKFxRecord& operator=(const CKFxRecord&) = delete;

    bool IsKindOf(uint32_t a_ui32ClassId) const override {
        return a_ui32ClassId == kFxDataClassId || CKComponent::IsKindOf(a_ui32ClassId);
    }
    uint8_t GetVariant() const override { return m_ui8Variant; }

    // Kind 0 only (other kinds read nothing and answer 1). A record that lies is refused:
    // reported, the stream marked, and the record left as it was; answers the refusal's code.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0 only: the prefix and the fields, in the order Load reads them.
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Notify(int a_iCode) override { return ForwardAndAccept(this, a_iCode); }
    int AfterLoad(int a_iKind) override { return ForwardAndAccept(this, a_iKind); }
    // Gives back what loading took (key tables, texture references).
    void Release() override {}

protected:
    // The fields after the prefix; committed only when all of them were read.
    virtual bool LoadFields(CKStream* a_pStream) = 0;
    virtual void SaveFields(CKStream* a_pStream) const = 0;

private:
    uint8_t m_ui8Variant = 0;
};
