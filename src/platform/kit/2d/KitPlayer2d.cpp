/*
 * Plays a Maestro2d: positions move through the key frames, the current key frame is written into
 * the scene's objects, and queued messages start, stop, jump, show, hide or press buttons. Advance
 * moves positions and switches button states, but matrices and colours reach the objects when
 * ApplyVisibleKeyframes runs, so that call belongs after it. Post and PressButtonLabel just fill
 * the queue; ProcessMessages works it off through the program's handler or DefaultHandle, which
 * can put a whole message list at the front. The player owns the Maestro2d it was created with.
 */
#include "platform/kit/2d/KitPlayer2d.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <new>
#include <vector>

#include "platform/kit/2d/KitGraphic2d.h"
#include "platform/kit/2d/KitMaestro2d.h"

namespace {

bool g_bModuleOpen = false;
// Read when a player is created; a later change leaves existing players as they are.
uint32_t g_ui32QueueCapacity = 256;

// Messages handled by one ProcessMessages call, per message the queue holds: lists that
// run each other stop here instead of looping for ever.
constexpr uint64_t kWorkPerQueuedMessage = 4;

// Where one change of a packed key frame keeps its parts (offsets into the packed words;
// 0 when the change has no such part: offset 0 is always the first change's flags).
struct ChangeAt {
    uint32_t m_ui32Object = 0;
    // At least 2 when present, since the flags and object index come first; that is what frees 0
    // to mean absent.
    uint32_t m_ui32Matrix = 0;
    uint32_t m_ui32Add = 0;
    uint32_t m_ui32Mul = 0;
};

// The changes of a key frame, sorted by object (a stable sort, so for an object changed
// twice the later change, the one that wins when applied, comes last).
std::vector<ChangeAt> IndexChanges(const Keyframe2d* a_pKeyframe) {
    // A null key frame gives an empty list, so the caller can keep one list per pair.
    std::vector<ChangeAt> changes;
    if (!a_pKeyframe) return changes;
    const std::vector<uint32_t>& packed = a_pKeyframe->m_Packed;
    size_t at = 0;
    while (at + 2 <= packed.size() && packed[at] != KEYFRAME2D_END) {
        uint32_t ui32Flags = packed[at];
        ChangeAt change;
        change.m_ui32Object = packed[at + 1];
        size_t part = at + 2;
        // Records where a part starts and steps over it. The calls below must follow the order in
        // which Keyframe2dApply reads the parts, or the offsets would point at the wrong words.
        auto take = [&](uint32_t a_ui32Bit, size_t a_Words, uint32_t* a_pOffset) {
            if (!(ui32Flags & a_ui32Bit)) return;
            if (a_pOffset) *a_pOffset = static_cast<uint32_t>(part);
            part += a_Words;
        };
        // For a first change with matrix and multiplier, the matrix is at 2, the multiplier at 18
        // and the next change at 22.
        take(KEYFRAME2D_MATRIX, 16, &change.m_ui32Matrix);
        take(KEYFRAME2D_COLOUR_ADD, 4, &change.m_ui32Add);
        take(KEYFRAME2D_COLOUR_MUL, 4, &change.m_ui32Mul);
        // Shows, depths and links are not blended, so they are stepped over without keeping an
        // offset.
        take(KEYFRAME2D_SHOW_DEPTH, 2, nullptr);
        take(KEYFRAME2D_LINKS, 4, nullptr);
        if (part > packed.size()) break;  // a change cut short is not blended
        changes.push_back(change);
        at = part;
    }
    std::stable_sort(changes.begin(), changes.end(),
                     [](const ChangeAt& a_A, const ChangeAt& a_B) { return a_A.m_ui32Object < a_B.m_ui32Object; });
    return changes;
}

// Overwrites a_Out, which holds the starting values, with the blend: 10 towards 20 at 0.25 gives
// 12.5. Both ranges must lie inside their vectors; IndexChanges ensures this by dropping changes
// that are cut short.
void LerpWords(std::vector<uint32_t>& a_Out, uint32_t a_ui32At, const std::vector<uint32_t>& a_To, uint32_t a_ui32ToAt,
               uint32_t a_ui32Words, float a_fT) {
    for (uint32_t i = 0; i < a_ui32Words; ++i) {
        // The words hold float bit patterns, so they are reinterpreted, not converted as integers.
        float fFrom = std::bit_cast<float>(a_Out[a_ui32At + i]);
        float fTo = std::bit_cast<float>(a_To[a_ui32ToAt + i]);
        a_Out[a_ui32At + i] = std::bit_cast<uint32_t>(fFrom + (fTo - fFrom) * a_fT);
    }
}

class Player2d final : public Kit2dPlayer {
public:
    Player2d(Maestro2d* a_pMaestro, uint32_t a_ui32Capacity) : m_pMaestro(a_pMaestro), m_ui32Capacity(a_ui32Capacity) {
        // One state per animation, at the same index. Later range checks use m_States.size() for
        // both vectors, so the number of animations must not change while the player lives.
        m_States.resize(m_pMaestro->m_Animations.size());
        for (size_t i = 0; i < m_States.size(); ++i) {
            const Animation2d& animation = m_pMaestro->m_Animations[i];
            AnimationState& state = m_States[i];
            state.m_Changes.reserve(animation.m_Keys.m_Pairs.size());
            // Kept parallel to m_Pairs, null key frames included. The offsets are computed once
            // here, so the packed words must not be altered afterwards.
            for (const Keyframe2dPair& pair : animation.m_Keys.m_Pairs) state.m_Changes.push_back(IndexChanges(pair.m_pKeyframe));
            // The reader left the first key frame applied, its buttons already shown.
            state.m_i32Entered = animation.m_Keys.m_i32Current;
        }
    }
    // Frees the scene as well, so pointers handed out by GetScene and GetAnimationTarget end with
    // the player.
    ~Player2d() override { Maestro2dDestroy(m_pMaestro); }

