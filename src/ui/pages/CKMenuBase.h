#pragma once
// The base of every page (menus, option pages, the message box's page, the in-game
// displays): it ties one interface movie to the game manager, reads the players' menu
// commands and moves their selections over the page's widgets, keeps the flags of the
// movie messages the page listens to, animates 3D nodes and 2D objects, switches timed
// highlights and screen markers, holds the page while the menu video reaches a cue, and
// hands the next menu to the game manager when the movie commits.
//
// The game manager runs a page through OnFrame with a mode (0 update, 1 open, 2 close);
// a page class adds its behaviour through Update, GetResult, OnButton and the accessors
// that declare its fixed tables (messages, elements, marker records, link pairs).
#include <cstdint>

#include "core/math/CLinearApproach.h"
#include "core/math/CVector2.h"
#include "core/math/CVector3.h"
#include "core/memory/CKArray.h"
#include "ui/pages/CKMenuGameManagerInterface.h"
#include "ui/pages/CKMenuRoot.h"

class CFlashHotSpot;
class CKActionMap;
class CKFlashElementBase;
class CKFlashMessageIn;
class CKInterfaceScrollingMenu;
class CKInterfaceWidget;
class CKTimer;
class CKVideoSegment;
class CObject2dBase;
class CSGLeaf;

// A (menu id, object) pair of the game data.
struct CKMenuLink {
    uint32_t m_ui32MenuId;
    CKObject* m_pObject;
};

// A pair a page class declares; ResetElements hides the second object.
struct CKMenuClassLink {
    CKObject* m_pFirst;
    CKObject* m_pSecond;
};

// A 3D node that wobbles about three axes and pulses in scale.
struct CKMenuNodeAnim {
    CFlashHotSpot* m_pHotSpot;
    CSGLeaf* m_pNode;
    CVector3 m_vAmplitude;  // degrees
    CVector3 m_vFrequency;  // radians per unit of phase time
    CVector3 m_vPhase;      // radians
    float m_fSpeedPeak;
    float m_fPhaseTime;
    CLinearApproach m_SpeedApproach;
    float m_fScalePeak;
    CLinearApproach m_ScaleApproach;
    float m_fBaseScale;
};

// A 2D object that wobbles and pulses in scale.
struct CKMenuSpriteAnim {
    CFlashHotSpot* m_pHotSpot;
    CObject2dBase* m_pObject2d;
    uint8_t m_bWobble;
    uint8_t m_bPulse;
    uint8_t m_bUseTimeFactor;
    CVector2 m_vAmplitude;
    CVector2 m_vFrequency;
    CVector2 m_vPhase;
    float m_fPhaseTime;
    float m_fBaseScale;
    CLinearApproach m_FirstApproach;  // scale factor while pulsing
    float m_fFirstPeak;
    CLinearApproach m_SecondApproach;  // phase speed factor while pulsing
    float m_fSecondPeak;
    float m_fTimeFactor;
};

// A particle node switched on by one movie message for a time and off by another.
struct CKMenuHighlight {
    CFlashHotSpot* m_pHotSpot;
    CKObject* m_pNode;  // a particle node
    CKFlashMessageIn* m_pShowMessage;
    CKFlashMessageIn* m_pHideMessage;
    float m_fDuration;
    float m_fEndTime;  // page seconds; kIdleTime while off
};

// A movie message that plays a segment of the menu video and may hold the page until
// the video reaches a frame.
struct CKMenuVideoCue {
    CKFlashMessageIn* m_pMessage;
    CKVideoSegment* m_pSegment;
    int32_t m_i32Frame;  // 0: no hold
};

// A particle node that emits at the screen positions of movie elements. The class
// declares the record; the game data fills the node and the counts.
struct CKMenuMarkerRecord {
    CKObject* m_pNode;          // a particle node
    uint32_t m_ui32FixedCount;  // entries below it survive resets
    uint32_t m_ui32SlotCount;   // entries used each frame
    uint8_t m_bClearEachFrame;
    // The number of entries of the class's element (and offset) arrays: the data's counts
    // may not go past it.
    uint32_t m_ui32Capacity;
};

