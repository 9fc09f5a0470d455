/*
 * Holds the list of detectors that belong to one sector and runs them in list order. Load fills
 * the list from object references and replaces the old one only when every reference has proved to
 * be a detector. RunDetectors then filters by the detectors' flags on each call, so enabling or
 * disabling a detector needs no change to the list.
 */
#include "scripting/detectors/CKSectorDetector.h"

#include "core/io/CKStream.h"
#include "core/loading/CKSector.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "scripting/detectors/CKDetectorBase.h"

K_REGISTER_CLASS(CKSectorDetector);

namespace {

constexpr const char* kSectorDetectorRecord = "sector detector";

}  // namespace

void CKSectorDetector::Release() {
    // Only the list is freed; the detectors it points to are not deleted here.
    m_Detectors.clear();
    m_Detectors.shrink_to_fit();
}

int CKSectorDetector::Notify(int a_iCode) {
    if (a_iCode == 4)
        for (CKDetectorBase* pDetector : m_Detectors) pDetector->Notify(4);
    return 1;
}

int CKSectorDetector::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const uint32_t ui32Count = a_pStream->ReadU32();
    // Each reference takes at least 4 bytes, so 10 detectors need 40 left in the stream. The test
    // comes before the vector is sized by a count read from the record.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, 4))
        return RefuseRecord(a_pStream, kSectorDetectorRecord, "%u detectors do not fit in what is left of the stream",
                            ui32Count);
    std::vector<CKObject*> objects(ui32Count, nullptr);
    if (ui32Count) StreamReadObjectRefs(a_pStream, objects.data(), ui32Count);
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kSectorDetectorRecord, "the record ends in its detectors");
    for (uint32_t i = 0; i < ui32Count; ++i) {
        if (!objects[i])
            return RefuseRecord(a_pStream, kSectorDetectorRecord, "detector %u of %u names no object", i, ui32Count);
        // The static_cast below relies on this test of the class.
        if (!objects[i]->IsKindOf(CKDetectorBase::kClassId))
            return RefuseRecord(a_pStream, kSectorDetectorRecord, "detector %u of %u names an object of category %u, class %u",
                                i, ui32Count, objects[i]->GetCategory(), objects[i]->GetClassIndex());
    }
    std::vector<CKDetectorBase*> detectors;
    detectors.reserve(ui32Count);
    for (CKObject* pObject : objects) detectors.push_back(static_cast<CKDetectorBase*>(pObject));
    // Nothing can be refused after this point, so the old list is given up only for a complete new
    // one.
    m_Detectors.swap(detectors);
    return 1;
}

int CKSectorDetector::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteU32(static_cast<uint32_t>(m_Detectors.size()));
    // The reference writer takes CKObject pointers, so the list is converted into a temporary one.
    std::vector<CKObject*> objects(m_Detectors.begin(), m_Detectors.end());
    if (!objects.empty()) StreamWriteObjectRefs(a_pStream, objects.data(), static_cast<uint32_t>(objects.size()));
    return 1;
}

void CKSectorDetector::RunDetectors() {
    for (CKDetectorBase* pDetector : m_Detectors)
        if (pDetector->IsRunByService()) pDetector->Detect();
}

CKSectorDetector* CKSectorDetector::OfSector(const CKSector* a_pSector) {
    // The reference is a plain object pointer, so its class is tested before the cast; a null
    // sector gives null.
    CKObject* pObject = a_pSector ? a_pSector->m_pRef1 : nullptr;
    return pObject && pObject->IsKindOf(kClassId) ? static_cast<CKSectorDetector*>(pObject) : nullptr;
}
