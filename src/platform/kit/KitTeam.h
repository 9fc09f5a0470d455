#pragma once
// The team toolkit's objects, CPU side: a dictionary of shared pieces (elements, each in
// up to seven slots as atomics) and a team of players that show dictionary elements,
// each with its own frame hierarchy.
#include <cstdint>

struct KitAtomic;
struct KitFrame;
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
};
// Every player's element slots start at -1.
KitTeam* KitTeamCreate(uint32_t a_ui32Players, uint32_t a_ui32Elements, KitTeamDictionary* a_pDictionary);
// Takes the texture reference; false without memory.
bool KitTeamAddOverride(KitTeam* a_pTeam, const KitTeamOverride& a_Override);
void KitTeamDestroy(KitTeam* a_pTeam);
