#pragma once
// A node of the level script's tree: triggers and child domains that are switched on and
// off together, by scripted messages or through the trigger synchro by the level's
// sectors. The trigger service walks the active part of the tree once a frame.
#include <cstdint>
#include <vector>

#include "core/objects/CKObject.h"
#include "scripting/ScriptingClassIds.h"

class CKTrigger;

class CKTriggerDomain : public CKObject {
    K_DECLARE_CLASS(CKTriggerDomain, CKObject)
public:
    static constexpr uint32_t kFlagActive = 1u << 0;
    static constexpr uint32_t kFlagInitiallyActive = 1u << 1;
    // The walk of the domain's own triggers stops after the first that fired.
    static constexpr uint32_t kFlagExclusive = 1u << 2;

    static constexpr uint16_t kMsgOn = 0x2200;
    static constexpr uint16_t kMsgOff = 0x2201;
    static constexpr uint16_t kMsgToggle = 0x2202;
    // Deepest nesting of domains a level may hold: the walks recurse once per level.
    static constexpr uint32_t kMaxDepth = 256;
    // Query 1: a predicate answering whether the domain is active.
    static constexpr uint32_t kActiveQuery = 1;

    CKTriggerDomain();

    // Frees the arrays.
    void Release() override;
    // 0x2200 on, 0x2201 off, 0x2202 toggle (answer 0); the parameter is not read. Any
    // other message answers 1.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: flags, child and trigger counts, the children's and the triggers'
    // references and the synchro's. Counts the stream cannot hold, a null or mistyped
    // child or trigger, a child already held by another domain, or one that holds this
    // domain refuses the record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;

    bool IsActive() const { return (m_ui32Flags & kFlagActive) != 0; }
    bool IsInitiallyActive() const { return (m_ui32Flags & kFlagInitiallyActive) != 0; }
    bool IsExclusive() const { return (m_ui32Flags & kFlagExclusive) != 0; }
    void SetActive(bool a_bActive);

    // Active children first (depth first), then the own triggers that are dirty or
    // always evaluated; a true condition fires its trigger.
    void Evaluate();
    // Child domains from the last to the first, then the own triggers' conditions from
    // the last to the first; no active bit changes.
    void ActivateConditions();
    void DeactivateConditions();

    // The trigger service's passes over the subtree.
    void ResetToInitialPass();
    void PlaceFromStatePass();
    void StopRunningPass();

    std::vector<CKTrigger*> m_Triggers;
    std::vector<CKTriggerDomain*> m_Children;
    // Non-null: the domain is switched by a synchro, and keeps its state across the
    // reset-to-initial pass.
    CKObject* m_pSynchro = nullptr;
    uint32_t m_ui32Flags = 0;
    // The domain that lists this one: a domain has one, so the tree has no loop.
    CKTriggerDomain* m_pParent = nullptr;
    // Levels of domains below this one; never lowered.
    uint32_t m_ui32Height = 0;

private:
    void ActivateOrDeactivate();
    void DetachChildren();
    // Why a_pChild cannot go under this domain (a loop, another parent, too deep); null
    // when it can.
    const char* LinkFault(const CKTriggerDomain* a_pChild) const;
    // Takes the child at the end of the list and raises the parents' heights.
    void Link(CKTriggerDomain* a_pChild);
};
