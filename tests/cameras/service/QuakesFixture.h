#pragma once
// A camera service with quake rows of scripted updaters, and a launcher whose source node
// the test places.
#include <array>
#include <deque>
#include <vector>

#include "cameras/sectors/CKQuakeCameraLauncher.h"
#include "cameras/service/ViewFixture.h"
#include "gameplay/motion/CKQuakeCpntUpdater.h"
#include "graphics/scene/CNode.h"

namespace cameratest {

// An updater that shakes with fixed offsets for a number of evaluations, then ends; it
// remembers the strengths it was evaluated with.
class ScriptedUpdater : public CKQuakeCpntUpdater {
public:
    void Start() override {
        m_ui32Running = 1;
        m_iFramesLeft = m_iFrames;
        ++m_iStarts;
    }
    void Stop() override { m_ui32Running = 0; }
    void Evaluate(float a_afOut[kOutputCount], float, float a_fFactor) override {
        for (int k = 0; k < kOutputCount; ++k) a_afOut[k] = m_ui32Running ? m_afOffsets[k] * a_fFactor : 0.0f;
        m_Factors.push_back(a_fFactor);
        if (m_ui32Running && --m_iFramesLeft <= 0) m_ui32Running = 0;
    }

    std::array<float, kOutputCount> m_afOffsets{};
    int m_iFrames = 1000;
    int m_iFramesLeft = 0;
    int m_iStarts = 0;
    std::vector<float> m_Factors;
};

// A row's key: any object.
class QuakeKey : public CKObject {
    K_DECLARE_CLASS_WITH(QuakeKey, CKObject, CKClassIdentity::Concrete(12, 2302, "QuakeKey"))
};

class QuakesFixture : public ViewFixture {
protected:
    // A row of a_iCount idle updaters under the key.
    std::vector<ScriptedUpdater*> AddRow(CKObject* a_pKey, int a_iCount) {
        CKCameraQuakeRow row;
        row.m_pKey = a_pKey;
        std::vector<ScriptedUpdater*> made;
        for (int i = 0; i < a_iCount; ++i) {
            m_Updaters.emplace_back();
            made.push_back(&m_Updaters.back());
            row.m_Updaters.push_back(&m_Updaters.back());
        }
        m_Service.m_QuakeRows.push_back(row);
        return made;
    }
    // The launcher of the key, attenuated from 5 to 20 around its source at the origin.
    void SetUpLauncher(CKObject* a_pKey) {
        m_Launcher.m_pKey = a_pKey;
        m_Launcher.m_pSource = &m_Source;
        m_Launcher.m_fNearDistance = 5.0f;
        m_Launcher.m_fFarDistance = 20.0f;
        m_Launcher.AfterLoad(0);
    }

    std::deque<ScriptedUpdater> m_Updaters;
    QuakeKey m_aKeys[3];
    CNode m_Source;
    CKQuakeCameraLauncher m_Launcher;
};

}  // namespace cameratest
