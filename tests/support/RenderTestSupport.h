// The render tests' bed: a render manager on SDL's offscreen window over
// Mesa with a scene script of the test's own, layers seen through flat
// cameras, the data root's programs and font, and custom resources whose
// callbacks the test names. Tests skip where no GL context can be made.
#pragma once

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "qorhelp/IXGraphicalResourceManager.h"
#include "xbase/XTypes.h"

class IXCamera;
class IXGraphicalResourceManager;
class SceneScript;
class XContainer;
class XOpenGLRenderManager;
class XSpriteSetDescriptor;

// The object in an object list, archived as a bundle or table holds it.
std::vector<uint8_t> ArchiveObject(XContainer* pObject, const GUID& type);

// A file's bytes; empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);

// A one-frame sprite set of a plain texture under that id: what the GUI
// fills rectangles with and the tests draw marks in.
XSpriteSetDescriptor* NewPlainSpriteSet(const char* pszId);

class HeadlessRender
{
public:
    struct Named
    {
        const char* pszName;
        XGrmFunction function;
    };

    HeadlessRender() = default;
    ~HeadlessRender() { Stop(); }
    HeadlessRender(const HeadlessRender&) = delete;
    HeadlessRender& operator=(const HeadlessRender&) = delete;

    // A fresh render manager of that size; false without a GL context. With
    // a script text, that script parsed and installed.
    bool Start(uint32_t uWidth, uint32_t uHeight, const char* pszScript = nullptr);
    // The resource manager's string tables name the callbacks (in that
    // order), each registered; then a bundle with one custom resource whose
    // create and instance callbacks are indices into them (-1: none).
    void LoadCustom(const std::vector<Named>& callbacks, const char* pszBundle, const char* pszResource,
                    int32_t nCreate, int32_t nInstance);
    // Loads the bundle with the custom resource again (after an unload).
    void LoadBundle(const char* pszBundle, const char* pszResource, int32_t nCreate, int32_t nInstance);
    // The script's layer (as "Pass:Layer") seen whole through a flat camera
    // from the origin, fWidth x fHeight layer units, y up.
    void ViewLayer(const char* pszLayer, float fWidth, float fHeight);
    // The data root's shader programs and its font bundle ("font"), and a
    // plain sprite set under that id in its own bundle ("white").
    void LoadRootFontAndPlain(const std::filesystem::path& root, const char* pszPlainId);
    // Unloads the bundles, lets the layers' cameras go, drops the script,
    // the renderer and the resource manager.
    void Stop();

    XOpenGLRenderManager* Renderer() const { return m_pRenderer; }
    SceneScript* Script() const { return m_pScript; }
    IXGraphicalResourceManager* Manager() const { return m_pManager; }

private:
    XOpenGLRenderManager* m_pRenderer = nullptr;
    SceneScript* m_pScript = nullptr;
    IXGraphicalResourceManager* m_pManager = nullptr;
    std::vector<const char*> m_Bundles;
    std::vector<std::pair<const char*, IXCamera*>> m_Layers;
    bool m_bGl = false;
};
