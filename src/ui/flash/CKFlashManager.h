#pragma once
// The one service of the interface movies: starts and stops the kit's animation player,
// keeps the movies the 2D manager's passes drive, routes the players' URL messages back to
// their movies, holds the action map the movies read the pad through and the modal flag
// that silences ordinary movies while a message box runs its own loop.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "graphics/interfaces/CKFlashManagerInterface.h"
#include "ui/UiClassIds.h"

class CKActionMap;
class CKFlashUI;
class Kit2dPlayer;
struct Message2d;

class CKFlashManager : public CKObject, public CKFlashManagerInterface {
    K_DECLARE_CLASS(CKFlashManager, CKObject)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by the renderer
    static constexpr float kLayerDepth = 500.0f;
    static constexpr uint32_t kPlayerQueueCapacity = 256;
    static constexpr const char* kActionMapName = "Flash Manager";

    // Publishes itself in the directory; the destructor takes it out again.
    CKFlashManager();
    ~CKFlashManager() override;
    // The manager in the directory, or null.
    static CKFlashManager* Get();

    // Kind 0: a 32-bit count and that many movie references (none: no list).
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Release() override;

    void Start() override;
    void Stop() override;
    // Open movies (state 2) lose their held flag and close, hiding their scene.
    void CloseAll() override;
    // The passes skip the movies their owners drive (flag 0x08).
    void UpdateAll(CKTimer* a_pFrame) override;
    void PreRenderAll() override;
    void RenderAll() override;
    void FitAllToScreen() override;
    void RefreshAllTextFonts() override;
    void RefreshAllTexts() override;
    bool IsModal() const override { return m_bModal != 0; }
    void SetModal(bool a_bModal) override { m_bModal = a_bModal ? 1 : 0; }

    // The entry (action group) of the "Flash Manager" map that holds the menu commands:
    // one table with a block of 20 commands per player (command c of player p is c + 20 p),
    // the table the pages and the game manager read.
    static constexpr uint8_t kMenuInputEntry = 0;
    // Takes that entry of the "Flash Manager" map (none when the input has no such map or
    // entry) and flags its commands 14 and 4 to 9.
    void BindPlayerInput(uint8_t a_ui8Entry);
    CKActionMap* GetActionMap() const { return m_pActionMap; }
    // The listed movie that owns the player, searched from the last; null when none.
    CKFlashUI* FindMovieByPlayer(const Kit2dPlayer* a_pPlayer) const;
    // A get-URL message queues the movie's message-in of that label; every message then
    // gets the player's own handling, whose answer is returned.
    bool HandlePlayerMessage(Kit2dPlayer* a_pPlayer, int32_t a_i32Animation, const Message2d* a_pMessage);
    // The handler every movie installs on its player: the directory's manager handles the
    // message (without one, the player's own handling only).
    static bool PlayerMessageHandler(Kit2dPlayer* a_pPlayer, int32_t a_i32Animation, const Message2d* a_pMessage,
                                     void* a_pUser);

    uint32_t m_ui32MovieCount = 0;
    CKFlashUI** m_ppMovies = nullptr;
    CKActionMap* m_pActionMap = nullptr;
    uint8_t m_bModal = 0;

private:
    void FreeMovies();
};
