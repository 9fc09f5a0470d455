/*
 * Reads and writes the kind 0 records of sequence items; other kinds touch nothing and answer 1. A
 * block's record starts with the base item's fields and adds its own, so the block methods call
 * the base ones first. Loading goes through locals, and each class stores its fields only once its
 * own part has been read without error.
 */
#include "scripting/sequences/CKSekensItem.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CKLocText.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKSekensBlock);
K_REGISTER_CLASS(CKSekensMarker);

namespace {

constexpr const char* kSekensItemRecord = "sequence item";
constexpr const char* kSekensBlockRecord = "sequence block";

}  // namespace

bool CKSekensItem::IsBlock() const { return IsKindOf(CKSekensBlock::kClassId); }

int CKSekensItem::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const float fDuration = a_pStream->ReadF32();
    CKObject* pLinked = nullptr;
    StreamReadObjectRef(a_pStream, &pLinked);
    // Tested before any member is assigned, so a short record leaves the item as it was.
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kSekensItemRecord, "the record is cut short");
    m_fDuration = fDuration;
    m_pLinkedObject = pLinked;
    // Not part of the record: a loaded item starts as not passed.
    m_bPassed = 0;
    return 1;
}

int CKSekensItem::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteF32(m_fDuration);
    StreamWriteObjectRef(a_pStream, m_pLinkedObject);
    return 1;
}

int CKSekensBlock::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int iResult = CKSekensItem::Load(a_pStream, a_iKind);
    if (iResult != 1) return iResult;
    CKObject* pText = nullptr;
    StreamReadObjectRef(a_pStream, &pText);
    const float fRemaining = a_pStream->ReadF32();
    const uint8_t ui8Interruptible = a_pStream->ReadU8();
    const uint8_t ui8LineStart = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) {
        // The base Load has already stored the link, so a refused block drops it again; the
        // duration just read stays.
        m_pLinkedObject = nullptr;
        return RefuseRecord(a_pStream, kSekensBlockRecord, "the record is cut short");
    }
    // A null text is accepted; any other object must be a CKLocText, which the static_cast below
    // relies on.
    if (pText && !pText->IsKindOf(CKLocText::kClassId)) {
        m_pLinkedObject = nullptr;
        return RefuseRecord(a_pStream, kSekensBlockRecord, "its text names an object of category %u, class %u",
                            pText->GetCategory(), pText->GetClassIndex());
    }
    m_pText = static_cast<CKLocText*>(pText);
    m_fRemaining = fRemaining;
    m_bInterruptible = ui8Interruptible;
    m_bLineStart = ui8LineStart;
    return 1;
}

int CKSekensBlock::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // Field order must match Load exactly.
    CKSekensItem::Save(a_pStream, a_iKind);
    StreamWriteObjectRef(a_pStream, m_pText);
    a_pStream->WriteF32(m_fRemaining);
    a_pStream->WriteU8(m_bInterruptible);
    a_pStream->WriteU8(m_bLineStart);
    return 1;
}
