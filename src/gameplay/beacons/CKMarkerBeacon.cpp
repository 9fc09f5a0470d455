/*
 * Reads seven floats from the level record and registers the object with the saving manager on
 * notify code 0.
 */
#include "gameplay/beacons/CKMarkerBeacon.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"

K_REGISTER_CLASS(CKMarkerBeacon);

int CKMarkerBeacon::Notify(int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

// Three floats and then four make 12 + 16 bytes. The error is checked once at the end, so a
// refused record has already overwritten the fields.
int CKMarkerBeacon::Load(CKStream* a_pStream, int) {
    for (float& f : m_afFirst) f = a_pStream->ReadF32();
    for (float& f : m_afSecond) f = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "marker beacon", "short read");
    return 1;
}
