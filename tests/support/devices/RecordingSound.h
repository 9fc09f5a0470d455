#pragma once
// A sound that counts the play and stop messages it is sent, and handles them as a sound.
#include "devices/sound/CKSound.h"

namespace testdata {

class RecordingSound : public CKSound {
public:
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        m_iPlays += a_ui16Message == 0x0100;
        m_iStops += a_ui16Message == 0x0101;
        return CKSound::HandleMessage(a_ui16Message, a_pParam);
    }
    int m_iPlays = 0;
    int m_iStops = 0;
};

}  // namespace testdata
