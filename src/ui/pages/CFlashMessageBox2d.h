#pragma once
// ui/pages: the menu pages, the message box and the page widgets.
//
// The message box of the game data: held by the menu manager as its overlay and drawn
// over everything else, it shows its page (CKMenuMessageBox) and runs nested loops of
// the game loop's modal frames until the player chooses a button, a callback ends the
// box, its time runs out or a system message must be shown. Notices are shown without
// buttons and stay at least a second. After the box closes the screen stays dark for a
// quarter of a second and then brightens again.
//
// Every text the box shows is also written to the standard output ("Message box: ...")
// so that a person or a script can follow the questions. A box without a page whose movie
// can play (the data has none) can only tell the question there and answer its default.
#include <cstdint>

#include "core/interfaces/CMessageBox2d.h"
#include "ui/UiClassIds.h"

class CKMenuMessageBox;
class CKMenuGameManagerInterface;

class CFlashMessageBox2d : public CMessageBox2d {
    K_DECLARE_CLASS(CFlashMessageBox2d, CMessageBox2d)
public:
    static constexpr float kFullFade = 225.0f;
    static constexpr float kFadeHold = 0.25f;      // seconds of full darkness after the box
    static constexpr float kFadeSpeed = 900.0f;    // alpha per second
    static constexpr float kLongestStep = 0.016666668f;
    static constexpr float kNoticeSeconds = 1.0f;
    static constexpr uint16_t kMsgButtonChosen = 0x2301;
    static constexpr int32_t kNoChoice = -1;

    CFlashMessageBox2d();

    int GetNoChoiceResult() override { return RESULT_NO_CHOICE; }
    int ShowModalText(CKObject* a_pText, int a_iKind, int a_iDefault, Callback a_pfnCallback, float a_fScale,
                      float a_fTimeOut) override;
    int ShowModal(const char16_t* a_pText, int a_iKind, int a_iDefault, Callback a_pfnCallback, float a_fScale,
                  float a_fTimeOut, bool a_bLock) override;
    void ShowNotice(int32_t a_i32TextId, float a_fScale, bool a_bWait) override;
    void ShowPage() override;
    void HidePage() override;
    bool IsPageShown() override;
    void Render(CKTimer* a_pFrame) override;
    void FinishNotice(Callback a_pfnCallback) override;
    CKFlashUI* GetFlashUI() override;

    // Code 0 registers it with the saving manager and reaches the page.
    int Notify(int a_iCode) override;
    // Kind 0: the page. A reference of another kind is refused.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the page's movie starts hidden and held; no darkening.
    int AfterLoad(int a_iKind) override;
    // 0x2301: the button given as the parameter's value is the choice.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;

    void OpenBox(bool a_bLock);
    void CloseBox();
    void SetLayout(int a_iKind, int a_iDefault);
    void SetText(const char16_t* a_pText, int a_iKind);
    void SetText(CKObject* a_pText, int a_iKind);

    // The box the 2D manager's menu manager holds (one installed by a test first); when
    // the data has none, a box without a page, which tells the question on the standard
    // error and answers its default.
    static CFlashMessageBox2d* Get();
    // Installs a box (null takes it away again); answers the one it replaces.
    static CFlashMessageBox2d* Install(CFlashMessageBox2d* a_pBox);

    // --- fields, in declared order
    CKMenuMessageBox* m_pPage = nullptr;
    int32_t m_i32Choice = kNoChoice;
    float m_fShownTime = 0.0f;
    float m_fFade = 0.0f;
    float m_fFadeEnd = 3.4028235e38f;
    int32_t m_i32Depth = 0;

private:
    CKMenuGameManagerInterface* GameManager() const;
    // One modal frame of the game loop; false when there is none or the loop ends.
    static bool ModalFrame();
    // A modal frame during which the system-message queue shows no device message.
    static bool NoticeFrame();
    // Writes the line that tells what the box shows.
    static void Tell(const char16_t* a_pText);
    void KeepDark(float a_fNow);

    // The notice whose text was told last (-1 none), so that a notice shown frame after
    // frame is told once.
    int32_t m_i32ToldNotice = -1;
};