    Graphic2d* GetScene() override { return m_pMaestro->m_pScene; }

    // Returns the index of the first label with both this kind and this name, in the form a
    // message's m_i32Target expects, or -1.
    int32_t FindLabel(uint32_t a_ui32Kind, const char* a_szName) override {
        if (!a_szName) return -1;
        const std::vector<Label2d>& labels = m_pMaestro->m_Labels;
        // The bound on INT32_MAX keeps the index within the return type.
        for (size_t i = 0; i < labels.size() && i < size_t(INT32_MAX); ++i) {
            if (labels[i].m_ui32Word != a_ui32Kind) continue;
            const char* szName = Maestro2dLabelName(m_pMaestro, labels[i]);
            if (szName && std::strcmp(szName, a_szName) == 0) return static_cast<int32_t>(i);
        }
        return -1;
    }

    int32_t GetLabelValue(int32_t a_i32Label) override {
        const Label2d* pLabel = Label(a_i32Label);
        return pLabel ? static_cast<int32_t>(pLabel->m_ui32Value) : -1;
    }

    uint32_t GetAnimationCount() override { return static_cast<uint32_t>(m_States.size()); }

    Graphic2d* GetAnimationTarget(uint32_t a_ui32Animation) override {
        return a_ui32Animation < m_States.size() ? m_pMaestro->m_Animations[a_ui32Animation].m_pTarget : nullptr;
    }

    // An animation counts as visible when its target and each ancestor up to the root have the
    // visible bit; one hidden grandparent is enough to make it false. Without a target it is not
    // visible.
    bool IsAnimationVisible(uint32_t a_ui32Animation) override {
        const Graphic2d* pObject = GetAnimationTarget(a_ui32Animation);
        if (!pObject) return false;
        for (; pObject; pObject = pObject->m_pParent)
            if (!(pObject->m_ui32Flags & GRAPHIC2D_VISIBLE)) return false;
        return true;
    }

    void SetInterpolation(bool a_bOn) override { m_bInterpolate = a_bOn; }

