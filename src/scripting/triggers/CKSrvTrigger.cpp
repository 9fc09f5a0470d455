/*
 * Runs the level's trigger tree. Load takes the root domain and sizes two pools, one for actions
 * and one for event-list entries, from which ReserveActions and ReservePoolSlice hand out
 * consecutive slices. On a running frame Update evaluates the root and then lowers the operands
 * gathered by QueueCondition. The reset, place and stop passes go to the root first and then empty
 * the queue. Calls on the root are guarded, since there is none before Load or after Release.
 */
#include "scripting/triggers/CKSrvTrigger.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "scripting/CKScriptTrace.h"
#include "scripting/conditions/ScriptRefs.h"
#include "scripting/triggers/CKTriggerDomain.h"

K_REGISTER_CLASS(CKSrvTrigger);

namespace {
constexpr const char* kTriggerServiceRecord = "trigger service";
}  // namespace

CKSrvTrigger::CKSrvTrigger() {
    m_i32Order = kOrder;
    CKYellowPages::SetSrvTrigger(this);
}

CKSrvTrigger::~CKSrvTrigger() {
    Release();
    if (CKYellowPages::GetSrvTrigger() == this) CKYellowPages::SetSrvTrigger(nullptr);
}

CKSrvTrigger* CKSrvTrigger::GetService() {
    CKSrvTriggerInterface* pService = CKYellowPages::GetSrvTrigger();
    return pService && pService->IsKindOf(kClassId) ? static_cast<CKSrvTrigger*>(pService) : nullptr;
}

void CKSrvTrigger::Release() {
    // Slices handed out earlier point into these vectors and are invalid from here on.
    m_pRoot = nullptr;
    m_Actions.clear();
    m_Actions.shrink_to_fit();
    m_References.clear();
    m_References.shrink_to_fit();
    m_ui32ActionTotal = m_ui32ActionsUsed = m_ui32ReferenceTotal = m_ui32ReferencesUsed = 0;
    m_Queue.Release();
}

int CKSrvTrigger::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // The old level goes first, so a refused record leaves the service without a root and with
    // empty pools.
    Release();
    CKObject* pRoot = StreamReadResolvedRef(a_pStream);
    const uint32_t ui32Actions = a_pStream->ReadU32();
    const uint32_t ui32References = a_pStream->ReadU32();
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, kTriggerServiceRecord, "the record ends before its totals");
    if (ScriptRefIsMissing(a_pStream, pRoot))
        return RefuseRecord(a_pStream, kTriggerServiceRecord, "the root domain is null");
    if (pRoot && !pRoot->IsKindOf(CKTriggerDomain::kClassId))
        return RefuseRecord(a_pStream, kTriggerServiceRecord, "the root domain is an object of category %u, class %u",
                            pRoot->GetCategory(), pRoot->GetClassIndex());
    // The limits are tested before any room is taken for the counts.
    if (ui32Actions > kMaxActions)
        return RefuseRecord(a_pStream, kTriggerServiceRecord, "%u actions are more than the %u a level may hold",
                            ui32Actions, kMaxActions);
    if (ui32References > kMaxReferences)
        return RefuseRecord(a_pStream, kTriggerServiceRecord,
                            "%u event-list entries are more than the %u a level may hold", ui32References,
                            kMaxReferences);
    // Every entry raised at most once is room enough for the queue (it drops repeats).
    if (!m_Queue.Reserve(ui32References))
        return RefuseRecord(a_pStream, kTriggerServiceRecord, "no memory to queue %u events", ui32References);
    // Sized once here: the slices are plain pointers, so growing a vector later could leave them
    // dangling.
    m_Actions.resize(ui32Actions);
    m_References.assign(ui32References, nullptr);
    m_ui32ActionTotal = ui32Actions;
    m_ui32ReferenceTotal = ui32References;
    m_pRoot = static_cast<CKTriggerDomain*>(pRoot);
    return 1;
}

CKObject** CKSrvTrigger::ReservePoolSlice(uint32_t a_ui32Count) {
    if (a_ui32Count == 0) return nullptr;
    // With 90 of 100 entries used, a request for 12 is refused and uses nothing up, while one for
    // 10 gets the slice that starts at index 90.
    if (a_ui32Count > GetReferencesLeft()) {
        ReportRecordFault(kTriggerServiceRecord, "an event list asks for %u entries, %u are left of %u; it is dropped",
                          a_ui32Count, GetReferencesLeft(), m_ui32ReferenceTotal);
        return nullptr;
    }
    CKObject** ppSlice = m_References.data() + m_ui32ReferencesUsed;
    m_ui32ReferencesUsed += a_ui32Count;
    return ppSlice;
}

CKTriggerAction* CKSrvTrigger::ReserveActions(uint32_t a_ui32Count) {
    // Null stands for an empty request as well as for a lack of room; unlike the entry pool, this
    // one reports neither.
    if (a_ui32Count == 0 || a_ui32Count > GetActionsLeft()) return nullptr;
    CKTriggerAction* pSlice = m_Actions.data() + m_ui32ActionsUsed;
    m_ui32ActionsUsed += a_ui32Count;
    return pSlice;
}

void CKSrvTrigger::QueueCondition(CKEventOperandInterface* a_pOperand) { m_Queue.PushFront(a_pOperand); }

void CKSrvTrigger::DropQueue() {
    // Taking the room again drops the queued operands without lowering them; the passes
    // are rare, so the allocation is no per-frame cost.
    const uint32_t ui32Capacity = m_Queue.GetCapacity();
    // The capacity set by Load is asked for again, so the queue keeps its room for the level's
    // entries.
    m_Queue.Reserve(ui32Capacity);
}

void CKSrvTrigger::Restart(int a_iArgument) {
    if (m_pRoot) m_pRoot->Restart(a_iArgument);
}

void CKSrvTrigger::ResetToInitial() {
    if (m_pRoot) m_pRoot->ResetToInitialPass();
    DropQueue();
}

void CKSrvTrigger::PlaceFromState() {
    if (m_pRoot) m_pRoot->PlaceFromStatePass();
    DropQueue();
}

void CKSrvTrigger::StopRunning() {
    if (m_pRoot) m_pRoot->StopRunningPass();
    DropQueue();
}

void CKSrvTrigger::Update(CKTimer* a_pFrame) {
    if (!a_pFrame || a_pFrame->GetState() != CKTimer::RUNNING) return;
    if (m_pRoot && m_pRoot->IsActive()) m_pRoot->Evaluate();
    // Lowering comes after the evaluation, so operands queued before it are not lowered until the
    // conditions have been evaluated. It is done even when the root is inactive, so that they do
    // not stay queued.
    m_Queue.LowerAll();
}

void CKSrvTrigger::SignalEventList(CKEventList* a_pList, CKObject* a_pSender) {
    // The trace is told before the list is signalled, and only of a list with entries; the base
    // class gets the call either way.
    if (CKScriptTrace* pTrace = CKScriptTrace::Get(); pTrace && a_pList && a_pList->m_ui32Count)
        pTrace->OnSignal(a_pList, a_pSender);
    CKSrvTriggerInterface::SignalEventList(a_pList, a_pSender);
}
