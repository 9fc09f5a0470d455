/*
 * Loads, saves and plays the settings of a full-screen colour layer. LoadFields checks a whole
 * record before it touches the members, and SaveFields writes the same fields in the same order.
 * HandleMessage either lets a self-ending layer go or holds the node, so that a stop or fade
 * message can reach it later. The key that borrowed the node is passed again to stop, fade or
 * release it, because the node checks its owner.
 */
#include "effects/screen/CKFilterFxData.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "effects/screen/CKFilterNode2dFx.h"

K_REGISTER_CLASS(CKFilterFxData);

namespace {

constexpr const char* kFilterDataRecord = "screen filter effect";

// The byte order r, g, b, a is part of the record format and has to match FilterWriteColour.
CColor FilterReadColour(CKStream* a_pStream) {
    CColor colour;
    colour.r = a_pStream->ReadU8();
    colour.g = a_pStream->ReadU8();
    colour.b = a_pStream->ReadU8();
    colour.a = a_pStream->ReadU8();
    return colour;
}

void FilterWriteColour(CKStream* a_pStream, const CColor& a_Colour) {
    a_pStream->WriteU8(a_Colour.r);
    a_pStream->WriteU8(a_Colour.g);
    a_pStream->WriteU8(a_Colour.b);
    a_pStream->WriteU8(a_Colour.a);
}

}  // namespace

int CKFilterFxData::Load(CKStream* a_pStream, int a_iKind) {
    const int iResult = CKFxData::Load(a_pStream, a_iKind);
    m_pNodeFx = nullptr;
    return iResult;
}

void CKFilterFxData::Release() { m_Texture.Release(); }

int CKFilterFxData::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const int iBase = CKFxData::HandleMessage(a_ui16Message, a_pParam);
    void* pKey = GetOwnerKey();
    switch (a_ui16Message) {
        case kMsgPlay:
            // A self-ending layer is not stored, so a further play does not stop the earlier one;
            // a held layer is stopped before its replacement is borrowed.
            if (IsAutoEnd()) {
                // Ends by itself: nothing to hold.
                BorrowFxNode(this, pKey, false);
            } else {
                if (m_pNodeFx) m_pNodeFx->Stop(pKey);
                m_pNodeFx = BorrowFxNode(this, pKey, true);
            }
            return CombineMessageResults(iBase, 0);
        case kMsgStop:
            if (m_pNodeFx) {
                m_pNodeFx->Stop(pKey);
                m_pNodeFx = nullptr;
            }
            return CombineMessageResults(iBase, 0);
        case kMsgFadeAway:
            if (m_pNodeFx) {
                // A null parameter counts as 0 seconds, which FadeAway turns into an immediate
                // end.
                const float fSeconds = a_pParam ? *static_cast<const float*>(a_pParam) : 0.0f;
                // The fade has to be asked for before the key is released: FadeAway ignores a
                // caller that does not own the node.
                if (auto* pFilter = dynamic_cast<CKFilterNode2dFx*>(m_pNodeFx)) pFilter->FadeAway(fSeconds, pKey);
                // The fade finishes on its own; the node no longer answers this key.
                m_pNodeFx->Release(pKey);
            }
            return CombineMessageResults(iBase, 0);
        default: return iBase;
    }
}

bool CKFilterFxData::LoadFields(CKStream* a_pStream) {
    const float fRate = a_pStream->ReadF32();
    const CColor end = FilterReadColour(a_pStream);
    const CColor start = FilterReadColour(a_pStream);
    // Checked before the texture reference is read, so that a record cut short here is reported as
    // ending in its colours.
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kFilterDataRecord, "the record ends inside its colours");
        return false;
    }
    CKFxTextureRef texture;
    if (!texture.Read(a_pStream, kFilterDataRecord)) return false;
    const uint8_t ui8AutoEnd = a_pStream->ReadU8();
    const uint8_t ui8BlendMode = a_pStream->ReadU8();
    const uint32_t ui32Reserved = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kFilterDataRecord, "the record ends after its texture name");
        return false;
    }
    if (ui8AutoEnd > 1) {
        RefuseRecord(a_pStream, kFilterDataRecord, "an end switch of %u (0 or 1)", ui8AutoEnd);
        return false;
    }
    if (ui8BlendMode > kMaxBlendMode) {
        RefuseRecord(a_pStream, kFilterDataRecord, "blend mode %u is not one of 0 to %u", ui8BlendMode, kMaxBlendMode);
        return false;
    }
    // From here on nothing can refuse the record, so a refusal above leaves the earlier settings
    // as they were.
    m_f32ColourRate = fRate;
    m_colEnd = end;
    m_colStart = start;
    m_Texture.Take(texture);
    // The record stores the switch as 0 or 1, the member as bit 0x02, and the other bits are kept:
    // flags 0x05 become 0x07 for 1, and 0x07 becomes 0x05 for 0.
    m_ui8FilterFlags = ui8AutoEnd ? static_cast<uint8_t>(m_ui8FilterFlags | kAutoEnd)
                                  : static_cast<uint8_t>(m_ui8FilterFlags & ~kAutoEnd);
    m_ui8BlendMode = ui8BlendMode;
    m_ui32Reserved = ui32Reserved;
    return true;
}

void CKFilterFxData::SaveFields(CKStream* a_pStream) {
    a_pStream->WriteF32(m_f32ColourRate);
    FilterWriteColour(a_pStream, m_colEnd);
    FilterWriteColour(a_pStream, m_colStart);
    m_Texture.Write(a_pStream);
    a_pStream->WriteU8(IsAutoEnd() ? 1 : 0);
    a_pStream->WriteU8(m_ui8BlendMode);
    // Carried through from the load unchanged, so that a saved record keeps the value it came
    // with.
    a_pStream->WriteU32(m_ui32Reserved);
}