    // Visibility is not consulted, so a hidden animation keeps its time and shows the right key
    // frame when it reappears.
    void Advance(float a_fSeconds) override {
        for (size_t i = 0; i < m_States.size(); ++i) {
            if (!m_States[i].m_bPlaying) continue;
            KeyframeList2d& keys = m_pMaestro->m_Animations[i].m_Keys;
            // A list with one key frame stays on it; an empty one has nothing to play.
            if (keys.m_Pairs.size() < 2 || !ValidPair(keys, keys.m_i32First) || !ValidPair(keys, keys.m_i32Last)) continue;
            float fFirst = keys.m_Pairs[size_t(keys.m_i32First)].m_fTime;
            float fLast = keys.m_Pairs[size_t(keys.m_i32Last)].m_fTime;
            // The rate scales time per list: at rate 2, half a second moves the position by 1.
            float fPosition = keys.m_fPosition + a_fSeconds * keys.m_fRate;
            bool bLooped = false;
            if (fPosition > fLast) {
                // Past the end the list starts again; the overshoot carries into the new round.
                float fSpan = fLast - fFirst;
                // With times from 1 to 3, position 3.5 becomes 1 + fmod(2.5, 2) = 1.5. A span of
                // zero would make fmod return not-a-number, so it goes straight to the start.
                fPosition = fSpan > 0.0f ? fFirst + std::fmod(fPosition - fFirst, fSpan) : fFirst;
                bLooped = true;
            }
            // The negated comparison is what catches not-a-number as well; a negative rate stops
            // at the first time and does not wrap round.
            if (!(fPosition >= fFirst)) fPosition = fFirst;  // before the start, or not a number
            keys.m_fPosition = fPosition;
            int32_t i32Current = CurrentAt(keys, fPosition);
            // A loop re-enters the pair even if the index is unchanged, so its buttons return to
            // their starting states.
            if (i32Current != keys.m_i32Current || bLooped) Enter(i, i32Current);
        }
    }

    // Writes the current key frame again on each call, whether or not it has changed, so direct
    // edits to the values it covers don't last.
    void ApplyVisibleKeyframes() override {
        for (size_t i = 0; i < m_States.size(); ++i) {
            Animation2d& animation = m_pMaestro->m_Animations[i];
            KeyframeList2d& keys = animation.m_Keys;
            if (!ValidPair(keys, keys.m_i32Current) || !IsAnimationVisible(static_cast<uint32_t>(i))) continue;
            const Keyframe2d* pCurrent = keys.m_Pairs[size_t(keys.m_i32Current)].m_pKeyframe;
            if (!pCurrent) continue;
            float fT = 0.0f;
            int32_t i32Next = m_bInterpolate ? NextFor(keys, &fT) : -1;
            // At share 0 the stored key frame is applied directly, which spares the copy
            // ApplyBlended makes.
            if (i32Next < 0 || fT <= 0.0f)
                Keyframe2dApply(pCurrent, &animation);
            else
                ApplyBlended(i, keys.m_i32Current, i32Next, fT);
        }
    }

    // Adds at the back; a full queue refuses the message and returns false.
    bool Post(int32_t a_i32Animation, const Message2d& a_Message) override {
        if (m_Queue.size() >= m_ui32Capacity) return false;
        m_Queue.push_back(Queued{a_i32Animation, a_Message});
        return true;
    }

    void PressButtonLabel(int32_t a_i32Label, uint32_t a_ui32Transition) override {
        Message2d message;
        message.m_ui32Type = MESSAGE2D_BUTTON_LABEL;
        // Minus one makes each copy act on the animation it is posted to.
        message.m_i32Target = -1;
        message.m_ui32Value = static_cast<uint32_t>(a_i32Label);
        // Low byte first, as PressButton reads it back: 0x0102 is stored as 2, 1, 0, 0.
        for (int i = 0; i < 4; ++i) message.m_aui8Argument[i] = static_cast<uint8_t>(a_ui32Transition >> (8 * i));
        // The label doesn't say which animation offers the button, so the visible ones are asked
        // in turn; PressButton ignores the press where the button is not active.
        for (uint32_t i = 0; i < m_States.size(); ++i)
            if (IsAnimationVisible(i)) Post(static_cast<int32_t>(i), message);
    }

