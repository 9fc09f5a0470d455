#pragma once
// A page button: a label and up to three drawn parts whose looks follow five display
// states (0 normal, 1 disabled, 2 selected, 3 disabled and selected, 4 pressed), a
// shortcut command, a ready delay after opening and after a next-menu request, and the
// actions a state starts when it is entered (spawn points, next menus, videos, texts and
// pictures), with a sound and a particle burst for the state.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/memory/CKArray.h"
#include "ui/pages/CKInterfaceWidget.h"
#include "ui/pages/WidgetActionLists.h"

struct KitTexture;

// The looks and actions of one display state of a button; the video, text and picture
// lists come from the shared action lists.
struct CKButtonStateRecord : SWidgetActionLists {
    using SVideo = SWidgetVideo;
    using SText = SWidgetText;
    using SPicture = SWidgetPicture;

    CColor m_LabelColour{255, 255, 255, 255};
    CKObject* m_pLabelText = nullptr;  // a localised text
    uint8_t m_aui8PartBlend[3] = {};
    float m_afPartSize[3][2] = {};  // width, height
    KitTexture* m_apPictures[3] = {};
    CColor m_aPartColours[3] = {};
    CKObject* m_pBurst = nullptr;  // a particle node
    CKArray<CKObject*> m_SpawnPoints;
    CKArray<uint8_t> m_NextMenus;
};

class CKInterfaceButton : public CKInterfaceWidget {
    K_DECLARE_CLASS(CKInterfaceButton, CKInterfaceWidget)
public:
    enum EDisplayState : uint8_t {
        STATE_NORMAL = 0,
        STATE_DISABLED = 1,
        STATE_SELECTED = 2,
        STATE_DISABLED_SELECTED = 3,
        STATE_PRESSED = 4,
    };
    enum EButtonFlags : uint8_t {
        BUTTON_FIXED_LABEL = 1u << 0,  // state changes do not replace the label text
        BUTTON_NO_ACTIONS = 1u << 1,   // state changes run no actions
    };
    static constexpr int kStateCount = 5;
    static constexpr int kPartCount = 3;
    static constexpr uint8_t kNoShortcut = 255;
    // The most entries an action list of the record may hold.
    static constexpr uint32_t kMaxListEntries = widget::kMaxListEntries;

    CKInterfaceButton();
    ~CKInterfaceButton() override;

    // The widget record (kind 0 only), then the button's for every kind; a record the
    // stream cannot hold is refused (the stream is marked) and leaves the button empty.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Release() override;
    int Notify(int a_iCode) override;

    void Open(bool a_bSelected) override;
    void Close() override;
    void Update(CKTimer* a_pFrame) override;
    void SetState(uint8_t a_ui8Request) override;
    void SetPosition(float a_fX, float a_fY) override;
    void ApplyAlpha(bool a_bUseNormalState) override;
    void Show() override;
    void Hide() override;
    void OnNextMenu() override;
    bool IsReady() override { return m_fReadyTimer <= 0.0f; }
    void Render(CKTimer* a_pFrame) override;
    void SetDisabled(bool a_bDisabled) override;
    float GetReadyDelay() override { return m_fReadyDelay; }
    void SetReadyDelay(float a_fSeconds) override { m_fReadyDelay = a_fSeconds; }

    // Enters a display state (nothing when it is the current one).
    void SetDisplayState(uint8_t a_ui8State);
    // Runs the action lists of a state's record.
    void RunStateActions(uint8_t a_ui8State);
    // The hit area in screen fractions: centred on part 1 (else part 0, else the label,
    // else the origin), as large as the current state gives part 1. False (an empty
    // rectangle that holds no point) before the first state is set.
    bool GetButtonRect(float a_afMin[2], float a_afMax[2]);

    // --- fields, in declared order
    uint8_t m_ui8ButtonFlags = 0;
    CObject2dBase* m_pLabel = nullptr;
    CObject2dBase* m_apParts[kPartCount] = {};
    float m_fScaleRate = 0.0f;
    CLinearApproach m_aPartWidth[kPartCount] = {};
    CLinearApproach m_aPartHeight[kPartCount] = {};
    CKButtonStateRecord m_aStates[kStateCount];
    CKObject* m_pSounds = nullptr;  // a sound list
    uint8_t m_ui8Shortcut = kNoShortcut;
    float m_fReadyTimer = 0.0f;
    float m_fReadyDelay = 0.0f;

private:
    // a_pRefused: set when a list was refused with its own message.
    bool LoadStateRecord(CKStream* a_pStream, int a_iKind, CKButtonStateRecord* a_pRecord, bool* a_pRefused);
    void FreeStateRecords();
    // Every object of the label and the parts.
    template <class F>
    void ForEachObject(F a_Do);
};
