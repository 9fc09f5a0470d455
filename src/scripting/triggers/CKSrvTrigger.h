#pragma once
// The service that runs the level's script: once a frame it walks the active part of the
// trigger domain tree, firing each trigger whose condition holds, then lowers the
// unlatched events that were raised. It owns the two pools every trigger action and
// every event-list entry of the level is carved from.
#include <cstdint>
#include <vector>

#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKTriggerAction.h"
#include "scripting/ScriptingClassIds.h"

class CKTriggerDomain;

class CKSrvTrigger : public CKSrvTriggerInterface {
    K_DECLARE_CLASS(CKSrvTrigger, CKSrvTriggerInterface)
public:
    static constexpr int32_t kOrder = 130;
    // Bounds on the record's totals: far above any level's, low enough that a damaged
    // record cannot ask for an unbounded pool.
    static constexpr uint32_t kMaxActions = 1u << 16;
    static constexpr uint32_t kMaxReferences = 1u << 18;

    CKSrvTrigger();
    ~CKSrvTrigger() override;

    // The service of the directory of managers, when it is this class.
    static CKSrvTrigger* GetService();

    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    // Frees the pools and the queue.
    void Release() override;
    // Kind 0: the root domain's reference, the action total and the reference total. The
    // pools and the queue are made for the totals. A null or mistyped root, or a total
    // above its bound, refuses the record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Passed on to the root domain.
    void Restart(int a_iArgument) override;
    // The domain passes, then the queue is emptied without lowering its operands.
    void ResetToInitial() override;
    void PlaceFromState() override;
    void StopRunning() override;
    // While the timer runs: walks the root domain when it is active, then lowers every
    // queued operand and empties the queue.
    void Update(CKTimer* a_pFrame) override;

    CKObject** ReservePoolSlice(uint32_t a_ui32Count) override;
    void QueueCondition(CKEventOperandInterface* a_pOperand) override;
    // Fires the list as the interface does, telling the script's observer first.
    void SignalEventList(CKEventList* a_pList, CKObject* a_pSender) override;

    // A slice of the action pool at its running end; null when it has no room.
    CKTriggerAction* ReserveActions(uint32_t a_ui32Count);
    uint32_t GetActionsLeft() const { return m_ui32ActionTotal - m_ui32ActionsUsed; }
    uint32_t GetReferencesLeft() const { return m_ui32ReferenceTotal - m_ui32ReferencesUsed; }
    const CKConditionQueue& GetQueue() const { return m_Queue; }

    CKTriggerDomain* m_pRoot = nullptr;
    uint32_t m_ui32ActionTotal = 0;
    uint32_t m_ui32ActionsUsed = 0;
    uint32_t m_ui32ReferenceTotal = 0;
    uint32_t m_ui32ReferencesUsed = 0;

private:
    // Empties the queue and leaves its operands as they are.
    void DropQueue();

    CKConditionQueue m_Queue;
    std::vector<CKTriggerAction> m_Actions;
    std::vector<CKObject*> m_References;
};