    bool ProcessMessages() override {
        // A handler that asks again while the queue is being worked leaves it to this call.
        if (m_bProcessing) return true;
        m_bProcessing = true;
        // With a capacity of 256, one call handles at most 1024 messages.
        uint64_t ui64Budget = uint64_t(m_ui32Capacity) * kWorkPerQueuedMessage;
        bool bAll = true;
        while (!m_Queue.empty()) {
            if (ui64Budget == 0) {
                // Out of budget: what is left is dropped and the call reports false.
                m_Queue.clear();
                bAll = false;
                break;
            }
            --ui64Budget;
            // Copied and removed before handling, because the handler may post or insert messages,
            // which would invalidate a reference into the deque.
            Queued queued = m_Queue.front();
            m_Queue.pop_front();
            // A program handler replaces the default handling entirely; it has to call
            // DefaultHandle itself for messages it wants treated as usual.
            bool bHandled = m_pHandler ? m_pHandler(this, queued.m_i32Animation, &queued.m_Message, m_pUser)
                                       : DefaultHandle(queued.m_i32Animation, &queued.m_Message);
            // One failure makes the result false but doesn't stop the messages after it.
            bAll = bHandled && bAll;
        }
        m_bProcessing = false;
        return bAll;
    }

    void SetHandler(Handler a_pHandler, void* a_pUser) override {
        m_pHandler = a_pHandler;
        m_pUser = a_pUser;
    }

    // Returns false for a null message, an unknown type, or a target, list or key frame that
    // doesn't exist.
    bool DefaultHandle(int32_t a_i32Animation, const Message2d* a_pMessage) override {
        if (!a_pMessage) return false;
        switch (a_pMessage->m_ui32Type) {
            case MESSAGE2D_GET_URL: return true;  // for the program's handler
            case MESSAGE2D_RUN_LIST: {
                std::vector<Queued> expanded;
                // The list's messages go to the animation this one was posted to; its m_i32Target
                // is not looked at, as the target is resolved further down.
                return AppendList(a_pMessage->m_ui32Value, a_i32Animation, expanded) && QueueInPlace(expanded);
            }
            default: break;
        }
        int32_t i32Animation = TargetOf(a_i32Animation, a_pMessage->m_i32Target);
        if (i32Animation < 0) return false;
        size_t index = size_t(i32Animation);
        switch (a_pMessage->m_ui32Type) {
            // The position is left alone, so playing resumes where it stopped.
            case MESSAGE2D_PLAY: m_States[index].m_bPlaying = true; return true;
            case MESSAGE2D_STOP: m_States[index].m_bPlaying = false; return true;
            // Jumps without changing whether the animation plays.
            case MESSAGE2D_GOTO_FRAME: return GotoKeyframe(index, a_pMessage->m_ui32Value);
            case MESSAGE2D_GOTO_PLAY:
                // A failed jump returns before the playing flag is touched.
                if (!GotoKeyframe(index, a_pMessage->m_ui32Value)) return false;
                m_States[index].m_bPlaying = true;
                return true;
            case MESSAGE2D_SHOW:
            case MESSAGE2D_HIDE: {
                Graphic2d* pTarget = m_pMaestro->m_Animations[index].m_pTarget;
                if (!pTarget) return false;
                Graphic2dSetVisible(pTarget, a_pMessage->m_ui32Type == MESSAGE2D_SHOW);
                return true;
            }
            case MESSAGE2D_BUTTON_LABEL: return PressButton(index, a_pMessage);
            default: return false;
        }
    }

private:
    struct AnimationState {
        // Animations run from the start until a stop message arrives.
        bool m_bPlaying = true;
        int32_t m_i32Entered = -1;  // the key frame whose buttons are active
        std::vector<std::vector<ChangeAt>> m_Changes;  // per pair
    };
    struct Queued {
        int32_t m_i32Animation = -1;
        Message2d m_Message;
    };

    // The label at an index, or null for a negative index or one past the table.
    const Label2d* Label(int32_t a_i32Label) const {
        if (a_i32Label < 0 || size_t(a_i32Label) >= m_pMaestro->m_Labels.size()) return nullptr;
        return &m_pMaestro->m_Labels[size_t(a_i32Label)];
    }

