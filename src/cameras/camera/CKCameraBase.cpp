/*
 * Holds what the cameras share: the common block of their records, the query for the current
 * camera, and view geometry. Loading runs in two steps: ReadCameraBlock fills and checks a
 * temporary block, and TakeCameraBlock copies it into the members once nothing can be refused any
 * more. Values that depend on the running game, such as the height spring, the aspect and the
 * focused beacon, are asked from the camera service at each call, with a fallback for when there
 * is no service.
 */
#include "cameras/camera/CKCameraBase.h"

#include <cmath>

#include "cameras/camera/CKCameraFogDatas.h"
#include "cameras/service/CKSrvCamera.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKQueryBinding.h"
#include "core/saving/CKSavingManager.h"

namespace {

constexpr float kCameraDegreesToRadians = 0.01745329f;
// The service's presets: 13 smoothing records, 10 framing records.
constexpr uint8_t kCameraLastSmoothingPreset = 12;
// These are the highest accepted indices, not counts: framing preset 9 loads and 10 is refused.
constexpr uint8_t kCameraLastFramingPreset = 9;
// A view within this of vertical keeps its previous right axis.
constexpr float kCameraNearVertical = 0.9998477f;

void WriteCameraVector(CKStream* a_pStream, const CVector3& a_V) {
    a_pStream->WriteF32(a_V.x);
    a_pStream->WriteF32(a_V.y);
    a_pStream->WriteF32(a_V.z);
}

CVector3 ReadCameraVector(CKStream* a_pStream) {
    CVector3 v;
    v.x = a_pStream->ReadF32();
    v.y = a_pStream->ReadF32();
    v.z = a_pStream->ReadF32();
    return v;
}

// The cast is unchecked; it holds because BindQuery puts a camera in the binding as its object.
bool IsCurrentCameraQuery(CKObject* a_pObject, uint32_t) {
    return static_cast<CKCameraBase*>(a_pObject)->IsCurrentCamera();
}

}  // namespace

CKCameraBase::CKCameraBase() = default;

// The fog data gets the same code through its camera, after the camera's own saving registration.
int CKCameraBase::Notify(int a_iCode) {
    RegisterForSavingOn(this, a_iCode);
    if (m_pFogDatas) m_pFogDatas->Notify(a_iCode);
    return 1;
}

// Kinds other than 0 read nothing from the stream and still report success.
int CKCameraBase::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    SCameraBlock block;
    const int iResult = ReadCameraBlock(a_pStream, &block, "camera");
    if (iResult != 1) return iResult;
    TakeCameraBlock(block);
    return 1;
}

int CKCameraBase::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) WriteCameraBlock(a_pStream);
    return 1;
}

