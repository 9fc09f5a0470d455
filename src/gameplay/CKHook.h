#pragma once
// The base of the mechanism hooks (doors, platforms, pressure stones, level hooks...):
// the hook record, the registry of active mechanisms that an active hook is listed in,
// the switch command and the highlight of the scene node.
#include "core/objects/CKHookRoot.h"
#include "gameplay/GameplayClassIds.h"

class CKGrpMecaBase;
class CSGLeaf;
struct CAxisAlignedBox;
struct CVector3;

class CKHook : public CKHookRoot {
    K_DECLARE_ABSTRACT_CLASS(CKHook, CKHookRoot)
public:
    // The command record of OnCommand: kind 1 switches the hook (value 1 on, else off).
    struct Command {
        int32_t m_i32Kind;
        int32_t m_i32Value;
    };
    static constexpr int32_t kSwitchCommand = 1;
    // The highlight colour as a 32-bit value; opaque white otherwise.
    static constexpr uint32_t kHighlightColour = 0xFF0000FF;

    // Priority, links, owner and node start at their defaults (CKEntity, CKHookRoot).

    void Release() override;
    uint32_t GetCategory() const override { return kIdentity.m_ui16Category; }
    uint32_t GetClassIndex() const override { return kIdentity.m_ui16ClassIndex; }
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    int OnCommand(void* a_pCommand) override;
    void OnActivate() override;
    void OnDeactivate() override;
    uint32_t GetNodeState() override;

    virtual void SetOn(bool) {}
    virtual void ReleaseRuntime() {}
    // Paints every renderable of the node tree in the highlight colour (amount not 0) or
    // back to opaque white.
    virtual void SetHighlight(CSGLeaf* a_pNode, float a_fAmount);
    virtual bool IsBusy() { return false; }
    virtual int RateAsTarget(CKObject*, const CVector3*) { return 0; }
    virtual bool GetTargetBox(CAxisAlignedBox*) { return false; }
    virtual int GetGroundCount() { return 0; }
    virtual CKObject* GetGround(int) { return nullptr; }
    virtual CKObject* GetSupportGround() { return nullptr; }

    CNode* GetNode() const { return m_pNode; }

    // The hook record (kind 0 only): flags, activation identifier, next member, next in
    // group, owner and scene node. Shared with the hooks that never register.
    static int LoadHookRecord(CKHookRoot* a_pHook, CKStream* a_pStream, int a_iKind);
    // What LoadHookRecord reads, written back (kind 0 saves), so that a saved hook loads again.
    static void SaveHookRecord(const CKHookRoot* a_pHook, CKStream* a_pStream);
    // The hook record's fields as they stood before a load, put back when the rest of the
    // record is refused, so that a refused record leaves the hook as it was.
    struct SHookFields {
        explicit SHookFields(const CKHookRoot* a_pHook);
        void Restore(CKHookRoot* a_pHook) const;
        uint32_t m_ui32Flags;
        int32_t m_i32ActivationId;
        CKEntity* m_pNextMember;
        CKEntity* m_pNextInGroup;
        CKEntity* m_pOwner;
        CNode* m_pNode;
    };
    // Codes 4 to 6 stay here; others go to the scene node.
    static int NotifyNode(CKHookRoot* a_pHook, int a_iCode);
    static uint32_t NodeStateOf(const CKHookRoot* a_pHook);
    // The game manager's mechanism group, or null.
    static CKGrpMecaBase* GetMecaGroup();
};
