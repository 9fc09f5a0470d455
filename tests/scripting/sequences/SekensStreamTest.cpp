// A spoken sequence on the real stream classes: its speech channel streams the sample
// speech bank through the "Speech" group on the silent audio twin, the music is ducked
// while it speaks, and the line ends with its segment.
#include "devices/sound/streams/StreamRig.h"
#include "scripting/sequences/CKSekens.h"
#include "scripting/sequences/CKSekensItem.h"
#include "scripting/sequences/CKSekensSpeech.h"
#include "scripting/sequences/CKSrvSekensor.h"

namespace sekensstream {

class SekensStreamTest : public soundtest::StreamRig {
protected:
    void SetUp() override {
        StreamRig::SetUp();
        m_pSavedSekensor = CKYellowPages::GetSrvSekensor();
        m_pSavedFactory = CKSekensSpeech::SetFactory(nullptr);
        m_pSekensor = std::make_unique<CKSrvSekensor>();
        ASSERT_EQ(m_pSekensor->Init(), 1);
        m_pSekensor->GetSpeechBank()->SetFileName(testdata::kSampleSpeechFile);
        m_pSekensor->ResetToInitial();
    }
    void TearDown() override {
        m_Sekens.reset();
        m_Blocks.clear();
        m_pSekensor->Shutdown();
        m_pSekensor.reset();
        CKSekensSpeech::SetFactory(m_pSavedFactory);
        CKYellowPages::SetSrvSekensor(m_pSavedSekensor);
        StreamRig::TearDown();
    }

    // One spoken block per line of the sample bank, from the line given.
    CKSekens* SpokenLine(uint32_t a_ui32Line, float a_fSpoken) {
        m_Sekens = std::make_unique<CKSekens>();
        m_Blocks.push_back(std::make_unique<CKSekensBlock>());
        m_Blocks.back()->m_bLineStart = 1;
        m_Sekens->m_ppItems = new CKSekensItem*[1]{m_Blocks.back().get()};
        m_Sekens->m_ui32ItemCount = 1;
        auto* pTable = new CKSekensLocTable();
        pTable->m_ui8Count = 1;
        pTable->m_bHasSpeech = 1;
        pTable->m_pfSpokenLength = new float[1]{a_fSpoken};
        pTable->m_pfVolume = new float[1]{1.0f};
        pTable->m_pui8Segment = new uint8_t[1]{static_cast<uint8_t>(a_ui32Line)};
        m_Sekens->m_pLocTable = pTable;
        m_Sekens->AfterLoad(0);
        return m_Sekens.get();
    }
    void Step(float a_fDt = 0.02f) {
        Frame(a_fDt);
        m_pSekensor->Update(Timer());
    }

    std::unique_ptr<CKSrvSekensor> m_pSekensor;
    std::unique_ptr<CKSekens> m_Sekens;
    std::vector<std::unique_ptr<CKSekensBlock>> m_Blocks;
    CKSrvSekensorInterface* m_pSavedSekensor = nullptr;
    CKSekensSpeech::Factory m_pSavedFactory = nullptr;
};

TEST_F(SekensStreamTest, ASpokenLineIsHeardAtItsSegmentDucksTheMusicAndEndsWithTheStream) {
    const float fSpoken = static_cast<float>(testdata::SampleSpeechSignal(1).size()) / testdata::kSampleSoundRate;
    CKSekens* pSekens = SpokenLine(1, fSpoken);
    const float fMusic = Music()->GetCoefficient();
    ASSERT_TRUE(m_pSekensor->Play(pSekens));
    bool bHeard = false, bReached = false;
    float fDucked = fMusic;
    int iFrames = 0;
    for (; iFrames < 1000 && m_pSekensor->GetCurrent() == pSekens; ++iFrames) {
        Step();
        bHeard = bHeard || (pSekens->m_ui32Flags & CKSekens::kFlagSpeechHeard);
        bReached = bReached || (pSekens->m_ui32Flags & CKSekens::kFlagSegmentReached);
        fDucked = std::min(fDucked, Music()->GetCoefficient());
    }
    EXPECT_TRUE(bHeard);
    EXPECT_TRUE(bReached) << "the stream played segment 1";
    EXPECT_LT(fDucked, fMusic);
    EXPECT_EQ(m_pSekensor->GetCurrent(), nullptr);
    // Ended with its stream, well before the three seconds of grace after its time.
    EXPECT_LT(iFrames * 0.02f, fSpoken + 1.5f) << iFrames << " frames for " << fSpoken << " s";
    for (int i = 0; i < 100; ++i) Step();
    EXPECT_FLOAT_EQ(Music()->GetCoefficient(), fMusic);
}

}  // namespace sekensstream
