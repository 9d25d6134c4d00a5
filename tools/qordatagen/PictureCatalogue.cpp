// The named pictures the bundles' entries draw with: each name's painter,
// and the texture bindings the programmable shaders sample them through.
#include "qordatagen/DataGen.h"
#include "qordatagen/Pictures.h"
#include "xbase/QorObjectHelpers.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

namespace DataGen
{
// Names match exactly, case included, and the result is the chosen painter's own. Only LandSoil,
// Wordmark, Scene and Backdrop receive pEntry; PanelIcons and Clouds are painted without it. An
// unknown name is reported to the context and leaves pOut untouched.
bool PaintNamedPicture(Context& context, const std::string& strName, const Script::Datum* pEntry, Picture* pOut)
{
    if (strName == "PanelIcons")
        return PaintPanelIcons(context, pOut);
    if (strName == "Clouds")
        return PaintClouds(context, pOut);
    if (strName == "LandSoil")
        return PaintLandSoil(context, pEntry, pOut);
    if (strName == "Wordmark")
        return PaintWordmark(context, pEntry, pOut);
    if (strName == "Scene")
        return PaintScene(context, pEntry, pOut);
    if (strName == "Backdrop")
        return PaintBackdrop(context, pEntry, pOut);
    context.Error("no picture is named " + strName);
    return false;
}

// Wraps the painted picture in an image, a texture map and a reference, each holding the one
// before. Null means a failed painter or a size NewImageOf refuses, and no map or reference has
// been created by then.
XPsTextureReference* NewPictureTexture(Context& context, const std::string& strPicture, const char* pszSampler,
                                       bool bRepeat, const Script::Datum* pEntry)
{
    Picture picture;
    if (!PaintNamedPicture(context, strPicture, pEntry, &picture))
        return nullptr;
    XImage* pImage = NewImageOf(picture, strPicture.c_str());
    if (!pImage)
    {
        context.Error("cannot lay out the picture " + strPicture);
        return nullptr;
    }
    XOglTextureMap* pMap = QorCreateInstance<XOglTextureMap>();
    pMap->m_pTexture.Set(pImage);
    // Only clamping is written out; a repeating picture keeps the address modes a new map starts
    // with.
    if (!bRepeat)
    {
        pMap->m_eAddressModeS = kAddressModeClamp;
        pMap->m_eAddressModeT = kAddressModeClamp;
    }
    XPsTextureReference* pReference = QorCreateInstance<XPsTextureReference>();
    pReference->m_strPsParameterName = pszSampler;
    pReference->m_pTextureMap.Set(pMap);
    return pReference;
}
} // namespace DataGen
