#pragma once
// One bit of the input-block graph with its links to anchors of the other kind. Links are
// kept on both sides; the array grows and shrinks one entry at a time, as links change
// only while the graph is built or taken apart.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "devices/DevicesClassIds.h"

class CKInputNode;

class CKInputAnchorBase : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKInputAnchorBase, CKObject)
public:
    CKInputAnchorBase();
    ~CKInputAnchorBase() override;
    uint32_t GetCategory() const override { return kIdentity.m_ui16Category; }
    int Notify(int) override { return 1; }
    int Save(CKStream*, int) override { return 1; }
    void Release() override;
    // Owner, value and links; a count past the bound or the record, or a link or owner of
    // the wrong kind, refuses the record.
    int Load(CKStream* a_pStream, int a_iKind) override;

    CKInputAnchorBase* const* GetLinks() const { return m_ppLinks; }
    uint32_t GetLinkCount() const { return m_ui32LinkCount; }
    uint32_t GetLinkCapacity() const { return m_ui32LinkCapacity; }
    // Removes every link in both directions; the service counts one link less for each.
    virtual void UnlinkAll();
    virtual void SetValue(uint8_t a_ui8Value);
    virtual void Propagate() = 0;
    virtual bool Link(CKInputAnchorBase* a_pOther) = 0;
    virtual bool Unlink(CKInputAnchorBase* a_pOther) = 0;

    uint8_t GetValue() const { return m_ui8Value; }
    bool HasChanged() const { return m_ui8Changed != 0; }

    CKInputNode* m_pOwner;
    uint8_t m_ui8Value;
    uint8_t m_ui8Changed;

protected:
    // The partner class every link must have.
    virtual uint32_t GetPartnerClassId() const = 0;
    bool LinkIfKind(CKInputAnchorBase* a_pOther);
    bool UnlinkIfKind(CKInputAnchorBase* a_pOther);

    CKInputAnchorBase** m_ppLinks;
    uint32_t m_ui32LinkCapacity;
    uint32_t m_ui32LinkCount;
};
