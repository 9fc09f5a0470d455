/*
 * Gives the tests a hook and a group whose phase methods do nothing but append "name.Phase" to one
 * shared vector. A test drives a bundle or a service and then compares that vector with the calls
 * it expects, in order. The vector lives for the whole program, so a test has to clear it before
 * the calls it wants to measure. Names does the same job for lists: it follows the member links
 * and returns strings to compare.
 */
#pragma once
// Hooks and groups that write what they receive into one shared log, for the tests of
// bundles, the life service and the registry of active mechanisms.
#include <string>
#include <vector>

#include "core/objects/CKGroup.h"
#include "gameplay/CKBundle.h"
#include "gameplay/CKHook.h"

namespace lifetest {

// The function is inline, so the test files that include this header share a single static vector.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> s_Log;
    return s_Log;
}

#define K_LOGGED_PHASES                                                              \
    void ResetToInitial() override { Log().push_back(m_Name + ".Reset"); }           \
    void PlaceFromState() override { Log().push_back(m_Name + ".Place"); }           \
    void StopRunning() override { Log().push_back(m_Name + ".Stop"); }               \
    void Suspend() override { Log().push_back(m_Name + ".Suspend"); }                \
    void Update(CKTimer*) override { Log().push_back(m_Name + ".Update"); }          \
    void Wake() override { Log().push_back(m_Name + ".Wake"); }                      \
    void Sleep() override { Log().push_back(m_Name + ".Sleep"); }

class LoggedHook : public CKHook {
public:
    explicit LoggedHook(std::string a_Name = "hook", uint32_t a_ui32Priority = kDefaultPriority)
        : m_Name(std::move(a_Name)) {
        // The priority is an inherited field, so it is assigned here and not in the initializer
        // list.
        m_ui32Priority = a_ui32Priority;
    }
    uint32_t GetClassIndex() const override { return 2044; }
    K_LOGGED_PHASES
    void SetOn(bool a_bOn) override { Log().push_back(m_Name + (a_bOn ? ".On" : ".Off")); }
    std::string m_Name;
};

class LoggedGroup : public CKGroup {
public:
    explicit LoggedGroup(std::string a_Name = "group") : m_Name(std::move(a_Name)) {}
    uint32_t GetCategory() const override { return 4; }
    uint32_t GetClassIndex() const override { return 2044; }
    K_LOGGED_PHASES
    std::string m_Name;
};

// The names along the list from a_pFirst.
inline std::vector<std::string> Names(CKEntity* a_pFirst) {
    std::vector<std::string> names;
    // Entities of other types are passed over without a trace. The walk ends only at a null link,
    // so a looping list must not be given to it.
    for (CKEntity* p = a_pFirst; p; p = p->m_pNextMember) {
        if (auto* pHook = dynamic_cast<LoggedHook*>(p))
            names.push_back(pHook->m_Name);
        else if (auto* pGroup = dynamic_cast<LoggedGroup*>(p))
            names.push_back(pGroup->m_Name);
    }
    return names;
}

}  // namespace lifetest
