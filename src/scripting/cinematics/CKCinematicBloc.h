#pragma once
// What every bloc shares: its record head, its common start (the once rule and the
// exclusive claim on its actor), its finish, stop and reset, and the wait on a sequence.
#include "core/math/CVector3.h"
#include "scripting/cinematics/CKCinematicNode.h"

class CKCinematicBloc : public CKCinematicNode {
    K_DECLARE_ABSTRACT_CLASS(CKCinematicBloc, CKCinematicNode)
public:
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the successor slice, actor record, kept reference, flags, sequence item,
    // blend time and scene.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int) override { return 1; }
    void Start() override {}
    void Finish() override;
    void Update(CKTimer*) override {}
    void Stop() override;
    void Reset() override;

    // True: on an actor whose entity is disabled the bloc ends at once in StartCommon (it
    // propagates as a finish does) instead of running.
    virtual bool RequiresEnabledActor() { return false; }
    virtual bool IsExclusive() { return false; }
    virtual uint32_t GetAnimationCount() { return 0; }
    virtual int32_t GetAnimation(uint32_t) { return -1; }

    // The common start every bloc's Start runs first: answers whether the bloc entered the
    // scene's active list.
    bool StartCommon();
    bool ClaimActor();
    bool IsSuccessorOf(const CKCinematicNode* a_pOther) const;
    bool CheckSequenceWait();

    // The common head of a bloc's record, read whole before a bloc takes it, so that a bloc
    // whose own fields are refused stays as it was.
    struct SHead {
        uint16_t m_ui16FirstStartSuccessor = kNoSuccessor;
        uint16_t m_ui16FirstStopSuccessor = kNoSuccessor;
        uint16_t m_ui16SuccessorCount = 0;
        CKCinematicSceneData* m_pActor = nullptr;
        CKObject* m_pKept = nullptr;
        uint32_t m_ui32Flags = 0;
        CKObject* m_pSequenceItem = nullptr;
        float m_fBlendTime = 0.0f;
        CKCinematicScene* m_pScene = nullptr;
    };
    // Answers 1, or the refusal's code (the stream marked).
    static int ReadHead(CKStream* a_pStream, SHead* a_pHead);
    void TakeHead(const SHead& a_Head);
    void WriteHead(CKStream* a_pStream);
    // Whether the actor's entity is enabled; true without an actor or an entity.
    bool IsActorEnabled() const;

    CKObject* m_pSequenceItem = nullptr;
    float m_fBlendTime = 0.0f;
    uint8_t m_ui8SequenceSeen = 0;
    CVector3 m_ActorScale{1.0f, 1.0f, 1.0f};

protected:
    // Ends the bloc whether it is active or not: leaves the active list, marks it finished
    // and propagates.
    void End();

    // ---- actor operations: what the blocs that animate, place and walk their actor share
    // (bodies in CKCinematicBlocActor.cpp). The hook base offers no animation layer, so
    // the animation operations drive the actor's animated scene node; on an actor without
    // one they do nothing, and an animation counts as ended.
public:
    // The actor's scene node and its animated form; null when there is none.
    class CNode* GetActorNode() const;
    class CAnimatedNode* GetActorAnimatedNode() const;
    void SetActorAnimation(int32_t a_i32Index);
    void PlayActorAnimation(int32_t a_i32Index, uint32_t a_ui32Mode, float a_fFadeTime, float a_fStartTime);
    float GetActorAnimationTime() const;
    // The playing animation's length; 0 without one.
    float GetActorAnimationLength() const;
    void AdvanceActorAnimation(float a_fDelta);
    bool IsActorAnimationEnding(float a_fDelta) const;
    // Cut to it without a blend time, else cross-fade (mode 1) over the blend time; either
    // way from the start time.
    void PlayBlocAnimation(int32_t a_i32Index, float a_fStartTime);
    // Nothing when the actor record has no shadow.
    void PlaceShadow(const CVector3* a_pPosition, const CVector3* a_pNormal, float a_fHeight);
    // The default placement: at the point, up, 0.2 high.
    void PlaceShadowAt(const CVector3* a_pPosition);
    // From a ground contact: its world point and normal, its height value and the ground's
    // no-shadow flag.
    void PlaceShadowOnContact(const struct CKGroundContact* a_pContact);
    // Heading in [0, 2 pi) of (x, z), growing from +X toward -Z.
    static float GetHeading(const CVector3* a_pVector);
    // Where the actor's node stands (its own position row, read from the world matrix
    // when it hangs deeper than a sector root), and a move of its position row.
    bool GetActorPosition(CVector3* a_pOut) const;
    void SetActorPosition(const CVector3* a_pPosition);
    // Scales the actor node's axes by the scale captured at the start.
    void ApplyActorScale();
    // The ground under a point into the contact; true when it found a ground object.
    static bool QueryGround(const struct CKCollisionFilter* a_pFilter, struct CKGroundContact* a_pContact,
                            const CVector3* a_pPoint);
};
