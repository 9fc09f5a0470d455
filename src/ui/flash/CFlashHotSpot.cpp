/*
 * Reads lists of 2D objects and scene nodes and keeps them at the screen position of a movie
 * element. Load builds both lists, AfterLoad hides what they carry, and QueryPosition stores the
 * element's position, scale, colour and on-screen state. PlaceObjects and PlaceNodes work from
 * that stored answer, so QueryPosition has to run before them or they use the previous one. The
 * two record arrays belong to the hot spot; the objects and nodes they point to are not freed
 * here.
 */
#include "ui/flash/CFlashHotSpot.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "graphics/scene/CNode.h"
#include "ui/2d/CObject2dBase.h"
#include "ui/flash/CKFlashElementBase.h"
#include "ui/flash/CKFlashUI.h"
#include "ui/flash/FlashScreen.h"

K_REGISTER_CLASS(CFlashHotSpot);

namespace {
// Bytes of a record in the file: the reference, the offsets and the flags.
constexpr uint32_t kObjectRecordSize = 4 + 8 + 4;
// Three offsets instead of two make a node record 20 bytes against 16 for an object, so 3 node
// records need 60 bytes in the stream.
constexpr uint32_t kNodeRecordSize = 4 + 12 + 4;

void SetNodeHidden(CNode* a_pNode, bool a_bHidden) { a_pNode->SetFrozen(a_bHidden); }

void SetEmitting(CNode* a_pNode, bool a_bOn) {
    // A node that is no particle node is left alone, so the emitter flag has no effect on it.
    if (CKParticlesNodeInterface* pParticles = dynamic_cast<CKParticlesNodeInterface*>(a_pNode))
        pParticles->SetEmitting(a_bOn);
}

// A counted list of records, stored from the last to the first; an empty list still gets
// room for one record. False, nothing allocated, when the list runs past the stream.
template <class Record, class ReadOne>
bool ReadRecords(CKStream* a_pStream, uint32_t a_ui32RecordSize, Record** a_ppOut, uint32_t* a_pui32Count,
                 ReadOne a_ReadOne) {
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, a_ui32RecordSize)) return false;
    const uint32_t ui32Room = ui32Count ? ui32Count : 1;
    Record* pRecords = static_cast<Record*>(MemAlloc(size_t(ui32Room) * sizeof(Record)));
    if (!pRecords) {
        a_pStream->SetReadError();
        return false;
    }
    // MemAlloc gives raw memory, so the records are constructed in place, including the spare one
    // of an empty list.
    for (uint32_t i = 0; i < ui32Room; ++i) new (&pRecords[i]) Record();
    // With a count of 3 the slots fill in the order 2, 1, 0; with 0 the body does not run.
    for (uint32_t i = ui32Count; i-- > 0 && !a_pStream->HasReadError();) a_ReadOne(pRecords[i]);
    if (a_pStream->HasReadError()) {
        MemFree(pRecords);
        return false;
    }
    *a_ppOut = pRecords;
    *a_pui32Count = ui32Count;
    return true;
}
}  // namespace

CFlashHotSpot::~CFlashHotSpot() { FreeRecords(); }

