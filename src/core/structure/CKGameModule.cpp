/*
 * Keeps whether one module is done and makes objects of the level follow that state. A message can
 * change the state, which then switches the two entries of the linked trigger synchro;
 * ApplyProgress instead sends each marker's target a command with the value for the current state.
 * The definition travels in kind 7 and the markers in kind 0, so markers and link go when the
 * level does, while a module defined by the game keeps its done bit.
 */
#include "core/structure/CKGameModule.h"

#include "core/interfaces/CKTriggerSynchroInterface.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"
#include "core/structure/CKGameLevel.h"
#include "core/structure/GameStructureLists.h"

K_REGISTER_CLASS(CKGameModule);

CKGameModule::CKGameModule() : m_pGameLevel(nullptr), m_bScored(0), m_pLink(nullptr) {}

// Answers 0 when the message was handled and 1 otherwise. The parameter points to one byte,
// non-zero for done. The markers' commands are not sent from here.
int CKGameModule::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    if (a_ui16Message != kSetDoneMessage || !a_pParam) return 1;
    SetDoneBit(*static_cast<const uint8_t*>(a_pParam) != 0);
    RefreshMarkers();
    return 0;
}

int CKGameModule::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 7) {
        StreamWriteObjectRef(a_pStream, m_pGameLevel);
        a_pStream->WriteU8(m_bScored);
    } else if (a_iKind == 0) {
        a_pStream->WriteU32(m_Markers.Count());
        // Written from last to first, and Load fills from last to first as well: three markers go
        // out as 2, 1, 0 and return to the same places. Changing one loop alone would reverse the
        // list.
        for (uint32_t i = m_Markers.Count(); i-- > 0;) {
            const Marker& marker = m_Markers[i];
            StreamWriteObjectRef(a_pStream, marker.m_pTarget);
            a_pStream->WriteU32(marker.m_ui32CommandKind);
            a_pStream->WriteU32(marker.m_ui32NotDoneValue);
            a_pStream->WriteU32(marker.m_ui32DoneValue);
        }
    }
    return 1;
}

int CKGameModule::Load(CKStream* a_pStream, int a_iKind) {
    CKIdentifiedObject::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    if (a_iKind == 7) {
        StreamReadRef(a_pStream, &m_pGameLevel);
        m_bScored = a_pStream->ReadU8();
    } else if (a_iKind == 0) {
        uint32_t ui32Count = a_pStream->ReadU32();
        // A marker takes at least 16 bytes, a 4-byte reference and three 32-bit values. The count
        // is checked before SetCount, so a refused one allocates nothing.
        if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, 16)) return 1;
        if (!m_Markers.SetCount(ui32Count)) {
            a_pStream->SetReadError();
            return 1;
        }
        for (uint32_t i = ui32Count; i-- > 0;) {
            Marker& marker = m_Markers[i];
            marker = Marker{nullptr, 0, 0, 0};
            // Goes on instead of leaving the loop, so that the slots still to come are cleared
            // too; SendCommands skips null targets.
            if (a_pStream->HasReadError()) continue;
            StreamReadRef(a_pStream, &marker.m_pTarget);
            marker.m_ui32CommandKind = a_pStream->ReadU32();
            marker.m_ui32NotDoneValue = a_pStream->ReadU32();
            marker.m_ui32DoneValue = a_pStream->ReadU32();
        }
    }
    return 1;
}

int CKGameModule::AfterLoad(int a_iKind) {
    // Modules that only the level file defines start undone with each load of the level.
    if (a_iKind == 0 && !IsDefinedByGame()) SetDoneBit(false);
    return 1;
}

namespace {
int32_t IsModuleDone(CKObject* a_pModule, uint32_t) { return static_cast<CKGameModule*>(a_pModule)->IsDone() ? 1 : 0; }
}  // namespace

int CKGameModule::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0 || a_pBinding->m_ui32QueryId != kDoneQuery) return 1;
    BindIntQuery(a_pBinding, &IsModuleDone);
    // IsModuleDone casts its object without a check, so the binding has to carry a module.
    a_pBinding->m_pObject = this;
    return 0;
}

void CKGameModule::ResetGlobalPart() {
    CKIdentifiedObject::ResetGlobalPart();
    m_pGameLevel = nullptr;
    SetDoneBit(false);
}

void CKGameModule::ResetLevelPart() {
    gamelists::Empty(m_Markers);
    m_pLink = nullptr;
}

void CKGameModule::DropLevelEntries() {
    m_pLink = nullptr;
    FreeArrayStorage(m_Markers);
    // Count and capacity must be zero once the storage is gone, or SendCommands would walk markers
    // that no longer exist.
    m_Markers.m_ui32Count = 0;
    m_Markers.m_ui32Capacity = 0;
}

void CKGameModule::ApplyProgress() {
    if (IsDone())
        SendDoneCommands();
    else
        SendNotDoneCommands();
}

void CKGameModule::SendNotDoneCommands() { SendCommands(false); }
void CKGameModule::SendDoneCommands() { SendCommands(true); }

void CKGameModule::SendCommands(bool a_bDone) {
    for (const Marker& marker : m_Markers) {
        if (!marker.m_pTarget) continue;
        // A marker with 5 for not done and 9 for done sends 9 once the module is done. The command
        // lives on this frame, so a target must not keep its address.
        CKMarkerCommand command{marker.m_ui32CommandKind, a_bDone ? marker.m_ui32DoneValue : marker.m_ui32NotDoneValue};
        marker.m_pTarget->OnCommand(&command);
    }
}

void CKGameModule::RefreshMarkers() {
    // Gives null for a missing link and for one without this interface; both leave nothing to
    // refresh.
    auto* pSynchro = dynamic_cast<CKTriggerSynchroInterface*>(m_pLink);
    if (!pSynchro) return;
    bool bDone = IsDone();
    // Entry 0 is active while the module is not done and entry 1 once it is; either may be absent.
    if (CKTriggerSynchroEntryInterface* pEntry = pSynchro->FindEntry(0)) pEntry->SetActive(bDone ? 0 : 1);
    if (CKTriggerSynchroEntryInterface* pEntry = pSynchro->FindEntry(1)) pEntry->SetActive(bDone ? 1 : 0);
}