    static bool ValidPair(const KeyframeList2d& a_Keys, int32_t a_i32Pair) {
        return a_i32Pair >= 0 && size_t(a_i32Pair) < a_Keys.m_Pairs.size();
    }

    // The last pair whose time is at or before the position; the first when none is.
    static int32_t CurrentAt(const KeyframeList2d& a_Keys, float a_fPosition) {
        // Later pairs overwrite earlier ones, so of two pairs with equal times the second wins.
        // Times 0, 1, 2 at position 1.5 give pair 1.
        int32_t i32Current = a_Keys.m_i32First;
        for (size_t i = 0; i < a_Keys.m_Pairs.size(); ++i)
            if (a_Keys.m_Pairs[i].m_fTime <= a_fPosition) i32Current = static_cast<int32_t>(i);
        return i32Current;
    }

    // The pair after the current one when it lies later in time, with the position's share
    // of the way there; -1 at the end of the list.
    static int32_t NextFor(const KeyframeList2d& a_Keys, float* a_pT) {
        // The caller has checked that the current pair is valid, so the sum can't start from -1.
        size_t next = size_t(a_Keys.m_i32Current) + 1;
        if (next >= a_Keys.m_Pairs.size() || !a_Keys.m_Pairs[next].m_pKeyframe) return -1;
        float fFrom = a_Keys.m_Pairs[size_t(a_Keys.m_i32Current)].m_fTime, fTo = a_Keys.m_Pairs[next].m_fTime;
        // Equal times would divide by zero below, and a step back in time has no share to give.
        if (!(fTo > fFrom)) return -1;
        // From time 1 to time 2, position 1.25 gives 0.25; the result is held within 0 to 1.
        float fT = (a_Keys.m_fPosition - fFrom) / (fTo - fFrom);
        if (!(fT > 0.0f)) fT = 0.0f;
        *a_pT = fT < 1.0f ? fT : 1.0f;
        return static_cast<int32_t>(next);
    }

    // The current key frame with its matrices and colours moved the share a_fT towards
    // those the next key frame gives the same objects; shows and depths stay the current's.
    void ApplyBlended(size_t a_Animation, int32_t a_i32From, int32_t a_i32To, float a_fT) {
        Animation2d& animation = m_pMaestro->m_Animations[a_Animation];
        const std::vector<Keyframe2dPair>& pairs = animation.m_Keys.m_Pairs;
        // NextFor has already ruled out a null next key frame.
        const std::vector<uint32_t>& to = pairs[size_t(a_i32To)].m_pKeyframe->m_Packed;
        const std::vector<ChangeAt>& toChanges = m_States[a_Animation].m_Changes[size_t(a_i32To)];
        // The blend works on a copy, so the stored key frames stay exact for later rounds.
        m_Blend.m_Packed = pairs[size_t(a_i32From)].m_pKeyframe->m_Packed;
        m_Blend.m_fTime = pairs[size_t(a_i32From)].m_fTime;
        for (const ChangeAt& from : m_States[a_Animation].m_Changes[size_t(a_i32From)]) {
            // Finds the end of the object's run, so the entry before it is the last change for
            // that object: for objects 1, 3, 3, 5 and object 3 it stops at 5, and the second 3 is
            // used.
            auto end = std::upper_bound(toChanges.begin(), toChanges.end(), from.m_ui32Object,
                                        [](uint32_t a_ui32Object, const ChangeAt& a_Change) {
                                            return a_ui32Object < a_Change.m_ui32Object;
                                        });
            // An object the next key frame doesn't change keeps the current values.
            if (end == toChanges.begin() || std::prev(end)->m_ui32Object != from.m_ui32Object) continue;
            const ChangeAt& target = *std::prev(end);
            if (from.m_ui32Matrix && target.m_ui32Matrix)
                // The three axes and the position; each row's fourth word is kept.
                for (uint32_t ui32Row = 0; ui32Row < 4; ++ui32Row)
                    LerpWords(m_Blend.m_Packed, from.m_ui32Matrix + ui32Row * 4, to, target.m_ui32Matrix + ui32Row * 4, 3, a_fT);
            // Blended in stored units; Keyframe2dApply multiplies by 255 afterwards. A part
            // present in just one of the two key frames stays at the current value.
            if (from.m_ui32Add && target.m_ui32Add) LerpWords(m_Blend.m_Packed, from.m_ui32Add, to, target.m_ui32Add, 4, a_fT);
            if (from.m_ui32Mul && target.m_ui32Mul) LerpWords(m_Blend.m_Packed, from.m_ui32Mul, to, target.m_ui32Mul, 4, a_fT);
        }
        Keyframe2dApply(&m_Blend, &animation);
    }

