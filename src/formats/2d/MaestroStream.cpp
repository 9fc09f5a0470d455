/*
 * Builds a Maestro2d from a binary stream: labels, an optional scene, buttons, messages, then
 * animations with their key frames. That order matters, because an animation's button numbers are
 * checked against the button table and its target is looked up in the scene. The body readers
 * return false at the first failed read or check and leave partly filled data behind, which
 * KeyframeStreamRead and MaestroStreamRead then release. Once the last animation is read,
 * InitialState applies the first key frames, so the result is ready at its starting position.
 */
#include <bit>
#include <cstring>
#include <new>

#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/2d/TwoDReadHelpers.h"
#include "formats/2d/TwoDStream.h"
#include "platform/kit/2d/KitGraphic2d.h"
#include "platform/kit/2d/KitMaestro2d.h"

namespace {

// These sizes are handed to CountFits before a count from the stream is used to size a container.
constexpr uint32_t kKeyframeHeaderSize = 12;
constexpr uint32_t kChangeHeadSize = 8;
// The length word and the two words after the name; an empty name adds no bytes.
constexpr uint32_t kLabelMinSize = 12;
constexpr uint32_t kMessageSize = 16;
// An animation record's fixed words: entry count, parent, child, chunk header, key count.
constexpr uint32_t kAnimationMinSize = 4 + 8 + kChunkHeaderSize + 4;
// A key frame in the list: its time and a chunk header with the key frame's own header.
constexpr uint32_t kKeyMinSize = 4 + kChunkHeaderSize + kKeyframeHeaderSize;
constexpr uint32_t kAnimationStateRead = 2;

// The result is always false, so a reader can report bad data and fail in one return statement.
bool Refuse(BinStream* a_pStream, uint32_t a_ui32Chunk, const char* a_szWhat, uint32_t a_ui32Value) {
    BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, a_ui32Chunk, "%s %u", a_szWhat, a_ui32Value);
    return false;
}

// Appends to a_Out and keeps the words already there. The vector grows before anything is read, so
// a count that comes from the stream has to pass CountFits first, and after a failure the new tail
// holds no usable data.
bool ReadWords(BinStream* a_pStream, std::vector<uint32_t>& a_Out, uint32_t a_ui32Count) {
    size_t at = a_Out.size();
    a_Out.resize(at + a_ui32Count);
    return ReadValues(a_pStream, a_Out.data() + at, a_ui32Count);
}

// Packs the changes into one word array: flags, object index, then the announced parts in fixed
// order, closed by KEYFRAME2D_END. HighestObject walks the same layout, so a new part or a changed
// size has to be made in both. A change with a matrix and a show depth takes 2 + 16 + 2 = 20
// words.
bool KeyframeBodyRead(Keyframe2d* a_pKeyframe, BinStream* a_pStream) {
    uint32_t aui32Header[3];
    if (!ReadValues(a_pStream, aui32Header, 3)) return false;
    a_pKeyframe->m_fTime = std::bit_cast<float>(aui32Header[1]);
    uint32_t ui32Changes = aui32Header[2];
    if (!CountFits(a_pStream, ui32Changes, kChangeHeadSize, CHUNK_KEYFRAME2D, "changes")) return false;
    std::vector<uint32_t>& packed = a_pKeyframe->m_Packed;
    // Covers two head words per change and the end mark; the parts make the vector grow further.
    packed.reserve(size_t(ui32Changes) * 2 + 1);
    for (uint32_t i = 0; i < ui32Changes; ++i) {
        uint32_t aui32Head[2];
        if (!ReadValues(a_pStream, aui32Head, 2)) return false;
        // Only the announced parts are packed, so the flags say what follows.
        uint32_t ui32Flags = aui32Head[0] & (KEYFRAME2D_MATRIX | KEYFRAME2D_COLOUR_ADD | KEYFRAME2D_COLOUR_MUL |
                                             KEYFRAME2D_SHOW_DEPTH | KEYFRAME2D_LINKS);
        packed.push_back(ui32Flags);
        packed.push_back(aui32Head[1]);
        if (ui32Flags & KEYFRAME2D_MATRIX) {
            uint32_t ui32Size;
            if (!BinStreamFindChunk(a_pStream, CHUNK_MATRIX, &ui32Size, nullptr)) return false;
            KitMatrix matrix;
            {
                // The inner block closes the matrix chunk's scope before the parts behind it are
                // read.
                BinStreamChunkScope scope(a_pStream, ui32Size);
                if (!MatrixChunkRead(a_pStream, &matrix)) return false;
            }
            static_assert(sizeof(KitMatrix) == 64, "a packed matrix takes 16 words");
            // The place is kept as an index because resize may move the words.
            size_t at = packed.size();
            packed.resize(at + 16);
            std::memcpy(&packed[at], &matrix, sizeof(matrix));
        }
        if ((ui32Flags & KEYFRAME2D_COLOUR_ADD) && !ReadWords(a_pStream, packed, 4)) return false;
        if ((ui32Flags & KEYFRAME2D_COLOUR_MUL) && !ReadWords(a_pStream, packed, 4)) return false;
        if ((ui32Flags & KEYFRAME2D_SHOW_DEPTH) && !ReadWords(a_pStream, packed, 2)) return false;
        if ((ui32Flags & KEYFRAME2D_LINKS) && !ReadWords(a_pStream, packed, 4)) return false;
    }
    // HighestObject stops only at this word, so an empty key frame needs it too.
    packed.push_back(KEYFRAME2D_END);
    return true;
}

