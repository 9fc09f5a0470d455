/*
 * Drives detection for the whole level from one update per frame. Update reads the positions of
 * all movable lists, runs the sector detectors of the active sectors, and then stores the
 * positions as the starting points for the next frame. That order matters, because gates compare
 * the stored place with the one just read. Work that concerns the whole level, such as a restart,
 * goes through ForEachSectorDetector and reaches inactive sectors too. Calls about a single
 * movable or sector are passed to every list.
 */
#include "scripting/detectors/CKSrvDetect.h"

#include "core/io/CKStream.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "scripting/detectors/CKDetectedMovable.h"
#include "scripting/detectors/CKDetectorBase.h"
#include "scripting/detectors/CKSectorDetector.h"

K_REGISTER_CLASS(CKSrvDetect);

namespace {

constexpr const char* kDetectServiceRecord = "detect service";

}  // namespace

CKSrvDetect::CKSrvDetect() {
    m_i32Order = kOrder;
    CKYellowPages::SetSrvDetect(this);
}

CKSrvDetect::~CKSrvDetect() {
    Release();
    // Another service may have taken the place in the directory since, and its entry must stay.
    if (CKYellowPages::GetSrvDetect() == this) CKYellowPages::SetSrvDetect(nullptr);
}

CKSrvDetect* CKSrvDetect::GetService() {
    CKService* pService = CKYellowPages::GetSrvDetect();
    // The directory hands out a plain CKService, so the class is tested before the cast.
    return pService && pService->IsKindOf(kClassId) ? static_cast<CKSrvDetect*>(pService) : nullptr;
}

int CKSrvDetect::Init() {
    m_Lists.clear();
    return 1;
}

void CKSrvDetect::Release() {
    // The lists are referenced, not owned: the pointers go and the objects stay.
    m_Lists.clear();
    m_Lists.shrink_to_fit();
}

template <class F>
void CKSrvDetect::ForEachSectorDetector(F a_Fn) {
    // Without a level there is nothing to visit. Sectors that name no sector detector are passed
    // over, so a_Fn gets no null.
    const CKLevel* pLevel = CKYellowPages::GetLevel();
    if (!pLevel) return;
    for (uint32_t i = 0; i < pLevel->GetSectorCount(); ++i)
        if (CKSectorDetector* pSectorDetector = CKSectorDetector::OfSector(pLevel->GetSector(static_cast<int32_t>(i))))
            a_Fn(pSectorDetector);
}

int CKSrvDetect::Notify(int a_iCode) {
    if (a_iCode == kNotifyDetectors)
        ForEachSectorDetector([](CKSectorDetector* a_pSectorDetector) { a_pSectorDetector->Notify(kNotifyDetectors); });
    return 1;
}

int CKSrvDetect::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const uint32_t ui32Count = a_pStream->ReadU32();
    // At 4 bytes a reference, the count is held against the rest of the stream before it sizes the
    // vector.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, 4))
        return RefuseRecord(a_pStream, kDetectServiceRecord, "%u movable lists do not fit in what is left of the stream",
                            ui32Count);
    std::vector<CKObject*> objects(ui32Count, nullptr);
    if (ui32Count) StreamReadObjectRefs(a_pStream, objects.data(), ui32Count);
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kDetectServiceRecord, "the record ends in its lists");
    for (uint32_t i = 0; i < ui32Count; ++i) {
        if (!objects[i])
            return RefuseRecord(a_pStream, kDetectServiceRecord, "movable list %u of %u names no object", i, ui32Count);
        // Every later call treats these pointers as CKDetectedMovable, so a single wrong object
        // refuses the whole record.
        if (!objects[i]->IsKindOf(CKDetectedMovable::kClassId))
            return RefuseRecord(a_pStream, kDetectServiceRecord,
                                "movable list %u of %u names an object of category %u, class %u", i, ui32Count,
                                objects[i]->GetCategory(), objects[i]->GetClassIndex());
    }
    std::vector<CKDetectedMovable*> lists;
    lists.reserve(ui32Count);
    for (CKObject* pObject : objects) lists.push_back(static_cast<CKDetectedMovable*>(pObject));
    // Swapped in only when complete, which keeps the old lists after any refusal above.
    m_Lists.swap(lists);
    return 1;
}

int CKSrvDetect::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteU32(static_cast<uint32_t>(m_Lists.size()));
    std::vector<CKObject*> objects(m_Lists.begin(), m_Lists.end());
    if (!objects.empty()) StreamWriteObjectRefs(a_pStream, objects.data(), static_cast<uint32_t>(objects.size()));
    return 1;
}

void CKSrvDetect::Update(CKTimer* a_pFrame) {
    // While the clock stands still, positions are neither read nor stored, so the next running
    // frame still starts from the last stored place. A null timer counts as running.
    if (a_pFrame && a_pFrame->GetState() != CKTimer::RUNNING) return;
    // Each movable's place once, for every detector that tests it.
    for (CKDetectedMovable* pList : m_Lists) pList->ReadPositions();
    if (CKLevel* pLevel = CKYellowPages::GetLevel())
        for (CKSector* pSector = pLevel->GetNextActiveSector(nullptr); pSector;
             pSector = pLevel->GetNextActiveSector(pSector))
            if (CKSectorDetector* pSectorDetector = CKSectorDetector::OfSector(pSector)) pSectorDetector->RunDetectors();
    // Must come after all detectors have run: stored earlier, start and end of each segment would
    // be equal and no gate could be crossed. A movable going from x 1 to x 3 is tested over 1 to
    // 3, and the next frame starts at 3.
    for (CKDetectedMovable* pList : m_Lists) pList->StorePositions();
}

void CKSrvDetect::AfterLevelLoad() {
    // Clearing covers every sector of the level, as a sector that becomes active later would
    // otherwise bring old presence bits with it.
    ForEachSectorDetector([](CKSectorDetector* a_pSectorDetector) {
        for (CKDetectorBase* pDetector : a_pSectorDetector->m_Detectors) pDetector->ClearPresence();
    });
    // Without this, the first update would test a segment from a place stored before the load.
    for (CKDetectedMovable* pList : m_Lists) pList->StorePositions();
}

void CKSrvDetect::OnSectorLoaded(int a_iSector) {
    for (CKDetectedMovable* pList : m_Lists) pList->EnableSector(static_cast<uint32_t>(a_iSector));
}

void CKSrvDetect::DeactivateIf(int a_iSector) {
    for (CKDetectedMovable* pList : m_Lists) pList->DisableSector(static_cast<uint32_t>(a_iSector));
}

void CKSrvDetect::Restart(int) {
    // No filter on the not-run-by-service bit here, so detectors that the music service runs are
    // restored as well.
    ForEachSectorDetector([](CKSectorDetector* a_pSectorDetector) {
        for (CKDetectorBase* pDetector : a_pSectorDetector->m_Detectors) pDetector->RestartEnabled();
    });
}

void CKSrvDetect::EnableMovable(CKObject* a_pMovable) {
    if (!a_pMovable) return;
    // A movable may stand in more than one list, so each list is asked.
    for (CKDetectedMovable* pList : m_Lists) pList->EnableMovable(a_pMovable);
}

void CKSrvDetect::DisableMovable(CKObject* a_pMovable) {
    if (!a_pMovable) return;
    for (CKDetectedMovable* pList : m_Lists) pList->DisableMovable(a_pMovable);
}

void CKSrvDetect::ResetPosition(CKObject* a_pMovable, const CVector3& a_Position) {
    for (CKDetectedMovable* pList : m_Lists) pList->ResetPosition(a_pMovable, a_Position);
}