// Returns 1 when the block is good, otherwise what RefuseRecord gives, which callers pass on. The
// block may be partly filled after a refusal, so it must not be taken then.
int CKCameraBase::ReadCameraBlock(CKStream* a_pStream, SCameraBlock* a_pBlock, const char* a_szRecord) {
    SCameraBlock& b = *a_pBlock;
    b.m_ui32Flags = a_pStream->ReadU32();
    b.m_ui8PositionSmoothingPreset = a_pStream->ReadU8();
    b.m_ui8TargetSmoothingPreset = a_pStream->ReadU8();
    b.m_ui8FramingPreset = a_pStream->ReadU8();
    b.m_fFarDistance = a_pStream->ReadF32();
    b.m_fFieldOfView = a_pStream->ReadF32();
    b.m_Position = ReadCameraVector(a_pStream);
    b.m_Target = ReadCameraVector(a_pStream);
    b.m_pFollowedObject = StreamReadResolvedRef(a_pStream);
    b.m_ui8CollisionProfile = a_pStream->ReadU8();
    CKObject* pFog = nullptr;
    // Read as a plain object, since its class is only checked further down, once the rest of the
    // block is known to be whole.
    StreamReadObjectRef(a_pStream, &pFog);
    b.m_ui8TransitionOverride = a_pStream->ReadU8();
    b.m_ui32TransitionKind = a_pStream->ReadU32();
    b.m_fSwayAmplitude = a_pStream->ReadF32();
    b.m_fSwayFrequency = a_pStream->ReadF32();
    b.m_ui8OcclusionTest = a_pStream->ReadU8();
    // This comes before the range checks because values from a short read mean nothing.
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, a_szRecord, "the camera block ends early or names no object");
    // The limit here is a count, so the count itself is already out of range, unlike the preset
    // limits below.
    if (b.m_ui8CollisionProfile >= kCollisionProfileCount)
        return RefuseRecord(a_pStream, a_szRecord, "collision profile %u of %u", b.m_ui8CollisionProfile,
                            kCollisionProfileCount);
    if (b.m_ui8PositionSmoothingPreset > kCameraLastSmoothingPreset ||
        b.m_ui8TargetSmoothingPreset > kCameraLastSmoothingPreset)
        return RefuseRecord(a_pStream, a_szRecord, "smoothing presets %u and %u (at most %u)",
                            b.m_ui8PositionSmoothingPreset, b.m_ui8TargetSmoothingPreset, kCameraLastSmoothingPreset);
    if (b.m_ui8FramingPreset > kCameraLastFramingPreset)
        return RefuseRecord(a_pStream, a_szRecord, "framing preset %u (at most %u)", b.m_ui8FramingPreset,
                            kCameraLastFramingPreset);
    // The service reads its fog from the current camera's fog data: every camera has one.
    // Without a resolver the word names nothing and the camera has none.
    b.m_pFogDatas = nullptr;
    // With a resolver, a null reference is refused just like an object of the wrong class. The
    // kind check is what makes the cast below valid.
    if (a_pStream->GetReferenceResolver()) {
        if (!pFog || !pFog->IsKindOf(CKCameraFogDatas::kClassId))
            return RefuseRecord(a_pStream, a_szRecord, "a fog data reference that names no fog data");
        b.m_pFogDatas = static_cast<CKCameraFogDatas*>(pFog);
    }
    return 1;
}

// Cannot fail. Derived loaders call it after reading their own tail, so a record cut short there
// changes nothing either.
void CKCameraBase::TakeCameraBlock(const SCameraBlock& a_Block) {
    m_ui32Flags = a_Block.m_ui32Flags;
    m_ui8PositionSmoothingPreset = a_Block.m_ui8PositionSmoothingPreset;
    m_ui8TargetSmoothingPreset = a_Block.m_ui8TargetSmoothingPreset;
    m_ui8FramingPreset = a_Block.m_ui8FramingPreset;
    m_fFarDistance = a_Block.m_fFarDistance;
    m_fFieldOfView = a_Block.m_fFieldOfView;
    m_Position = a_Block.m_Position;
    m_Target = a_Block.m_Target;
    m_pFollowedObject = a_Block.m_pFollowedObject;
    m_ui8CollisionProfile = a_Block.m_ui8CollisionProfile;
    m_pFogDatas = a_Block.m_pFogDatas;
    m_ui8TransitionOverride = a_Block.m_ui8TransitionOverride;
    m_ui32TransitionKind = a_Block.m_ui32TransitionKind;
    m_fSwayAmplitude = a_Block.m_fSwayAmplitude;
    m_fSwayFrequency = a_Block.m_fSwayFrequency;
    m_ui8OcclusionTest = a_Block.m_ui8OcclusionTest;
}

// The order and widths must match ReadCameraBlock field for field: 54 bytes plus the two object
// references. A derived class writes its tail after this.
void CKCameraBase::WriteCameraBlock(CKStream* a_pStream) const {
    a_pStream->WriteU32(m_ui32Flags);
    a_pStream->WriteU8(m_ui8PositionSmoothingPreset);
    a_pStream->WriteU8(m_ui8TargetSmoothingPreset);
    a_pStream->WriteU8(m_ui8FramingPreset);
    a_pStream->WriteF32(m_fFarDistance);
    a_pStream->WriteF32(m_fFieldOfView);
    WriteCameraVector(a_pStream, m_Position);
    WriteCameraVector(a_pStream, m_Target);
    StreamWriteObjectRef(a_pStream, m_pFollowedObject);
    a_pStream->WriteU8(m_ui8CollisionProfile);
    StreamWriteObjectRef(a_pStream, m_pFogDatas);
    a_pStream->WriteU8(m_ui8TransitionOverride);
    a_pStream->WriteU32(m_ui32TransitionKind);
    a_pStream->WriteF32(m_fSwayAmplitude);
    a_pStream->WriteF32(m_fSwayFrequency);
    a_pStream->WriteU8(m_ui8OcclusionTest);
}

