#pragma once
// Effect data: a parameter record of the level that says what an effect looks like and which
// node class (and variant) plays it. Data that answers the play message borrows a node for
// itself.
#include <cstdint>

#include "core/objects/CKComponent.h"
#include "effects/EffectsClassIds.h"
#include "gameplay/interfaces/CKFxInterfaces.h"

class CKFxData : public CKComponent, public CKFxDataInterface {
    K_DECLARE_ABSTRACT_CLASS(CKFxData, CKComponent)
public:
    // What Save writes in front of every record; Load passes over whatever stands there.
    static constexpr uint32_t kTag = 0x02A4CA65;
    // The play message: borrow a node for this data, itself as the owner key.
    static constexpr uint16_t kMsgPlay = 0x1B00;

    bool IsOwnedByLevel() const override { return true; }
    // Kind 0 only: the tag, the variant, then the class's own fields. A record that lies is
    // refused with the loading error naming it and leaves the object as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Notify(int a_iCode) override { return ForwardAndAccept(this, a_iCode); }
    int AfterLoad(int a_iKind) override { return ForwardAndAccept(this, a_iKind); }

    uint8_t GetVariant() const override { return m_ui8Variant; }
    // Kept for the node that plays the data: whose marker or hit it is, and the identifier
    // its user chose.
    void SetPlayer(uint8_t a_ui8Player) override { m_ui8Player = a_ui8Player; }
    void SelectById(int32_t a_i32Id) override { m_i32SelectedId = a_i32Id; }

    uint8_t m_ui8Variant = 0;
    uint8_t m_ui8Player = 255;
    int32_t m_i32SelectedId = -1;

protected:
    // The class's own fields; answers false (after refusing the record) when they lie, and
    // then leaves them as they were.
    virtual bool LoadFields(CKStream* a_pStream) { (void)a_pStream; return true; }
    virtual void SaveFields(CKStream* a_pStream) { (void)a_pStream; }
    // The play message's default: a node borrowed through the effect service without
    // reservation, this data as the owner key; answers 0 (consumed) whether or not a node
    // was free.
    int PlaySelf();
    // The owner key this data gives when it plays itself.
    void* GetOwnerKey() { return static_cast<CKObject*>(this); }
};
