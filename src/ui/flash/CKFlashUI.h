#pragma once
// ui/flash: the interface movies (two-dimensional animations played by the kit's player),
// the game-side elements bound to their labels and texts, the hot spots that carry 2D
// objects and scene nodes along with animated parts, the events of their messages, and
// the manager that drives them all.
//
// One interface movie: owns its player, binds its elements after load, turns the menu
// commands into button presses, steps and draws the player each frame, queues the URL
// messages the player raises and tells its listeners about each (message 0x2300).
#include <cstdint>

#include "core/objects/CKObject.h"
#include "scripting/interfaces/CKFlashUIInterface.h"
#include "ui/UiClassIds.h"

class CFlashHotSpot;
class CKFlashAnimation;
class CKFlashMessageIn;
class CKFlashMessageOut;
class CKFlashText;
class CKSector;
class CKSoundDictionaryID;
class CKTimer;
class CKVideo;
class Kit2dPlayer;
struct Graphic2d;

class CKFlashUI : public CKObject, public CKFlashUIInterface {
    K_DECLARE_CLASS(CKFlashUI, CKObject)
public:
    static constexpr uint32_t kCommandCount = 40;
    static constexpr uint32_t kQueueCapacity = 64;
    static constexpr uint32_t kTableBuckets = 37;
    static constexpr uint16_t kMsgMessageIn = 0x2300;
    static constexpr float kFixedStep = 0.02f;

    enum EFlags : uint32_t {
        STATE_MASK = 0x3,  // 0 closed, 1 in transition, 2 open
        FLAG_OWNER_DRIVEN = 0x08,
        FLAG_MODAL_INPUT = 0x10,
        FLAG_HELD = 0x20,
        FLAG_PLACE_HOT_SPOTS = 0x40,
        FLAG_FIXED_STEP = 0x80,
        FLAG_ONE_PRESS = 0x100,
    };
    enum EState : uint32_t { STATE_CLOSED = 0, STATE_TRANSITION = 1, STATE_OPEN = 2 };

    // An object of the player's scene that an element or hot spot watches.
    struct STableEntry {
        Graphic2d* m_pKey = nullptr;
        uint32_t m_ui32State = 0;  // low byte: the object and its parent are visible
        Graphic2d* m_pParent = nullptr;
        STableEntry* m_pNext = nullptr;
    };

    CKFlashUI();
    ~CKFlashUI() override;

    bool IsOwnedByLevel() const override { return true; }
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    void Release() override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;

    void Open(bool a_bShow) override;
    void Close(bool a_bHide) override;
    void SetInTransition() override { m_ui32Flags = (m_ui32Flags & ~uint32_t(STATE_MASK)) | STATE_TRANSITION; }
    void SetOpen() override { m_ui32Flags = (m_ui32Flags & ~uint32_t(STATE_MASK)) | STATE_OPEN; }
    // Every animation of the player back to its first key frame (applied at once with
    // a_bApply); nothing without a player.
    void Rewind(bool a_bApply) override;
    // Every animation of the player plays on; the hot spots are placed again.
    void PlayAllAnimations() override;
    void SetHeld(bool a_bHeld) override {
        m_ui32Flags = a_bHeld ? (m_ui32Flags | FLAG_HELD) : (m_ui32Flags & ~uint32_t(FLAG_HELD));
    }
    bool IsHeld() const override { return (m_ui32Flags & FLAG_HELD) != 0; }
    // Message 0x2300 with the element to every listener, in order.
    void BroadcastMessage(CKObject* a_pElement) override;
    uint32_t GetOpenState() const { return m_ui32Flags & STATE_MASK; }
    void TriggerClose();
    void SetHidden(bool a_bHidden);
    void HideHotSpots();
    Kit2dPlayer* PressButton(int32_t a_i32Label);
    bool IsLive() const;
    // The movie has a player (its chunk was read).
    bool IsLoaded() const { return m_pPlayer != nullptr; }
    bool IsSectorActive() const;
    void Update(CKTimer* a_pFrame);
    void Render();
    void FitToScreen();
    void GetView(float* a_pScaleX, float* a_pScaleY, float a_afArea[4]) const;
    void GetInverseScale(float* a_pX, float* a_pY) const;
    void RegisterObject(Graphic2d* a_pObject, Graphic2d* a_pParent);
    uint8_t IsObjectVisible(const Graphic2d* a_pObject) const;
    void QueueMessageIn(int32_t a_i32Label);
    void RefreshTextFonts();
    void RefreshTexts();
    // Every text string and shape under the object takes the colour as its multiplier.
    static void ApplyColourToTree(Graphic2d* a_pObject, const float a_afColour[4]);
    // The colour every text and shape of the movie takes at the next update.
    void SetPendingColour(const float a_afColour[4]);
    // Gives the movie a player (taken over, the previous one destroyed; tests give a
    // scripted one). On a movie past its after-load, the new player is bound at once as
    // the after-load binds the loaded one; before it, the after-load binds it.
    void SetPlayer(Kit2dPlayer* a_pPlayer);
    Kit2dPlayer* GetPlayer() const { return m_pPlayer; }
    // The list of sounds the movie's play-sound events play by index.
    CKSoundDictionaryID* GetSoundDictionary() const { return m_pSoundDictionary; }

