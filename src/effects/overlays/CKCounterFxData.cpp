/*
 * Keeps a gauge's value and settings and steers the node that shows it. Messages set or change the
 * value, borrow a node for a position or a followed object, and give it back. Calls that need the
 * node go through HeldNode, which forgets a node this data no longer owns. SetValue keeps the
 * value between 0 and the maximum, and GetFraction turns it into a share from 0 to 1.
 */
#include "effects/overlays/CKCounterFxData.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKMessageRecord.h"
#include "core/objects/CKQueryBinding.h"
#include "effects/overlays/CKCounterNodeFx.h"
#include "effects/overlays/OverlayParams.h"
#include "graphics/scene/CSGMovable.h"

K_REGISTER_CLASS(CKCounterFxData);

namespace {

constexpr const char* kCounterDataRecord = "radial gauge data";

bool CounterShownQuery(CKObject* a_pObject, uint32_t) {
    return static_cast<CKCounterFxData*>(a_pObject)->HasNode();
}

// Tests and casts in one step: null for no object as well as for one that is not a CSGMovable.
CSGMovable* CounterSceneNode(CKObject* a_pObject) {
    return a_pObject && a_pObject->IsKindOf(CSGMovable::kClassId) ? static_cast<CSGMovable*>(a_pObject) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- record

int CKCounterFxData::Load(CKStream* a_pStream, int a_iKind) {
    const int iResult = CKFxData::Load(a_pStream, a_iKind);
    // Runs whatever the kind or result, so even a refused record leaves the gauge full, at the
    // maximum it had before.
    m_f32Value = m_f32MaxValue;
    m_pNodeFx = nullptr;
    return iResult;
}

// Everything is read into locals and stored only after the last check, so a refused record changes
// no field.
bool CKCounterFxData::LoadFields(CKStream* a_pStream) {
    CKObject* pFollow = nullptr;
    StreamReadObjectRef(a_pStream, &pFollow);
    CVector3 position;
    position.x = a_pStream->ReadF32();
    position.y = a_pStream->ReadF32();
    position.z = a_pStream->ReadF32();
    const float fMaximum = a_pStream->ReadF32();
    const float fFadeIn = a_pStream->ReadF32();
    const float fFadeAway = a_pStream->ReadF32();
    const float fHeight = a_pStream->ReadF32();
    const uint32_t ui32CurveFlag = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kCounterDataRecord, "the record ends before its colour curve");
        return false;
    }
    if (pFollow && !CounterSceneNode(pFollow)) {
        RefuseRecord(a_pStream, kCounterDataRecord, "the followed node names an object of category %u, class %u",
                     pFollow->GetCategory(), pFollow->GetClassIndex());
        return false;
    }
    // Turns away infinities and values that are no number too. A maximum of 0 passes, and
    // GetFraction then answers 0.
    if (!std::isfinite(fMaximum) || fMaximum < 0.0f) {
        RefuseRecord(a_pStream, kCounterDataRecord, "a full gauge's value of %g", static_cast<double>(fMaximum));
        return false;
    }
    CColorKeyCurve colours;
    // With a flag of 0 the record holds neither a count nor keys, just as SaveFields writes it.
    if (ui32CurveFlag != 0) {
        const int32_t i32Count = a_pStream->ReadI32();
        // The order matters: a negative count is caught before the cast to unsigned. A count of 0
        // is accepted.
        if (a_pStream->HasReadError() || i32Count < 0 || static_cast<uint32_t>(i32Count) > CFloatKeyCurve::kMaxKeys ||
            !a_pStream->CheckCount(static_cast<uint64_t>(i32Count), sizeof(SCurveKey))) {
            RefuseRecord(a_pStream, kCounterDataRecord, "%d colour keys cannot be in the record", i32Count);
            return false;
        }
        const uint32_t ui32Count = static_cast<uint32_t>(i32Count);
        const uint32_t ui32Step = CFloatKeyCurve::kCapacityStep;
        // Rounds up to a multiple of the step that is above the count. If the step were 8, 5 keys
        // would reserve 8 and 8 keys would reserve 16.
        if (!colours.Reserve(ui32Count / ui32Step * ui32Step + ui32Step)) {
            RefuseRecord(a_pStream, kCounterDataRecord, "no memory for %u colour keys", ui32Count);
            return false;
        }
        for (uint32_t i = 0; i < ui32Count; ++i) {
            SCurveKey key;
            key.m_fTime = a_pStream->ReadF32();
            a_pStream->ReadExact(&key.m_Colour, 4);
            colours.Append(key);
        }
    }
    const float fBaseScale = a_pStream->ReadF32();
    const float fDepthMin = a_pStream->ReadF32();
    const float fDepthMax = a_pStream->ReadF32();
    const uint8_t ui8Flags = a_pStream->ReadU8();
    // The key loop does not test for errors, so this check covers the keys as well as the fields
    // after them.
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kCounterDataRecord, "the record ends after its colour curve");
        return false;
    }
    m_pFollowNode = CounterSceneNode(pFollow);
    m_vPosition = position;
    m_f32MaxValue = fMaximum;
    m_f32FadeInTime = fFadeIn;
    m_f32FadeAwayTime = fFadeAway;
    m_f32HeightOffset = fHeight;
    m_ui32ColourCurveFlag = ui32CurveFlag;
    MoveArrayStorage(m_lColourKeys.m_Keys, colours.m_Keys);
    m_f32BaseScale = fBaseScale;
    m_f32DepthMin = fDepthMin;
    m_f32DepthMax = fDepthMax;
    m_ui8GaugeFlags = ui8Flags;
    return true;
}

