// The input manager's services to the menus and texts: capturing the next pressed control
// for the key configuration page, and the glyph of the control bound to a command.
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKGlyphAnimation.h"
#include "devices/input/CKInput.h"
#include "devices/input/bindings/CKInputBinding.h"
#include "devices/input/bindings/CKInputFilter.h"
#include "devices/input/hardware/CKInputKeyboardBase.h"
#include "devices/input/bindings/CKInputMapping.h"
#include "devices/input/hardware/CKInputMouseBase.h"
#include "devices/input/hardware/CKInputPadBase.h"

namespace {

// After this long the capture takes a control even if one was never released.
constexpr float kCaptureGuardSeconds = 2.0f;
// A pad control counts as pressed above half way, so resting sticks are not taken.
constexpr uint8_t kPadPressLevel = 128;

// Each control takes two consecutive codes, the normal look and then the pressed one, so a code is
// base + 2 * control + pressed. Pad control 5 gives 0xE80A, or 0xE80B when pressed. The bases lie
// 0x200 apart, just enough for the 256 values of a uint8_t control.
constexpr int kPadGlyphs = 0xE800, kXboxPadGlyphs = 0xEA00, kMouseGlyphs = 0xEC00, kKeyGlyphs = 0xEE00;

// Answers 0 without a clock or timer; the capture guard and the glyph animations then stand still
// instead of failing.
float FrameTime(int a_iChannel) {
    const CKClock* pClock = CKClock::GetInstance();
    const CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr;
    return pTimer ? pTimer->GetDelta(a_iChannel) : 0.0f;
}

// The filter decides when there is one; without it any value other than 0 counts as pressed.
bool IsPressed(const CKInputFilter* a_pFilter, uint8_t a_ui8Value) {
    return a_pFilter ? a_pFilter->Test(a_ui8Value) != 0 : a_ui8Value != 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Capture

bool CKInput::DetectPadControl(const CKInputFilter*, uint8_t* a_pDevice, uint8_t* a_pControl,
                               int32_t* a_pLabel) const {
    // The filter is ignored here, the fixed press level decides. The lowest pad and then the
    // lowest control wins when several are pressed, and the outputs are written only on success.
    for (uint32_t d = 0; d < m_ui8PadCount; ++d) {
        CKInputPadBase* pPad = m_ppPads[d];
        const uint8_t* pValues = pPad->GetCurrentValues();
        for (uint32_t c = 0; c < pPad->GetControlCount(); ++c) {
            // The level itself does not count: 128 is skipped, 129 is taken.
            if (pValues[c] <= kPadPressLevel) continue;
            *a_pDevice = static_cast<uint8_t>(d);
            *a_pControl = static_cast<uint8_t>(c);
            *a_pLabel = pPad->GetLabels()[c];
            return true;
        }
    }
    return false;
}

// Same search order and output rule as for the pads, but each key goes through the filter of the
// binding being configured.
bool CKInput::DetectKeyboardControl(const CKInputFilter* a_pFilter, uint8_t* a_pDevice, uint8_t* a_pControl,
                                    int32_t* a_pLabel) const {
    for (uint32_t d = 0; d < m_ui8KeyboardCount; ++d) {
        const CKInputKeyboardBase* pKeyboard = m_ppKeyboards[d];
        for (uint32_t c = 0; c < CKInputKeyboardBase::kKeyCount; ++c) {
            if (!IsPressed(a_pFilter, pKeyboard->m_aui8CurrentValues[c])) continue;
            *a_pDevice = static_cast<uint8_t>(d);
            *a_pControl = static_cast<uint8_t>(c);
            *a_pLabel = pKeyboard->m_ai32Labels[c];
            return true;
        }
    }
    return false;
}

bool CKInput::DetectMouseControl(const CKInputFilter* a_pFilter, uint8_t* a_pDevice, uint8_t* a_pControl,
                                 int32_t* a_pLabel) const {
    for (uint32_t d = 0; d < m_ui8MouseCount; ++d) {
        const CKInputMouseBase* pMouse = m_ppMice[d];
        for (uint32_t c = 0; c < CKInputMouseBase::kControlCount; ++c) {
            if (!IsPressed(a_pFilter, pMouse->m_aui8CurrentValues[c])) continue;
            *a_pDevice = static_cast<uint8_t>(d);
            *a_pControl = static_cast<uint8_t>(c);
            *a_pLabel = pMouse->m_ai32Labels[c];
            return true;
        }
    }
    return false;
}

// Works across repeated calls in two phases: first it waits until nothing is pressed, then it
// reports the first press. Pads are asked before keyboards and keyboards before mice, so a pad
// press wins over a key pressed in the same frame. On failure only the kind and label are reset;
// device and control may hold leftovers of the first phase.
bool CKInput::DetectPressedControl(const CKInputBinding* a_pBinding, uint8_t* a_pDevice, uint8_t* a_pControl,
                                   int32_t* a_pKind, int32_t* a_pLabel) {
    const CKInputFilter* pFilter = a_pBinding ? a_pBinding->GetFilter() : nullptr;
    if (!m_bCaptureArmed) {
        // What was held when the page opened must be let go first, or waited out.
        if (m_fCaptureGuardTime >= kCaptureGuardSeconds ||
            (!DetectPadControl(pFilter, a_pDevice, a_pControl, a_pLabel) &&
             !DetectKeyboardControl(pFilter, a_pDevice, a_pControl, a_pLabel) &&
             !DetectMouseControl(pFilter, a_pDevice, a_pControl, a_pLabel)))
            m_bCaptureArmed = 1;
        // Added after the test, so the time limit takes effect on the first call that finds two
        // full seconds already collected.
        m_fCaptureGuardTime += FrameTime(0);
    }
    // Not an else: the call that arms also looks for a press. When the time limit armed it, a
    // control still held is therefore taken at once.
    if (m_bCaptureArmed) {
        int32_t i32Kind = CKInputMapping::kUnmapped;
        if (DetectPadControl(pFilter, a_pDevice, a_pControl, a_pLabel)) i32Kind = CKInputMapping::kPad;
        else if (DetectKeyboardControl(pFilter, a_pDevice, a_pControl, a_pLabel)) i32Kind = CKInputMapping::kKeyboard;
        else if (DetectMouseControl(pFilter, a_pDevice, a_pControl, a_pLabel)) i32Kind = CKInputMapping::kMouse;
        if (i32Kind != CKInputMapping::kUnmapped) {
            // Disarming with a fresh guard time makes the next capture wait for the release of
            // this same control.
            m_bCaptureArmed = 0;
            m_fCaptureGuardTime = 0.0f;
            *a_pKind = i32Kind;
            return true;
        }
    }
    *a_pKind = CKInputMapping::kUnmapped;
    *a_pLabel = -1;
    return false;
}

// The definition is visible only in this source file, so callers must stay here. Commands without
// a binding or mapping are skipped, and a binding shared by several commands is visited once for
// each of them.
template <class Visit>
void CKInput::ForEachBindingCommand(Visit&& a_fVisit) const {
    for (uint32_t m = 0; m < m_ui8ActionMapCount; ++m) {
        for (uint32_t g = 0; g < m_ui8ActionGroupCount; ++g) {
            CKActionMap& rMap = m_ppActionMaps[m][g];
            for (uint32_t c = 0; c < rMap.m_ui8BindingCommandCount; ++c) {
                CKInputBinding* pBinding = rMap.GetCommandBinding(c);
                if (pBinding && pBinding->GetMapping()) a_fVisit(rMap, *pBinding, *pBinding->GetMapping());
            }
        }
    }
}

// Meant to be called again until the result is no longer CAPTURE_NONE. A captured control goes
// through fixed steps: remember the first command's old control, ask whether the present holders
// may lose the new one, assign it to all listed commands, then hand the old one to the commands
// that lost theirs.
void CKInput::CaptureControl(int a_iPlayer, const int32_t* a_pCommands, CKActionMap* const* a_ppActionMaps,
                             int a_iCount, int32_t* a_pResult, bool a_bKeyboardOnly) {
    a_pResult[0] = CAPTURE_NONE;
    a_pResult[1] = -1;
    if (a_iCount <= 0 || !a_pCommands || !a_ppActionMaps) return;
    const int iAlternative = a_bKeyboardOnly ? 3 : 4;
    auto bindingOf = [&](int i) -> CKInputBinding* {
        return a_ppActionMaps[i] ? a_ppActionMaps[i]->GetCommandBinding(static_cast<uint32_t>(a_pCommands[i]))
                                 : nullptr;
    };

    uint8_t ui8Device = 0, ui8Control = 0;
    int32_t i32Kind = CKInputMapping::kUnmapped, i32Label = -1;
    CKInputBinding* pFirst = bindingOf(0);
    // The first command's filter decides for the whole list what counts as a pressed key or mouse
    // control.
    if (!DetectPressedControl(pFirst, &ui8Device, &ui8Control, &i32Kind, &i32Label)) return;
    // The detection has already disarmed itself here, so a pad or mouse press during key
    // configuration reports nothing and starts the wait for release again.
    if (a_bKeyboardOnly && i32Kind != CKInputMapping::kKeyboard) return;

    // Must be read before the assignments below overwrite it. If the first command has no mapping
    // the kind stays kUnmapped, and that is what the losing commands receive.
    uint8_t ui8OldDevice = 0, ui8OldControl = 0;
    int32_t i32OldKind = CKInputMapping::kUnmapped;
    if (pFirst && pFirst->GetMapping())
        FindControl(pFirst->GetMapping(), &ui8OldDevice, &ui8OldControl, &i32OldKind, a_bKeyboardOnly ? 1 : 0);

    // Every command that already uses the control must be allowed to give it up.
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    bool bRefused = false;
    // Listed commands are not exempt: one that already holds the control is asked about too.
    ForEachBindingCommand([&](CKActionMap& a_rMap, CKInputBinding& a_rBinding, const CKInputMapping& a_rMapping) {
        if (bRefused || a_rMapping.m_ai32Kinds[iAlternative] != i32Kind ||
            a_rMapping.m_aui8Devices[iAlternative] != ui8Device || a_rMapping.m_aui8Controls[iAlternative] != ui8Control)
            return;
        // Without a game manager a single holder is enough to refuse. No mapping has changed up to
        // here, so a refusal leaves the configuration as it was.
        if (!pGame || !pGame->AcceptsControlSwap(a_iPlayer, &a_rMap, &a_rBinding)) bRefused = true;
    });
    if (bRefused) {
        a_pResult[0] = CAPTURE_REFUSED;
        return;
    }

    // The user's control changes; the displayed one too, unless a pad or mouse control
    // is shown there and only keys are being configured.
    auto assign = [&](CKInputMapping& a_rMapping, uint8_t a_ui8Device, uint8_t a_ui8Control, int32_t a_i32Kind) {
        const bool bShown = !a_bKeyboardOnly || a_rMapping.m_ai32Kinds[4] == CKInputMapping::kKeyboard;
        a_rMapping.MapControl(a_ui8Device, a_ui8Control, this, a_i32Kind, 3);
        if (bShown) a_rMapping.MapControl(a_ui8Device, a_ui8Control, this, a_i32Kind, 4);
    };
    for (int i = 0; i < a_iCount; ++i)
        if (CKInputBinding* pBinding = bindingOf(i); pBinding && pBinding->GetMapping())
            assign(*pBinding->GetMapping(), ui8Device, ui8Control, i32Kind);

    // The commands that lost the control take the one the first command had.
    auto isListed = [&](const CKInputBinding* a_pBinding) {
        for (int i = 0; i < a_iCount; ++i)
            if (bindingOf(i) == a_pBinding) return true;
        return false;
    };
    // Example: the listed command has key 10, another has key 20, and 20 is captured. The listed
    // one now reads key 20, the other is found through the same value pointer and gets key 10.
    // This relies on the listed mappings having been changed first.
    for (int i = 0; i < a_iCount; ++i) {
        CKInputBinding* pBinding = bindingOf(i);
        const uint8_t* pCaptured = pBinding && pBinding->GetMapping()
                                       ? pBinding->GetMapping()->m_apCurrentValues[iAlternative]
                                       : nullptr;
        // A null pointer must not be compared, or every mapping without a value pointer in this
        // alternative would match and be given the old control.
        if (!pCaptured) continue;
        ForEachBindingCommand([&](CKActionMap&, CKInputBinding& a_rBinding, CKInputMapping& a_rMapping) {
            if (a_rMapping.m_apCurrentValues[iAlternative] == pCaptured && !isListed(&a_rBinding))
                assign(a_rMapping, ui8OldDevice, ui8OldControl, i32OldKind);
        });
    }

    // Worked out anew over all bindings, since the swap may have added the first pad control or
    // removed the last; one hit settles it.
    m_bPadMapped = 0;
    for (int i = static_cast<int>(m_ui8BindingCount) - 1; i >= 0; --i) {
        const CKInputMapping* pMapping = m_pBindings[i].GetMapping();
        if (!pMapping) continue;
        uint8_t ui8D = 0, ui8C = 0;
        int32_t i32K = CKInputMapping::kUnmapped;
        FindControl(pMapping, &ui8D, &ui8C, &i32K, 0);
        if (i32K == CKInputMapping::kPad) {
            m_bPadMapped = 1;
            break;
        }
    }
    a_pResult[0] = CAPTURE_ASSIGNED;
    a_pResult[1] = i32Label;
}

// ---------------------------------------------------------------------------------------
// Glyphs

bool CKInput::HasXboxLayoutPad() const {
    for (uint32_t i = 0; i < m_ui8PadCount; ++i)
        if (m_ppPads[i]->IsXboxLayout()) return true;
    return false;
}

int CKInput::GetCommandGlyph(uint32_t a_ui32MapHash, int32_t a_i32ActionGroup, int32_t a_i32Command,
                             uint8_t a_bHighlight, bool a_bKeyboardOnly) {
    return GetCommandGlyphByMap(FindActionMapByHash(a_ui32MapHash), a_i32ActionGroup, a_i32Command, a_bHighlight,
                                a_bKeyboardOnly);
}

int CKInput::GetCommandGlyphByMap(int32_t a_i32Map, int32_t a_i32ActionGroup, int32_t a_i32Command,
                                  uint8_t a_bHighlight, bool a_bKeyboardOnly) {
    const int iPressed = a_bHighlight ? 1 : 0;
    // Negative indices are caught before the casts, which would turn them into huge unsigned ones.
    CKActionMap* pMap = a_i32Map >= 0 && a_i32ActionGroup >= 0
                            ? GetActionMap(static_cast<uint32_t>(a_i32Map), static_cast<uint32_t>(a_i32ActionGroup))
                            : nullptr;
    // The pressed offset applies here too, so a highlighted command without a control yields 0x40,
    // not kNoGlyph.
    if (!pMap) return kNoGlyph + iPressed;
    int iAlternative = a_bKeyboardOnly ? 3 : 4;
    const uint32_t ui32Hash = GetActionMapHash(static_cast<uint32_t>(a_i32Map));
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    if (pGame && pGame->IsMenuActionMap(ui32Hash, a_i32ActionGroup)) {
        // The menus show the controls of the player they serve, on that player's pad.
        const int iPlayer = pGame->GetMenuPlayer();
        a_i32Command = pGame->RedirectCommand(iPlayer, ui32Hash, a_i32ActionGroup, a_i32Command);
        // This overrides the keyboard-only choice as well.
        if (pGame->IsPadAssigned(iPlayer)) iAlternative = 2;
    }
    const CKInputBinding* pBinding = a_i32Command >= 0 ? pMap->GetCommandBinding(static_cast<uint32_t>(a_i32Command))
                                                       : nullptr;
    const CKInputMapping* pMapping = pBinding ? pBinding->GetMapping() : nullptr;
    if (!pMapping) return kNoGlyph + iPressed;
    const int iControl = pMapping->m_aui8Controls[iAlternative];
    int iCode = kNoGlyph;
    switch (pMapping->m_ai32Kinds[iAlternative]) {
        // One pad with the Xbox layout switches the glyphs of all pad controls, whichever pad the
        // mapping names: control 3 becomes 0xEA06 instead of 0xE806.
        case CKInputMapping::kPad: iCode = (HasXboxLayoutPad() ? kXboxPadGlyphs : kPadGlyphs) + 2 * iControl; break;
        case CKInputMapping::kMouse: iCode = kMouseGlyphs + 2 * iControl; break;
        case CKInputMapping::kKeyboard: {
            CKInputKeyboardBase* pKeyboard = GetKeyboard(0);
            // The glyph index comes from the first keyboard, whatever device the mapping names.
            // Without a keyboard, or with an index of 0 or less, the first key glyph is used.
            const int iGlyph = pKeyboard ? pKeyboard->GetKeyGlyphIndex(static_cast<uint8_t>(iControl)) : 0;
            iCode = kKeyGlyphs + 2 * (iGlyph > 0 ? iGlyph : 0);
            break;
        }
        default: break;
    }
    return iCode + iPressed;
}

const CKGlyphAnimationFrame* CKInput::FindCommandByKey(uint32_t a_ui32Key) const {
    // Searched from the end, so of two animations with the same key the later one answers.
    for (uint32_t i = m_ui32GlyphAnimationCount; i-- > 0;) {
        const CKGlyphAnimation& rAnimation = m_pGlyphAnimations[i];
        if (rAnimation.m_ui32Key != a_ui32Key) continue;
        // The cast turns a negative frame index into a huge one, so the single comparison below
        // rejects both ends. The search stops at this animation even when its frame is invalid.
        const uint32_t ui32Frame = static_cast<uint32_t>(rAnimation.m_i32FrameIndex);
        return ui32Frame < rAnimation.m_ui32FrameCount ? &rAnimation.m_pFrames[ui32Frame] : nullptr;
    }
    return nullptr;
}

void CKInput::UpdateGlyphAnimations() {
    const float fFrame = FrameTime(1);
    for (uint32_t i = m_ui32GlyphAnimationCount; i-- > 0;) {
        CKGlyphAnimation& rAnimation = m_pGlyphAnimations[i];
        const uint32_t ui32Frame = static_cast<uint32_t>(rAnimation.m_i32FrameIndex);
        if (ui32Frame >= rAnimation.m_ui32FrameCount) continue;
        const float fDuration = rAnimation.m_pFrames[ui32Frame].m_fDuration;
        // A duration of 0 holds the frame for good.
        if (fDuration == 0.0f) continue;
        rAnimation.m_fTime += fFrame;
        if (rAnimation.m_fTime < fDuration) continue;
        // The surplus is dropped and one call advances at most one frame: with a duration of 0.10,
        // a time of 0.09 plus a frame of 0.03 moves on and restarts at 0, not at 0.02.
        rAnimation.m_fTime = 0.0f;
        // After the last frame the animation starts over: with three frames the index runs 0, 1,
        // 2, 0.
        rAnimation.m_i32FrameIndex = ui32Frame + 1 < rAnimation.m_ui32FrameCount ? static_cast<int32_t>(ui32Frame + 1) : 0;
    }
}