// Returns 0 when it has bound the query, and 1 with the binding untouched for another query or a
// non-zero flag.
int CKCameraBase::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0 || a_pBinding->m_ui32QueryId != kIsCurrentQuery) return 1;
    CKQueryBinding::BindWithArgument(a_pBinding, CKQueryBinding::AsGetter(&IsCurrentCameraQuery),
                                     CKQueryBinding::PREDICATE);
    a_pBinding->m_pObject = this;
    return 0;
}

// Without a service both values are zero, so the outputs are set in either case.
void CKCameraBase::GetHeightSpring(float* a_pfStiffness, float* a_pfDamping) {
    const CKSrvCamera* pService = GetService();
    *a_pfStiffness = pService ? pService->m_fHeightSpringStiffness : 0.0f;
    *a_pfDamping = pService ? pService->m_fHeightSpringDamping : 0.0f;
}

// The field of view is in degrees and spans the unwidened width. At 90 degrees and distance 10 the
// extent is 10, giving a half height of 7.5 and a half width of 10 times the aspect factor.
void CKCameraBase::GetViewHalfExtents(float a_fDistance, float* a_pfHalfWidth, float* a_pfHalfHeight) const {
    // The service's frustum: the height of a 4:3 view whatever the display, the width
    // widened by the display's aspect, so that the cameras and the view planes agree.
    const float fExtent = std::tan(m_fFieldOfView * kCameraDegreesToRadians * 0.5f) * a_fDistance;
    const CKSrvCamera* pService = GetService();
    *a_pfHalfWidth = fExtent * (pService ? pService->GetAspectFactor() : 1.0f);
    *a_pfHalfHeight = 0.75f * fExtent;
}

// Turns the frame towards the aim from the position it already holds, which is not changed. Only
// the sign of the hint's y counts: looking along +Z, a y of 3 gives right +X and up +Y, while a
// negative y turns both round. A y of zero keeps the previous right axis as the starting point.
void CKCameraBase::LookAt(const CVector3& a_Aim, const CVector3& a_Hint, CMatrix* a_pFrame) {
    CVector3 at;
    Vector3Subtract(&at, &a_Aim, &a_pFrame->m_Pos);
    // An aim at the frame's own position gives no direction, so the whole frame stays as it was.
    if (Vector3Normalize(&at) == 0.0f) return;
    CVector3 right = a_pFrame->m_Right;
    if (a_Hint.y != 0.0f) {
        const CVector3 hint{0.0f, a_Hint.y > 0.0f ? 1.0f : -1.0f, 0.0f};
        // Within about one degree of vertical the cross product with the hint nearly vanishes and
        // its direction would jump about, so the previous right axis serves instead.
        if (std::fabs(Vector3Dot(&hint, &at)) < kCameraNearVertical) {
            Vector3Cross(&right, &hint, &at);
            Vector3Normalize(&right);
        }
    }
    CVector3 up;
    Vector3Cross(&up, &at, &right);
    Vector3Normalize(&up);
    // A right axis kept from the previous frame need not be perpendicular to the new direction.
    // Rebuilding it from up and at squares it, and it needs no normalising because those two are
    // perpendicular unit vectors.
    Vector3Cross(&right, &up, &at);
    a_pFrame->m_Right = right;
    a_pFrame->m_Up = up;
    a_pFrame->m_At = at;
    // The rows are no longer known to be orthonormal, nor the identity.
    a_pFrame->m_ui32Flags &= ~(CMatrix::kTypeMask | CMatrix::kFlagIdentity);
}

uint8_t CKCameraBase::GetFramingPreset() {
    const CKSrvCamera* pService = GetService();
    // The service has a say only while its focus state is exactly 1 and a beacon is focused; it is
    // given the camera's own preset to work from.
    if (pService && pService->m_ui8FocusOn == 1 && pService->m_pFocusedBeacon)
        return pService->GetFocusedFramingPreset(m_ui8FramingPreset);
    return m_ui8FramingPreset;
}

// With no service, no camera counts as current.
bool CKCameraBase::IsCurrentCamera() {
    const CKSrvCamera* pService = GetService();
    return pService && pService->m_pCurrentCamera == this;
}

CKSrvCamera* CKCameraBase::GetService() { return CKSrvCamera::GetService(); }
