#pragma once
// A pad the test holds for the heroes: an input service whose action states are the ones the
// test sets, in the directory for as long as the scope lives.
#include <map>
#include <utility>

#include "core/objects/CKYellowPages.h"
#include "devices/input/blocks/CKInputGraphSource.h"
#include "devices/input/blocks/CKSrvInput.h"

namespace herotest {

class PadSource : public CKInputGraphSource {
public:
    uint8_t IsActionDown(uint32_t a_ui32Action, int a_iPlayer) override {
        auto it = m_Down.find({a_ui32Action, a_iPlayer});
        return it == m_Down.end() ? 0 : it->second;
    }
    float GetActionValue(uint32_t a_ui32Action, int a_iPlayer) override {
        auto it = m_Values.find({a_ui32Action, a_iPlayer});
        return it == m_Values.end() ? 0.0f : it->second;
    }
    // The action's state byte and analog value for the player.
    void Set(uint32_t a_ui32Action, uint8_t a_ui8Down, float a_fValue = 0.0f, int a_iPlayer = 0) {
        m_Down[{a_ui32Action, a_iPlayer}] = a_ui8Down;
        m_Values[{a_ui32Action, a_iPlayer}] = a_fValue;
    }
    void ReleaseAll() {
        m_Down.clear();
        m_Values.clear();
    }

    std::map<std::pair<uint32_t, int>, uint8_t> m_Down;
    std::map<std::pair<uint32_t, int>, float> m_Values;
};

// Installs an input service reading the pad source; puts the previous service back.
class PadScope {
public:
    explicit PadScope(PadSource* a_pSource) : m_pSaved(CKYellowPages::GetSrvInput()) {
        m_Service.SetGraphSource(a_pSource);
        CKYellowPages::SetSrvInput(&m_Service);
    }
    ~PadScope() {
        m_Service.SetGraphSource(nullptr);
        CKYellowPages::SetSrvInput(m_pSaved);
    }
    PadScope(const PadScope&) = delete;
    PadScope& operator=(const PadScope&) = delete;

private:
    CKService* m_pSaved;
    CKSrvInput m_Service;
};

}  // namespace herotest
