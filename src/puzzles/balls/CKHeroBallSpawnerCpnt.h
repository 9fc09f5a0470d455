#pragma once
// What a hero-ball spawner hands out: its pool of balls, the burst shown where a strike is
// accepted, the emitter fed while a ball is presented, the prompt's effect data and the
// camera value the spawner asks for.
#include <cstdint>

#include "gameplay/CKMecaCpntBase.h"
#include "puzzles/PuzzlesClassIds.h"

class CKFxDataInterface;
class CKHkHeroBall;
class CKInputIconFxData;
class CKInputIconNodeFx;
class CParticlesNodeFx;
struct CVector3;

class CKHeroBallSpawnerCpnt : public CKMecaCpntBase {
    K_DECLARE_CLASS(CKHeroBallSpawnerCpnt, CKMecaCpntBase)
public:
    // Weight of a ball a hero touches, and of one on screen, when the farthest is chosen.
    static constexpr float kTouchedWeight = 0.25f;
    static constexpr float kSeenWeight = 0.25f;
    // Only a ball this far (squared, weighted) is broken to free its place in the pool.
    static constexpr float kBreakWeight = 100.0f;

    CKHeroBallSpawnerCpnt() = default;
    ~CKHeroBallSpawnerCpnt() override;

    // Kind 0: the ball count, the balls, the marker and emitter nodes, the prompt's data and
    // the camera values. A record cut short or naming something of another kind, or a pool
    // entry that names nothing, is refused and leaves the component as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    void OnLoaded() override { m_bReleasedThisFrame = 0; }
    void OnRelease() override { FreePool(); }

    // Every pool ball out of play and let go, once per spawner update.
    void ReleaseAll();
    // The last pool ball out of play, respawned at the point with the fuse and radii given,
    // carried and not yet kickable; null when every ball is in play.
    CKHkHeroBall* SpawnBall(const CVector3& a_Position, float a_fFuse, float a_fSpawnRadius, float a_fFuseEndRadius,
                            float a_fFullRadius, bool a_bFuseByHero);
    bool HasFreeBall() const;
    // Silently breaks the ball in play that lies farthest from the point (those a hero
    // touches or that are on screen count less, carried ones not at all), when it lies far
    // enough; answers whether one broke.
    bool BreakFarthest(const CVector3& a_Point);
    void ShowMarkerAt(const CVector3& a_Point);
    void AddEmissionPoint(const CVector3& a_Point);
    // A prompt node of the effect service started for the owner, or null when none is free.
    CKInputIconNodeFx* TakeIcon(void* a_pOwner);
    // The first camera value of the set, its default without values, 0 without a set.
    uint32_t GetCameraTarget() const;

    uint8_t GetBallCount() const { return m_ui8BallCount; }
    CKHkHeroBall* GetBall(uint32_t a_ui32Index) const {
        return m_ppBalls && a_ui32Index < m_ui8BallCount ? m_ppBalls[a_ui32Index] : nullptr;
    }

    uint8_t m_bReleasedThisFrame = 0;
    CKInputIconFxData* m_pIconFxData = nullptr;
    CKObject* m_pCameraTargets = nullptr;
    CParticlesNodeFx* m_pMarkerFx = nullptr;
    CParticlesNodeFx* m_pEmitFx = nullptr;

private:
    void FreePool();

    uint8_t m_ui8BallCount = 0;
    CKHkHeroBall** m_ppBalls = nullptr;  // owned
};
