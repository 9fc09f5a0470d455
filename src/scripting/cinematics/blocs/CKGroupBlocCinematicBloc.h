#pragma once
// A sub-graph run as one bloc: its children are the nodes inside the group, the entry node
// is where the group starts it and the exit node is the one whose end is the group's end.
// A stopped group stops its running children without letting their successors start.
#include "scripting/cinematics/CKCinematicBloc.h"

class CKGroupBlocCinematicBloc : public CKCinematicBloc {
    K_DECLARE_CLASS(CKGroupBlocCinematicBloc, CKCinematicBloc)
public:
    CKGroupBlocCinematicBloc() = default;
    ~CKGroupBlocCinematicBloc() override;
    // Frees the child array.
    void Release() override;
    // 0x501 stops the group whether or not it runs; other messages as any node.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Passes the code to every child.
    int Notify(int a_iCode) override;
    // Kind 0: the head, then what Load reads.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the head, the child count and references, the entry and exit nodes.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Prepares the entry node.
    void Prepare() override;
    void Start() override;
    void Update(CKTimer* a_pFrame) override;
    void Finish() override;
    void Stop() override;
    void Reset() override;

    // Sets or clears the propagates bit of every child.
    void SetChildrenPropagate(bool a_bOn);

    CKCinematicNode** m_ppChildren = nullptr;
    uint32_t m_ui32ChildCount = 0;
    CKCinematicNode* m_pEntry = nullptr;
    CKCinematicNode* m_pExit = nullptr;

private:
    // Groups that name each other pass a notification or a preparation round once.
    bool m_bPassing = false;
};
