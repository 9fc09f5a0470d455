/*
 * Builds the tree of trigger domains from records, walks it for triggers that are due, and
 * switches its parts on and off. Load links children through LinkFault and Link, which keep the
 * tree free of loops and bounded in depth; the recursive walks rely on that. The active bit and
 * the conditions' activation are separate: SetActive changes one domain's bit, while
 * ActivateConditions and DeactivateConditions run through the subtree whatever the bits below say.
 * Evaluate goes down only through active children and hands a trigger whose condition holds to
 * CKTrigger::Fire.
 */
#include "scripting/triggers/CKTriggerDomain.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"
#include "scripting/conditions/CKCondition.h"
#include "scripting/conditions/ScriptRefs.h"
#include "scripting/triggers/CKTrigger.h"

K_REGISTER_CLASS(CKTriggerDomain);

namespace {

constexpr const char* kDomainRecord = "trigger domain";
constexpr size_t kDomainArrayCapacity = 8;

bool DomainIsActiveQuery(CKObject* a_pObject, uint32_t) {
    return static_cast<CKTriggerDomain*>(a_pObject)->IsActive();
}

CKCondition* DomainTriggerCondition(CKTrigger* a_pTrigger) { return a_pTrigger ? a_pTrigger->m_pCondition : nullptr; }

}  // namespace

CKTriggerDomain::CKTriggerDomain() {
    m_Triggers.reserve(kDomainArrayCapacity);
    m_Children.reserve(kDomainArrayCapacity);
}

void CKTriggerDomain::Release() {
    // The children may be gone already at an unload: their links are not touched.
    m_Triggers.clear();
    m_Children.clear();
}

void CKTriggerDomain::SetActive(bool a_bActive) {
    m_ui32Flags = a_bActive ? (m_ui32Flags | kFlagActive) : (m_ui32Flags & ~kFlagActive);
}

// On and off act only on a change, so a repeated message does not activate or deactivate the
// conditions again.
int CKTriggerDomain::HandleMessage(uint16_t a_ui16Message, void*) {
    switch (a_ui16Message) {
        case kMsgOn:
            if (!IsActive()) {
                SetActive(true);
                ActivateConditions();
            }
            return 0;
        case kMsgOff:
            if (IsActive()) {
                SetActive(false);
                DeactivateConditions();
            }
            return 0;
        case kMsgToggle:
            // The bit flips first because ActivateOrDeactivate picks its direction from the new
            // state.
            SetActive(!IsActive());
            ActivateOrDeactivate();
            return 0;
        default: return 1;
    }
}

int CKTriggerDomain::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0 || a_pBinding->m_ui32QueryId != kActiveQuery) return CKObject::BindQuery(a_pBinding, a_iFlag);
    CKQueryBinding::Bind(a_pBinding, &DomainIsActiveQuery);
    // DomainIsActiveQuery casts this object without a check, so it has to be a trigger domain.
    a_pBinding->m_pObject = this;
    return 0;
}

void CKTriggerDomain::DetachChildren() {
    // A child let go must lose its parent link, or LinkFault would refuse it as already held when
    // a record lists it again.
    for (CKTriggerDomain* pChild : m_Children)
        if (pChild && pChild->m_pParent == this) pChild->m_pParent = nullptr;
    m_Children.clear();
}

const char* CKTriggerDomain::LinkFault(const CKTriggerDomain* a_pChild) const {
    // The chain of parents has no loop and is no deeper than the bound: each link was
    // checked when it was made.
    uint32_t ui32Depth = 0;
    // The count includes this domain, so a root has depth 1. With a bound of 256, a domain at
    // depth 255 can take a childless one (255 + 0 + 1 = 256), while one at depth 256 cannot. A
    // domain listed as its own child is caught on the first step.
    for (const CKTriggerDomain* p = this; p; p = p->m_pParent, ++ui32Depth)
        if (p == a_pChild) return "holds this domain: the domains loop";
    // A child listed twice in one record stops here too, as the first link has set its parent.
    if (a_pChild->m_pParent) return "is already held by a domain";
    if (ui32Depth + a_pChild->m_ui32Height + 1 > kMaxDepth) return "nests the domains too deep";
    return nullptr;
}

void CKTriggerDomain::Link(CKTriggerDomain* a_pChild) {
    a_pChild->m_pParent = this;
    m_Children.push_back(a_pChild);
    // A parent's height is at least one more than its child's, so the climb can stop at the first
    // ancestor already tall enough. Taking a child of height 2 into a domain of height 0 whose
    // parent has height 1 sets those two to 3 and 4.
    uint32_t ui32Height = a_pChild->m_ui32Height + 1;
    for (CKTriggerDomain* p = this; p && p->m_ui32Height < ui32Height; p = p->m_pParent, ++ui32Height)
        p->m_ui32Height = ui32Height;
}

