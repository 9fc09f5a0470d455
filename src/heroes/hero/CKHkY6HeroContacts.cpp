// The hero's contacts: its collision bodies, what they touch and the reactions.
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFrame.h"

void CKHkY6HeroBase::UpdateContacts(CKTimer*) {
    if (TestFlag(MOTION, 5) || TestFlag(OPTION, 21)) return;
    if (TestFlag(OPTION, 4)) OnTouchObject(m_pContactObjectA, &m_ContactPointA, nullptr, false);
}

void CKHkY6HeroBase::UpdateBodyRadii() {
    if (TestFlag(STATUS, 16)) return;
    UpdateAttachmentsSpecific();
}

// Placeholder until the contacts land.
void CKHkY6Hero::MoveBodies() {}
