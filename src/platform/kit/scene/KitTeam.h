#pragma once
// The team toolkit's objects: a dictionary of shared pieces (elements, each in up to
// seven slots as atomics) and a team of players that show dictionary elements, each with
// its own frame hierarchy, switched on and off, tinted per material and drawn together.
#include <cstdint>
#include <vector>

struct KitAtomic;
struct KitFrame;
struct KitHAnimHierarchy;
struct KitLight;
struct KitMaterial;
struct KitTexture;

constexpr uint32_t kKitTeamSlots = 7;

enum EKitTeamElementKind : int32_t { KIT_TEAM_ELEMENT_NODE = 1 };

struct KitTeamElement {
    int32_t m_i32Kind = 0;
    uint32_t m_ui32Mask = 0;  // the slots that hold an atomic
    KitAtomic* m_apSlots[kKitTeamSlots] = {};
    // Kind 1: the node identifier of each slot's frame (the atomic hangs on that frame).
    int32_t m_ai32NodeIds[kKitTeamSlots] = {};
};

struct KitTeamDictionary {
    KitTeamElement* m_pElements = nullptr;
    uint32_t m_ui32ElementCount = 0;
};
KitTeamDictionary* KitTeamDictionaryCreate(uint32_t a_ui32Elements);
// Destroys the slots' atomics and their frames.
void KitTeamDictionaryDestroy(KitTeamDictionary* a_pDictionary);

enum EKitTeamPlayerFlag : uint32_t {
    KIT_TEAM_PLAYER_ACTIVE = 0x01,
    KIT_TEAM_PLAYER_SWITCH = 0x04,
    KIT_TEAM_PLAYER_CLIP = 0x10,
};

struct KitTeamPlayer {
    float m_afSphere[4] = {0, 0, 0, 0};
    uint32_t m_ui32Flags = 0;
    int32_t m_ai32Values[2] = {0, 0};
    int32_t* m_pElements = nullptr;  // per element slot the dictionary element, or -1
    uint32_t m_ui32ElementFlags = 0;  // the masks of the elements shown, OR-ed
    KitFrame* m_pFrame = nullptr;     // the hierarchy root it owns
    bool m_bHierarchy = false;        // the frame carries an animation hierarchy
    uint16_t m_ui16FrameStamp = 0;
    // Set through KitTeamPlayerBind: the frame's bone hierarchy, and per element slot the
    // frame a kind-1 element hangs on (the player's frame for the other kinds).
    KitHAnimHierarchy* m_pHierarchy = nullptr;
    std::vector<KitFrame*> m_ElementFrames;
    uint32_t m_ui32VisibleStamp = 0;  // the last frame the player's owner saw it in
    // Tints of single materials (red, green, blue, alpha); others draw opaque white.
    struct Tint {
        const KitMaterial* m_pMaterial;
        uint8_t m_aui8Colour[4];
    };
    std::vector<Tint> m_Tints;
};

// A texture that replaces a material's texture: for every player (m_i32Player -1) or one.
struct KitTeamOverride {
    uint32_t m_ui32Element = 0;
    uint32_t m_ui32Slot = 0;
    uint32_t m_ui32Material = 0;
    int32_t m_i32Player = -1;
    KitTexture* m_pTexture = nullptr;
};

struct KitTeam {
    KitTeamDictionary* m_pDictionary = nullptr;  // not owned
    float m_fDistance = 0.0f;
    float m_fInvDistance = 0.0f;  // 5 / distance
    uint32_t m_ui32ElementCount = 0;
    uint32_t m_ui32PlayerCount = 0;
    KitTeamPlayer* m_pPlayers = nullptr;
    KitTeamOverride* m_pOverrides = nullptr;
    uint32_t m_ui32OverrideCount = 0;
    uint32_t m_ui32OverrideSpace = 0;
    // The crowd's lights (not owned; none: the device's own lights).
    const KitLight* m_pAmbient = nullptr;
    const KitLight* m_pDirectional = nullptr;
    uint32_t* m_pWord = nullptr;  // a word of the team's owner, kept for it
    uint32_t m_ui32ActiveCount = 0;  // brought up to date by KitTeamApplyChanges
    bool m_bDirty = false;
};
// Every player's element slots start at -1.
KitTeam* KitTeamCreate(uint32_t a_ui32Players, uint32_t a_ui32Elements, KitTeamDictionary* a_pDictionary);
// Takes the texture reference; false without memory.
bool KitTeamAddOverride(KitTeam* a_pTeam, const KitTeamOverride& a_Override);
void KitTeamDestroy(KitTeam* a_pTeam);

// Binds the player to a frame (its hierarchy root, owned from now on) and to the frame's
// bone hierarchy when a_bHierarchy; the frames kind-1 elements hang on are looked up here
// once. A frame bound before stays with its owner.
void KitTeamPlayerBind(KitTeam* a_pTeam, KitTeamPlayer* a_pPlayer, KitFrame* a_pFrame, bool a_bHierarchy);
// Destroys the player's frame hierarchy (taken out of any parent first).
void KitTeamPlayerUnbind(KitTeamPlayer* a_pPlayer);
void KitTeamPlayerSetActive(KitTeamPlayer* a_pPlayer, bool a_bActive);
inline bool KitTeamPlayerIsActive(const KitTeamPlayer* a_pPlayer) {
    return (a_pPlayer->m_ui32Flags & KIT_TEAM_PLAYER_ACTIVE) != 0;
}
void KitTeamPlayerSetClip(KitTeamPlayer* a_pPlayer, bool a_bClip);
// The player's colour for a material; opaque white sets the tint back.
void KitTeamPlayerSetMaterialColour(KitTeamPlayer* a_pPlayer, const KitMaterial* a_pMaterial, const uint8_t a_aui8Rgba[4]);
void KitTeamPlayerGetMaterialColour(const KitTeamPlayer* a_pPlayer, const KitMaterial* a_pMaterial, uint8_t a_aui8Rgba[4]);
// The dictionary element a player's element slot shows, or null.
const KitTeamElement* KitTeamPlayerElement(const KitTeam* a_pTeam, const KitTeamPlayer* a_pPlayer, uint32_t a_ui32Slot);
void KitTeamSetLights(KitTeam* a_pTeam, const KitLight* a_pAmbient, const KitLight* a_pDirectional);
void KitTeamMarkChanged(KitTeam* a_pTeam);
void KitTeamApplyChanges(KitTeam* a_pTeam);

// Draws every active player (the options are accepted as given; none changes the draw).
// Each element slot a player shows draws its element's slot-0 atomic at the player's frame
// (kind 1: at the element's node frame), skinned by the player's bones where the geometry
// has a skin, each material coloured by the player's tint. Answers the atomics drawn.
uint32_t KitTeamRender(KitTeam* a_pTeam, uint32_t a_ui32Options);
