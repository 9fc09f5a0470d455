#pragma once
// One command slot: the strongest of its mapped controls, through its filter, becomes its
// state byte, either every frame (continuous) or as a one-frame pulse per press.
#include <cstdint>

class CKInput;
class CKInputFilter;
class CKInputMapping;
class CKTimer;

class CKInputBinding {
public:
    CKInputBinding();
    virtual ~CKInputBinding() = default;

    // Once per frame while enabled; a_rState is the binding's state byte.
    void Update(uint8_t& a_rState, CKTimer* a_pFrame);
    // Silent until the value changes again.
    void Reset();
    void SetFilter(CKInputFilter* a_pFilter, uint8_t a_ui8Count, const uint8_t* a_pFirst, const uint8_t* a_pSecond,
                   uint8_t a_ui8Continuous, uint8_t a_ui8Toggle);
    void SetMapping(CKInputMapping* a_pMapping, uint8_t a_ui8Device, uint8_t a_ui8Control, CKInput* a_pInput,
                    int32_t a_i32Kind, int a_iAlternative);
    void ClearLinks();
    void CopyAlternative(int a_iTo, int a_iFrom);
    // Shows the control of alternative a_iScheme, when it has one.
    void SelectScheme(int32_t a_i32Scheme);

    CKInputFilter* GetFilter() const { return m_pFilter; }
    CKInputMapping* GetMapping() const { return m_pMapping; }
    float GetHoldTime() const { return m_fHoldTime; }

    uint8_t m_bEnabled;
    uint8_t m_bLatched;
    uint8_t m_ui8RawValue;
    uint8_t m_ui8PreviousState;
    CKInputFilter* m_pFilter;
    CKInputMapping* m_pMapping;
    uint8_t m_bContinuous;
    float m_fPressStartTime;
    float m_fHoldTime;
    uint8_t m_bWaitingForChange;
    uint8_t m_ui8Flag;
};
