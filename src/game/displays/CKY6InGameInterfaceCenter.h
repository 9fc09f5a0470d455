#pragma once
// The story mode's centre page (display 0) as the game manager sees it: the enemy count,
// the players' action prompts and the messages with a detail line. The page itself comes
// with the interface movies; until then this is the base that it and the tests' stand-ins
// derive from.
#include "ui/pages/CKMenuBase.h"

class CKObject;

class CKY6InGameInterfaceCenter : public CKMenuBase {
public:
    static constexpr int kDisplayIndex = 0;

    // Shows the game manager's enemy count.
    virtual void RefreshEnemyCount() = 0;
    // a_pText: a localised text; a_iPlayer 0 or 1.
    virtual void ShowActionPrompt(CKObject* a_pText, int a_iPlayer) = 0;
    virtual void HideActionPrompt() = 0;
    // a_szDetail: a narrow text below the message ("" for none).
    virtual void ShowMessage(CKObject* a_pText, const char* a_szDetail) = 0;
};
