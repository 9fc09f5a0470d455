#pragma once
// The press-start screen (menu 23): its own looping video under a prompt. Left alone for
// 30 s it plays the attract video until a key or the video's end, then waits 10 s before
// the next one; a press while waiting fades the screen out and ends the title.
#include <cstdint>

#include "game/GameClassIds.h"
#include "game/menus/CKY6MenuTables.h"

class CColorizedScreenData;
class CColorizedScreenFx;
class CKLocTextAccessor;
class CKVideo;

class CKY6MenuPressStart : public CKY6MenuTables<9, 3, 1> {
    K_DECLARE_CLASS(CKY6MenuPressStart, CKMenuBase)
public:
    static constexpr uint8_t kMenuId = 23;
    static constexpr float kFirstWait = 30.0f;
    static constexpr float kNextWait = 10.0f;
    // From the attract video's start to the attract text on link 0.
    static constexpr float kAttractTextDelay = 173.0f;
    // The fade-out still lets the screen through up to this alpha.
    static constexpr uint8_t kFadeDoneAlpha = 245;
    // Texts of m_pText: the prompt of link 0 and that of element 2.
    static constexpr uint32_t kPromptText = 1, kElementText = 2;
    static constexpr uint8_t kPromptElement = 2;
    enum EState : uint8_t { STATE_WAITING = 0, STATE_FADING_OUT = 1 };

    const char* GetPageName() override { return "Menu PressStart"; }
    uint8_t GetResult() override { return kMenuId; }
    int Notify(int a_iCode) override;
    // The page base's record, then the page's (kind 0); a reference of the wrong kind or a
    // short record refuses the page, which is left empty.
    int Load(CKStream* a_pStream, int a_iKind) override;
    uint8_t Update(int a_iMode, uint8_t a_ui8Argument) override;

    // --- fields, in declared order
    CKLocTextAccessor* m_pText = nullptr;
    CKVideo* m_pVideo = nullptr;
    CColorizedScreenFx* m_pFade = nullptr;
    CColorizedScreenData* m_pFadeIn = nullptr;
    CColorizedScreenData* m_pFadeOut = nullptr;
    uint32_t m_ui32Spare = 0;
    float m_fTimer = 0.0f;
    uint8_t m_ui8State = STATE_WAITING;
    float m_fAttractTimer = 0.0f;

private:
    void OnOpen();
    void OnClose();
    void Step();
    void ShowPrompt();
    void StartFade(CColorizedScreenData* a_pData);
    void StartOwnVideo();
    // The attract video ends: the own video, its prompt and the element's text come back.
    void EndAttract(CKVideo* a_pAttract);
};
