#pragma once
// A two-dimensional animation: a scene of 2D objects, animations that change its objects
// key frame by key frame, named labels, buttons and the message lists that playback sends.
#include <cstdint>
#include <vector>

struct Graphic2d;

constexpr uint32_t kButton2dValues = 32;
constexpr uint32_t kMessage2dMaxType = 16;
constexpr uint32_t kMessage2dExpand = 12;

struct Label2d {
    uint32_t m_ui32Word = 0;
    int32_t m_i32Name = -1;  // offset into the string pool
    uint32_t m_ui32Value = 0;  // the animation a message to this label acts on
    uint32_t m_ui32Zero = 0;
};

enum EButton2dFlags : uint32_t {
    BUTTON2D_USED = 1u << 0,
    BUTTON2D_SHOW_FIRST = 1u << 1,
    BUTTON2D_HIDE_NEXT = 1u << 2,
    BUTTON2D_HIDE_AFTER = 1u << 3,
};

struct Button2d {
    uint32_t m_ui32Flags = UINT32_MAX;
    uint32_t m_ui32Child = UINT32_MAX;
    uint32_t m_ui32Third = 0;
    uint32_t m_ui32Fourth = 0;
    uint32_t m_aui32Transitions[kButton2dValues];
    Button2d() {
        for (uint32_t& ui32Value : m_aui32Transitions) ui32Value = UINT32_MAX;
    }
};

struct Message2d {
    uint32_t m_ui32Type = 0;  // 0 ends a list
    int32_t m_i32Target = -1;  // a label; -1 the current animation
    uint32_t m_ui32Value = 0;
    uint8_t m_aui8Argument[4] = {};
};

// Change flags of a packed key frame; the list ends with a flags word of KEYFRAME2D_END.
enum EKeyframe2dChange : uint32_t {
    KEYFRAME2D_MATRIX = 1u << 0,      // 16 words
    KEYFRAME2D_COLOUR_ADD = 1u << 1,  // 4 floats (times 255 when applied)
    KEYFRAME2D_COLOUR_MUL = 1u << 2,  // 4 floats
    KEYFRAME2D_SHOW_DEPTH = 1u << 3,  // show, depth
    KEYFRAME2D_LINKS = 1u << 4,       // 4 words, kept
    KEYFRAME2D_END = 0x20,
};

struct Keyframe2d {
    float m_fTime = 0.0f;
    std::vector<uint32_t> m_Packed;  // flags, object index, parts...; KEYFRAME2D_END
};

struct Keyframe2dPair {
    float m_fTime = 0.0f;
    Keyframe2d* m_pKeyframe = nullptr;
};

struct KeyframeList2d {
    std::vector<Keyframe2dPair> m_Pairs;
    float m_fRate = 1.0f;
    uint32_t m_ui32Word = 1;
    float m_fPosition = 0.0f;
    uint32_t m_ui32Next = 0;  // the pair after the current one
    int32_t m_i32Current = -1;
    int32_t m_i32First = -1;
    int32_t m_i32Last = -1;  // the pair with the highest time
};

struct Animation2dEntry {
    uint32_t m_ui32Word0 = 0;
    uint32_t m_ui32Word1 = 0;
    std::vector<uint32_t> m_Buttons;
    uint32_t m_ui32Word3 = 0;
};

struct Animation2d {
    uint32_t m_ui32State = 0;
    KeyframeList2d m_Keys;
    Graphic2d* m_pTarget = nullptr;
    // The objects key-frame changes address by index: the target's children.
    Graphic2d* m_pBound = nullptr;
    uint32_t m_ui32BoundCount = 0;
    std::vector<Animation2dEntry> m_Entries;
    int32_t m_i32Parent = -1;
    int32_t m_i32Child = -1;
};

struct Maestro2d {
    Graphic2d* m_pScene = nullptr;
    std::vector<Label2d> m_Labels;
    std::vector<char> m_StringPool;
    std::vector<Button2d> m_Buttons;
    std::vector<uint32_t> m_ListStarts;
    std::vector<Message2d> m_Messages;
    std::vector<Animation2d> m_Animations;
    int32_t m_i32Current = -1;
    float m_afKept[4] = {};
};

Maestro2d* Maestro2dCreate();
void Maestro2dDestroy(Maestro2d* a_pMaestro);
// Frees the key frames, the scene and every table, leaving an empty record.
void Maestro2dClear(Maestro2d* a_pMaestro);
// The label's name, or null when it has none.
const char* Maestro2dLabelName(const Maestro2d* a_pMaestro, const Label2d& a_Label);
const Label2d* Maestro2dFindLabel(const Maestro2d* a_pMaestro, const char* a_szName);
// The messages of a list, up to (not counting) its type-0 message or the table's end.
uint32_t Maestro2dListLength(const Maestro2d* a_pMaestro, uint32_t a_ui32List);
// Shows and hides a used button's states: the children of the button's object (child
// m_ui32Child of the animation's target) by flag bits 1 to 3.
void Button2dApply(const Button2d& a_Button, Graphic2d* a_pTarget);
// Applies a key frame's changes to the animation's bound objects.
void Keyframe2dApply(const Keyframe2d* a_pKeyframe, Animation2d* a_pAnimation);
void Keyframe2dDestroy(Keyframe2d* a_pKeyframe);