class CKMenuBase : public CKMenuRoot {
    K_DECLARE_ABSTRACT_CLASS(CKMenuBase, CKMenuRoot)
public:
    enum EFrameMode : int { FRAME_UPDATE = 0, FRAME_OPEN = 1, FRAME_CLOSE = 2 };
    enum EFlags : uint32_t {
        FLAG_VISIBLE = 1u << 0,
        FLAG_RUNNING = 1u << 1,
        FLAG_VALIDATE_LATCH = 1u << 2,
        FLAG_NEXT_MENU = 1u << 3,
        FLAG_INPUT_LOCKED = 1u << 4,
    };
    // Widget requests of SelectButton.
    enum ERequest : uint8_t {
        REQUEST_DESELECT = 0,
        REQUEST_PRESS = 1,
        REQUEST_SELECT = 2,
        REQUEST_PREVIOUS = 3,
        REQUEST_NEXT = 4,
    };
    // Message flags with fixed roles.
    static constexpr uint8_t kCommitFlag = 3, kHoldFlag = 4, kCloseFlag = 5;
    static constexpr uint8_t kNone = 255;
    static constexpr int kPlayerCount = 2;
    static constexpr uint32_t kCommandsPerPlayer = 20;
    static constexpr uint32_t kValidateCommand = 4, kBackCommand = 5, kSecondBackCommand = 15;
    static constexpr float kRepeatTime = 0.2f;
    static constexpr float kOpenInputDelay = 0.5f;
    static constexpr float kIdleTime = 3.4028235e38f;
    static constexpr uint32_t kMaxQueuedPositions = 64;
    static constexpr const char* kActionMapName = "Flash Manager";
    static constexpr uint16_t kMsgMessageIn = 0x2300;
    // The most entries a table of the record may hold.
    static constexpr uint32_t kMaxTableEntries = 1024;

    CKMenuBase();
    ~CKMenuBase() override;

    uint32_t GetCategory() const override { return kIdentity.m_ui16Category; }
    uint32_t GetClassIndex() const override { return kIdentity.m_ui16ClassIndex; }
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int) override { return 1; }
    int Save(CKStream*, int) override { return 1; }
    // Kind 0 only; a record whose counts the stream cannot hold is refused (the stream is
    // marked) and leaves the page empty.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;

    // --- the root's operations
    void Open() override;
    void BeginTransition(bool a_bStopVideo) override;
    void EndTransition() override;
    void Close() override;
    CKFlashUI* GetFlashUI() override { return m_pFlashUI; }
    void SetVisible(bool a_bVisible) override;

    // --- operations of the base, in slot order
    virtual uint32_t GetLinkCount() { return 0; }
    virtual CKMenuClassLink* GetLinks() { return nullptr; }
    virtual uint8_t GetRecordCount() { return 0; }
    virtual CKMenuMarkerRecord* GetRecords() { return nullptr; }
    virtual CKFlashElementBase** GetRecordObjects(uint8_t a_ui8Index) {
        (void)a_ui8Index;
        return nullptr;
    }
    virtual CVector2* GetRecordOffsets(uint8_t a_ui8Index) {
        (void)a_ui8Index;
        return nullptr;
    }
    virtual void OnLoaded() {}
    virtual void ResetElements();
    // Back to the state the page had when it was loaded; reopened when visible.
    virtual void Reopen();
    virtual void RestartPage();
    virtual void AdvanceTimers();
    // Closes the page and its movie at once, without transition.
    virtual void Clear();
    virtual void ReservedHook(int32_t a_i32Value) { (void)a_i32Value; }
    // The movie runs and is drawn (true) or runs held, not drawn (false). True when it
    // changed.
    virtual bool SetMovieShown(bool a_bShown);
    // A busy page is opened by its owner: the open frame does not open it.
    virtual bool IsBusy() { return false; }
    virtual const char* GetPageName() = 0;
    virtual uint8_t GetElementCount() { return 0; }
    virtual CKFlashElementBase** GetElements() { return nullptr; }
    virtual uint8_t GetMessageCount() { return 0; }
    // Message-in elements of the movie, one flag byte each in GetMessageFlags.
    virtual CKFlashMessageIn** GetMessageTable() { return nullptr; }
    virtual uint8_t* GetMessageFlags() { return nullptr; }
    virtual uint8_t GetReferenceCount() { return 0; }
    virtual CKObject** GetReferences() { return nullptr; }
    // Answers GetResult.
    virtual uint8_t OnFrame(int a_iMode, uint8_t a_ui8Argument);
    virtual uint8_t Update(int a_iMode, uint8_t a_ui8Argument) {
        (void)a_iMode, (void)a_ui8Argument;
        return GetResult();
    }
    virtual uint8_t GetResult() = 0;
    // The widget a player's selection starts on when the page opens.
    virtual uint8_t GetSelectedButton(int a_iPlayer) {
        (void)a_iPlayer;
        return 0;
    }
    // Phase 2 just before a request changes the widget's state, 1 just after, 0 once per
    // frame for every widget.
    virtual void OnButton(uint8_t a_ui8Index, uint8_t a_ui8State, int a_iPhase) {
        (void)a_ui8Index, (void)a_ui8State, (void)a_iPhase;
    }
    // Called by every widget of the page at the start of its Open.
    virtual void InitWidget(CKInterfaceWidget* a_pWidget) { (void)a_pWidget; }
    // The localised text a controller double button shows for "no controller" (null when
    // the page keeps none).
    virtual CKObject* GetNoControllerText() { return nullptr; }

    // --- non-virtual operations
    void SelectButton(uint8_t a_ui8Index, uint8_t a_ui8Request);
    void SetNextMenu(uint8_t a_ui8MenuId);
    CKInterfaceWidget* GetWidget(uint32_t a_ui32Index) const {
        return a_ui32Index < m_apWidgets.Count() ? m_apWidgets[a_ui32Index] : nullptr;
    }
    void StopBackgroundVideo();
    void PauseBackgroundVideo();
    void ResumeBackgroundVideo();
    void PlayBackgroundVideo();
    // Command 15 of the player's block as a second back command (only for command 5).
    uint8_t PollPlayerAction(int a_iPlayer, uint32_t a_ui32Command, bool* a_pAny, uint8_t* a_pState, float* a_pHold);
    void SetFrameDirection(uint8_t a_ui8Direction);
    uint8_t GetFrameDirection() const;
    // The game manager behind m_pGameManager; null when it is not one.
    CKMenuGameManagerInterface* GetGameManager() const;
    bool IsVisible() const { return (m_ui32Flags & FLAG_VISIBLE) != 0; }
    bool IsMovieLoaded() const;
    bool IsMovieOpen() const;
    // The player takes part in the page (the menus answer to it).
    bool IsTakingPart(int a_iPlayer) const;

    // --- fields, in declared order
    uint32_t m_ui32Flags = 0;
    CKObject* m_pGameManager = nullptr;
    CKFlashUI* m_pFlashUI = nullptr;
    CKArray<CKMenuLink, 5> m_aMenuLinks;
    CKArray<CKMenuNodeAnim, 5> m_aNodeAnims;
    CKArray<CKMenuSpriteAnim, 5> m_aSpriteAnims;
    CKArray<CKMenuHighlight, 5> m_aHighlights;
    float m_fTime = 0.0f;
    uint8_t m_ui8PendingFlag = kNone;
    CKArray<CKMenuVideoCue, 8> m_aVideoCues;
    CKVideoSegment* m_pSavedSegment = nullptr;
    int32_t m_i32ResumeFrame = -1;
    float m_fShortcutTimer = 0.0f;
    uint8_t m_ui8ShortcutButton = 0;
    float m_afPressTimer[kPlayerCount] = {};
    uint8_t m_aui8Selected[kPlayerCount] = {};
    float m_afRepeatTimer[kPlayerCount] = {};
    uint8_t m_aui8Direction[kPlayerCount] = {kNone, kNone};
    float m_fInputDelay = 0.0f;
    CKArray<CKInterfaceWidget*, 3> m_apWidgets;
    uint8_t m_ui8NextMenu = 0;