// The largest object index the key frame's changes address, or -1 when none.
int64_t HighestObject(const Keyframe2d* a_pKeyframe) {
    const std::vector<uint32_t>& packed = a_pKeyframe->m_Packed;
    // Signed 64 bits hold -1 as well as the full range of 32-bit indices, so the comparison below
    // is exact even for 0xFFFFFFFF.
    int64_t i64Highest = -1;
    for (size_t at = 0; packed[at] != KEYFRAME2D_END;) {
        uint32_t ui32Flags = packed[at];
        if (packed[at + 1] > i64Highest) i64Highest = packed[at + 1];
        // Steps over the two head words and the parts the flags announce: a matrix with a colour
        // add moves on by 2 + 16 + 4 = 22 words.
        at += 2 + ((ui32Flags & KEYFRAME2D_MATRIX) ? 16 : 0) + ((ui32Flags & KEYFRAME2D_COLOUR_ADD) ? 4 : 0) +
              ((ui32Flags & KEYFRAME2D_COLOUR_MUL) ? 4 : 0) + ((ui32Flags & KEYFRAME2D_SHOW_DEPTH) ? 2 : 0) +
              ((ui32Flags & KEYFRAME2D_LINKS) ? 4 : 0);
    }
    return i64Highest;
}

// Names go one after another into the shared string pool, and a label keeps its name's offset,
// since a pointer would go stale when the pool grows. A length of zero leaves m_i32Name untouched.
bool LabelsRead(Maestro2d* a_pMaestro, BinStream* a_pStream) {
    uint32_t ui32Count;
    if (!ReadWord(a_pStream, &ui32Count) || !CountFits(a_pStream, ui32Count, kLabelMinSize, CHUNK_MAESTRO2D, "labels"))
        return false;
    a_pMaestro->m_Labels.resize(ui32Count);
    for (Label2d& label : a_pMaestro->m_Labels) {
        uint32_t ui32Length;
        if (!ReadWord(a_pStream, &ui32Length) || !CountFits(a_pStream, ui32Length, 1, CHUNK_MAESTRO2D, "label bytes"))
            return false;
        if (ui32Length) {
            std::vector<char>& pool = a_pMaestro->m_StringPool;
            // Offsets are signed 32-bit. Stopping below INT32_MAX leaves room for the zero that
            // may be added, so the next name's offset still fits.
            if (pool.size() + ui32Length >= size_t(INT32_MAX)) return Refuse(a_pStream, CHUNK_MAESTRO2D, "label pool full at", ui32Length);
            // Starting from an empty pool, a 3-byte name without its zero takes offset 0 and fills
            // 4 bytes, so the next name starts at 4.
            label.m_i32Name = static_cast<int32_t>(pool.size());
            pool.resize(pool.size() + ui32Length);
            if (!BinStreamReadOrFail(a_pStream, pool.data() + label.m_i32Name, ui32Length)) return false;
            // Names are looked up as texts: one without its zero gets one.
            if (pool.back() != 0) pool.push_back(0);
        }
        if (!ReadWord(a_pStream, &label.m_ui32Word) || !ReadWord(a_pStream, &label.m_ui32Value)) return false;
    }
    return true;
}

