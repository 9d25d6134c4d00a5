/*
 * Builds graphical resources in memory and runs the real OpenGL render manager on an offscreen
 * display, so tests can draw without a window. Start brings up the renderer and finds the resource
 * manager; the Load methods then serialise objects to bytes and feed them in as bundles, and
 * ViewLayer gives a layer its camera. Bundles and cameras are recorded as they are added, and Stop
 * walks those records to undo them before it lets the renderer go.
 */
#include "support/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "qorhelp/IXGraphicalResourceManager.h"
#include "support/FileBytes.h"
#include "support/MemoryArchive.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/QorPtr.h"
#include "xbase/Rezur.h"
#include "xbase/XBinaryObjectOut.h"
#include "xctr/XAction.h"
#include "xctr/XMFImpl.h"
#include "xctr/XObjectList.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XCustomResource.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XSpriteSetResource.h"
#include "xs/XCamera.h"
#include "xs/XS_CullSort.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Sprites.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

std::vector<uint8_t> ArchiveObject(XContainer* pObject, const GUID& type)
{
    // The list is the archive's root object, and pObject is filed in it under type. The result
    // starts at E_FAIL so that a save which never reports fails the expectation too. That check
    // doesn't stop the test: the bytes are returned whatever the outcome.
    XObjectList* pList = QorCreateHeld<XObjectList>();
    pList->AddObject(type, pObject);
    HRESULT hr = E_FAIL;
    QorPtr<IXObjectOutputStream> pWriter(static_cast<IXObjectOutputStream*>(XBinaryObjectOut::QorCreate()));
    std::vector<uint8_t> bytes = SaveToMemory<std::vector<uint8_t>>(pWriter.Get(), pList, &hr);
    EXPECT_EQ(hr, S_OK);
    pList->Release();
    return bytes;
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    const std::string bytes = TestFiles::ReadFile(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Makes the smallest sprite set a test can load: one character cell at (0, 0) with size (1, 1),
// and a texture map given no image here. The same shape is both the group's child and the
// descriptor's m_pShape, so a change through either reaches the one object.
XSpriteSetDescriptor* NewPlainSpriteSet(const char* pszId)
{
    XPsTexFont* pFont = QorCreateInstance<XPsTexFont>();
    QorMFGetWritableData<XCoord2f>(pFont, &XPsTexFont::m_CharCoords, nullptr, 1)[0] = {0, 0};
    QorMFGetWritableData<XVector2f>(pFont, &XPsTexFont::m_CharSizes, nullptr, 1)[0] = {1, 1};
    XPsTextureReference* pReference = QorCreateInstance<XPsTextureReference>();
    pReference->m_pTextureMap.Set(QorCreateInstance<XOglTextureMap>());
    QorMFAppendRef(pFont, &XPsShaderInstance::m_Textures, pReference);
    XShape* pShape = QorCreateInstance<XShape>();
    pShape->m_pGeometry.Set(QorCreateInstance<XSpriteSet>());
    pShape->m_pShader.Set(pFont);
    XGroup* pGroup = QorCreateInstance<XGroup>();
    pGroup->AddChild(pShape);
    XSpriteSetDescriptor* p = QorCreateInstance<XSpriteSetDescriptor>();
    p->SetResourceId(pszId);
    p->SetFrames(1, 1, 4, 4, 1);
    p->m_pGroup.Set(pGroup);
    p->m_pShape.Set(pShape);
    return p;
}

bool HeadlessRender::Start(uint32_t uWidth, uint32_t uHeight, const char* pszScript)
{
    // The 0 keeps a driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
#if defined(__SANITIZE_ADDRESS__)
    // Mesa unloads its drivers before exit, leaving leak reports in frames
    // the leak checker cannot name.
    __lsan_disable();
#endif
    XActionClass::InitialiseActionSystem();
    QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
    IXRenderManager* pRenderer = nullptr;
    QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &pRenderer);
    if (!pRenderer)
        return false;
    // Stored before Initialise can fail, so Stop still releases the renderer after a false return.
    // m_bGl is set only once Initialise succeeds, and Stop calls Shutdown only when it is set.
    m_pRenderer = static_cast<XOpenGLRenderManager*>(pRenderer);
    XDisplaySettings settings;
    settings.uWidth = uWidth;
    settings.uHeight = uHeight;
    m_pRenderer->SetDisplaySettings(settings);
    if (XFAILED(m_pRenderer->Initialise()))
        return false;
    m_bGl = true;
    m_pManager = GrmGetManager();
    if (pszScript)
    {
        m_pScript = new SceneScript(static_cast<int16_t>(uWidth), static_cast<int16_t>(uHeight));
        m_pScript->AddRef();
        // A script that fails to parse or attach fails the test, yet Start still returns true.
        EXPECT_EQ(m_pScript->Parse(pszScript), S_OK);
        EXPECT_EQ(m_pRenderer->SetSceneScript(m_pScript), S_OK);
    }
    return true;
}

// nCreate and nInstance count from 0 in the order of callbacks: with two entries, 0 and 1 name the
// first and the second. The name table is loaded first, then the functions are bound to its names,
// then the bundle that refers to them. A failed ASSERT returns from this method only, so the
// caller runs on.
void HeadlessRender::LoadCustom(const std::vector<Named>& callbacks, const char* pszBundle, const char* pszResource,
                                int32_t nCreate, int32_t nInstance)
{
    ASSERT_NE(m_pManager, nullptr);
    XBundleStringTables* pTables = QorCreateInstance<XBundleStringTables>();
    XString* pNames = QorMFGetWritableData<XString>(pTables, &XBundleStringTables::m_CallbackFunctions, nullptr,
                                                    static_cast<uint32_t>(callbacks.size()));
    for (size_t i = 0; i < callbacks.size(); ++i)
        pNames[i] = callbacks[i].pszName;
    const std::vector<uint8_t> tables = ArchiveObject(pTables, GUID_BundleStringTables);
    ASSERT_EQ(m_pManager->LoadStringTablesFrom("tables", tables.data(), static_cast<uint32_t>(tables.size())), S_OK);
    for (const Named& named : callbacks)
        ASSERT_EQ(m_pManager->SetCallbackFunction(named.pszName, named.function), S_OK);
    LoadBundle(pszBundle, pszResource, nCreate, nInstance);
}

void HeadlessRender::LoadBundle(const char* pszBundle, const char* pszResource, int32_t nCreate, int32_t nInstance)
{
    XCustomDescriptor* pCustom = QorCreateInstance<XCustomDescriptor>();
    pCustom->SetResourceId(pszResource);
    pCustom->SetCallbackIndices(nCreate, nInstance, -1);
    const std::vector<uint8_t> bundle = ArchiveObject(pCustom, GUID_GraphicalResource);
    ASSERT_EQ(m_pManager->LoadBundleFrom(pszBundle, bundle.data(), static_cast<uint32_t>(bundle.size())), S_OK);
    // The list holds bare pointers and compares them by address, so a bundle name must stay valid
    // until Stop. Loading again through the same pointer adds no second entry, and Stop unloads it
    // once.
    if (std::find(m_Bundles.begin(), m_Bundles.end(), pszBundle) == m_Bundles.end())
        m_Bundles.push_back(pszBundle);
}

void HeadlessRender::ViewLayer(const char* pszLayer, float fWidth, float fHeight)
{
    ASSERT_NE(m_pRenderer, nullptr);
    IXCamera* pCamera = QorCreateHeld<XCamera>();
    ASSERT_NE(pCamera, nullptr);
    // The view starts at 0 on both axes, not centred. With the camera at z 10, the depth range of
    // 100 either way covers z from -90 to 110.
    pCamera->SetFrustum({0.0f, fWidth, 0.0f, fHeight, -100.0f, 100.0f, 1});
    pCamera->SetPosition(0.0f, 0.0f, 10.0f);
    pCamera->SetTarget(0.0f, 0.0f, 0.0f);
    pCamera->SetUp(0.0f, 1.0f, 0.0f);
    // Recorded before the assertion below, so Stop releases the camera even if the renderer
    // refuses it.
    m_Layers.emplace_back(pszLayer, pCamera);
    ASSERT_EQ(m_pRenderer->SetLayerCamera(pszLayer, pCamera), S_OK);
}

void HeadlessRender::LoadRootFontAndPlain(const std::filesystem::path& root, const char* pszPlainId)
{
    ASSERT_NE(m_pManager, nullptr);
    const std::filesystem::path bundles = root / "DataPC/Bundles";
    const std::vector<uint8_t> font = ReadFileBytes(bundles / "font.bdl");
    ASSERT_FALSE(font.empty()) << (bundles / "font.bdl");
    ASSERT_EQ(m_pManager->LoadShaderLibrary((bundles / "ShaderProgLibrary.qor").c_str()), S_OK);
    ASSERT_EQ(m_pManager->LoadBundleFrom("font", font.data(), static_cast<uint32_t>(font.size())), S_OK);
    // Listed only after the load has succeeded, so Stop never unloads a bundle that failed here.
    m_Bundles.push_back("font");
    const std::vector<uint8_t> plain = ArchiveObject(NewPlainSpriteSet(pszPlainId), GUID_GraphicalResource);
    ASSERT_EQ(m_pManager->LoadBundleFrom("white", plain.data(), static_cast<uint32_t>(plain.size())), S_OK);
    m_Bundles.push_back("white");
}

void HeadlessRender::Stop()
{
    // Cameras and bundles go first, while the renderer still stands. Each pointer is cleared and
    // each list emptied, so a second Stop does nothing.
    for (const auto& [pszLayer, pCamera] : m_Layers)
    {
        if (m_pRenderer)
            m_pRenderer->SetLayerCamera(pszLayer, nullptr);
        pCamera->Release();
    }
    m_Layers.clear();
    if (m_pManager)
        for (const char* pszBundle : m_Bundles)
            m_pManager->UnloadBundle(pszBundle);
    m_Bundles.clear();
    m_pManager = nullptr;
    if (m_pRenderer)
    {
        // Detaches the script from the renderer before the reference taken in Start is released
        // below.
        m_pRenderer->SetSceneScript(nullptr);
        if (m_bGl)
            m_pRenderer->Shutdown();
        m_pRenderer->Release();
        m_pRenderer = nullptr;
        QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
        QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager);
    }
    if (m_pScript)
        m_pScript->Release();
    m_pScript = nullptr;
    m_bGl = false;
}