private:
    void FreeTables();
    // What Load reads after the two references; a_pRefused is set when a count was
    // refused with its own message.
    void LoadTables(CKStream* a_pStream, bool* a_pRefused);
    void LoadMarkerRecords(CKStream* a_pStream, bool* a_pRefused);
    void ClearMessageFlags();
    void ZeroMarkerEntries(uint8_t a_ui8Record);
    // The frame time of the interface's clock channel (0 without a clock).
    static float FrameTime();
    static CKTimer* Timer();

    // Input (CKMenuBaseInput.cpp).
    void InputStep();
    uint8_t ReadDirection(int a_iPlayer, const CKActionMap* a_pMap, float a_fDt);
    bool ShortcutStep(int a_iPlayer, const CKActionMap* a_pMap, float a_fDt);
    bool ValidateStep(int a_iPlayer, uint8_t a_ui8Direction, const CKActionMap* a_pMap, float a_fDt);
    void NavigationStep(int a_iPlayer, uint8_t a_ui8Direction);
    void TrackPointer(int a_iPlayer);
    uint8_t FindPointedWidget(int a_iPlayer);
    void HidePointerSprites();
    static const CKActionMap* MenuActionMap();
    // Scrolling menus: the navigation step onto (or inside) a menu.
    void ScrollingMenuStep(int a_iPlayer, uint8_t a_ui8Direction, uint8_t a_ui8Target,
                           CKInterfaceScrollingMenu* a_pMenu, bool a_bShared);

    // Animations, highlights and markers (CKMenuBaseTimers.cpp).
    void AnimateNodes(float a_fDt);
    void AnimateSprites(float a_fDt);
    void UpdateHighlights(bool a_bHeld);
    void UpdateMarkers(bool a_bHeld);
};
