#pragma once
// What the engine core asks of the two-dimensional layer's system-message box: modal
// questions and texts that stay on screen while work goes on.
#include <cstdint>

class CKSystemMessageBoxInterface {
public:
    // Ends a question or a wait early when it answers true.
    using AbortTest = bool (*)();

    enum EKind : int { KIND_ONE_BUTTON = 1, KIND_TWO_CHOICES = 3 };
    enum EAnswer : int { ANSWER_FIRST = 5, ANSWER_SECOND = 6, ANSWER_ABORTED = 8 };

    virtual ~CKSystemMessageBoxInterface() = default;
    // Shows the localised text a_i32TextId and runs modal frames until it is answered;
    // a_i32TimeOut -1 waits for ever.
    virtual int Show(int32_t a_i32TextId, int a_iKind, int a_iDefaultChoice, AbortTest a_pfnAbort, float a_fFade,
                     int32_t a_i32TimeOut) = 0;
    // A text without buttons; returns at once.
    virtual void ShowText(int32_t a_i32TextId, int a_iKind, float a_fFade) = 0;
    // Keeps the shown text at least one second from when it appeared, then closes it.
    virtual void CloseText(AbortTest a_pfnAbort) = 0;
    virtual void Hide() = 0;
};
