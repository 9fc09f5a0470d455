/*
 * Maps a raw value to one of a few fixed outputs by walking the thresholds upward.
 */
#include "devices/input/bindings/CKInputLevelFilter.h"

#include "core/runtime/CoreUtilities.h"
#include "devices/input/CKILError.h"

int CKInputLevelFilter::Init(uint8_t a_ui8Count, const uint8_t* a_pFirst, const uint8_t* a_pSecond, uint8_t) {
    if (a_ui8Count > kMaxLevels)
        return ReportKErr(IL_ERR_FILTER_OUT_OF_MAX_STATE, "K_Err: FILTER_THRESHOLD_OUT_OF_MAX_STATE");
    m_ui8LevelCount = a_ui8Count;
    // The last level has no threshold, so n levels read n - 1 thresholds and n outputs.
    for (int i = 0; i + 1 < a_ui8Count; ++i) m_aui8Thresholds[i] = a_pFirst[i];
    for (int i = 0; i < a_ui8Count; ++i) m_aui8Outputs[i] = a_pSecond[i];
    return 1;
}

uint8_t CKInputLevelFilter::Test(uint8_t a_ui8Raw) const {
    if (m_ui8LevelCount == 0) return 0;
    // The first match wins, so thresholds must ascend. By default 80 gives 0, 81 gives 100 and 201
    // gives 255.
    for (int i = 0; i + 1 < m_ui8LevelCount; ++i)
        if (m_aui8Thresholds[i] >= a_ui8Raw) return m_aui8Outputs[i];
    return m_aui8Outputs[m_ui8LevelCount - 1];
}