// The first head word is the number of buttons and the third the number of transition values
// stored for each; the second is read but not used.
bool ButtonsRead(Maestro2d* a_pMaestro, BinStream* a_pStream) {
    uint32_t aui32Head[3];
    if (!ReadValues(a_pStream, aui32Head, 3)) return false;
    uint32_t ui32Count = aui32Head[0], ui32Values = aui32Head[2];
    // Has to come before the loop, which writes ui32Values words into each button's
    // m_aui32Transitions.
    if (ui32Values > kButton2dValues) return Refuse(a_pStream, CHUNK_MAESTRO2D, "transition values per button:", ui32Values);
    // A button takes three fixed words and its transition values: with 2 values that is (3 + 2) *
    // 4 = 20 bytes.
    if (!CountFits(a_pStream, ui32Count, (3 + ui32Values) * 4, CHUNK_MAESTRO2D, "buttons")) return false;
    a_pMaestro->m_Buttons.resize(ui32Count);
    for (Button2d& button : a_pMaestro->m_Buttons) {
        uint32_t aui32Words[3];
        if (!ReadValues(a_pStream, aui32Words, 3)) return false;
        button.m_ui32Flags = aui32Words[0];
        button.m_ui32Child = aui32Words[1];
        button.m_ui32Third = aui32Words[2];
        if (!ReadValues(a_pStream, button.m_aui32Transitions, ui32Values)) return false;
    }
    return true;
}

// The list starts are stored ahead of the messages they index, so they can be checked only after
// the message count is known.
bool MessagesRead(Maestro2d* a_pMaestro, BinStream* a_pStream) {
    uint32_t ui32Lists, ui32Messages;
    if (!ReadWord(a_pStream, &ui32Lists) || !CountFits(a_pStream, ui32Lists, 4, CHUNK_MAESTRO2D, "message lists"))
        return false;
    a_pMaestro->m_ListStarts.resize(ui32Lists);
    if (!ReadValues(a_pStream, a_pMaestro->m_ListStarts.data(), ui32Lists)) return false;
    if (!ReadWord(a_pStream, &ui32Messages) ||
        !CountFits(a_pStream, ui32Messages, kMessageSize, CHUNK_MAESTRO2D, "messages"))
        return false;
    a_pMaestro->m_Messages.resize(ui32Messages);
    for (Message2d& message : a_pMaestro->m_Messages) {
        uint32_t aui32Words[4];
        if (!ReadValues(a_pStream, aui32Words, 4)) return false;
        if (aui32Words[0] > kMessage2dMaxType) return Refuse(a_pStream, CHUNK_MAESTRO2D, "message type", aui32Words[0]);
        message.m_ui32Type = aui32Words[0];
        message.m_i32Target = static_cast<int32_t>(aui32Words[1]);
        message.m_ui32Value = aui32Words[2];
        kitfields::PutLe32(message.m_aui8Argument, aui32Words[3]);  // the argument's bytes as stored
    }
    // With 5 messages the valid starts are 0 to 4. With no messages any list at all is refused.
    for (uint32_t ui32Start : a_pMaestro->m_ListStarts)
        if (ui32Start >= ui32Messages) return Refuse(a_pStream, CHUNK_MAESTRO2D, "message list starts past the table at", ui32Start);
    return true;
}

