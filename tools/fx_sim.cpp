// fx-sim: loads a game's data folder headless, plays its first level and follows its
// effects frame by frame:
//
//   fx-sim level-folder --frames N
//
// It prints the effect service's pools, then for each of N frames one line per pooled
// node (its class, its state: idle, playing or reserved, and its owner) and one per
// particle node (its live particles and the particles it emitted in that frame), then a
// last line with the totals. Owners are named by what they are: the level's
// demonstrations, a level object by its class, or "none". The game's clock runs as it
// would, at about a hundred frames a second. Runs on the null platform: no window, no
// sound, no GPU.
//
// Exit codes: 0 the frames ran, 1 the folder or its data could not be loaded, or the level
// has no effect service, 2 bad arguments.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/objects/CKYellowPages.h"
#include "effects/EffectsClassIds.h"
#include "effects/nodes/CKNodeFx.h"
#include "effects/particles/CKParticlesCpnt.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "effects/service/CKSrvFx.h"
#include "game/manager/CKY6GameManager.h"
#include "platform/kit/particles/KitParticle.h"
#include "sample/runtime/CKLevelDemos.h"
#include "shell/WinMain.h"

namespace {

constexpr int kBadData = 1;
constexpr int kBadArguments = 2;
constexpr long kMaxFrames = 100000;
// The game's clock runs as it would, at about a hundred frames a second.
constexpr auto kFramePause = std::chrono::milliseconds(10);

int Refuse(const std::string& a_Why, int a_iCode = kBadData) {
    std::fprintf(stderr, "fx-sim: %s\n", a_Why.c_str());
    return a_iCode;
}

int Usage(const char* a_szWhy) {
    std::fprintf(stderr, "fx-sim: %s\nusage: fx-sim level-folder --frames N\n", a_szWhy);
    return kBadArguments;
}

const char* StateOf(const CKFxNodeInterface* a_pNode) {
    if (!a_pNode->IsIdle()) return "playing";
    return a_pNode->IsOwned() ? "reserved" : "idle";
}

// The effect classes by their table's names; others by category and index.
std::string NameOf(const CKObject* a_pObject) {
    if (!a_pObject) return "?";
    for (const CKClassIdentity& identity : kEffectsClassTable)
        if (identity.m_ui16Category == a_pObject->GetCategory() && identity.m_ui16ClassIndex == a_pObject->GetClassIndex())
            return identity.m_szName;
    return std::to_string(a_pObject->GetCategory()) + "/" + std::to_string(a_pObject->GetClassIndex());
}

// The owner key is an identity only; it is named, never read through.
std::string OwnerOf(const CKNodeFx* a_pNode, const std::vector<const void*>& a_Demos,
                    const std::vector<const CKObject*>& a_Known) {
    const void* pOwner = a_pNode->m_pOwner;
    if (!pOwner) return "none";
    for (const void* pDemo : a_Demos)
        if (pOwner == pDemo) return "demonstrations";
    for (const CKObject* pObject : a_Known)
        if (static_cast<const void*>(pObject) == pOwner) return NameOf(pObject);
    return "other";
}

// Every object of a class the level made, in instance order.
template <class T>
std::vector<T*> LevelObjects() {
    std::vector<T*> objects;
    CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
    for (uint32_t i = 0; pLoading && i < 4096; ++i) {
        CKObject* pObject = pLoading->GetObject(T::kCategory, T::kClassIndex, i);
        if (!pObject) break;
        if (pObject->IsKindOf(T::kClassId)) objects.push_back(static_cast<T*>(pObject));
    }
    return objects;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Usage("wrong number of arguments");
    if (!*argv[1]) return Usage("no level folder");
    if (std::strcmp(argv[2], "--frames") != 0) return Usage("the second argument is not --frames");
    char* pEnd = nullptr;
    const long lFrames = std::strtol(argv[3], &pEnd, 10);
    if (!*argv[3] || *pEnd || lFrames < 1 || lFrames > kMaxFrames)
        return Usage("the frame count is not a whole number from 1 to 100000");
    const std::string folder = argv[1];
    std::string why;
    headless::HeadlessLevel game;
    if (!game.Open(folder, &why) || !game.Play(nullptr, nullptr, &why)) return Refuse(why);
    CKSrvFx* pService = CKSrvFx::GetService();
    if (!pService) return Refuse(folder + ": the level has no effect service");
    CKLevelDemos* pLevelDemos = CKLevelDemos::Of(CKY6GameManager::Get());
    std::vector<const void*> demos;
    if (pLevelDemos) demos = {&pLevelDemos->GetFxDemo(), &pLevelDemos->GetArcDemo()};

    std::vector<CKNodeFx*> nodes;
    for (uint32_t i = 0; i < pService->GetNodeCount(); ++i)
        if (auto* pNode = dynamic_cast<CKNodeFx*>(pService->GetNodes()[i])) nodes.push_back(pNode);
    const std::vector<CParticlesNodeFx*> particles = LevelObjects<CParticlesNodeFx>();
    std::vector<const CKObject*> known;
    for (CKParticlesCpnt* pCpnt : LevelObjects<CKParticlesCpnt>()) known.push_back(pCpnt);
    std::printf("service: classes=%u nodes=%zu globals=%u components=%d particle-nodes=%zu\n",
                pService->m_ui8ClassCount, nodes.size(), pService->m_ui8GlobalCount,
                pService->m_i32ParticleCpntCount, particles.size());

    std::vector<uint32_t> emitted(particles.size());
    for (size_t p = 0; p < particles.size(); ++p)
        emitted[p] = particles[p]->m_pEmitter ? particles[p]->m_pEmitter->m_ui32Emitted : 0;
    uint64_t ui64Emitted = 0;
    uint32_t ui32Playing = 0;
    for (long f = 1; f <= lFrames; ++f) {
        std::this_thread::sleep_for(kFramePause);
        if (!RunGameFrame()) return Refuse(folder + ": the game stopped at frame " + std::to_string(f));
        for (size_t n = 0; n < nodes.size(); ++n) {
            std::printf("frame=%ld node=%zu class=%s state=%s owner=%s\n", f, n, NameOf(nodes[n]).c_str(),
                        StateOf(nodes[n]), OwnerOf(nodes[n], demos, known).c_str());
            ui32Playing += !nodes[n]->IsIdle();
        }
        for (size_t p = 0; p < particles.size(); ++p) {
            const ParticleEmitter* pEmitter = particles[p]->m_pEmitter;
            const uint32_t ui32Now = pEmitter ? pEmitter->m_ui32Emitted : 0;
            std::printf("frame=%ld particles=%zu live=%u emitted=%u\n", f, p, pEmitter ? pEmitter->m_ui32LiveCount : 0,
                        ui32Now - emitted[p]);
            ui64Emitted += ui32Now - emitted[p];
            emitted[p] = ui32Now;
        }
    }
    std::printf("result: frames=%ld node-frames-playing=%u emitted=%llu\n", lFrames, ui32Playing,
                static_cast<unsigned long long>(ui64Emitted));
    std::fflush(stdout);
    return 0;
}
