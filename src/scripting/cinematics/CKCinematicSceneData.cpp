#include "scripting/cinematics/CKCinematicSceneData.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKHookRoot.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/anim/CAnimationDictionary.h"

K_REGISTER_CLASS(CKCinematicSceneData);

namespace {
constexpr const char* kActorRecord = "cinematic actor";
}  // namespace

CKCinematicSceneData::CKCinematicSceneData() = default;

CKCinematicSceneData::~CKCinematicSceneData() {
    delete m_pSavedPlacement;
    m_pSavedPlacement = nullptr;
}

int CKCinematicSceneData::Notify(int a_iCode) {
    if (a_iCode < 4 || a_iCode > 6)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    if (m_pAnimations) m_pAnimations->Notify(a_iCode);
    return 1;
}

int CKCinematicSceneData::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        CKObject* pActor = nullptr;
        CKObject* pAnimations = nullptr;
        StreamReadObjectRef(a_pStream, &pActor);
        StreamReadObjectRef(a_pStream, &pAnimations);
        const uint8_t ui8Options = a_pStream->ReadU8();
        uint16_t aui16Beacon[4];
        for (uint16_t& ui16 : aui16Beacon) ui16 = a_pStream->ReadU16();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kActorRecord, "the record ends early");
        if (pAnimations && !pAnimations->IsKindOf(CAnimationDictionary::kClassId))
            return RefuseRecord(a_pStream, kActorRecord, "an animation dictionary that is no animation dictionary");
        m_pActor = pActor;
        m_pAnimations = pAnimations;
        m_ui8Options = ui8Options;
        for (int i = 0; i < 4; ++i) m_aui16StartBeacon[i] = aui16Beacon[i];
    }
    m_pShadow = nullptr;
    return 1;
}

int CKCinematicSceneData::Save(CKStream* a_pStream, int a_iKind) {
    (void)a_pStream, (void)a_iKind;
    return 1;
}

int CKCinematicSceneData::AfterLoad(int a_iKind) {
    if (a_iKind == 0) {
        delete m_pSavedPlacement;
        m_pSavedPlacement = nullptr;
    }
    return 1;
}

CKObject* CKCinematicSceneData::GetEntity() const {
    if (auto* pHook = dynamic_cast<CKHookRoot*>(m_pActor); pHook && pHook->m_pOwner) return pHook->m_pOwner;
    return m_pActor;
}
