/*
 * Adds event lists to the base detection and reads and writes them with the detector's record.
 * Detect lets the base set the presence bits first, then signals one list for each bit that is
 * set, so a frame can fire several lists. Load and Save share one list order, which is the reverse
 * of the firing order. The inside state can also be read through a bound query.
 */
#include "scripting/detectors/CKDetectorEvent.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"

K_REGISTER_CLASS(CKDetectorEvent);

namespace {

constexpr const char* kEventDetectorRecord = "event detector";

bool EventDetectorIsInside(CKObject* a_pObject, uint32_t) {
    return static_cast<CKDetectorEvent*>(a_pObject)->IsPresent(CKDetectorBase::kPresenceInside);
}

}  // namespace

bool CKDetectorEvent::Detect() {
    if (!CKDetectorBase::Detect()) return false;
    // Indexed by presence index, so the order must stay 0 entered, 1 inside, 2 left.
    CKEventList* apLists[3] = {&m_EnteredEvents, &m_InsideEvents, &m_LeftEvents};
    for (uint32_t i = 0; i < 3; ++i)
        if (IsPresent(i)) apLists[i]->Signal(this);
    return true;
}

int CKDetectorEvent::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int iResult = LoadDetectorFields(a_pStream, kEventDetectorRecord);
    if (iResult != 1) return iResult;
    const struct {
        CKEventList* m_pList;
        const char* m_szName;
    } aLists[3] = {{&m_LeftEvents, "left"}, {&m_InsideEvents, "inside"}, {&m_EnteredEvents, "entered"}};
    for (const auto& list : aLists) {
        list.m_pList->Load(a_pStream, 0);
        if (!a_pStream->HasReadError()) continue;
        // The base fields were loaded before the lists, so a refusal here undoes them and empties
        // all three lists, including those already read.
        Release();
        for (const auto& other : aLists) *other.m_pList = CKEventList{};
        return RefuseRecord(a_pStream, kEventDetectorRecord, "its %s list does not fit in what is left of the stream",
                            list.m_szName);
    }
    return 1;
}

int CKDetectorEvent::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    SaveDetectorFields(a_pStream);
    m_LeftEvents.Save(a_pStream, 0);
    m_InsideEvents.Save(a_pStream, 0);
    m_EnteredEvents.Save(a_pStream, 0);
    return 1;
}

int CKDetectorEvent::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0 || !a_pBinding) return 1;
    if (a_pBinding->m_ui32QueryId != kInsideQuery) return CKDetectorBase::BindQuery(a_pBinding, a_iFlag);
    CKQueryBinding::Bind(a_pBinding, &EventDetectorIsInside);
    a_pBinding->m_pObject = this;
    return 0;
}
