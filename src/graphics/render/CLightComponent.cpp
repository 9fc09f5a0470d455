/*
 * Holds one light's colour and direction, loads and saves them, and plays an optional colour curve
 * in a loop. kFlagAnimated decides both whether the record carries a duration and a curve and
 * whether UpdateColour does anything. The component owns its animation, which Load creates on
 * demand and Release or the destructor frees.
 */
#include "graphics/render/CLightComponent.h"

#include <new>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"

K_REGISTER_CLASS(CLightComponent);

CLightComponent::CLightComponent()
    : m_ui32Flags(0), m_Colour(CColor::White), m_aui32Values{0, 0}, m_pFrame(nullptr), m_pAnimation(nullptr),
      m_Direction{0.0f, 0.0f, 1.0f} {}

CLightComponent::~CLightComponent() { delete m_pAnimation; }

void CLightComponent::Release() {
    delete m_pAnimation;
    m_pAnimation = nullptr;
}

int CLightComponent::Notify(int) { return 1; }

int CLightComponent::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    m_ui32Flags = a_pStream->ReadU32();
    a_pStream->ReadBytes(&m_Colour, 4);
    m_aui32Values[0] = a_pStream->ReadU32();
    m_aui32Values[1] = a_pStream->ReadU32();
    m_Direction.x = a_pStream->ReadF32();
    m_Direction.y = a_pStream->ReadF32();
    m_Direction.z = a_pStream->ReadF32();
    if (!(m_ui32Flags & kFlagAnimated) || a_pStream->HasReadError()) return 1;
    // An animation from an earlier load is reused, and the failure path below releases only one
    // that was created here.
    const bool bNew = m_pAnimation == nullptr;
    if (bNew) {
        m_pAnimation = new (std::nothrow) SColourAnimation;
        if (!m_pAnimation || !m_pAnimation->m_Curve.Reserve(CFloatKeyCurve::kCapacityStep)) {
            Release();
            return RefuseRecord(a_pStream, "light component", "no memory for the colour animation");
        }
    }
    m_pAnimation->m_fDuration = a_pStream->ReadF32();
    // Taken before the curve is read, so the message names where the curve begins.
    const int32_t i32At = a_pStream->Tell();
    if (!m_pAnimation->m_Curve.Read(a_pStream)) {
        if (bNew) Release();
        return RefuseRecord(a_pStream, "light component",
                            "the colour curve at offset %d has a key count the stream cannot hold", i32At);
    }
    return 1;
}

int CLightComponent::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteU32(m_ui32Flags);
    a_pStream->Write(&m_Colour, 4);
    a_pStream->WriteU32(m_aui32Values[0]);
    a_pStream->WriteU32(m_aui32Values[1]);
    a_pStream->WriteF32(m_Direction.x);
    a_pStream->WriteF32(m_Direction.y);
    a_pStream->WriteF32(m_Direction.z);
    if (m_ui32Flags & kFlagAnimated) {
        // The flag alone makes Load expect a duration and a curve, so both are written even when
        // no animation exists.
        a_pStream->WriteF32(m_pAnimation ? m_pAnimation->m_fDuration : 1.0f);
        if (m_pAnimation) {
            m_pAnimation->m_Curve.Write(a_pStream);
        } else {
            a_pStream->WriteI32(1);
            a_pStream->WriteI32(0);
        }
    }
    return 1;
}

// The curve writes straight into m_Colour, so the loaded colour is replaced and a later Save
// stores the colour of the moment.
void CLightComponent::UpdateColour(CKTimer* a_pFrame) {
    if (!(m_ui32Flags & kFlagAnimated) || !m_pAnimation) return;
    // A frame drawn without a clock (a still picture) lets no time pass.
    if (a_pFrame) m_pAnimation->m_fTime += a_pFrame->GetDelta(0);
    // The loop restarts at 0 and drops the excess: with duration 2, time 1.9 plus 0.3 becomes 0,
    // not 0.2. A time equal to the duration is kept and evaluates the curve at 1.
    if (m_pAnimation->m_fTime > m_pAnimation->m_fDuration) m_pAnimation->m_fTime = 0.0f;
    const float fDuration = m_pAnimation->m_fDuration;
    // A duration of 0 evaluates the curve at its start instead of dividing by zero.
    m_pAnimation->m_Curve.Evaluate(&m_Colour, fDuration != 0.0f ? m_pAnimation->m_fTime / fDuration : 0.0f);
}

void CLightComponent::Reset() {
    m_Colour = CColor::Black;
    m_Direction = CVector3{0.0f, 0.0f, 0.0f};
}