// Order and widths must match LoadFields; a field added here needs the same place there.
void CKCounterFxData::SaveFields(CKStream* a_pStream) {
    StreamWriteObjectRef(a_pStream, m_pFollowNode);
    a_pStream->WriteF32(m_vPosition.x);
    a_pStream->WriteF32(m_vPosition.y);
    a_pStream->WriteF32(m_vPosition.z);
    a_pStream->WriteF32(m_f32MaxValue);
    a_pStream->WriteF32(m_f32FadeInTime);
    a_pStream->WriteF32(m_f32FadeAwayTime);
    a_pStream->WriteF32(m_f32HeightOffset);
    a_pStream->WriteU32(m_ui32ColourCurveFlag);
    if (m_ui32ColourCurveFlag != 0) {
        a_pStream->WriteI32(static_cast<int32_t>(m_lColourKeys.Count()));
        for (const SCurveKey& key : m_lColourKeys.m_Keys) {
            a_pStream->WriteF32(key.m_fTime);
            a_pStream->Write(&key.m_Colour, 4);
        }
    }
    a_pStream->WriteF32(m_f32BaseScale);
    a_pStream->WriteF32(m_f32DepthMin);
    a_pStream->WriteF32(m_f32DepthMax);
    a_pStream->WriteU8(m_ui8GaugeFlags);
}

// ---------------------------------------------------------------- value

float CKCounterFxData::GetFraction() const {
    // The negated test also catches a maximum that is no number, and avoids dividing by 0. A value
    // of 30 with a maximum of 120 gives 0.25.
    if (!(m_f32MaxValue > 0.0f)) return 0.0f;
    const float fFraction = m_f32Value / m_f32MaxValue;
    return fFraction > 1.0f ? 1.0f : fFraction > 0.0f ? fFraction : 0.0f;
}

// With a maximum of 100, 130 is stored as 100 and -5 as 0. No pulse is given here; Add and
// Subtract do that themselves.
void CKCounterFxData::SetValue(float a_fValue) {
    // Written so that a value that is no number gives 0.
    m_f32Value = a_fValue > 0.0f ? (a_fValue < m_f32MaxValue ? a_fValue : m_f32MaxValue) : 0.0f;
}

// Without a held node the value stays as it is too, so an amount added while no node is held is
// lost.
void CKCounterFxData::Add(float a_fValue) {
    CKCounterNodeFx* pNode = HeldNode();
    if (!pNode) return;
    SetValue(m_f32Value + a_fValue);
    pNode->Pulse(GetOwnerKey());
}

void CKCounterFxData::Subtract(float a_fValue) {
    CKCounterNodeFx* pNode = HeldNode();
    if (!pNode) return;
    // Clamped at the bottom: 10 less 25 stores 0, and the node still pulses.
    SetValue(m_f32Value - a_fValue);
    pNode->Pulse(GetOwnerKey());
}

