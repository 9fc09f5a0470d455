/*
 * Ties a level's sequence object to the done bit of its entry: Load reads the reference, and
 * ApplyProgress passes the bit on to the sequence.
 */
#include "core/structure/CKGameSekens.h"

#include "core/interfaces/CKSekensInterface.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "core/structure/CKGameLevel.h"

K_REGISTER_CLASS(CKGameSekens);

CKGameSekens::CKGameSekens() : m_pGameLevel(nullptr), m_pSequence(nullptr) {}

int CKGameSekens::Load(CKStream* a_pStream, int a_iKind) {
    CKIdentifiedObject::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    if (a_iKind == 7)
        StreamReadRef(a_pStream, &m_pGameLevel);
    else if (a_iKind == 0)
        StreamReadRef(a_pStream, &m_pSequence);
    return 1;
}

void CKGameSekens::ResetGlobalPart() {
    CKIdentifiedObject::ResetGlobalPart();
    m_pSequence = nullptr;
    SetDoneBit(false);
}

void CKGameSekens::ApplyProgress() {
    // A null reference or an object without the sequence interface fails the cast, and nothing is
    // sent.
    if (auto* pSequence = dynamic_cast<CKSekensInterface*>(m_pSequence)) pSequence->SetPlayed(IsDoneBitSet());
}
