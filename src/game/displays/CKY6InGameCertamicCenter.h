#pragma once
// The contest announcement page (display 5) as the game manager sees it: whether an
// announcement is on screen. The page itself comes with the interface movies; until then
// this is the base that it and the tests' stand-ins derive from.
#include "ui/pages/CKMenuBase.h"

class CKY6InGameCertamicCenter : public CKMenuBase {
public:
    static constexpr int kDisplayIndex = 5;

    // Bit 0 of the page's flags: an announcement is on screen.
    virtual bool IsAnnouncing() = 0;
};
