/*
 * Holds and looks up the data of a 2D animation and writes its stored states into scene objects.
 * Keyframe2dApply unpacks a key frame's words into the bound objects, and Button2dApply switches a
 * button's child objects on and off. A Maestro2d owns its key frames and its scene; the target and
 * bound pointers of its animations are not freed here.
 */
#include "platform/kit/2d/KitMaestro2d.h"

#include <cstring>
#include <new>

#include "platform/kit/2d/KitGraphic2d.h"

Maestro2d* Maestro2dCreate() { return new (std::nothrow) Maestro2d(); }

void Maestro2dClear(Maestro2d* a_pMaestro) {
    for (Animation2d& animation : a_pMaestro->m_Animations)
        for (Keyframe2dPair& pair : animation.m_Keys.m_Pairs) Keyframe2dDestroy(pair.m_pKeyframe);
    Graphic2dDestroy(a_pMaestro->m_pScene);
    *a_pMaestro = Maestro2d();
}

void Maestro2dDestroy(Maestro2d* a_pMaestro) {
    if (!a_pMaestro) return;
    Maestro2dClear(a_pMaestro);
    delete a_pMaestro;
}

const char* Maestro2dLabelName(const Maestro2d* a_pMaestro, const Label2d& a_Label) {
    // A negative offset or one past the pool means the label has no name.
    if (a_Label.m_i32Name < 0 || static_cast<size_t>(a_Label.m_i32Name) >= a_pMaestro->m_StringPool.size()) return nullptr;
    return a_pMaestro->m_StringPool.data() + a_Label.m_i32Name;
}

// The first match wins and unnamed labels are passed over. The result points into m_Labels, so
// changing that vector can invalidate it.
const Label2d* Maestro2dFindLabel(const Maestro2d* a_pMaestro, const char* a_szName) {
    for (const Label2d& label : a_pMaestro->m_Labels) {
        const char* szName = Maestro2dLabelName(a_pMaestro, label);
        if (szName && std::strcmp(szName, a_szName) == 0) return &label;
    }
    return nullptr;
}

uint32_t Maestro2dListLength(const Maestro2d* a_pMaestro, uint32_t a_ui32List) {
    if (a_ui32List >= a_pMaestro->m_ListStarts.size()) return 0;
    uint32_t ui32Count = 0;
    // With a start of 4 and types 3, 5, 0 from there, the length is 2. A start past the table
    // gives 0.
    for (size_t i = a_pMaestro->m_ListStarts[a_ui32List]; i < a_pMaestro->m_Messages.size(); ++i, ++ui32Count)
        if (a_pMaestro->m_Messages[i].m_ui32Type == 0) break;
    return ui32Count;
}

void Button2dApply(const Button2d& a_Button, Graphic2d* a_pTarget) {
    // A default Button2d has the used bit set too, but its child index UINT32_MAX fails the range
    // test.
    if (!(a_Button.m_ui32Flags & BUTTON2D_USED) || !a_pTarget || a_Button.m_ui32Child >= a_pTarget->m_ui32ChildCount) return;
    Graphic2d* pObject = &a_pTarget->m_pChildren[a_Button.m_ui32Child];
    // The button's object's own children from child 1: shown, then hidden, then hidden.
    uint32_t ui32Next = 1;
    // A missing child gives null, and the step that wanted it is skipped.
    auto child = [&](uint32_t a_ui32Index) {
        return a_ui32Index < pObject->m_ui32ChildCount ? &pObject->m_pChildren[a_ui32Index] : nullptr;
    };
    if (a_Button.m_ui32Flags & BUTTON2D_SHOW_FIRST) {
        if (Graphic2d* pChild = child(ui32Next)) Graphic2dSetVisible(pChild, true);
        // The index moves on only when the show bit is set: with all three bits child 1 is shown
        // and 2 and 3 are hidden; without the show bit, 1 and 2 are hidden.
        ++ui32Next;
    }
    if (a_Button.m_ui32Flags & BUTTON2D_HIDE_NEXT)
        if (Graphic2d* pChild = child(ui32Next)) Graphic2dSetVisible(pChild, false);
    if (a_Button.m_ui32Flags & BUTTON2D_HIDE_AFTER)
        if (Graphic2d* pChild = child(ui32Next + 1)) Graphic2dSetVisible(pChild, false);
}

// Reads the changes one after another: flags, object index, then the parts in ascending order of
// their flag bits. IndexChanges in the player walks the same layout, so the two must change
// together.
void Keyframe2dApply(const Keyframe2d* a_pKeyframe, Animation2d* a_pAnimation) {
    const std::vector<uint32_t>& packed = a_pKeyframe->m_Packed;
    size_t at = 0;
    // The reader packs only well-formed changes, whose objects lie inside the binding.
    while (at + 2 <= packed.size() && packed[at] != KEYFRAME2D_END) {
        uint32_t ui32Flags = packed[at];
        uint32_t ui32Object = packed[at + 1];
        at += 2;
        // An index outside the binding gives null; its parts are still stepped over, so the next
        // change is read from the right word.
        Graphic2d* pObject = ui32Object < a_pAnimation->m_ui32BoundCount ? &a_pAnimation->m_pBound[ui32Object] : nullptr;
        if (ui32Flags & KEYFRAME2D_MATRIX) {
            if (pObject) {
                std::memcpy(static_cast<void*>(&pObject->m_Matrix), &packed[at], sizeof(KitMatrix));
                pObject->m_ui32Flags |= GRAPHIC2D_TRANSFORM_CHANGED;
            }
            at += 16;
        }
        if (ui32Flags & KEYFRAME2D_COLOUR_ADD) {
            if (pObject) {
                float afAdd[4];
                std::memcpy(afAdd, &packed[at], sizeof(afAdd));
                // Offsets are stored as fractions of 255: 0.2 becomes 51. Multipliers are copied
                // as they are.
                for (int i = 0; i < 4; ++i) pObject->m_afColourAdd[i] = afAdd[i] * 255.0f;
                pObject->m_ui32Flags |= GRAPHIC2D_COLOUR_CHANGED;
            }
            at += 4;
        }
        if (ui32Flags & KEYFRAME2D_COLOUR_MUL) {
            if (pObject) {
                std::memcpy(pObject->m_afColourMul, &packed[at], sizeof(pObject->m_afColourMul));
                pObject->m_ui32Flags |= GRAPHIC2D_COLOUR_CHANGED;
            }
            at += 4;
        }
        if (ui32Flags & KEYFRAME2D_SHOW_DEPTH) {
            if (pObject) {
                // A new depth may resort the parent's draw order, but the children stay where they
                // are in their array, so bound indices keep their meaning.
                Graphic2dSetDepth(pObject, static_cast<int32_t>(packed[at + 1]));
                Graphic2dSetVisible(pObject, packed[at] != 0);
            }
            at += 2;
        }
        if (ui32Flags & KEYFRAME2D_LINKS) at += 4;
    }
}

void Keyframe2dDestroy(Keyframe2d* a_pKeyframe) { delete a_pKeyframe; }
