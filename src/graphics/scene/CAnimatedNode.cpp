#include "graphics/scene/CAnimatedNode.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/GraphicsLoadErrors.h"
#include "platform/kit/KitAnimation.h"

K_REGISTER_CLASS(CAnimatedNode);

CAnimatedNode::CAnimatedNode() : m_pHierarchy(nullptr) {}

int CAnimatedNode::Load(CKStream* a_pStream, int) {
    // Its skeleton and player are not read yet: reading the node's part alone would leave
    // the stream inside the record.
    return RefuseRecord(a_pStream, "animated node", "animated nodes are not read by this build");
}

bool CAnimatedNode::ReadAnimationBounds(KitAnimation* a_pAnimation, CKStream* a_pStream) {
    float afSphere[4];  // radius, centre
    uint8_t aui8Rest[16];
    a_pStream->ReadF32s(afSphere, 4);
    a_pStream->ReadBytes(aui8Rest, sizeof(aui8Rest));
    if (a_pStream->HasReadError()) return false;
    if (a_pAnimation && a_pAnimation->m_pCustomData && a_pAnimation->m_ui32CustomSize >= kBoundsBytes) {
        uint8_t* pBounds = a_pAnimation->m_pCustomData + a_pAnimation->m_ui32CustomSize - kBoundsBytes;
        std::memcpy(pBounds, aui8Rest, sizeof(aui8Rest));
        std::memcpy(pBounds + sizeof(aui8Rest), afSphere, sizeof(afSphere));
    }
    return true;
}
