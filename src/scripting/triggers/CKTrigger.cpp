/*
 * Loads a trigger from its record and carries out its effects. Load takes the event list, resolves
 * the condition and claims a run of the action pool that the trigger service owns, so the service
 * and its pool must be there before a trigger with actions loads. CKTriggerDomain::Evaluate
 * decides when a trigger is due and calls Fire, which tests nothing itself.
 */
#include "scripting/triggers/CKTrigger.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKTriggerAction.h"
#include "scripting/conditions/CKCondition.h"
#include "scripting/CKScriptTrace.h"
#include "scripting/conditions/ScriptRefs.h"
#include "scripting/triggers/CKSrvTrigger.h"

K_REGISTER_CLASS(CKTrigger);

namespace {
constexpr const char* kTriggerRecord = "trigger";
// The shortest action: target, message and a parameter type of no value.
constexpr uint32_t kTriggerActionMinBytes = 10;
}  // namespace

int CKTrigger::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // The fields are emptied first and filled only after the last check, so a refused record
    // leaves a trigger with no condition and no actions.
    m_pCondition = nullptr;
    m_pActions = nullptr;
    m_ui32ActionCount = 0;
    m_ui8Dirty = 0;
    m_EventList.Load(a_pStream, a_iKind);
    CKObject* pCondition = StreamReadResolvedRef(a_pStream);
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kTriggerRecord, "the record ends before its actions");
    if (ScriptRefIsMissing(a_pStream, pCondition))
        return RefuseRecord(a_pStream, kTriggerRecord, "the condition is null");
    if (pCondition && !pCondition->IsKindOf(CKCondition::kClassId))
        return RefuseRecord(a_pStream, kTriggerRecord, "the condition is an object of category %u, class %u",
                            pCondition->GetCategory(), pCondition->GetClassIndex());
    CKSrvTrigger* pService = CKSrvTrigger::GetService();
    // Without a service nothing is left, so a count above zero is refused below and pService is
    // not null where the slice is reserved. A trigger with no actions still loads.
    const uint32_t ui32Left = pService ? pService->GetActionsLeft() : 0;
    if (ui32Count > ui32Left)
        return RefuseRecord(a_pStream, kTriggerRecord, "%u actions, but the trigger service's pool has %u left",
                            ui32Count, ui32Left);
    if (!a_pStream->CheckCount(ui32Count, kTriggerActionMinBytes))
        return RefuseRecord(a_pStream, kTriggerRecord, "%u actions do not fit in what is left of the stream", ui32Count);
    CKTriggerAction* pActions = ui32Count ? pService->ReserveActions(ui32Count) : nullptr;
    for (uint32_t i = 0; i < ui32Count; ++i) pActions[i].Load(a_pStream, a_iKind);
    m_ui8Always = a_pStream->ReadU8();
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, kTriggerRecord, "the record ends before its always byte");
    m_pCondition = static_cast<CKCondition*>(pCondition);
    m_pActions = pActions;
    m_ui32ActionCount = ui32Count;
    return 1;
}

void CKTrigger::Fire() {
    CKScriptTrace* pTrace = CKScriptTrace::Get();
    if (pTrace) pTrace->OnTriggerFired(this);
    m_EventList.Signal(this);
    for (uint32_t i = 0; i < m_ui32ActionCount; ++i) {
        if (pTrace) pTrace->OnMessageSent(m_pActions[i].m_pTarget, m_pActions[i].m_ui16Message);
        m_pActions[i].Send();
    }
    // The reset comes after the list and the actions, so handlers that run inside them meet a
    // condition not yet reset.
    if (m_pCondition) m_pCondition->Reset();
}
