#pragma once
// One of the renderer's 23 render lists: what the scene traversal found visible, chained
// through the renderables themselves, drawn (or discarded) once a frame. The traversal
// calls a_ppRenderLists[flags & 0x1F]->Add(renderable); the kinds differ in how they
// order, which render states they set and what they set per renderable.
#include "core/memory/CKHeapObject.h"

class CRendable;
class CKTimer;

class CRenderList : public CKHeapObject {
public:
    virtual void Add(CRendable* a_pRendable) = 0;
    // Unlinks everything without drawing, clearing each renderable's in-list flag.
    virtual void Discard() = 0;
    virtual bool IsEmpty() const = 0;
    // Forgets the chains.
    virtual void Reset() = 0;
    virtual ~CRenderList();
    virtual void SetStates() = 0;
    virtual void Draw(CKTimer* a_pFrame) = 0;
};
