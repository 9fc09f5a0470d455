/*
 * Drives an on-screen counter effect from a scripting counter that holds either a time or an
 * integer. Load ties the counter, its type and the display together, and every later access goes
 * through the two typed accessors, of which at most one gives a counter. The show and hide
 * messages create and release the display's node, and Update passes the current value on to the
 * display. The last value seen is kept so that a change of an integer can be told from a repeat.
 */
#include "gameplay/level/CKHkCounterWithDisplay.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "gameplay/level/LevelHookRefs.h"
#include "gameplay/interfaces/CKCounterInterfaces.h"

K_REGISTER_CLASS(CKHkCounterWithDisplay);

CKHkCounterWithDisplay::CKHkCounterWithDisplay() { m_ui32Priority = 0xFFFFFFFF; }

// Reads into locals and assigns the members only after the checks, so a refused record leaves the
// counter, display and type as they were; the base hook part has been loaded by then.
int CKHkCounterWithDisplay::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int iHook = CKHook::Load(a_pStream, a_iKind);
    if (iHook != 1) return iHook;
    CKObject* pCounter = StreamReadResolvedRef(a_pStream);
    CKCounterFxDataInterface* pDisplay = nullptr;
    const bool bDisplayKind = levelhooks::ReadUpperRef(a_pStream, &pDisplay);
    const int32_t i32Type = a_pStream->ReadI32();
    const uint8_t ui8Byte = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "counter display", "short read");
    if (!bDisplayKind) return RefuseRecord(a_pStream, "counter display", "a display that is not a counter effect");
    // A null counter passes with any type, and so does any counter whose type is neither 0 nor 1.
    // With type 5, for example, both accessors give null and ReadValue answers false.
    const bool bCounterKind = !pCounter || (i32Type == TIME_COUNTER && dynamic_cast<CKTimeCounterInterface*>(pCounter)) ||
                              (i32Type == INTEGER_COUNTER && dynamic_cast<CKIntegerCounterInterface*>(pCounter)) ||
                              (i32Type != TIME_COUNTER && i32Type != INTEGER_COUNTER);
    if (!bCounterKind)
        return RefuseRecord(a_pStream, "counter display", "a counter that is not the %s counter its type says",
                            i32Type == TIME_COUNTER ? "time" : "integer");
    m_pCounter = pCounter;
    m_pDisplay = pDisplay;
    m_i32Type = i32Type;
    m_ui8Byte = ui8Byte;
    return 1;
}

CKTimeCounterInterface* CKHkCounterWithDisplay::TimeCounter() const {
    return m_i32Type == TIME_COUNTER ? dynamic_cast<CKTimeCounterInterface*>(m_pCounter) : nullptr;
}

CKIntegerCounterInterface* CKHkCounterWithDisplay::IntegerCounter() const {
    return m_i32Type == INTEGER_COUNTER ? dynamic_cast<CKIntegerCounterInterface*>(m_pCounter) : nullptr;
}

bool CKHkCounterWithDisplay::ReadValue(float* a_pfValue) const {
    if (CKTimeCounterInterface* pTime = TimeCounter()) {
        *a_pfValue = pTime->GetTime();
        return true;
    }
    if (CKIntegerCounterInterface* pInteger = IntegerCounter()) {
        *a_pfValue = static_cast<float>(pInteger->GetValue());
        return true;
    }
    return false;
}

void CKHkCounterWithDisplay::ResetToInitial() {
    CKTimeCounterInterface* pTime = TimeCounter();
    CKIntegerCounterInterface* pInteger = IntegerCounter();
    // The maximum stays 0 when neither accessor gives a counter, and the display is still told so.
    float fMaximum = 0.0f;
    if (pTime) {
        m_fLastValue = pTime->GetTime();
        fMaximum = pTime->GetPeriod();
    } else if (pInteger) {
        m_fLastValue = static_cast<float>(pInteger->GetValue());
        fMaximum = static_cast<float>(pInteger->GetMaximum());
    }
    if (m_pDisplay) m_pDisplay->SetMaximum(fMaximum);
    if (pTime) pTime->Reset();
    if (pInteger) pInteger->Reset();
}

void CKHkCounterWithDisplay::PlaceFromState() {
    ReadValue(&m_fLastValue);
    Show(false);
}

void CKHkCounterWithDisplay::Show(bool a_bOn) {
    if (m_pDisplay) {
        // The node check keeps a repeated show message from spawning the effect a second time.
        if (a_bOn && !m_pDisplay->HasNode()) m_pDisplay->Spawn();
        if (!a_bOn) m_pDisplay->ReleaseNode();
    }
    // A time counter runs only from show to hide; an integer counter has nothing to switch.
    if (CKTimeCounterInterface* pTime = TimeCounter()) pTime->SetRunning(a_bOn);
}

int CKHkCounterWithDisplay::HandleMessage(uint16_t a_ui16Message, void*) {
    if (a_ui16Message == kShowMessage) Show(true);
    if (a_ui16Message == kHideMessage) Show(false);
    return 1;
}

void CKHkCounterWithDisplay::StopRunning() {
    // Releases the node alone; unlike Show(false), the time counter's running state is left
    // untouched.
    if (m_pDisplay && m_pDisplay->HasNode()) m_pDisplay->ReleaseNode();
}

void CKHkCounterWithDisplay::Update(CKTimer*) {
    float fValue;
    if (!ReadValue(&fValue) || !m_pDisplay) return;
    m_pDisplay->SetValue(fValue);
    // Only integers bump the display, once per change: going from 3 to 4 bumps in that frame, then
    // 4 is stored and the next frame is quiet.
    if (IntegerCounter() && fValue != m_fLastValue) {
        m_pDisplay->Bump();
        m_fLastValue = fValue;
    }
}
