#pragma once
// Whether the last "K_Err" report of this thread went out under the graphics module's
// error class: the error table gives a code to the class whose index is the code's high
// 16 bits, CKGLError's for the graphics module.
#include <gtest/gtest.h>

#include "core/runtime/CoreUtilities.h"
#include "graphics/CKGLError.h"

namespace graphicstest {

inline ::testing::AssertionResult LastReportIsGraphicsError(int a_iExpectedCode) {
    const int iCode = GetLastKErrCode();
    if ((iCode >> 16) != class_ids::CKGLError.m_ui16ClassIndex)
        return ::testing::AssertionFailure() << "code 0x" << std::hex << iCode << " is not the graphics module's";
    if (iCode != a_iExpectedCode)
        return ::testing::AssertionFailure() << "code 0x" << std::hex << iCode << ", not 0x" << a_iExpectedCode;
    return ::testing::AssertionSuccess();
}

}  // namespace graphicstest
