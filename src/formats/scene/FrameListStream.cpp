/*
 * Turns a frame list chunk into linked frames and an array that maps stored indices to them. The
 * struct chunk gives the count and one fixed record per frame; after it comes an extension chunk
 * per frame, in the same order. A parent must come earlier in the list, so one pass can link the
 * frames and no cycle can arise. A failure once frames are being made destroys them root by root
 * and releases the list.
 */
#include "formats/scene/FrameListStream.h"

#include <cstring>
#include <new>

#include "formats/KitChildChunk.h"
#include "formats/KitFieldReader.h"
#include "formats/KitPlugins.h"
#include "platform/kit/scene/KitScene.h"

namespace {

// Four vectors of 12 bytes take up 48, the parent index follows at 48, and the four bytes at 52
// are not used.
constexpr uint32_t kFrameRecordSize = 56;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Allows small rounding errors. A scale of 1.1 gives squared lengths of 1.21, so the sum is 3 *
// 0.21 * 0.21 = 0.13 and fails. The triple product catches mirrored axes, which pass the other two
// tests but give -1. NaN fails the comparisons and so counts as general.
bool IsOrthonormal(const KitMatrix& a_Matrix) {
    const float* r = a_Matrix.m_afRight;
    const float* u = a_Matrix.m_afUp;
    const float* a = a_Matrix.m_afAt;
    float fLengths = (Dot(r, r) - 1) * (Dot(r, r) - 1) + (Dot(u, u) - 1) * (Dot(u, u) - 1) + (Dot(a, a) - 1) * (Dot(a, a) - 1);
    float fDots = Dot(r, u) * Dot(r, u) + Dot(u, a) * Dot(u, a) + Dot(a, r) * Dot(a, r);
    float afCross[3] = {u[1] * a[2] - u[2] * a[1], u[2] * a[0] - u[0] * a[2], u[0] * a[1] - u[1] * a[0]};
    return fLengths <= 0.01f && fDots <= 0.01f && Dot(r, afCross) >= 0.99f;
}

// Destroys every hierarchy the frames made so far belong to.
void DestroyFrames(KitFrameList* a_pList, int32_t a_i32Made) {
    // The roots first: destroying one frees frames the loop would look at later.
    int32_t i32Roots = 0;
    // Packs the roots into the front of the same array. The write index never passes the read
    // index, so no entry is lost before it has been looked at.
    for (int32_t i = 0; i < a_i32Made; ++i)
        if (!a_pList->m_ppFrames[i]->m_pParent) a_pList->m_ppFrames[i32Roots++] = a_pList->m_ppFrames[i];
    for (int32_t i = 0; i < i32Roots; ++i) KitFrameDestroyHierarchy(a_pList->m_ppFrames[i]);
    KitFrameListRelease(a_pList);
}

}  // namespace

KitFrameList* FrameListStreamRead(BinStream* a_pStream, KitFrameList* a_pList) {
    a_pList->m_ppFrames = nullptr;
    a_pList->m_i32Count = 0;
    int32_t i32Made = 0;
    {
        KitChildChunk chunk(a_pStream, CHUNK_STRUCT);
        int32_t i32Count = 0;
        if (!chunk.Found() || !kitfields::I32(a_pStream, &i32Count, CHUNK_FRAME_LIST, "frame count")) return nullptr;
        // Multiplied in 64 bits, so a large count cannot wrap. The check comes before the reserve,
        // which would otherwise trust the count.
        if (i32Count < 0 || uint64_t(i32Count) * kFrameRecordSize > BinStreamRemaining(a_pStream)) {
            BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_FRAME_LIST, "%d frames of %u bytes beyond the %llu left",
                          i32Count, kFrameRecordSize, static_cast<unsigned long long>(BinStreamRemaining(a_pStream)));
            return nullptr;
        }
        if (!KitFrameListReserve(a_pList, i32Count)) {
            BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_FRAME_LIST, "no memory for %d frames", i32Count);
            return nullptr;
        }
        // This is the full count although no frame exists yet; until the loop ends, i32Made says
        // how many entries are valid.
        a_pList->m_i32Count = i32Count;
        for (; i32Made < i32Count; ++i32Made) {
            uint8_t aui8Record[kFrameRecordSize];
            if (!kitfields::Bytes(a_pStream, aui8Record, kFrameRecordSize, CHUNK_FRAME_LIST, "frame")) break;
            int32_t i32Parent = int32_t(kitfields::Le32(aui8Record + 48));
            // Frame 0 can therefore only say -1. A later frame may say -1 too and becomes another
            // root; ClumpStreamRead refuses such a list.
            if (i32Parent < -1 || i32Parent >= i32Made) {
                BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_FRAME_LIST, "frame %d names parent %d, not an earlier frame",
                              i32Made, i32Parent);
                break;
            }
            KitFrame* pFrame = KitFrameCreate();
            if (!pFrame) {
                BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_FRAME_LIST, "no memory for a frame");
                break;
            }
            KitMatrix& modelling = pFrame->m_Modelling;
            for (int i = 0; i < 3; ++i) {
                modelling.m_afRight[i] = kitfields::LeF32(aui8Record + 4 * i);
                modelling.m_afUp[i] = kitfields::LeF32(aui8Record + 12 + 4 * i);
                modelling.m_afAt[i] = kitfields::LeF32(aui8Record + 24 + 4 * i);
                modelling.m_afPos[i] = kitfields::LeF32(aui8Record + 36 + 4 * i);
            }
            modelling.m_ui32Flags = IsOrthonormal(modelling) ? KIT_MATRIX_ORTHONORMAL : KIT_MATRIX_GENERAL;
            KitFrameUpdateObjects(pFrame);
            if (i32Parent >= 0) KitFrameAddChild(a_pList->m_ppFrames[i32Parent], pFrame);
            a_pList->m_ppFrames[i32Made] = pFrame;
        }
        // A short loop has already recorded its failure. An empty list passes with no frames made.
        if (i32Made < i32Count || !chunk.Finish()) {
            DestroyFrames(a_pList, i32Made);
            return nullptr;
        }
    }
    // Starts after the struct chunk is finished. All frames are linked by now, so a failure here
    // still destroys the whole set through its roots.
    for (int32_t i = 0; i < i32Made; ++i) {
        if (!ExtensionChunkRead(KIT_KIND_FRAME, a_pStream, a_pList->m_ppFrames[i])) {
            DestroyFrames(a_pList, i32Made);
            return nullptr;
        }
    }
    return a_pList;
}
