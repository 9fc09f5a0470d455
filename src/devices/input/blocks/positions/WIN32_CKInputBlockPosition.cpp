/*
 * Follows the pointer when the data asks for it and a pointer was there at Start; otherwise the
 * direction commands move the position. A consumed position is remembered and hidden until Update
 * sees the pointer far enough from it.
 */
#include "devices/input/blocks/positions/WIN32_CKInputBlockPosition.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "devices/input/blocks/CKInputGraphSource.h"
#include "devices/input/blocks/InputBlockLoad.h"

K_REGISTER_CLASS(WIN32_CKInputBlockPosition);

namespace {
constexpr const char* kWin32Record = "WIN32_CKInputBlockPosition";
}  // namespace

WIN32_CKInputBlockPosition::WIN32_CKInputBlockPosition()
    : m_ui8UsePointer(0), m_bHasPointer(false), m_afSavedPosition{-1.0f, -1.0f}, m_ui8Consumed(0) {}

int WIN32_CKInputBlockPosition::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    BlockRecord record;
    float fSpeed = 0.0f;
    if (!ReadPositionRecord(a_pStream, kWin32Record, record, fSpeed)) return kInputBlockLoadFailed;
    // Taken before the extra byte is read, so the check after it covers that read too.
    const uint32_t ui32Before = RecordRefusalCount();
    const uint8_t ui8UsePointer = a_pStream->ReadU8();
    if (!InputRecordIntact(a_pStream, kWin32Record, ui32Before)) return kInputBlockLoadFailed;
    ApplyBlockRecord(record);
    m_fSpeed = fSpeed;
    m_ui8UsePointer = ui8UsePointer;
    m_afPosition[0] = m_afPosition[1] = -1.0f;
    return 1;
}

void WIN32_CKInputBlockPosition::Start() {
    CKInputBlockPosition::Start();
    m_ui8Consumed = 0;
    float fX = 0.0f, fY = 0.0f;
    m_bHasPointer = GetSource()->GetPointerPosition(&fX, &fY);
}

void WIN32_CKInputBlockPosition::Stop() {
    CKInputBlockPosition::Stop();
    m_bHasPointer = false;
}

void WIN32_CKInputBlockPosition::Update(float a_fTimeStep) {
    if (!m_bHasPointer || m_ui8UsePointer == 0) {
        MoveByCommands(a_fTimeStep);
        return;
    }
    if (!GetSource()->GetPointerPosition(&m_afPosition[0], &m_afPosition[1])) {
        m_afPosition[0] = m_afPosition[1] = -1.0f;
        return;
    }
    // Consumed at 0.50 on x, a pointer at 0.505 still reads as none; at 0.52 it has moved 0.02,
    // more than 0.01, and counts again. A pointer at (-1, -1) is left out, or leaving the window
    // would count as a move.
    if (m_ui8Consumed == 1 && !(m_afPosition[0] == -1.0f && m_afPosition[1] == -1.0f)) {
        if (std::fabs(m_afPosition[0] - m_afSavedPosition[0]) > kMoveThreshold ||
            std::fabs(m_afPosition[1] - m_afSavedPosition[1]) > kMoveThreshold)
            m_ui8Consumed = 0;
        else
            m_afPosition[0] = m_afPosition[1] = -1.0f;
    }
}

void WIN32_CKInputBlockPosition::ConsumePosition() {
    // A second call would save the (-1, -1) left by the first, and the next Update would take the
    // resting pointer for a moved one.
    if (m_ui8Consumed) return;
    m_ui8Consumed = 1;
    m_afSavedPosition[0] = m_afPosition[0];
    m_afSavedPosition[1] = m_afPosition[1];
    m_afPosition[0] = m_afPosition[1] = -1.0f;
}