    // Makes a pair current: its entry's buttons take their states and become the active ones.
    void Enter(size_t a_Animation, int32_t a_i32Pair) {
        Animation2d& animation = m_pMaestro->m_Animations[a_Animation];
        KeyframeList2d& keys = animation.m_Keys;
        // The position is not touched here: Advance and GotoKeyframe set it before they call.
        keys.m_i32Current = a_i32Pair;
        keys.m_ui32Next = static_cast<uint32_t>(a_i32Pair) + 1;
        m_States[a_Animation].m_i32Entered = a_i32Pair;
        // Entries run parallel to pairs; a pair without an entry has no buttons, and
        // IsButtonActive then reports false.
        if (a_i32Pair < 0 || size_t(a_i32Pair) >= animation.m_Entries.size()) return;
        for (uint32_t ui32Button : animation.m_Entries[size_t(a_i32Pair)].m_Buttons)
            if (ui32Button < m_pMaestro->m_Buttons.size()) Button2dApply(m_pMaestro->m_Buttons[ui32Button], animation.m_pTarget);
    }

    bool GotoKeyframe(size_t a_Animation, uint32_t a_ui32Pair) {
        KeyframeList2d& keys = m_pMaestro->m_Animations[a_Animation].m_Keys;
        if (a_ui32Pair >= keys.m_Pairs.size()) return false;
        // Moving the position along with the pair keeps the next Advance from jumping back to the
        // old place.
        keys.m_fPosition = keys.m_Pairs[a_ui32Pair].m_fTime;
        Enter(a_Animation, static_cast<int32_t>(a_ui32Pair));
        return true;
    }

    // The animation a message acts on: its target label's, or the one it was posted to.
    int32_t TargetOf(int32_t a_i32Posted, int32_t a_i32Target) const {
        // Minus one as a target keeps the animation the message was posted to; a target label that
        // doesn't exist fails instead of falling back to it.
        int32_t i32Animation = a_i32Posted;
        if (a_i32Target >= 0) {
            const Label2d* pLabel = Label(a_i32Target);
            if (!pLabel) return -1;
            i32Animation = static_cast<int32_t>(pLabel->m_ui32Value);
        }
        // Also catches label values above INT32_MAX, which turn negative in the cast.
        if (i32Animation < 0 || size_t(i32Animation) >= m_States.size()) return -1;
        return i32Animation;
    }

    bool IsButtonActive(size_t a_Animation, uint32_t a_ui32Button) const {
        const Animation2d& animation = m_pMaestro->m_Animations[a_Animation];
        // Asks the key frame last entered, so the answer follows jumps and loops as well as normal
        // play.
        int32_t i32Entered = m_States[a_Animation].m_i32Entered;
        if (i32Entered < 0 || size_t(i32Entered) >= animation.m_Entries.size()) return false;
        const std::vector<uint32_t>& buttons = animation.m_Entries[size_t(i32Entered)].m_Buttons;
        return std::find(buttons.begin(), buttons.end(), a_ui32Button) != buttons.end();
    }

