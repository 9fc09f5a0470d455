#pragma once
// game/displays: the in-game display pages.
//
// The wave page (display 10) as the game manager sees it: it starts a wave of one of five
// patterns. The page itself comes with the interface movies; until then this is the base
// that it and the tests' stand-ins derive from.
#include <cstdint>

#include "game/GameClassIds.h"
#include "ui/pages/CKMenuBase.h"

class CKY6InGameInterfaceHola : public CKMenuBase {
    K_DECLARE_ABSTRACT_CLASS(CKY6InGameInterfaceHola, CKMenuBase)
public:
    static constexpr int kDisplayIndex = 10;
    static constexpr int32_t kPatternCount = 5;

    // a_i32Pattern 0 to 4.
    virtual void StartWave(int32_t a_i32Pattern) = 0;
};