// The object an animation targets: the scene, or a child of the scene or of another
// animation's target. Parents are followed in a loop bounded by the table, so a chain that
// comes back on itself is refused instead of recursing for ever.
bool TargetOf(Maestro2d* a_pMaestro, uint32_t a_ui32Animation, BinStream* a_pStream, Graphic2d** a_ppTarget) {
    // Filled from the asked animation upwards, then walked backwards, because a child index has a
    // meaning only once the parent's target is known.
    std::vector<uint32_t> chain;
    uint32_t ui32At = a_ui32Animation;
    for (;;) {
        const Animation2d& animation = a_pMaestro->m_Animations[ui32At];
        // Such an animation adds no step; if it is the one asked for, the chain stays empty and
        // the target is the scene itself.
        if (animation.m_i32Parent == -1 && animation.m_i32Child == -1) break;
        chain.push_back(ui32At);
        // A chain without repeats cannot be longer than the table, so one more step proves a loop.
        if (chain.size() > a_pMaestro->m_Animations.size())
            return Refuse(a_pStream, CHUNK_MAESTRO2D, "animation parent chain loops through animation", a_ui32Animation);
        // A parent of 0 or below is not followed: the child is then taken straight from the scene.
        if (animation.m_i32Parent <= 0) break;
        if (static_cast<uint32_t>(animation.m_i32Parent) >= a_pMaestro->m_Animations.size())
            return Refuse(a_pStream, CHUNK_MAESTRO2D, "parent animation", static_cast<uint32_t>(animation.m_i32Parent));
        ui32At = static_cast<uint32_t>(animation.m_i32Parent);
    }
    // Walk back down from the scene, taking each child in turn.
    Graphic2d* pTarget = a_pMaestro->m_pScene;
    // If animation 5 has parent 3 and child 1, and animation 3 has parent 0 and child 2, the chain
    // is 5, 3. The walk takes the scene's child 2 first, then that object's child 1.
    for (size_t i = chain.size(); i-- > 0;) {
        uint32_t ui32Child = static_cast<uint32_t>(a_pMaestro->m_Animations[chain[i]].m_i32Child);
        // Without a scene the target stays null, which is accepted and not reported as an error.
        if (!pTarget) break;
        // A child of -1 turns into 4294967295 in the cast and is refused here as well.
        if (ui32Child >= pTarget->m_ui32ChildCount)
            return Refuse(a_pStream, CHUNK_MAESTRO2D, "animation targets missing child", ui32Child);
        pTarget = &pTarget->m_pChildren[ui32Child];
    }
    *a_ppTarget = pTarget;
    return true;
}

