/*
 * Binds records, one per animation name, to the 2D objects those animations drive, and answers for
 * them as one element. Load reads the names; a record's target stays null until bound, and the
 * walks over the records skip null targets. Reset undoes the binding but keeps the names. A colour
 * left by SetPendingColour waits until ApplyColour gives it to the visible targets.
 */
#include "ui/flash/CKFlashAnimation.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "platform/kit/KitMatrix.h"
#include "ui/flash/CKFlashUI.h"
#include "ui/flash/FlashScreen.h"

K_REGISTER_CLASS(CKFlashAnimation);

namespace {
// The least a record takes in a file: its byte and an empty name's length.
constexpr uint32_t kRecordMinSize = 3;
}  // namespace

CKFlashAnimation::~CKFlashAnimation() { FreeRecords(); }

int CKFlashAnimation::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    SBaseRecord base;
    const int iResult = ReadBaseRecord(a_pStream, &base);
    if (iResult != 1) return iResult;
    const uint32_t ui32Count = a_pStream->ReadU32();
    // A record takes at least 3 bytes, so a count of 100 with fewer than 300 bytes left is refused
    // here. The base record already owns its name, so this and the later refusals have to drop it.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, kRecordMinSize)) {
        DropBaseRecord(base);
        return RefuseRecord(a_pStream, "movie animation", "%u animation records do not fit in the record", ui32Count);
    }
    SRecord* pRecords = nullptr;
    if (ui32Count) {
        pRecords = static_cast<SRecord*>(MemAlloc(size_t(ui32Count) * sizeof(SRecord)));
        if (!pRecords) {
            DropBaseRecord(base);
            return RefuseRecord(a_pStream, "movie animation", "no memory for %u records", ui32Count);
        }
        for (uint32_t i = 0; i < ui32Count; ++i) new (&pRecords[i]) SRecord();
    }
    for (uint32_t i = 0; i < ui32Count && !a_pStream->HasReadError(); ++i) {
        pRecords[i].m_ui8Byte = a_pStream->ReadU8();
        a_pStream->ReadString(pRecords[i].m_szName, int32_t(kNameSize));
    }
    if (a_pStream->HasReadError()) {
        MemFree(pRecords);
        DropBaseRecord(base);
        return RefuseRecord(a_pStream, "movie animation", "the animation records run past the record");
    }
    // The base record and the list are replaced together once both are read; a refusal leaves the
    // element unchanged.
    KeepBaseRecord(base);
    FreeRecords();
    m_pRecords = pRecords;
    m_ui32Capacity = m_ui32Count = ui32Count;
    return 1;
}

int CKFlashAnimation::Save(CKStream* a_pStream, int) {
    a_pStream->WriteU32(m_ui32Count);
    return 1;
}

void CKFlashAnimation::Release() {
    FreeRecords();
    CKFlashElementBase::Release();
}

void CKFlashAnimation::CollectObjects(SFlashObjectList* a_pList) {
    if (!m_pMovie || !m_pMovie->IsSectorActive()) return;
    for (uint32_t i = 0; i < m_ui32Count; ++i)
        if (m_pRecords[i].m_pTarget) a_pList->Append(m_pRecords[i].m_pTarget);
}

void CKFlashAnimation::Reset() {
    CKFlashElementBase::Reset();
    for (uint32_t i = 0; i < m_ui32Count; ++i) {
        SRecord& rRecord = m_pRecords[i];
        rRecord.m_i32Animation = -1;
        rRecord.m_pTarget = nullptr;
        rRecord.m_ui8Byte = 255;
        rRecord.m_ui16Label = kNoLabel;
    }
}

// The first target in record order that is visible and within range on both axes decides; one that
// fails passes the turn to the next record. On false the outputs are untouched, and the colour is
// not written in either case.
bool CKFlashAnimation::GetScreenPosition(float a_afPosition[2], float a_afSize[2], uint8_t[4]) {
    if (!m_pMovie || !m_pMovie->IsSectorActive()) return false;
    for (uint32_t i = 0; i < m_ui32Count; ++i) {
        Graphic2d* pObject = m_pRecords[i].m_pTarget;
        if (!pObject || !m_pMovie->IsObjectVisible(pObject)) continue;
        KitMatrix world;
        flashscreen::WorldMatrix(pObject, &world);
        const float fX = flashscreen::ViewToScreenX(world.m_afPos[0]), fY = world.m_afPos[1];
        if (!flashscreen::InRange(fX) || !flashscreen::InRange(fY)) continue;
        a_afPosition[0] = fX;
        a_afPosition[1] = fY;
        float fInverseX = 1.0f, fInverseY = 1.0f;
        m_pMovie->GetInverseScale(&fInverseX, &fInverseY);
        // A world scale of 0.5 under an inverse movie scale of 2 gives a size of 1.
        a_afSize[0] = fInverseX * flashscreen::ScaleX(world);
        a_afSize[1] = fInverseY * flashscreen::ScaleY(world);
        return true;
    }
    return false;
}

void CKFlashAnimation::RegisterObjects() {
    if (!m_pMovie) return;
    for (uint32_t i = 0; i < m_ui32Count; ++i)
        if (m_pRecords[i].m_pTarget) m_pMovie->RegisterObject(m_pRecords[i].m_pTarget, nullptr);
}

void CKFlashAnimation::ApplyColour() {
    // An alpha of exactly -1 means that no colour is waiting.
    if (m_afPendingColour[3] == -1.0f) return;
    for (uint32_t i = m_ui32Count; m_pMovie && i-- > 0;) {
        Graphic2d* pObject = m_pRecords[i].m_pTarget;
        if (pObject && m_pMovie->IsObjectVisible(pObject)) CKFlashUI::ApplyColourToTree(pObject, m_afPendingColour);
    }
    // The colour is used up even if no target was visible, so one that appears later does not get
    // it.
    m_afPendingColour[3] = -1.0f;
}

void CKFlashAnimation::FreeRecords() {
    MemFree(m_pRecords);
    m_pRecords = nullptr;
    m_ui32Capacity = m_ui32Count = 0;
}
