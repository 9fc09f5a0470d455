/*
 * Builds a table of class identities from one macro list, which takes another macro X and applies
 * it to each row. A row holds a class name, two numbers and whether the class is concrete or
 * abstract. The rows rise by the first number and then by the second, so a repeated pair is easy
 * to spot. CKElectricArcNodeFx has 12 and 89, and 89 * 64 + 12 = 5708 is the node class id that
 * the arc's data class answers, so the two have to change together. The finished table is then
 * compared at compile time with the tables of eight other modules.
 */
#pragma once
// The class identities of the visual effects: the pooled effect nodes and their data (and
// the sparks a spark node owns), the effect service, the scene-graph effect nodes and the
// particle components.
#include "scripting/ScriptingClassIds.h"

// clang-format off
#define K_EFFECTS_CLASS_IDS(X) \
    X(CKSrvFx,                      1,   14, concrete) \
    X(CKHkWeatherCenter,            2,  234, concrete) \
    X(CKHkParticlesSequencer,       2,  251, concrete) \
    X(CKParticlesCpnt,              6,   25, concrete) \
    X(CKWeatherPreset,              6,   39, concrete) \
    X(CKParticlesSequencerCpnt,     6,   50, concrete) \
    X(CGlowNodeFx,                 11,   11, concrete) \
    X(CParticlesNodeFx,            11,   19, concrete) \
    X(CNodeFx,                     11,   20, abstract) \
    X(CFogBoxNodeFx,               11,   26, concrete) \
    X(CTrailNodeFx,                11,   27, concrete) \
    X(CCloudsNodeFx,               11,   33, concrete) \
    X(CKBlurFxData,                12,   10, concrete) \
    X(CKBlurNodeFx,                12,   12, concrete) \
    X(CKHDRFxData,                 12,   60, concrete) \
    X(CKHDRNodeFx,                 12,   62, concrete) \
    X(CKNodeFx3d,                  12,   82, abstract) \
    X(CKNodeFx,                    12,   85, abstract) \
    X(CKNodeFx2d,                  12,   86, abstract) \
    X(CKFlashNode2dFx,             12,   87, concrete) \
    X(CKElectricArcNodeFx,         12,   89, concrete) \
    X(CKFlashFxData,               12,   92, concrete) \
    X(CKElectricArcFxData,         12,   93, concrete) \
    X(CKQuadNodeFx,                12,   94, concrete) \
    X(CKQuadFxData,                12,   95, concrete) \
    X(CKLightningObjectNodeFx,     12,  101, concrete) \
    X(CKLightningObjectFxData,     12,  102, concrete) \
    X(CKFilterNode2dFx,            12,  103, concrete) \
    X(CKFilterFxData,              12,  104, concrete) \
    X(CKExplosionNodeFx,           12,  105, concrete) \
    X(CKExplosionFxData,           12,  106, concrete) \
    X(CKParticlesEffectNodeFx,     12,  127, concrete) \
    X(CKParticlesEffectFxData,     12,  131, concrete) \
    X(CKSparkNodeFx,               12,  145, concrete) \
    X(CKSparkFxData,               12,  147, concrete) \
    X(CKSpark,                     12,  151, concrete) \
    X(CKTimeScalingFxData,         12,  153, concrete) \
    X(CKTimeScalingNodeFx,         12,  159, concrete) \
    X(CKSrvFxParticlesAccessor,    12,  176, concrete) \
    X(CKHedgeHopTrailNodeFx,       12,  177, concrete) \
    X(CKHedgeHopTrailFxData,       12,  181, concrete) \
    X(CKFxData,                    12,  193, abstract) \
    X(CKShockWaveNodeFx,           12,  195, concrete) \
    X(CKShockWaveFxData,           12,  196, concrete) \
    X(CKFireBallFxData,            12,  206, concrete) \
    X(CKFireBallNodeFx,            12,  207, concrete) \
    X(CKLensFlareFxData,           12,  212, concrete) \
    X(CKLensFlareNodeFx,           12,  220, concrete) \
    X(CKDistortionNodeFx,          12,  227, concrete) \
    X(CKDistortionFxData,          12,  229, concrete) \
    X(CKWaterWaveFxData,           12,  238, concrete) \
    X(CKWaterWaveNodeFx,           12,  239, concrete) \
    X(CKWaterSplashFxData,         12,  240, concrete) \
    X(CKWaterSplashNodeFx,         12,  241, concrete) \
    X(CKTrailShockWaveNodeFx,      12,  273, concrete) \
    X(CKTrailShockWaveFxData,      12,  274, concrete) \
    X(CKInputIconNodeFx,           12,  278, concrete) \
    X(CKInputIconFxData,           12,  279, concrete) \
    X(CKTargetCursorNodeFx,        12,  280, concrete) \
    X(CKTargetCursorFxData,        12,  281, concrete) \
    X(CKCounterFxData,             12,  355, concrete) \
    X(CKCounterNodeFx,             12,  356, concrete)
// clang-format on

K_DEFINE_CLASS_TABLE(kEffectsClassTable, K_EFFECTS_CLASS_IDS, K_NO_CLASSES);
// Each check pairs the effects table, as the first argument, with one other table, and a failed
// check stops the build. They stand below the table definition because they read it as a constant.
// The include at the top has to make the other tables known, so replacing it with a narrower one
// would leave these names undeclared. When a row is added above, these lines are what compares its
// numbers with the other modules.
static_assert(class_ids::SharesOnlyTakenIdentities(kEffectsClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEffectsClassTable, kGraphicsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEffectsClassTable, kDevicesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEffectsClassTable, kGameplayClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEffectsClassTable, kCollisionClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEffectsClassTable, kHeroesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kEffectsClassTable, kCamerasClassTable));
// A table defined in a header that itself includes this one cannot be named here. Its comparison
// with the effects table belongs beside that later table, where both are known.
static_assert(class_ids::SharesOnlyTakenIdentities(kEffectsClassTable, kScriptingClassTable));
