#pragma once
// A value selector: a title, the current value (a text and a picture) between a previous
// and a next arrow, over two backdrops. Display states: 0 normal, 1 disabled, 2 selected,
// 3 disabled and selected, 4 arrow pressed (the side tells which), 5 pressed (the value
// steps). Bound by its kind to one field of the game manager's edited settings, it reads
// its value from there and writes it when the value steps.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/math/CVector2.h"
#include "ui/pages/CKInterfaceWidget.h"
#include "ui/pages/WidgetActionLists.h"

class CKMenuGameManagerInterface;
struct KitTexture;

// Looks of the title, the value and the backdrops in one body state.
struct CKDoubleBodyRecord {
    CColor m_TitleColour{255, 255, 255, 255};
    CColor m_ValueTextColour{255, 255, 255, 255};
    CColor m_ValuePictureColour{255, 255, 255, 255};
    uint8_t m_ui8ValuePictureBlend = 0;
    float m_afValueTextSize[2] = {};
    uint8_t m_aui8FrameBlend[2] = {};
    float m_afFrameSize[2][2] = {};  // frame 0 width, height; frame 1 width, height
    KitTexture* m_apFramePictures[2] = {};
    CColor m_aFrameColours[2] = {};
};

// Looks of the two arrows in one display state.
struct CKDoubleArrowRecord {
    uint8_t m_aui8Blend[2] = {};
    float m_afSize[2][2] = {};  // arrow 0 width, height; arrow 1 width, height
    KitTexture* m_apPictures[2] = {};
    CColor m_aColours[2] = {};
    CKObject* m_pBurst = nullptr;  // a particle node
};

// One value: its name, its picture, and what choosing it plays and shows.
struct CKDoubleItem : SWidgetActionLists {
    CKObject* m_pLabel = nullptr;  // a localised text
    KitTexture* m_pPicture = nullptr;
};

class CKInterfaceButtonDouble : public CKInterfaceWidget {
    K_DECLARE_CLASS(CKInterfaceButtonDouble, CKInterfaceWidget)
public:
    enum EDisplayState : uint8_t {
        STATE_NORMAL = 0,
        STATE_DISABLED = 1,
        STATE_SELECTED = 2,
        STATE_DISABLED_SELECTED = 3,
        STATE_ARROW = 4,
        STATE_PRESSED = 5,
    };
    // The settings field the low four bits of the kind name.
    enum EKind : uint8_t {
        KIND_NONE = 0,
        KIND_LANGUAGE = 1,
        KIND_GAMMA = 2,
        KIND_MULTISAMPLE = 3,
        KIND_SEQUENCE_TEXTS = 4,
        KIND_VIBRATION = 5,
        KIND_SPEAKERS = 6,
        KIND_MUSIC_VOLUME = 7,
        KIND_SPEECH_VOLUME = 8,
        KIND_EFFECTS_VOLUME = 9,
        KIND_BYTE29 = 10,
        KIND_BYTE30 = 11,
        KIND_DISPLAY_MODE = 12,
        KIND_ASPECT = 13,
        KIND_PAD1 = 14,
        KIND_PAD2 = 15,
    };
    enum EOptions : uint8_t { OPTION_WRAP = 1u << 0 };
    static constexpr int kBodyStateCount = 4;
    static constexpr int kStateCount = 6;
    // Approaches, in declared order.
    enum EApproach : int {
        FRAME0_WIDTH = 0,
        FRAME1_WIDTH,
        FRAME0_HEIGHT,
        FRAME1_HEIGHT,
        ARROW0_WIDTH,
        ARROW1_WIDTH,
        ARROW0_HEIGHT,
        ARROW1_HEIGHT,
        VALUE_WIDTH,
        VALUE_HEIGHT,
        TITLE_WIDTH,
        TITLE_HEIGHT,
        APPROACH_COUNT
    };

    CKInterfaceButtonDouble();
    ~CKInterfaceButtonDouble() override;

    // The widget record (kind 0 only), then the double button's for every kind. A record
    // the stream cannot hold, or one without items, is refused (the stream is marked) and
    // leaves the button as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Release() override;
    int Notify(int a_iCode) override;

