#pragma once
// The typed accessors of the directory's slots: each answers the manager of its class
// held in its slot, and null when the slot is empty or holds another implementation of
// the slot's type (a fake, or a stand-in that claims the manager's class identity).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>

#include "core/objects/CKService.h"

namespace testsupport {

// One accessor with the slot it reads, run by Check; the slot is put back afterwards.
struct AccessorCase {
    std::string m_Name;
    std::function<void()> m_Check;
    void Check() const { m_Check(); }
};

template <class Slot, class Manager>
AccessorCase AccessorOf(const char* a_szName, void (*a_pfnSet)(Slot*), Slot* (*a_pfnGet)(),
                        Manager* (*a_pfnAccessor)(), std::type_identity_t<Manager>* a_pManager,
                        std::type_identity_t<Slot>* a_pOther) {
    return {a_szName, [=] {
                Slot* pSaved = a_pfnGet();
                a_pfnSet(nullptr);
                EXPECT_EQ(a_pfnAccessor(), nullptr) << a_szName << ": empty slot";
                a_pfnSet(a_pManager);
                EXPECT_EQ(a_pfnAccessor(), a_pManager) << a_szName << ": its manager";
                a_pfnSet(a_pOther);
                EXPECT_EQ(a_pfnAccessor(), nullptr) << a_szName << ": another implementation";
                a_pfnSet(pSaved);
            }};
}

// A service of no class an accessor looks for, put in a service's slot.
class OtherService : public CKService {
public:
    uint32_t GetClassIndex() const override { return 2099; }
    int Init() override { return 1; }
    int Shutdown() override { return 1; }
};

}  // namespace testsupport
