#pragma once
// The message box the whole game asks the player through: a question with buttons that
// runs modal frames until it is answered, or a notice without buttons shown while work
// goes on. The two-dimensional layer implements it; the core reaches it through the 2D
// manager (CKManager2dInterface::GetSystemMessageBox).
#include <cstdint>

#include "core/objects/CKObject.h"

class CKFlashUI;
class CKTimer;

class CMessageBox2d : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CMessageBox2d, CKObject)
public:
    // Ends the box when it answers true.
    using Callback = bool (*)();

    // Kinds of box (the buttons each shows are the implementation's table).
    enum EKind : int {
        KIND_NOTICE = 0,
        KIND_OK = 1,
        KIND_YES_NO = 3,
    };
    // Answers of ShowModal besides the buttons' own result codes.
    enum EResult : int {
        RESULT_YES = 5,
        RESULT_NO = 6,
        RESULT_CALLBACK = 8,
        RESULT_NO_CHOICE = 10,
    };
    static constexpr float kNoTimeOut = -1.0f;

    // The answer of a choice in a box whose kind has no buttons.
    virtual int GetNoChoiceResult() = 0;
    // a_pText: a localised text (null shows an empty text); ShowModal without the lock.
    virtual int ShowModalText(CKObject* a_pText, int a_iKind, int a_iDefault, Callback a_pfnCallback,
                              float a_fScale, float a_fTimeOut) = 0;
    // Runs modal frames until a button is chosen (its result code), the callback answers
    // true (RESULT_CALLBACK), the time-out passes or a system message must be shown
    // (a_iDefault). a_fTimeOut kNoTimeOut for none; a_bLock ignores input for a while.
    virtual int ShowModal(const char16_t* a_pText, int a_iKind, int a_iDefault, Callback a_pfnCallback,
                          float a_fScale, float a_fTimeOut, bool a_bLock) = 0;
    // The localised text a_i32TextId without buttons; returns at once, after two modal
    // frames with a_bWait (so that it is on screen before the caller goes on).
    virtual void ShowNotice(int32_t a_i32TextId, float a_fScale, bool a_bWait) = 0;
    virtual void ShowPage() = 0;
    virtual void HidePage() = 0;
    virtual bool IsPageShown() = 0;
    // Draws the box over everything else.
    virtual void Render(CKTimer* a_pFrame) = 0;
    // Closes the notice once it has been on screen for a second, running modal frames
    // meanwhile (the callback ends the wait early).
    virtual void FinishNotice(Callback a_pfnCallback) = 0;
    virtual CKFlashUI* GetFlashUI() = 0;
};