// Reads the entries with their button numbers, then the parent and child, then the timed key
// frames. The target is found before the key frames because its child count limits the objects
// they may change.
bool AnimationRead(Maestro2d* a_pMaestro, uint32_t a_ui32Index, BinStream* a_pStream) {
    Animation2d& animation = a_pMaestro->m_Animations[a_ui32Index];
    uint32_t ui32Entries;
    if (!ReadWord(a_pStream, &ui32Entries) || !CountFits(a_pStream, ui32Entries, 16, CHUNK_MAESTRO2D, "key-frame entries"))
        return false;
    animation.m_Entries.resize(ui32Entries);
    for (Animation2dEntry& entry : animation.m_Entries) {
        uint32_t ui32Buttons;
        if (!ReadWord(a_pStream, &entry.m_ui32Word0) || !ReadWord(a_pStream, &entry.m_ui32Word1) ||
            !ReadWord(a_pStream, &ui32Buttons) || !CountFits(a_pStream, ui32Buttons, 4, CHUNK_MAESTRO2D, "entry buttons") ||
            !ReadWords(a_pStream, entry.m_Buttons, ui32Buttons) || !ReadWord(a_pStream, &entry.m_ui32Word3))
            return false;
        // InitialState indexes the button table with these numbers and does not check them again.
        for (uint32_t ui32Button : entry.m_Buttons)
            if (ui32Button >= a_pMaestro->m_Buttons.size()) return Refuse(a_pStream, CHUNK_MAESTRO2D, "button", ui32Button);
    }
    uint32_t aui32Indices[2];
    ChunkHeaderInfo header;
    // The chunk header has to be read to reach the key count, though its contents are not used.
    if (!ReadValues(a_pStream, aui32Indices, 2) ||
        !BinStreamReadChunkHeaderInfo(a_pStream, &header))
        return false;
    animation.m_i32Parent = static_cast<int32_t>(aui32Indices[0]);
    animation.m_i32Child = static_cast<int32_t>(aui32Indices[1]);
    if (!TargetOf(a_pMaestro, a_ui32Index, a_pStream, &animation.m_pTarget)) return false;
    if (animation.m_pTarget) {
        animation.m_pBound = animation.m_pTarget->m_pChildren;
        animation.m_ui32BoundCount = animation.m_pTarget->m_ui32ChildCount;
    }

    KeyframeList2d& keys = animation.m_Keys;
    uint32_t ui32Keys;
    if (!ReadWord(a_pStream, &ui32Keys) || !CountFits(a_pStream, ui32Keys, kKeyMinSize, CHUNK_MAESTRO2D, "key frames"))
        return false;
    keys.m_Pairs.reserve(ui32Keys);
    for (uint32_t i = 0; i < ui32Keys; ++i) {
        Keyframe2dPair pair;
        uint32_t ui32Size;
        if (!ReadFloat(a_pStream, &pair.m_fTime) || !BinStreamFindChunk(a_pStream, CHUNK_KEYFRAME2D, &ui32Size, nullptr))
            return false;
        {
            BinStreamChunkScope scope(a_pStream, ui32Size);
            pair.m_pKeyframe = KeyframeStreamRead(a_pStream);
        }
        if (!pair.m_pKeyframe) return false;
        // Stored before the check below, so a refused key frame can still be reached through the
        // maestro that MaestroStreamRead clears or destroys.
        keys.m_Pairs.push_back(pair);
        // A change addresses one of the target's children; with no target it changes nothing.
        int64_t i64Highest = HighestObject(pair.m_pKeyframe);
        // A target with 3 children allows objects 0 to 2; a key frame without changes gives -1 and
        // passes.
        if (animation.m_pTarget && i64Highest >= int64_t(animation.m_ui32BoundCount))
            return Refuse(a_pStream, CHUNK_KEYFRAME2D, "key frame changes missing object", uint32_t(i64Highest));
        // Finds the key frame with the latest time, which need not be the last one stored; on
        // equal times the earlier index stays. Times 0, 2, 1, 2 give index 1.
        if (keys.m_i32Last < 0 || pair.m_fTime > keys.m_Pairs[keys.m_i32Last].m_fTime)
            keys.m_i32Last = static_cast<int32_t>(i);
    }
    keys.m_i32First = ui32Keys ? 0 : -1;
    keys.m_fRate = 1.0f;
    keys.m_ui32Word = 1;
    animation.m_ui32State = kAnimationStateRead;
    return true;
}

// Needs fully read animations, with targets resolved and button numbers checked. While the loop
// runs, m_i32Current names the animation being set up, and it goes back to -1 at the end.
void InitialState(Maestro2d* a_pMaestro) {
    for (size_t i = 0; i < a_pMaestro->m_Animations.size(); ++i) {
        Animation2d& animation = a_pMaestro->m_Animations[i];
        a_pMaestro->m_i32Current = static_cast<int32_t>(i);
        Graphic2d* pTarget = animation.m_pTarget;
        // Hiding comes first, so that what the buttons and the first key frame set is applied on
        // top of it. The scene itself is not hidden.
        if (pTarget && pTarget != a_pMaestro->m_pScene) Graphic2dSetVisible(pTarget, false);
        KeyframeList2d& keys = animation.m_Keys;
        // An entry counts only if a key frame has the same index: with 3 entries and 2 key frames,
        // the buttons of entries 0 and 1 are applied.
        for (size_t k = 0; k < keys.m_Pairs.size() && k < animation.m_Entries.size(); ++k)
            for (uint32_t ui32Button : animation.m_Entries[k].m_Buttons)
                Button2dApply(a_pMaestro->m_Buttons[ui32Button], pTarget);
        // m_i32First is -1 for an empty list and must not be used as an index below.
        if (keys.m_Pairs.empty()) continue;
        keys.m_i32Current = keys.m_i32First;
        Keyframe2dApply(keys.m_Pairs[keys.m_i32First].m_pKeyframe, &animation);
        keys.m_fPosition = keys.m_Pairs[keys.m_i32First].m_fTime;
        // With a single key frame this is 1, equal to the number of key frames, so it has to be
        // compared with the size before use.
        keys.m_ui32Next = static_cast<uint32_t>(keys.m_i32First) + 1;
    }
    a_pMaestro->m_i32Current = -1;
}

