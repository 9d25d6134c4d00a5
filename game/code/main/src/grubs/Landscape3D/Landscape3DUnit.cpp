#include "grubs/Landscape3D/Landscape3DUnit.h"

#include "grubs/Landscape3D/LandGen.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "landscape/LodLand.h"

namespace
{
constexpr GUID c_Landscape3DUnitGuid = {0x9A1C4E70, 0x2B5D, 0x4F13, {0x8E, 0x66, 0x0D, 0x3B, 0xA2, 0x59, 0xC4, 0x18}};

int32_t FactoryStart()
{
    Landscape3D::InstallFactory();
    LandGen::InstallThemeSeam();
    return 0;
}

int32_t FactoryStop()
{
    SetLodLandFactory(nullptr);
    LandGen::RemoveThemeSeam();
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(Landscape3D, c_Landscape3DUnitGuid)
QOR_UNIT_MODULE(Landscape3D, "Landscape3DFactory", 0, &FactoryStart, &FactoryStop)
