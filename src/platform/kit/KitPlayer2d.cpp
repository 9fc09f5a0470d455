// Placeholder until the real player lands.
#include "platform/kit/KitPlayer2d.h"

#include "platform/kit/KitMaestro2d.h"

void Kit2dPlayerOpenModule() {}
void Kit2dPlayerCloseModule() {}
void Kit2dPlayerSetQueueCapacity(uint32_t) {}
// Takes over the maestro: it is destroyed here, so the caller must not use it afterwards, and gets
// null.
Kit2dPlayer* Kit2dPlayerCreate(Maestro2d* a_pMaestro) {
    Maestro2dDestroy(a_pMaestro);
    return nullptr;
}
void Kit2dPlayerDestroy(Kit2dPlayer* a_pPlayer) { delete a_pPlayer; }
