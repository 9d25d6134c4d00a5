// The string tables of the bundles and the shader program library.
#include "grubs/framework/GameApp.h"
#include "qordatagen/DataGen.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xctr/XObjectList.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xs/XS_PsShaders.h"

namespace DataGen
{
std::vector<std::string> StringTablePaths()
{
    return {"DataPC/Bundles/BundleStrings.qor", "DataPC/Bundles/ShaderProgLibrary.qor"};
}

bool WriteStringTables(Context& context)
{
    // The callback table: the names the game registers its creation
    // callbacks under, in its order (resources name them by index).
    XObjectList* pList = QorCreateInstance<XObjectList>();
    pList->AddRef();
    XBundleStringTables* pTables = QorCreateInstance<XBundleStringTables>();
    const uint32_t uCount = static_cast<uint32_t>(std::size(GameApp::kResourceCallbackNames));
    uint32_t uOld = 0;
    XString* pNames = QorMFGetWritableData<XString>(pTables, &XBundleStringTables::m_CallbackFunctions, &uOld, uCount);
    for (uint32_t i = 0; i < uCount; ++i)
        pNames[i] = GameApp::kResourceCallbackNames[i];
    pList->AddObject(GUID_BundleStringTables, pTables);
    bool bDone = context.WriteArchive("DataPC/Bundles/BundleStrings.qor", pList);
    pList->Release();

    // No engine code looks a shader program up by name yet: the library is
    // valid and empty until the world's programs arrive.
    XShaderProgLibraryFolder* pLibrary = QorCreateInstance<XShaderProgLibraryFolder>();
    pLibrary->AddRef();
    bDone = context.WriteArchive("DataPC/Bundles/ShaderProgLibrary.qor", pLibrary) && bDone;
    pLibrary->Release();
    return bDone;
}
} // namespace DataGen