int CKTriggerDomain::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    DetachChildren();
    m_Triggers.clear();
    m_pSynchro = nullptr;
    m_ui32Flags = a_pStream->ReadU32();
    const uint32_t ui32Children = a_pStream->ReadU32();
    const uint32_t ui32Triggers = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kDomainRecord, "the record ends before its lists");
    // The sum is made in 64 bits so that two large counts cannot wrap to a small one. The extra 1
    // is the synchro's reference: 2 children and 3 triggers make 6 references.
    if (!a_pStream->CheckCount(static_cast<uint64_t>(ui32Children) + ui32Triggers + 1, 4))
        return RefuseRecord(a_pStream, kDomainRecord, "%u child domains and %u triggers do not fit in what is left of the stream",
                            ui32Children, ui32Triggers);
    m_Children.reserve(ui32Children);
    for (uint32_t i = 0; i < ui32Children; ++i) {
        CKObject* pObject = StreamReadResolvedRef(a_pStream);
        const char* szFault = nullptr;
        if (ScriptRefIsMissing(a_pStream, pObject))
            szFault = "is null";
        else if (pObject && !pObject->IsKindOf(CKTriggerDomain::kClassId))
            szFault = "is no trigger domain";
        else if (pObject)
            szFault = LinkFault(static_cast<CKTriggerDomain*>(pObject));
        if (szFault) {
            DetachChildren();
            return RefuseRecord(a_pStream, kDomainRecord, "child domain %u of %u %s", i, ui32Children, szFault);
        }
        // A null that ScriptRefIsMissing lets pass is skipped, so the list holds no null and may
        // be shorter than the record's count. The walks use its entries without a test.
        if (pObject) Link(static_cast<CKTriggerDomain*>(pObject));
    }
    m_Triggers.reserve(ui32Triggers);
    for (uint32_t i = 0; i < ui32Triggers; ++i) {
        CKObject* pObject = StreamReadResolvedRef(a_pStream);
        const char* szFault = nullptr;
        if (ScriptRefIsMissing(a_pStream, pObject))
            szFault = "is null";
        else if (pObject && !pObject->IsKindOf(CKTrigger::kClassId))
            szFault = "is no trigger";
        if (szFault) {
            DetachChildren();
            m_Triggers.clear();
            return RefuseRecord(a_pStream, kDomainRecord, "trigger %u of %u %s", i, ui32Triggers, szFault);
        }
        if (pObject) m_Triggers.push_back(static_cast<CKTrigger*>(pObject));
    }
    m_pSynchro = StreamReadResolvedRef(a_pStream);
    if (a_pStream->HasReadError()) {
        DetachChildren();
        m_Triggers.clear();
        m_pSynchro = nullptr;
        return RefuseRecord(a_pStream, kDomainRecord, "the record ends before its synchro");
    }
    return 1;
}

void CKTriggerDomain::Evaluate() {
    // By index: a message sent by an action may switch domains, never resize the lists.
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (m_Children[i]->IsActive()) m_Children[i]->Evaluate();
    for (size_t i = 0; i < m_Triggers.size(); ++i) {
        CKTrigger* pTrigger = m_Triggers[i];
        if (!pTrigger->m_ui8Always && !pTrigger->m_ui8Dirty) continue;
        // Cleared before the evaluation, so a mark set while the condition is evaluated or the
        // trigger fires is kept for the next walk. A false condition spends the mark as well.
        pTrigger->m_ui8Dirty = 0;
        if (!pTrigger->m_pCondition || !pTrigger->m_pCondition->Evaluate()) continue;
        pTrigger->Fire();
        if (IsExclusive()) {
            // The first to fire speaks for the domain this frame: the others' signals are
            // spent, and only those marked always come back next frame.
            for (size_t j = i + 1; j < m_Triggers.size(); ++j) m_Triggers[j]->m_ui8Dirty = 0;
            break;
        }
    }
}

void CKTriggerDomain::ActivateConditions() {
    for (size_t i = m_Children.size(); i-- > 0;) m_Children[i]->ActivateConditions();
    for (size_t i = m_Triggers.size(); i-- > 0;)
        if (CKCondition* pCondition = DomainTriggerCondition(m_Triggers[i])) pCondition->Activate();
}

void CKTriggerDomain::DeactivateConditions() {
    for (size_t i = m_Children.size(); i-- > 0;) m_Children[i]->DeactivateConditions();
    for (size_t i = m_Triggers.size(); i-- > 0;)
        if (CKCondition* pCondition = DomainTriggerCondition(m_Triggers[i])) pCondition->Deactivate();
}

void CKTriggerDomain::ActivateOrDeactivate() {
    if (IsActive())
        ActivateConditions();
    else
        DeactivateConditions();
}

void CKTriggerDomain::ResetToInitialPass() {
    // The own switch comes before the children's, so a child without a synchro then sets its
    // conditions by its own initial bit, over what this domain's call passed down.
    if (!m_pSynchro) {
        SetActive(IsInitiallyActive());
        ActivateOrDeactivate();
    }
    for (CKTriggerDomain* pChild : m_Children) pChild->ResetToInitialPass();
    for (CKTrigger* pTrigger : m_Triggers)
        if (CKCondition* pCondition = DomainTriggerCondition(pTrigger)) pCondition->OnResetToInitial();
}

void CKTriggerDomain::PlaceFromStatePass() {
    for (CKTriggerDomain* pChild : m_Children) pChild->PlaceFromStatePass();
    for (CKTrigger* pTrigger : m_Triggers)
        if (CKCondition* pCondition = DomainTriggerCondition(pTrigger)) pCondition->OnPlaceFromState();
}

void CKTriggerDomain::StopRunningPass() {
    for (CKTriggerDomain* pChild : m_Children) pChild->StopRunningPass();
    for (CKTrigger* pTrigger : m_Triggers)
        if (CKCondition* pCondition = DomainTriggerCondition(pTrigger)) pCondition->OnStopRunning();
    // The children have gone first here, so this domain's switch is the later one to reach the
    // conditions below it. The synchro is not consulted.
    SetActive(IsInitiallyActive());
    ActivateOrDeactivate();
}
