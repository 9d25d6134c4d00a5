// The particle unit record. The classes register in the order effects
// depend on: the point emitter, the module base and the point effect first,
// the geometry family last.
#include "particles/XPfxUnit.h"

#include "particles/XPfxEmitter.h"
#include "xbase/XLogStream.h"

namespace
{
constexpr GUID c_XPfxUnitGuid = {0xD4731750, 0x4564, 0x4E39, {0xA0, 0x6F, 0xE9, 0x63, 0xB2, 0x83, 0xA3, 0x22}};

// Anchors the unit in the program; there is nothing to start.
int32_t VoodooStart()
{
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(XPfx, c_XPfxUnitGuid, "XPfxEmitter", "XPfxModule", "XPfxEffect", "XPfxBasicEmission",
                "XPfxGravityModule", "XPfxDragModule", "XPfxSizeLifeModule", "XPfxFireModule", "XPfxWindModule",
                "XPfxVelocityAlignModule", "XPfxEmissionEmitter", "XPfxTrailsEmission", "XPfxFollowEmitterModule",
                "XPfxSphereEmission", "XPfxRingEmission", "XPfxCubeEmission", "XPfxRotationEmission",
                "XPfxParticleEffect", "XPfxEmitterGeom", "XPfxEmissionEmitterGeom")
QOR_UNIT_MODULE(XPfx, "XPfxVoodoo", 0, &VoodooStart, nullptr)

namespace XPfx
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XPfxUnit)
}

void PfxReportArchivedPoolBound(const char* pszEmitter, uint32_t uAsked)
{
    XPfx::QorGetWarningStream()->Printf("%s: \"MaxParticles\" %u read from an archive, held at %u\n", pszEmitter,
                                        uAsked, kPfxMaxArchivedPoolSize);
}

void PfxReportChildBound(const char* pszSpawner, bool* pbReported)
{
    if (*pbReported)
        return;
    *pbReported = true;
    XPfx::QorGetWarningStream()->Printf("%s: child emitters held at the bound of %u; the effect asks for more\n",
                                        pszSpawner, kPfxMaxChildEmitters);
}
