/*
 * Holds the state of one playing quake and turns its outputs into a matrix. Loading stores the
 * quake reference, and AfterLoad sizes the curve states from it, so the quake's channels must be
 * loaded by then. Start, Stop and Evaluate forward to the quake, which writes back into this
 * object; the offsets from Evaluate then go to BuildMatrix or ApplyToNode, which change no state
 * here.
 */
#include "gameplay/motion/CKQuakeCpntUpdater.h"

#include <algorithm>
#include <cmath>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "gameplay/motion/CKQuakeCpnt.h"
#include "graphics/scene/CSGMovable.h"

K_REGISTER_CLASS(CKQuakeCpntUpdater);

namespace {
constexpr float kMinScale = 0.01f;

float ColumnLength(float a_fA, float a_fB, float a_fC) { return std::sqrt(a_fA * a_fA + a_fB * a_fB + a_fC * a_fC); }
}  // namespace

CKQuakeCpntUpdater::CKQuakeCpntUpdater() : m_pQuake(nullptr), m_ui32Running(0), m_fElapsed(0.0f) {}

int CKQuakeCpntUpdater::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKQuakeCpnt* pQuake = StreamReadRecordRef<CKQuakeCpnt>(a_pStream, "quake updater", "quake");
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "quake updater", "unreadable quake reference");
    m_pQuake = pQuake;
    return 1;
}

int CKQuakeCpntUpdater::AfterLoad(int a_iKind) {
    if (a_iKind != 0) return 1;
    m_ui32Running = 0;
    m_fElapsed = 0.0f;
    const uint32_t ui32Channels = m_pQuake ? m_pQuake->GetChannelCount() : 0;
    // The count stays 0 until the states are cleared, so after a failed Reserve the quake finds no
    // states and runs no channels.
    m_States.m_ui32Count = 0;
    if (!m_States.Reserve(ui32Channels ? ui32Channels : 1)) return 0;
    for (uint32_t i = 0; i < ui32Channels; ++i) CKSinCurve2DCpnt::ClearState(&m_States.m_pData[i]);
    m_States.m_ui32Count = ui32Channels;
    return 1;
}

void CKQuakeCpntUpdater::Start() {
    // Only the quake sets the running flag, so without one the updater stays idle.
    if (m_pQuake) m_pQuake->Start(this);
}

void CKQuakeCpntUpdater::Stop() {
    if (m_pQuake) m_pQuake->Stop(this);
}

float CKQuakeCpntUpdater::GetQuakeDuration() const { return m_pQuake ? m_pQuake->m_fDuration : 0.0f; }

void CKQuakeCpntUpdater::Evaluate(float a_afOut[kOutputCount], float a_fDelta, float a_fFactor) {
    if (!m_pQuake) {
        std::fill(a_afOut, a_afOut + kOutputCount, 0.0f);
        return;
    }
    m_pQuake->Evaluate(a_afOut, a_fDelta, this);
    // The factor scales offsets, not time: at 0 the quake still runs on to its end. A scale output
    // of 0.5 with factor 0.5 becomes 0.25, a scale of 1.25.
    for (int i = 0; i < kOutputCount; ++i) a_afOut[i] *= a_fFactor;
}

void CKQuakeCpntUpdater::BuildMatrix(const float a_afOffsets[kOutputCount], CMatrix* a_pOut,
                                     const CMatrix* a_pBase) const {
    CMatrix identity;
    identity.SetIdentity();
    const CMatrix& base = a_pBase ? *a_pBase : identity;
    const float* o = a_afOffsets;
    // Only the base's axes are used, not its position. The translation is kept apart and set last,
    // so the rotations and scales below do not affect it.
    CVector3 translation = CVector3::Zero;
    if (o[0] != 0.0f) translation = translation + base.m_Right * o[0];
    if (o[1] != 0.0f) translation = translation + base.m_Up * o[1];
    if (o[2] != 0.0f) translation = translation + base.m_At * o[2];

    CMatrix m;
    m.SetIdentity();
    // The rotations apply in the order right, up, at, each about the base's own axis rather than
    // one already turned by the previous step.
    if (o[3] != 0.0f) m.RotateKeepPosition(&base.m_Right, o[3]);
    if (o[4] != 0.0f) m.RotateKeepPosition(&base.m_Up, o[4]);
    if (o[5] != 0.0f) m.RotateKeepPosition(&base.m_At, o[5]);
    const uint32_t ui32NotOrthonormal = ~(CMatrix::kTypeMask | CMatrix::kFlagIdentity);
    // One nonzero scale offset makes all three rows take the base's column lengths: with columns
    // of length 2 and only o[6] = 0.5, the factors are 3, 2 and 2. The minimum keeps an offset of
    // -1 or below from flattening or mirroring the result.
    if (o[6] != 0.0f || o[7] != 0.0f || o[8] != 0.0f) {
        const float fX = std::max(o[6] + 1.0f, kMinScale) * ColumnLength(base.m_Right.x, base.m_Up.x, base.m_At.x);
        const float fY = std::max(o[7] + 1.0f, kMinScale) * ColumnLength(base.m_Right.y, base.m_Up.y, base.m_At.y);
        const float fZ = std::max(o[8] + 1.0f, kMinScale) * ColumnLength(base.m_Right.z, base.m_Up.z, base.m_At.z);
        m.m_Right = m.m_Right * fX;
        m.m_Up = m.m_Up * fY;
        m.m_At = m.m_At * fZ;
        m.m_ui32Flags &= ui32NotOrthonormal;
    }
    // Added after scaling, so the shear itself is unscaled. The comma keeps the flag change under
    // the same condition.
    if (o[9] != 0.0f) m.m_Right = m.m_Right + base.m_At * o[9], m.m_ui32Flags &= ui32NotOrthonormal;
    if (o[10] != 0.0f) m.m_Up = m.m_Up + base.m_At * o[10], m.m_ui32Flags &= ui32NotOrthonormal;
    if (o[11] != 0.0f) m.m_At = m.m_At + base.m_At * o[11], m.m_ui32Flags &= ui32NotOrthonormal;

    // The base is no longer read from here on, so a_pOut may be the same matrix as a_pBase.
    a_pOut->SetIdentity();
    a_pOut->PostConcat(&m);
    MatrixSetPos(a_pOut, &translation);
}

void CKQuakeCpntUpdater::ApplyToNode(const float a_afOffsets[kOutputCount], CSGMovable* a_pNode,
                                     const CMatrix* a_pBase) const {
    if (!a_pNode) return;
    CMatrix shaken;
    BuildMatrix(a_afOffsets, &shaken, a_pBase);
    a_pNode->SetMatrix(&shaken);
}
