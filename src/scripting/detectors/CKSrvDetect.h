#pragma once
// Runs the detectors of the active sectors once per frame and keeps the previous positions
// of the movables they test: the start of each gate's crossing segment. The hero code
// tells it which movables take part (EnableMovable, DisableMovable) and which were moved
// without crossing anything (ResetPosition).
#include <cstdint>
#include <vector>

#include "heroes/interfaces/CKHeroServiceInterfaces.h"
#include "scripting/ScriptingClassIds.h"

class CKDetectedMovable;
class CKSectorDetector;
struct CVector3;

class CKSrvDetect : public CKSrvDetectInterface {
    K_DECLARE_CLASS(CKSrvDetect, CKSrvDetectInterface)
public:
    static constexpr int32_t kOrder = 122;
    static constexpr int kNotifyDetectors = 4;

    CKSrvDetect();
    ~CKSrvDetect() override;
    CKSrvDetect(const CKSrvDetect&) = delete;
    CKSrvDetect& operator=(const CKSrvDetect&) = delete;

    // Empties the lists.
    int Init() override;
    int Shutdown() override { return 1; }
    // Frees the lists.
    void Release() override;
    // Code 4 goes on to the sector detector of every sector.
    int Notify(int a_iCode) override;
    // Kind 0: the count and that many detected-movable references. A count the stream
    // cannot hold, or a reference that names no list, refuses the record and leaves the
    // service as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: what Load reads.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // While the clock runs: the detectors of the current streamed sector (when active) and
    // of sector 0, then every list keeps where its movables stand.
    void Update(CKTimer* a_pFrame) override;
    // No detector starts inside anything, and every movable starts from where it stands.
    void AfterLevelLoad() override;
    void OnSectorLoaded(int a_iSector) override;
    void DeactivateIf(int a_iSector) override;
    // Every detector of the level back to its initially-enabled state.
    void Restart(int a_iArgument) override;

    void EnableMovable(CKObject* a_pMovable) override;
    void DisableMovable(CKObject* a_pMovable) override;
    // The movable was moved to a_Position without passing through what lies between.
    void ResetPosition(CKObject* a_pMovable, const CVector3& a_Position) override;

    // The detect service in the directory of managers, or null.
    static CKSrvDetect* GetService();

    std::vector<CKDetectedMovable*> m_Lists;

private:
    // Calls a_Fn on the sector detector of every sector of the level.
    template <class F>
    void ForEachSectorDetector(F a_Fn);
};
