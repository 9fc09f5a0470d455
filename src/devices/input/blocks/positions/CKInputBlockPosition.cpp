/*
 * Keeps a screen position that input commands move, stored as fractions of the screen width and
 * height. Start captures the screen size and centres the position, MoveByCommands shifts it, and
 * Stop sets both coordinates to -1 to mean no position. ReadPositionRecord reads the block record
 * and the speed for the caller to apply.
 */
#include "devices/input/blocks/positions/CKInputBlockPosition.h"

#include <algorithm>

#include "core/io/CKStream.h"
#include "devices/input/blocks/CKInputBlockSequential.h"
#include "devices/input/blocks/CKInputGraphSource.h"
#include "devices/input/blocks/InputBlockLoad.h"
#include "graphics/CDisplay.h"
#include "platform/kit/textures/KitRaster.h"

CKInputBlockPosition::CKInputBlockPosition() : m_afPosition{-1.0f, -1.0f}, m_afScreenSize{0.0f, 0.0f}, m_fSpeed(0.0f) {}

void CKInputBlockPosition::Start() {
    Enable();
    CKInputBlockSequential::RecordPositionBlock(this);
    // Zeroed first so that without a display or frame buffer MoveByCommands does nothing. The size
    // is taken only here, so a later change of resolution is not seen until the next Start.
    m_afScreenSize[0] = m_afScreenSize[1] = 0.0f;
    CDisplay* pDisplay = CDisplay::Get();
    if (KitRaster* pRaster = pDisplay ? pDisplay->GetFrameBuffer() : nullptr) {
        m_afScreenSize[0] = static_cast<float>(pRaster->m_ui32Width);
        m_afScreenSize[1] = static_cast<float>(pRaster->m_ui32Height);
    }
    m_afPosition[0] = m_afPosition[1] = 0.5f;
}

void CKInputBlockPosition::Stop() {
    Disable();
    m_afPosition[0] = m_afPosition[1] = -1.0f;
}

void CKInputBlockPosition::MoveByCommands(float a_fTimeStep) {
    const float fWidth = m_afScreenSize[0], fHeight = m_afScreenSize[1];
    // Without a screen there is nothing to move over (and nothing to divide by).
    if (!(fWidth > 0.0f) || !(fHeight > 0.0f)) return;
    CKInputGraphSource* pSource = GetSource();
    auto state = [&](int32_t a_i32Command) { return static_cast<float>(pSource->GetCommandState(a_i32Command, m_ui8Player)); };
    const float fStep = a_fTimeStep * m_fSpeed;
    float fX = -1.0f, fY = -1.0f;
    // Only both coordinates at -1 mean no position; the move then starts from pixel -1, which the
    // clamp below brings to 0 if no command moves it.
    if (!(m_afPosition[0] == -1.0f && m_afPosition[1] == -1.0f)) {
        fX = m_afPosition[0] * fWidth;
        fY = m_afPosition[1] * fHeight;
    }
    // The step is in pixels: at width 640, position 0.5, speed 100, time step 0.1 and a state of 1
    // for command 1, 320 becomes 330 and is stored as 0.515625.
    fX += (state(1) - state(0)) * fStep;
    fY += (state(2) - state(3)) * fStep;
    // Clamping in pixels before dividing keeps the stored fractions within 0 and 1.
    fX = std::max(std::min(fX, fWidth), 0.0f);
    fY = std::max(std::min(fY, fHeight), 0.0f);
    m_afPosition[0] = fX / fWidth;
    m_afPosition[1] = fY / fHeight;
}

bool CKInputBlockPosition::ReadPositionRecord(CKStream* a_pStream, const char* a_szRecord, BlockRecord& a_Record,
                                              float& a_fSpeed) {
    if (!ReadBlockRecord(a_pStream, a_szRecord, a_Record)) return false;
    const uint32_t ui32Before = RecordRefusalCount();
    // Written before the check, so the caller must not use the speed when false is returned.
    a_fSpeed = a_pStream->ReadF32();
    return InputRecordIntact(a_pStream, a_szRecord, ui32Before);
}