    // Each set transition bit of the button's that names a message list runs that list.
    bool PressButton(size_t a_Animation, const Message2d* a_pMessage) {
        // For this message m_ui32Value is a label index; a -1 from a failed FindLabel comes back
        // as -1 here and finds no label.
        const Label2d* pLabel = Label(static_cast<int32_t>(a_pMessage->m_ui32Value));
        if (!pLabel || pLabel->m_ui32Word != LABEL2D_BUTTON || pLabel->m_ui32Value >= m_pMaestro->m_Buttons.size())
            return false;
        uint32_t ui32Button = pLabel->m_ui32Value;
        // A button the current key frame does not offer is not there to press.
        if (!IsButtonActive(a_Animation, ui32Button)) return true;
        const uint8_t* pArgument = a_pMessage->m_aui8Argument;
        // Each byte is widened before the shift, since a byte of 128 or more shifted by 24 would
        // overflow a signed int.
        uint32_t ui32Bits = uint32_t(pArgument[0]) | uint32_t(pArgument[1]) << 8 | uint32_t(pArgument[2]) << 16 |
                            uint32_t(pArgument[3]) << 24;
        std::vector<Queued> expanded;
        const Button2d& button = m_pMaestro->m_Buttons[ui32Button];
        // Unused transitions hold UINT32_MAX and fail the range test. Bits 0 and 3 set would
        // append list m_aui32Transitions[0], then m_aui32Transitions[3].
        for (uint32_t i = 0; i < kButton2dValues; ++i)
            if ((ui32Bits >> i & 1) && button.m_aui32Transitions[i] < m_pMaestro->m_ListStarts.size())
                AppendList(button.m_aui32Transitions[i], static_cast<int32_t>(a_Animation), expanded);
        // Queued as one block: inserting the lists one at a time at the front would run them in
        // reverse order.
        return QueueInPlace(expanded);
    }

    // Appends copies of the list's messages, all addressed to the given animation. An empty list
    // succeeds and adds nothing.
    bool AppendList(uint32_t a_ui32List, int32_t a_i32Animation, std::vector<Queued>& a_Out) const {
        if (a_ui32List >= m_pMaestro->m_ListStarts.size()) return false;
        size_t start = m_pMaestro->m_ListStarts[a_ui32List];
        uint32_t ui32Length = Maestro2dListLength(m_pMaestro, a_ui32List);
        for (uint32_t i = 0; i < ui32Length; ++i) a_Out.push_back(Queued{a_i32Animation, m_pMaestro->m_Messages[start + i]});
        return true;
    }

    // A list runs where it was asked for: its messages go before those queued earlier.
    bool QueueInPlace(const std::vector<Queued>& a_Messages) {
        // The list goes in whole or not at all: with 250 of 256 places taken, 6 messages fit and 7
        // are refused. The min keeps the unsigned subtraction from wrapping.
        if (a_Messages.size() > m_ui32Capacity - std::min<size_t>(m_Queue.size(), m_ui32Capacity)) return false;
        m_Queue.insert(m_Queue.begin(), a_Messages.begin(), a_Messages.end());
        return true;
    }

    // Owned; destroyed with the player.
    Maestro2d* m_pMaestro;
    uint32_t m_ui32Capacity;
    std::vector<AnimationState> m_States;
    std::deque<Queued> m_Queue;
    Handler m_pHandler = nullptr;
    void* m_pUser = nullptr;
    bool m_bInterpolate = false;
    bool m_bProcessing = false;
    // Scratch key frame for ApplyBlended, kept as a member so its storage is reused from call to
    // call.
    Keyframe2d m_Blend;
};

}  // namespace

void Kit2dPlayerOpenModule() { g_bModuleOpen = true; }
void Kit2dPlayerCloseModule() { g_bModuleOpen = false; }
bool Kit2dPlayerIsModuleOpen() { return g_bModuleOpen; }
void Kit2dPlayerSetQueueCapacity(uint32_t a_ui32Messages) { g_ui32QueueCapacity = a_ui32Messages; }
uint32_t Kit2dPlayerGetQueueCapacity() { return g_ui32QueueCapacity; }

// Takes ownership of the Maestro2d at once, so the caller must not free it whatever is returned.
Kit2dPlayer* Kit2dPlayerCreate(Maestro2d* a_pMaestro) {
    if (!a_pMaestro) return nullptr;
    Kit2dPlayer* pPlayer = new (std::nothrow) Player2d(a_pMaestro, g_ui32QueueCapacity);
    // No player exists to own it, so it is destroyed here.
    if (!pPlayer) Maestro2dDestroy(a_pMaestro);
    return pPlayer;
}

void Kit2dPlayerDestroy(Kit2dPlayer* a_pPlayer) { delete a_pPlayer; }