bool MaestroBodyRead(Maestro2d* a_pMaestro, BinStream* a_pStream) {
    uint32_t ui32Unused, ui32Scene, ui32Animations;
    if (!ReadWord(a_pStream, &ui32Unused) || !ReadValues(a_pStream, a_pMaestro->m_afKept, 4) ||
        !LabelsRead(a_pMaestro, a_pStream) || !ReadWord(a_pStream, &ui32Scene))
        return false;
    // The word is taken as signed: 0 or a negative value such as 0xFFFFFFFF means that no scene
    // chunk follows.
    if (static_cast<int32_t>(ui32Scene) > 0) {
        uint32_t ui32Size;
        if (!BinStreamFindChunk(a_pStream, CHUNK_SCENE2D, &ui32Size, nullptr)) return false;
        BinStreamChunkScope scope(a_pStream, ui32Size);
        a_pMaestro->m_pScene = SceneStreamRead(a_pStream);
        if (!a_pMaestro->m_pScene) return false;
    }
    if (!ButtonsRead(a_pMaestro, a_pStream) || !MessagesRead(a_pMaestro, a_pStream) || !ReadWord(a_pStream, &ui32Animations) ||
        !CountFits(a_pStream, ui32Animations, kAnimationMinSize, CHUNK_MAESTRO2D, "animations"))
        return false;
    // Sized once before the loop, because AnimationRead holds a reference into this vector and
    // TargetOf takes its size as the bound for parents and chains.
    a_pMaestro->m_Animations.resize(ui32Animations);
    for (uint32_t i = 0; i < ui32Animations; ++i)
        if (!AnimationRead(a_pMaestro, i, a_pStream)) return false;
    InitialState(a_pMaestro);
    return true;
}

}  // namespace

// The caller has already found the key frame's chunk and owns the result. On failure the partly
// read key frame is destroyed and null returned.
Keyframe2d* KeyframeStreamRead(BinStream* a_pStream) {
    Keyframe2d* pKeyframe = new (std::nothrow) Keyframe2d();
    if (!pKeyframe) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_KEYFRAME2D, "no memory for a key frame");
        return nullptr;
    }
    if (!KeyframeBodyRead(pKeyframe, a_pStream)) {
        Keyframe2dDestroy(pKeyframe);
        return nullptr;
    }
    return pKeyframe;
}

// Fills the given maestro, or a new one when a_pMaestro is null. After a failure both cases return
// null, but a given maestro is only cleared and still belongs to the caller, while a new one is
// destroyed.
Maestro2d* MaestroStreamRead(Maestro2d* a_pMaestro, BinStream* a_pStream) {
    Maestro2d* pMaestro = a_pMaestro ? a_pMaestro : Maestro2dCreate();
    if (!pMaestro) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_MAESTRO2D, "no memory for an animation");
        return nullptr;
    }
    if (!MaestroBodyRead(pMaestro, a_pStream)) {
        if (a_pMaestro)
            Maestro2dClear(pMaestro);
        else
            Maestro2dDestroy(pMaestro);
        return nullptr;
    }
    return pMaestro;
}