    // A button without items (never loaded) is not opened.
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
    void SetDisabled(bool a_bDisabled) override;
    float GetReadyDelay() override { return m_fReadyDelay; }
    void SetReadyDelay(float a_fSeconds) override { m_fReadyDelay = a_fSeconds; }

    // Enters a display state (nothing when it is the current one).
    void SetDisplayState(uint8_t a_ui8State);
    // In state 5 the value steps toward the last arrow's side and the bound setting follows;
    // in every state the current item is shown again.
    void StepValue(uint8_t a_ui8State);
    // The current item from the bound setting, then shown.
    void ReadOptionValue();
    void ShowCurrentItem();
    // Hit areas in screen fractions (minimum and maximum corner): the value area (frame 0)
    // and an arrow, each as large as the current state's record makes it.
    void GetValueRect(float a_afMin[2], float a_afMax[2]);
    void GetArrowRect(int a_iArrow, float a_afMin[2], float a_afMax[2]);

    uint8_t GetKind() const { return m_ui8Kind & 0x0F; }
    bool HasItems() const { return m_ui8ItemCount != 0 && m_pItems != nullptr; }

    // --- fields, in declared order
    CKObject* m_pTitle = nullptr;  // a localised text
    CVector2 m_vTitleSize{0.0f, 0.0f};
    CObject2dBase* m_pTitleText = nullptr;
    CObject2dBase* m_pValueText = nullptr;
    CObject2dBase* m_pValuePicture = nullptr;
    CObject2dBase* m_apArrows[2] = {};
    CObject2dBase* m_apFrames[2] = {};
    CKDoubleBodyRecord m_aBodyStates[kBodyStateCount];
    CKDoubleArrowRecord m_aArrowStates[kStateCount];
    uint8_t m_ui8ItemCount = 0;
    CKDoubleItem* m_pItems = nullptr;
    uint8_t m_ui8Item = 0;
    float m_fTitleOffset = 0.0f;
    float m_fValueOffset = 0.0f;
    float m_fArrowSpacing = 0.0f;
    uint8_t m_ui8Side = 0;  // 1: the last arrow request was the previous arrow
    CLinearApproach m_aSizes[APPROACH_COUNT] = {};
    float m_fScaleRate = 0.0f;
    CKObject* m_pSounds = nullptr;  // a sound list
    float m_fReadyTimer = 0.0f;
    float m_fReadyDelay = 0.0f;
    uint8_t m_ui8Kind = KIND_NONE;
    uint8_t m_ui8Options = 0;

private:
    struct SLoaded;
    bool LoadBody(CKStream* a_pStream, CKDoubleBodyRecord* a_pRecord);
    bool LoadArrow(CKStream* a_pStream, CKDoubleArrowRecord* a_pRecord);
    bool LoadItem(CKStream* a_pStream, int a_iKind, CKDoubleItem* a_pItem, bool* a_pRefused);
    // What Load read is freed (a refused record) or what the button held (a release).
    static void FreeRecords(CKDoubleBodyRecord* a_pBodies, CKDoubleArrowRecord* a_pArrows, CKDoubleItem* a_pItems,
                            uint8_t a_ui8ItemCount);
    // The body record and each arrow's record of a display state.
    const CKDoubleBodyRecord& BodyOf(uint8_t a_ui8State) const;
    const CKDoubleArrowRecord& ArrowOf(uint8_t a_ui8State, int a_iArrow) const;
    // The settings value the kind edits: a stepped fraction into the setting, or the
    // setting back into an item index.
    void StepSetting(CKMenuGameManagerInterface* a_pGame, bool a_bChanged, bool a_bPrevious);
    void ReadSetting(CKMenuGameManagerInterface* a_pGame);
    // The item index for a value in [0, 1] of the count: halves go to the even neighbour,
    // and the index stays within the items.
    uint8_t ItemFromFraction(float a_fFraction) const;
    CKMenuGameManagerInterface* GameManager() const;
    template <class F>
    void ForEachObject(F a_Do);
};