void CKCounterFxData::SetMaximum(float a_fMaximum) {
    // A negative or non-finite maximum becomes 0, which also brings the value to 0 in the next
    // step.
    m_f32MaxValue = std::isfinite(a_fMaximum) && a_fMaximum > 0.0f ? a_fMaximum : 0.0f;
    // Clamps the present value to the new maximum: 80 becomes 50 under a maximum of 50, but stays
    // 80 when the maximum rises.
    SetValue(m_f32Value);
}

// ---------------------------------------------------------------- node

CKCounterNodeFx* CKCounterFxData::HeldNode() {
    // A borrowed node can change owner, so the pointer alone proves nothing. The cast below gives
    // null for a node of another class, while m_pNodeFx stays set.
    if (m_pNodeFx && !m_pNodeFx->IsOwnedBy(GetOwnerKey())) m_pNodeFx = nullptr;
    return dynamic_cast<CKCounterNodeFx*>(m_pNodeFx);
}

void CKCounterFxData::Bump() {
    if (CKCounterNodeFx* pNode = HeldNode()) pNode->Pulse(GetOwnerKey());
}

// Unlike PlaySelf, this asks for a reservation, under the same key that HeldNode checks later.
void CKCounterFxData::Spawn() { m_pNodeFx = BorrowFxNode(this, GetOwnerKey(), true); }

void CKCounterFxData::ReleaseNode() {
    if (CKCounterNodeFx* pNode = HeldNode()) pNode->FadeAndRelease(GetOwnerKey());
    // Dropped even when no node was held; from here on Add and Subtract do nothing until the next
    // Spawn.
    m_pNodeFx = nullptr;
}

// Keeps the flag in step with the pointer: a node sets kFollowNode, null clears it.
void CKCounterFxData::SetFollow(CSGMovable* a_pNode) {
    m_pFollowNode = a_pNode;
    m_ui8GaugeFlags = a_pNode ? static_cast<uint8_t>(m_ui8GaugeFlags | kFollowNode)
                              : static_cast<uint8_t>(m_ui8GaugeFlags & ~kFollowNode);
}

// An object that is not a CSGMovable leaves the followed node and the flag unchanged.
void CKCounterFxData::PlaceOnNode(CKObject* a_pNode) {
    if (CSGMovable* pNode = CounterSceneNode(a_pNode)) SetFollow(pNode);
}

void CKCounterFxData::Refill() {
    m_f32Value = m_f32MaxValue;
    m_pNodeFx = nullptr;
}

// ---------------------------------------------------------------- messages and queries

int CKCounterFxData::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    // Only the shown query with flag 0 is answered here; everything else goes to the base.
    if (a_iFlag != 0 || !a_pBinding || a_pBinding->m_ui32QueryId != kQueryShown)
        return CKFxData::BindQuery(a_pBinding, a_iFlag);
    CKQueryBinding::Bind(a_pBinding, &CounterShownQuery);
    a_pBinding->m_pObject = this;
    return 0;
}

int CKCounterFxData::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    // The base handles each message first. Its answer stands alone for messages not listed below
    // and is combined with 0 for the others.
    const int iBase = CKFxData::HandleMessage(a_ui16Message, a_pParam);
    switch (a_ui16Message) {
        case kMsgPlay: {
            // Comes before the parameter is looked at, so a message without a position still fills
            // the gauge but borrows no node.
            Refill();
            CVector3 position;
            if (OverlayParamPosition(a_pParam, &position)) {
                m_vPosition = position;
                Spawn();
            }
            break;
        }
        case kMsgFollow: {
            Refill();
            // The FollowNode flag stays as it is.
            if (CSGMovable* pNode = CounterSceneNode(a_pParam ? ObjectParam(a_pParam) : nullptr)) {
                m_pFollowNode = pNode;
                Spawn();
            }
            break;
        }
        case kMsgSetValue:
            // Works without a held node, unlike Add and Subtract, and gives no pulse.
            SetValue(OverlayParamFloat(a_pParam, m_f32Value));
            break;
        case kMsgAdd:
            Add(OverlayParamFloat(a_pParam, 0.0f));
            break;
        case kMsgSubtract:
            Subtract(OverlayParamFloat(a_pParam, 0.0f));
            break;
        case kMsgRelease:
            ReleaseNode();
            break;
        case kMsgFill:
            // Fills only while a node is held, and without a pulse.
            if (HeldNode()) m_f32Value = m_f32MaxValue;
            break;
        default:
            return iBase;
    }
    return CombineMessageResults(iBase, 0);
}
