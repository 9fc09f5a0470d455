/*
 * Drives a real input service frame by frame with no device behind it. SetUp creates the service
 * by its class id and gives it m_Source; a test writes action states there and calls Step, and the
 * service's Update runs the enabled blocks, whose anchors and results the test then reads. In, Out
 * and Block build on Make, which hands m_Objects to the maker so that TearDown can destroy the
 * objects. Loading tests take another path: RecordStream turns a record into the stream that Load
 * reads.
 */
#pragma once
// A small input-block graph around a real input service: a source of action states the
// test sets, a frame record, and builders for blocks with their anchors.
#include <gtest/gtest.h>

#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/objects/CKClassRegistry.h"
#include "support/devices/KeptObjects.h"
#include "core/runtime/CKTimer.h"
#include "devices/input/blocks/CKInputAnchor.h"
#include "devices/input/blocks/actions/CKInputBlockAction.h"
#include "devices/input/blocks/CKInputBlockSequential.h"
#include "devices/input/blocks/CKInputGraphSource.h"
#include "devices/input/blocks/CKOutputAnchor.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

// Action states by player and action; actions past the table read as released.
class FakeActionSource : public CKInputGraphSource {
public:
    static constexpr uint32_t kActions = 64;
    uint8_t states[2][kActions] = {};
    float values[2][kActions] = {};
    bool hasPointer = false;
    float pointer[2] = {-1.0f, -1.0f};

    // Only the action is checked against the table. The player indexes it directly, so it must be
    // 0 or 1.
    uint8_t IsActionDown(uint32_t a, int p) override { return a < kActions ? states[p][a] : 0; }
    float GetActionValue(uint32_t a, int p) override { return a < kActions ? values[p][a] : 0.0f; }
    bool GetPointerPosition(float* x, float* y) override {
        *x = pointer[0];
        *y = pointer[1];
        // The coordinates are written even when the answer is false.
        return hasPointer;
    }
    // Direction commands 0-3 of the first stick are actions 10-13.
    void SetCommand(int command, uint8_t state, int player = 0) { states[player][10 + command] = state; }
};

class FrameRecord : public CKTimer {
public:
    double GetTime() override { return 0.0; }
    int Init() override { return 1; }
    void Release() override {}
};

// A record's bytes as a read stream, with an optional reference resolver.
class RecordStream {
public:
    explicit RecordStream(const Record& record, CKReferenceResolver* resolver = nullptr) : m_Bytes(RecordData(record)) {
        // Taken before the padding byte is added, so that SetSize below can give the stream the
        // record's true length.
        m_Size = m_Bytes.size();
        m_Bytes.push_back(0);  // an empty buffer opens no stream
        // The buffer gets a pointer into m_Bytes, so the vector must not grow after this.
        m_Buffer.Attach(m_Bytes.data(), uint32_t(m_Bytes.size()));
        m_Buffer.SetSize(uint32_t(m_Size));
        m_Stream.SetAccess(CKStream::ACCESS_READ);
        m_Stream.SetReferenceResolver(resolver);
        EXPECT_TRUE(m_Stream.Open(&m_Buffer, 0, 0));
    }
    CKStream* Get() { return &m_Stream; }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_Size;
    CKMemoryBuffer m_Buffer;
    CKMemoryStream m_Stream;
};

class InputGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pService = static_cast<CKSrvInput*>(CreateObjectById(CKSrvInput::kClassId));
        ASSERT_NE(m_pService, nullptr);
        m_pService->Init();
        m_pService->SetGraphSource(&m_Source);
        m_Frame.m_ui32State = CKTimer::RUNNING;
    }
    void TearDown() override {
        // Running nodes are disabled before they are destroyed. The objects then go in reverse
        // order, and the service last.
        m_pService->StopRunning();
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObject(*it);
        m_pService->Shutdown();
        DestroyObject(m_pService);
    }

    template <class T>
    T* Make() {
        return testdata::MakeKept<T>(m_Objects);
    }
    CKInputAnchor* In(CKInputNode* owner) {
        CKInputAnchor* p = Make<CKInputAnchor>();
        // The owner is the node told when this anchor changes. It may be null for a loose anchor,
        // and the owner's own anchor fields are not set here.
        p->m_pOwner = owner;
        return p;
    }
    CKOutputAnchor* Out(CKInputNode* owner) {
        CKOutputAnchor* p = Make<CKOutputAnchor>();
        p->m_pOwner = owner;
        return p;
    }
    static void Connect(CKOutputAnchor* out, CKInputAnchor* in) {
        // Link records one side only, so a connection takes both calls.
        EXPECT_TRUE(out->Link(in));
        EXPECT_TRUE(in->Link(out));
    }
    template <class T>
    T* Block(CKInputBlockSequential* parent = nullptr) {
        T* p = Make<T>();
        p->m_pStartAnchor = In(p);
        p->m_pStopAnchor = In(p);
        p->m_pParent = parent;
        // Parent pointer and child list are separate and must agree.
        if (parent) parent->AddChildNode(p);
        if constexpr (std::is_base_of_v<CKInputBlockAction, T>) {
            p->m_pSuccessAnchor = Out(p);
            p->m_pFailureAnchor = Out(p);
        }
        if constexpr (std::is_same_v<CKInputBlockSequential, T>) {
            p->m_pStartedAnchor = Out(p);
            p->m_pStoppedAnchor = Out(p);
            p->m_pChildSuccessAnchor = In(p);
            p->m_pChildFailureAnchor = In(p);
            p->m_pSuccessAnchor = Out(p);
            p->m_pFailureAnchor = Out(p);
        }
        return p;
    }
    void Step(float dt) {
        m_Frame.m_afDelta[0] = 100.0f;  // the scaled step must not reach the graph
        m_Frame.m_afDelta[1] = dt;
        m_pService->Update(&m_Frame);
    }

    FakeActionSource m_Source;
    FrameRecord m_Frame;
    CKSrvInput* m_pService = nullptr;
    std::vector<CKBaseObject*> m_Objects;
};

}  // namespace testdata
