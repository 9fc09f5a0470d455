#pragma once
// Particle sequencers over real particle nodes: records loaded through a table whose first
// entries are the nodes, a frame record the test steps, and a trigger service stand-in
// that holds event lists and counts the lists fired.
#include <gtest/gtest.h>

#include <vector>

#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/objects/CKYellowPages.h"
#include "effects/ParticlesFixture.h"
#include "effects/ParticlesLoad.h"
#include "effects/particles/CKHkParticlesSequencer.h"
#include "effects/particles/CKParticlesSequencerCpnt.h"
#include "writers/effects/SequencerRecords.h"
#include "support/core/RecordingTriggers.h"

namespace particlestest {

// What an event list names.
class SequencerOperand : public CKObject {
    K_DECLARE_CLASS_WITH(SequencerOperand, CKObject, CKClassIdentity::Concrete(12, 2531, "SequencerOperand"))
};

using Node = CParticlesNodeFx;
using Sequencer = CKParticlesSequencerCpnt;

class SequencerFixture : public ParticlesFixture {
protected:
    static constexpr int32_t START = Sequencer::ACTION_START, STOP = Sequencer::ACTION_STOP,
                             BURST = Sequencer::ACTION_BURST, NONE = Sequencer::ACTION_NONE;

    void SetUp() override {
        ParticlesFixture::SetUp();
        CKYellowPages::SetSrvTrigger(&m_Triggers);
        for (int i = 0; i < 3; ++i) {
            EmitterSetup setup;
            setup.life = 10.0f;
            m_apNodes[i] = MakeNode(setup, Node::kOwnTimeStep | Node::kAlwaysUpdate);
            m_Table.push_back(m_apNodes[i]);
        }
    }
    void TearDown() override {
        for (Sequencer* p : m_Sequencers) delete p;
        CKYellowPages::SetSrvTrigger(nullptr);
        ParticlesFixture::TearDown();
    }

    // One sequence over the nodes given by table index, one action list each.
    static testdata::SequenceSpec Sequence(uint8_t a_ui8Loop, float a_fDuration, const std::vector<float>& a_Times,
                                           const std::vector<std::pair<int32_t, std::vector<int32_t>>>& a_Entries) {
        testdata::SequenceSpec sequence;
        sequence.loop = a_ui8Loop;
        sequence.duration = a_fDuration;
        for (float fTime : a_Times) sequence.steps.push_back({fTime, 0.0f, 0.0f});
        for (const auto& [i32Node, actions] : a_Entries) {
            testdata::SequencerEntrySpec entry;
            entry.node = i32Node;
            entry.actions = actions;
            sequence.entries.push_back(entry);
        }
        return sequence;
    }
    static testdata::SequencerSpec Spec(const std::vector<testdata::SequenceSpec>& a_Sequences) {
        testdata::SequencerSpec spec;
        spec.nodes = {0, 1, 2};
        spec.sequences = a_Sequences;
        return spec;
    }
    // A sequencer loaded from the record (it stays with the fixture), or null when refused.
    Sequencer* Load(const testdata::SequencerSpec& a_Spec) {
        Sequencer* pSequencer = new Sequencer();
        m_Sequencers.push_back(pSequencer);
        return LoadFrom(pSequencer, testdata::ParticlesSequencerRecord(a_Spec), m_Table) ? pSequencer : nullptr;
    }
    // The component's update for one frame of that length.
    void Advance(Sequencer* a_pSequencer, float a_fDelta) {
        m_Frame.Set(0.0f, a_fDelta);
        a_pSequencer->Update(&m_Frame);
    }
    static bool Emitting(const Node* a_pNode) { return (a_pNode->m_ui32Flags & Node::kEmitting) != 0; }

    testdata::RecordingTriggers m_Triggers{16};
    Node* m_apNodes[3] = {};
    std::vector<CKObject*> m_Table;
    std::vector<Sequencer*> m_Sequencers;
};

}  // namespace particlestest