int CFlashHotSpot::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    SObjectRecord* pObjects = nullptr;
    SNodeRecord* pNodes = nullptr;
    uint32_t ui32Objects = 0, ui32Nodes = 0;
    const bool bObjects = ReadRecords(a_pStream, kObjectRecordSize, &pObjects, &ui32Objects, [a_pStream](SObjectRecord& r) {
        StreamReadRef(a_pStream, &r.m_pObject);
        r.m_afOffset[0] = a_pStream->ReadF32();
        r.m_afOffset[1] = a_pStream->ReadF32();
        r.m_ui32Flags = a_pStream->ReadU32();
    });
    const bool bNodes = bObjects && ReadRecords(a_pStream, kNodeRecordSize, &pNodes, &ui32Nodes, [a_pStream](SNodeRecord& r) {
        StreamReadRef(a_pStream, &r.m_pNode);
        for (float& f : r.m_afOffset) f = a_pStream->ReadF32();
        r.m_ui32Flags = a_pStream->ReadU32();
    });
    CKFlashElementBase* pElement = nullptr;
    CKObject* pSecond = nullptr;
    if (bNodes) {
        StreamReadRef(a_pStream, &pElement);
        StreamReadRef(a_pStream, &pSecond);
    }
    if (!bNodes || a_pStream->HasReadError()) {
        MemFree(pObjects);
        MemFree(pNodes);
        return RefuseRecord(a_pStream, "movie hot spot",
                            "a record list runs past the record, or a reference names an object of another kind");
    }
    // The old lists go only now that everything has been read, so a refused record leaves the hot
    // spot as it was.
    FreeRecords();
    m_pObjects = pObjects;
    m_ui32ObjectCapacity = ui32Objects ? ui32Objects : 1;
    m_ui32ObjectCount = ui32Objects;
    m_pNodes = pNodes;
    m_ui32NodeCapacity = ui32Nodes ? ui32Nodes : 1;
    m_ui32NodeCount = ui32Nodes;
    m_pElement = pElement;
    m_pSecond = pSecond;
    return 1;
}

int CFlashHotSpot::AfterLoad(int a_iKind) {
    if (a_iKind != 0) return 1;
    for (uint32_t i = 0; i < m_ui32ObjectCount; ++i)
        if (m_pObjects[i].m_pObject) m_pObjects[i].m_pObject->Hide();
    for (uint32_t i = 0; i < m_ui32NodeCount; ++i)
        if (m_pNodes[i].m_pNode) SetNodeHidden(m_pNodes[i].m_pNode, true);
    m_bOnScreen = 0;
    m_afPosition[0] = m_afPosition[1] = 0.0f;
    m_afScale[0] = m_afScale[1] = 1.0f;
    for (uint8_t& ui8Channel : m_aui8Colour) ui8Channel = 255;
    return 1;
}

// Code 0 registers the hot spot for saving and is passed on to the nodes, the objects and the
// followed element; the second reference is not told.
int CFlashHotSpot::Notify(int a_iCode) {
    if (a_iCode != 0) return 1;
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    for (uint32_t i = 0; i < m_ui32NodeCount; ++i)
        if (m_pNodes[i].m_pNode) m_pNodes[i].m_pNode->Notify(0);
    for (uint32_t i = 0; i < m_ui32ObjectCount; ++i)
        if (m_pObjects[i].m_pObject) m_pObjects[i].m_pObject->Notify(0);
    if (m_pElement) m_pElement->Notify(0);
    return 1;
}

void CFlashHotSpot::Release() { FreeRecords(); }

// Applies to both lists whatever the record flags say. The place methods do not read m_bHidden, so
// calling them afterwards can show things again.
void CFlashHotSpot::SetHidden(bool a_bHidden) {
    m_bHidden = a_bHidden ? 1 : 0;
    for (uint32_t i = 0; i < m_ui32ObjectCount; ++i) {
        CObject2dBase* pObject = m_pObjects[i].m_pObject;
        if (!pObject) continue;
        if (a_bHidden)
            pObject->Hide();
        else
            pObject->Show();
    }
    for (uint32_t i = 0; i < m_ui32NodeCount; ++i)
        if (m_pNodes[i].m_pNode) SetNodeHidden(m_pNodes[i].m_pNode, a_bHidden);
}

// Without an element, or when it reports no position, the hot spot counts as off screen.
// CKFlashAnimation writes no colour, so with one of those the colour keeps the value it had, 255
// in each channel after AfterLoad.
void CFlashHotSpot::QueryPosition() {
    m_bOnScreen = m_pElement && m_pElement->GetScreenPosition(m_afPosition, m_afScale, m_aui8Colour) ? 1 : 0;
}

