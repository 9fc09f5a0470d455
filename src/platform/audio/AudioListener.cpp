// The listener: callers give world axes; the kit's x axis runs opposite, as for voices,
// so the listener turns them into kit axes before they reach the mix.
#include <new>

#include "platform/Audio.h"
#include "platform/Platform.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/AudioKitParts.h"

namespace {

void Copy(float* a_pTo, const float* a_pFrom) {
    a_pTo[0] = a_pFrom[0], a_pTo[1] = a_pFrom[1], a_pTo[2] = a_pFrom[2];
}

}  // namespace

// Rebuilds the whole listener state from the stored world-axis values at each call, so a setter
// only has to store its part and call this. Negating x happens here alone; the stored vectors must
// stay in world axes or x would flip twice.
void AudioListenerApply(AudioListener* a_pListener) {
    const float fFactor = a_pListener->m_pDevice->m_fDistanceFactor;
    // With a factor of 2, a velocity of (4, 0, 6) reaches the mix as (-2, 0, 3). The position is
    // not scaled. A factor that is not positive counts as 1, which avoids dividing by zero.
    const float fScale = fFactor > 0.0f ? 1.0f / fFactor : 1.0f;
    const float* p = a_pListener->m_afPosition;
    const float* v = a_pListener->m_afVelocity;
    const float* a = a_pListener->m_afAt;
    const float* u = a_pListener->m_afUp;
    const float afPosition[3] = {-p[0], p[1], p[2]};
    const float afVelocity[3] = {-v[0] * fScale, v[1] * fScale, v[2] * fScale};
    const float afAt[3] = {-a[0], a[1], a[2]};
    const float afUp[3] = {-u[0], u[1], u[2]};
    platform::Get().audio->ListenerSet(afPosition, afVelocity, afAt, afUp);
}

AudioListener* AudioListenerCreate(AudioOutputDevice* a_pDevice) {
    // A second listener is refused while the device still has one.
    if (!a_pDevice || a_pDevice->m_pListener) return nullptr;
    AudioListener* pListener = new (std::nothrow) AudioListener;
    if (!pListener) return nullptr;
    pListener->m_pDevice = a_pDevice;
    a_pDevice->m_pListener = pListener;
    // Sends the defaults at once, so the mix does not wait for the first setter.
    AudioListenerApply(pListener);
    return pListener;
}

void AudioListenerDestroy(AudioListener* a_pListener) {
    if (!a_pListener) return;
    // Frees the device's slot for a later AudioListenerCreate. The device is read here, so it must
    // still exist.
    if (a_pListener->m_pDevice->m_pListener == a_pListener) a_pListener->m_pDevice->m_pListener = nullptr;
    delete a_pListener;
}

void AudioListenerSetOrientation(AudioListener* a_pListener, const float a_afRight[3], const float a_afUp[3],
                                 const float a_afAt[3]) {
    if (!a_pListener) return;
    (void)a_afRight;  // at and up fix the frame
    Copy(a_pListener->m_afUp, a_afUp);
    Copy(a_pListener->m_afAt, a_afAt);
    AudioListenerApply(a_pListener);
}

void AudioListenerSetPosition(AudioListener* a_pListener, const float a_afXyz[3]) {
    if (!a_pListener) return;
    Copy(a_pListener->m_afPosition, a_afXyz);
    AudioListenerApply(a_pListener);
}

void AudioListenerSetVelocity(AudioListener* a_pListener, const float a_afXyz[3]) {
    if (!a_pListener) return;
    Copy(a_pListener->m_afVelocity, a_afXyz);
    AudioListenerApply(a_pListener);
}

void AudioListenerSetDopplerFactor(AudioListener* a_pListener, float a_fFactor) {
    if (!a_pListener) return;
    a_pListener->m_fDoppler = a_fFactor;
    // Goes straight to the platform, as AudioListenerApply does not send the Doppler factor.
    platform::Get().audio->SetDopplerFactor(a_fFactor);
}

void AudioListenerSetDistanceFactor(AudioListener* a_pListener, float a_fFactor) {
    // Written as a negated comparison so that NaN is refused along with zero and negative factors.
    if (!a_pListener || !(a_fFactor > 0.0f)) return;
    a_pListener->m_pDevice->m_fDistanceFactor = a_fFactor;
    // The stored velocity is sent again because its scaling depends on the new factor.
    AudioListenerApply(a_pListener);
}
