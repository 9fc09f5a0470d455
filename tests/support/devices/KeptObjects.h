#pragma once
// Objects a fixture creates by class identifier and destroys when it ends.
#include <gtest/gtest.h>

#include <vector>

#include "core/objects/CKClassRegistry.h"

namespace testdata {

template <class T, class Base>
T* MakeKept(std::vector<Base*>& a_Kept) {
    T* p = static_cast<T*>(CreateObjectById(T::kClassId));
    EXPECT_NE(p, nullptr);
    a_Kept.push_back(p);
    return p;
}

}  // namespace testdata
