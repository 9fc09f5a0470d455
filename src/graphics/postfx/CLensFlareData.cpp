/*
 * Loads one lens flare record and owns what it brings: the element array and a texture reference.
 * Load reads the record into locals and swaps it in only once the whole of it has been read, so a
 * failed load leaves the former flare in place. CLensFlareFx then reads the public fields when it
 * updates and draws.
 */
#include "graphics/postfx/CLensFlareData.h"

#include <new>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/textures/TextureNames.h"
#include "platform/kit/textures/KitTexture.h"

K_REGISTER_CLASS(CLensFlareData);

namespace {

constexpr const char* kLensFlareRecord = "lens flare data";

}  // namespace

CLensFlareData::CLensFlareData()
    : m_pElements(nullptr), m_pTexture(nullptr), m_aui8Unused{0, 0}, m_fDu(0.0f), m_fDv(0.0f), m_ui8ElementCount(0),
      m_afPosition{0.0f, 0.0f, 0.0f} {}

CLensFlareData::~CLensFlareData() { Release(); }

// Load calls this before taking new data, so the pointers and the count are reset, not only freed.
void CLensFlareData::Release() {
    delete[] m_pElements;
    m_pElements = nullptr;
    m_ui8ElementCount = 0;
    if (m_pTexture) KitTextureDestroy(m_pTexture);
    m_pTexture = nullptr;
}

int CLensFlareData::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    KitTexture* pTexture = ReadTextureReference(a_pStream);
    // Whatever goes wrong from here gives the texture's reference back.
    struct TextureGuard {
        KitTexture* p;
        ~TextureGuard() {
            if (p) KitTextureDestroy(p);
        }
    } guard{pTexture};
    uint8_t aui8Unused[2];
    aui8Unused[0] = a_pStream->ReadU8();
    aui8Unused[1] = a_pStream->ReadU8();
    const float fDu = a_pStream->ReadF32();
    const float fDv = a_pStream->ReadF32();
    const uint8_t ui8Count = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return 1;
    // The elements and the 12 bytes of the position must be in the record.
    if (!a_pStream->CheckCount(uint64_t(ui8Count) * kElementRecordSize + 12, 1))
        return RefuseRecord(a_pStream, kLensFlareRecord, "%u elements of %u bytes do not fit in the record", ui8Count,
                            kElementRecordSize),
               1;
    // A count of 0 is valid and leaves a null array, which CLensFlareFx::Draw takes as nothing to
    // draw.
    Element* pElements = ui8Count ? new (std::nothrow) Element[ui8Count] : nullptr;
    if (ui8Count && !pElements) return RefuseRecord(a_pStream, kLensFlareRecord, "no memory for %u elements", ui8Count), 1;
    // The first element of the stream is the last of the array.
    for (int i = int(ui8Count) - 1; i >= 0; --i) {
        Element& element = pElements[i];
        element.m_ui8Unused = a_pStream->ReadU8();
        element.m_fPosition = a_pStream->ReadF32();
        element.m_fSize = a_pStream->ReadF32();
        element.m_fU = a_pStream->ReadF32();
        element.m_fV = a_pStream->ReadF32();
        for (uint8_t& c : element.m_aui8Colour) c = a_pStream->ReadU8();
        element.m_ui8Flags = a_pStream->ReadU8();
        a_pStream->Skip(kElementUnusedBytes);
    }
    float afPosition[3];
    for (float& f : afPosition) f = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) {
        // The guard covers the texture alone; the array must be freed by hand.
        delete[] pElements;
        return 1;
    }
    Release();
    m_pElements = pElements;
    m_ui8ElementCount = ui8Count;
    m_pTexture = pTexture;
    // m_pTexture now owns the reference; left set, the guard would destroy it on return.
    guard.p = nullptr;
    m_aui8Unused[0] = aui8Unused[0];
    m_aui8Unused[1] = aui8Unused[1];
    m_fDu = fDu;
    m_fDv = fDv;
    for (int i = 0; i < 3; ++i) m_afPosition[i] = afPosition[i];
    return 1;
}
