#pragma once
// ui/pages: the menu pages, the message box and the page widgets.
//
// The message box through which any part of the game asks the player: a question with
// buttons (kinds 0 to 6, each a fixed set of result codes) or a notice without buttons.
// Until the interface movies can draw it, the box in force is a stand-in that tells the
// question on the standard error and answers its default at once, as a box whose time
// ran out; a test installs its own box to answer and to record what was asked.
#include <cstdint>

class CKObject;

class CFlashMessageBox2d {
public:
    // Ends the box when it answers true.
    using Callback = bool (*)();

    virtual ~CFlashMessageBox2d() = default;
    // The answer when the box ended without a choice.
    virtual int GetNoChoiceResult() { return 10; }
    // a_pText: a localised text (null shows an empty text).
    virtual int ShowModalText(CKObject* a_pText, int a_iKind, int a_iDefault, Callback a_pfnCallback,
                              float a_fScale, float a_fTimeOut);
    // a_pText: a UTF-16 string; a_fTimeOut -1 for none; a_bLock opens the box locked.
    virtual int ShowModal(const char16_t* a_pText, int a_iKind, int a_iDefault, Callback a_pfnCallback,
                          float a_fScale, float a_fTimeOut, bool a_bLock);
    // A notice without buttons, shown at least a_fWait seconds once closed.
    virtual void ShowNotice(int32_t a_i32TextId, float a_fScale, float a_fWait);
    virtual void FinishNotice(Callback a_pfnCallback);

    // The box in force (never null): the stand-in unless one was installed.
    static CFlashMessageBox2d* Get();
    // Installs a box (null puts the stand-in back); answers the one it replaces.
    static CFlashMessageBox2d* Install(CFlashMessageBox2d* a_pBox);
};