    // --- fields, in declared order
    CKFlashAnimation** m_ppAnimations = nullptr;
    CKFlashText** m_ppTexts = nullptr;
    CKFlashMessageIn** m_ppMessagesIn = nullptr;
    CKFlashMessageOut** m_ppMessagesOut = nullptr;
    CKObject** m_ppListeners = nullptr;
    CFlashHotSpot** m_ppHotSpots = nullptr;
    uint32_t m_ui32AnimationCount = 0;
    uint32_t m_ui32TextCount = 0;
    uint32_t m_ui32MessageInCount = 0;
    uint32_t m_ui32MessageOutCount = 0;
    uint32_t m_ui32ListenerCount = 0;
    uint32_t m_ui32HotSpotCount = 0;
    STableEntry** m_ppBuckets = nullptr;  // kTableBuckets chains
    uint32_t m_ui32Flags = 0;
    int32_t m_ai32Bindings[kCommandCount];
    int32_t m_i32CloseLabel = -1;
    Kit2dPlayer* m_pPlayer = nullptr;
    CKSoundDictionaryID* m_pSoundDictionary = nullptr;
    CKFlashMessageIn* m_apQueue[kQueueCapacity] = {};
    uint32_t m_ui32QueueCount = 0;
    float m_afViewArea[4] = {};
    float m_fViewScaleX = 1.0f;
    float m_fViewScaleY = 1.0f;
    float m_fInverseScaleX = 1.0f;
    float m_fInverseScaleY = 1.0f;
    CKVideo* m_pVideo = nullptr;
    float m_afPendingColour[4] = {1.0f, 1.0f, 1.0f, -1.0f};
    int32_t m_i32FontFlag = -1;
    CKSector* m_pSector = nullptr;
    int32_t m_i32Alignment = 0;
    float m_fMargin = 0.0f;
    // The movie's bounding box as authored (x, y, width W, height H), from its animation.
    float m_afBox[4] = {0.0f, 0.0f, 640.0f, 480.0f};

private:
    // The after-load binding: labels, texts, the object table, fonts, the message handler,
    // the layout and the key-frame interpolation.
    void Bind();
    // Forgets every object of the player's scene that elements and the table hold.
    void Unbind();
    void BindLabels();
    void BindTexts(Graphic2d* a_pObject, uint32_t a_ui32Depth);
    void SetTableParents(Graphic2d* a_pObject, uint32_t a_ui32Depth);
    STableEntry* FindEntry(const Graphic2d* a_pObject) const;
    void ClearTable();
    void RefreshTable();
    void DispatchMessages();
    float StepOf(const CKTimer* a_pFrame) const;
    void FreeArrays();
    void DestroyPlayer();

    uint8_t m_bAfterLoaded = 0;
};