void CFlashHotSpot::PlaceObjects() {
    if (!m_bOnScreen) {
        for (uint32_t i = 0; i < m_ui32ObjectCount; ++i)
            if ((m_pObjects[i].m_ui32Flags & RECORD_HIDE_OFF_SCREEN) && m_pObjects[i].m_pObject) m_pObjects[i].m_pObject->Hide();
        return;
    }
    const float fHeightWidth = flashscreen::DisplayHeightWidthRatio();
    for (uint32_t i = 0; i < m_ui32ObjectCount; ++i) {
        const SObjectRecord& rRecord = m_pObjects[i];
        CObject2dBase* pObject = rRecord.m_pObject;
        if (!pObject) continue;
        if (!(rRecord.m_ui32Flags & RECORD_KEEP_VISIBILITY)) pObject->Show();
        if (!(rRecord.m_ui32Flags & RECORD_KEEP_SCALE)) {
            pObject->m_afScale[0] = m_afScale[0];
            pObject->m_afScale[1] = m_afScale[1];
        }
        // The horizontal offset is scaled by height over width, the vertical one is not: at a
        // ratio of 0.75, offsets of 0.2 and 0.2 become 0.15 and 0.2.
        pObject->SetPosition(m_afPosition[0] + fHeightWidth * rRecord.m_afOffset[0], m_afPosition[1] + rRecord.m_afOffset[1]);
        if (!(rRecord.m_ui32Flags & RECORD_KEEP_ALPHA) &&
            (pObject->m_ui8Kind == CObject2dBase::KIND_TEXT || pObject->m_ui8Kind == CObject2dBase::KIND_PICTURE)) {
            uint8_t aui8Colour[4];
            if (pObject->GetPackedColor(aui8Colour)) {
                // Only the alpha follows the element; red, green and blue stay the object's own.
                aui8Colour[3] = m_aui8Colour[3];
                pObject->SetPackedColor(aui8Colour);
            }
        }
    }
}

void CFlashHotSpot::PlaceNodes(uint32_t a_ui32MovieFlags) {
    // Being on screen is not enough: either movie flag sends the nodes down the branch below,
    // where those with the hide flag are frozen and emitters stop.
    const bool bPlace =
        m_bOnScreen && !(a_ui32MovieFlags & (CKFlashUI::FLAG_HELD | CKFlashUI::FLAG_PLACE_HOT_SPOTS));
    for (uint32_t i = 0; i < m_ui32NodeCount; ++i) {
        const SNodeRecord& rRecord = m_pNodes[i];
        CNode* pNode = rRecord.m_pNode;
        if (!pNode) continue;
        if (!bPlace) {
            if (rRecord.m_ui32Flags & RECORD_HIDE_OFF_SCREEN) SetNodeHidden(pNode, true);
            if (rRecord.m_ui32Flags & RECORD_EMITTER) SetEmitting(pNode, false);
            continue;
        }
        if (!(rRecord.m_ui32Flags & RECORD_KEEP_VISIBILITY)) SetNodeHidden(pNode, false);
        if (rRecord.m_ui32Flags & RECORD_EMITTER) SetEmitting(pNode, true);
        // Visibility and emission are already set at this point; without a frame only the move is
        // skipped.
        if (!pNode->GetFrame()) continue;
        CMatrix* pMatrix = pNode->GetModellingMatrix();
        pMatrix->m_Pos.x = m_afPosition[0] + rRecord.m_afOffset[0];
        pMatrix->m_Pos.y = m_afPosition[1] + rRecord.m_afOffset[1];
        pMatrix->m_Pos.z = rRecord.m_afOffset[2];
        // The position is written straight into the matrix, so the identity mark must go too; code
        // that trusts it would ignore the new position.
        pMatrix->m_ui32Flags &= ~CMatrix::kFlagIdentity;
        pNode->MarkChanged();
    }
}

// Zeroed counts make the loops over the lists do nothing after Release, and the null pointers let
// the destructor call this again.
void CFlashHotSpot::FreeRecords() {
    MemFree(m_pObjects);
    m_pObjects = nullptr;
    m_ui32ObjectCapacity = m_ui32ObjectCount = 0;
    MemFree(m_pNodes);
    m_pNodes = nullptr;
    m_ui32NodeCapacity = m_ui32NodeCount = 0;
}
