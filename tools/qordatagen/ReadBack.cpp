/*
 * Reads a generated data root back through the game's own loaders and gathers everything they
 * complain about as lines of text. A RootStorage makes the root the default storage while it
 * lives, so the loaders open their usual "scripts:/" or "bundles:/" paths; it must therefore exist
 * before the first of them runs. ReadBackRoot takes the loaders in turn and empties the script
 * reports between groups, so that a line carries the name of its stage. Bundles additionally need
 * a running graphical resource manager, which GraphicalResources starts and takes down again.
 */
#include "qordatagen/ReadBack.h"

#include <cstring>

#include "grubs/Director/SceneLibrary.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GrubData.h"
#include "grubs/framework/RendererOptions.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/TweakCache.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "script/ScriptReport.h"
#include "xbase/IXFileEventHandler.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XDebug.h"
#include "xbase/XMemStorage.h"
#include "xbase/XMultiStorage.h"
#include "xcrypt/XCryptSymKeyFile.h"
#include "xrender/SceneScript.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xs/XS_CullSort.h"
#include "xzip/XZip.h"

namespace DataGen
{
namespace
{
// The new storage is handed over without a reference taken here; the RootStorage constructor that
// receives it adds the one its destructor releases.
IXStorage* FolderStorage(const std::string& strRoot)
{
    XFileSystemStorage* pFiles = XFileSystemStorage::CreateInstance();
    pFiles->SetRoot(strRoot.c_str());
    return pFiles;
}
} // namespace

RootStorage::RootStorage(const std::string& strRoot, IXFileEventHandler* pEvents)
    : RootStorage(FolderStorage(strRoot), false, pEvents)
{
}

// Reads from a storage the caller made, to which each root is then bound directly. A caller's own
// reference is left alone, since the object releases just the one it added.
RootStorage::RootStorage(IXStorage* pFiles) : RootStorage(pFiles, true, nullptr) {}

RootStorage::RootStorage(IXStorage* pFiles, bool bRootsInFiles, IXFileEventHandler* pEvents)
    : m_pFiles(pFiles), m_pMulti(XMultiStorage::CreateInstance())
{
    m_pFiles->AddRef();
    m_pMulti->AddRef();
    m_pMulti->AddStorage(m_pFiles);
    // A root with its own storage opens the target's folder part there:
    // "./commondata" names "commondata".
    static const char* const c_Roots[][2] = {{"root", "./"},
                                             {"data", "DataPC/"},
                                             {"bundles", "DataPC/Bundles"},
                                             {"common", "./commondata"},
                                             {"scripts", "./commondata"}};
    // For example "scripts:/Efmv/SceneLibrary.txt" is looked for at
    // "commondata/Efmv/SceneLibrary.txt"; "common" and "scripts" share that folder.
    for (const auto& root : c_Roots)
        m_pMulti->AddRoot(root[0], root[1], bRootsInFiles ? m_pFiles : nullptr);
    m_pMulti->SetFileEventHandler(pEvents);
    // Comes last, so that the storage has its files and roots by the time path lookups can reach
    // it.
    QorSetDefaultStorage(m_pMulti);
}

RootStorage::~RootStorage()
{
    // The default is withdrawn before the references go, so it never points at a released storage.
    // No earlier default is remembered, so two of these should not overlap.
    QorResetDefaultStorage();
    m_pMulti->SetFileEventHandler(nullptr);
    m_pMulti->Release();
    m_pFiles->Release();
}

// Failure is told through m_pszFailure, not an exception: the constructor returns early, and the
// user must test Get() before using the manager, as ReadBundles does.
GraphicalResources::GraphicalResources(const char* pszSceneScript,
                                       std::initializer_list<std::pair<uint32_t, uint32_t>> maxInstances)
    : m_pScript(new SceneScript(1280, 720))
{
    m_pScript->AddRef();
    XGraphicalResourceManager* pManager = QorGetSingleton<XGraphicalResourceManager>();
    if (!pManager || XFAILED(QorGetRezur()->CreateInstance(CLSID_XCullSortAction, IID_IXCullSortAction,
                                                            reinterpret_cast<void**>(&m_pCullSort))))
    {
        m_pszFailure = "no graphical resource manager";
        return;
    }
    m_pManager = pManager;
    m_pManager->AddRef();
    // The instance limits are set before Initialise, which starts the manager with them in place.
    for (const auto& [uType, uCount] : maxInstances)
        m_pManager->SetMaxInstances(uType, uCount);
    if (XFAILED(m_pManager->Initialise(static_cast<XCullSortAction*>(m_pCullSort))) ||
        XFAILED(m_pScript->Parse(pszSceneScript)) || XFAILED(m_pManager->SetSceneScript(m_pScript)))
    {
        m_pszFailure = "the graphical resource manager does not start";
        return;
    }
    m_bStarted = true;
}

GraphicalResources::~GraphicalResources()
{
    m_pScript->Release();
    // The constructor can stop halfway, so the manager and the cull-sort action are each tested on
    // their own. The reference held here is released before the singleton itself is given up.
    if (m_pManager)
    {
        m_pManager->Release();
        QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager);
    }
    if (m_pCullSort)
        m_pCullSort->Release();
}

namespace
{
// Moves the pending script reports into the error list under a stage name, as in "options: ...".
// Ending and restarting the report empties it; otherwise the same lines would turn up again under
// the next stage.
void TakeReports(const char* pszWhat, std::vector<std::string>* pErrors)
{
    for (uint32_t i = 0; i < Script::GetReportCount(); ++i)
        pErrors->push_back(std::string(pszWhat) + ": " + static_cast<const char*>(Script::GetReportLine(i)));
    Script::TermReport();
    Script::InitReport();
}

void ReadScriptArchive(std::vector<std::string>* pErrors)
{
    uint8_t aKey[32] = {};
    GameApp::GetScriptArchiveKey(aKey);
    XCryptSymKeyFile* pCipher = new XCryptSymKeyFile();
    pCipher->AddRef();
    XStreamStats stats = {};
    XMemoryStream* pMemory = XMemoryStream::CreateInstance();
    pMemory->AddRef();
    XStreamBuffer buffer = {};
    uint32_t nRead = 0;
    IXStorage* pArchive = nullptr;
    // The steps depend on each other from left to right: Stat gives the size, SetSize makes room
    // for it and GetBuffer then gives the place to read into. The first failure skips the rest and
    // leaves pArchive null. Comparing nRead with the size catches a short read that still reports
    // success.
    const bool bRead = XSUCCEEDED(pCipher->Open("common:/scripts.rpg", aKey)) && XSUCCEEDED(pCipher->Stat(&stats)) &&
                       XSUCCEEDED(pMemory->SetSize(stats.nSize)) && XSUCCEEDED(pMemory->GetBuffer(&buffer)) &&
                       XSUCCEEDED(pCipher->Read(buffer.pBuffer, stats.nSize, &nRead)) && nRead == stats.nSize &&
                       XSUCCEEDED(XZipManager::GetInstance()->OpenArchiveFromStream(pMemory, &pArchive));
    if (!bRead)
        pErrors->push_back("the script archive does not decipher to a zip");
    if (pArchive)
        pArchive->Release();
    pMemory->Release();
    pCipher->Release();
}

void ReadBundles(std::vector<std::string>* pErrors)
{
    // A scene of one pass without a canvas is enough here, as the bundles are loaded but nothing
    // is drawn.
    GraphicalResources resources("Define Pass 'Main' Using Canvas None { 'Gui' }\n", {{kRDT_Bitmap, 8}, {kRDT_Text, 8}});
    XGraphicalResourceManager* pManager = resources.Get();
    if (!pManager)
    {
        pErrors->push_back(resources.GetFailure());
        return;
    }
    // From here on a failure is noted and the work goes on, so one run lists every string table,
    // callback, shader library and bundle problem together.
    if (XFAILED(pManager->LoadStringTables("bundles:/BundleStrings.qor")))
        pErrors->push_back("the string tables do not load");
    for (const char* pszName : GameApp::kResourceCallbackNames)
        if (XFAILED(pManager->SetCallbackFunction(pszName, kGrmNoCallback)))
            pErrors->push_back(std::string("the callback table lacks ") + pszName);
    if (XFAILED(pManager->LoadShaderLibrary("bundles:/ShaderProgLibrary.qor")))
        pErrors->push_back("the shader library does not load");
    for (const std::string& strName : GetBundleNames())
    {
        const std::string strPath = "bundles:/" + strName + ".bdl";
        // A bundle that loads but brings no resources counts as a failure too.
        if (XFAILED(pManager->LoadBundle(strPath.c_str())) || pManager->GetBundleResourceCount(strPath.c_str()) == 0)
            pErrors->push_back("the bundle " + strName + " does not load");
        pManager->UnloadBundle(strPath.c_str());
    }
}

// Assertion reports of the readers, counted.
uint32_t g_uAsserts = 0;
// The observer is a plain function without a context argument, hence the file-wide counter, which
// ReadBackRoot sets to zero before installing it.
void CountAssert(const char*, const char*)
{
    ++g_uAsserts;
}
} // namespace

// True when no reader complained. The caller's list is replaced, not added to, and may be null
// when just the verdict matters.
bool ReadBackRoot(const std::string& strRoot, std::vector<std::string>* pErrors)
{
    std::vector<std::string> errors;
    RootStorage storage(strRoot);
    Script::Datum::Init();
    Script::InitReport();
    g_uAsserts = 0;
    const QorAssertObserver pfnPrevious = QorSetAssertObserver(&CountAssert);

    GameOptions::Init();
    GameOptions::Load();
    GameOptions::Term();
    TakeReports("options", &errors);

    {
        // The inner scope destroys the options before their reports are taken, so anything
        // reported on destruction is still filed under this stage.
        GFXRendererOptions::RendererOptions renderer;
        renderer.Load();
    }
    TakeReports("renderer table", &errors);

    EquipData::Load();
    EquipData::Release();
    TweakCache::Release();
    GrubData::Load();
    GrubData::Release();
    TakeReports("equipment", &errors);

    ResourceGroupMan* pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    pGroups->AddRef();
    // One manager stays alive across the whole list, so the files are loaded together as a set
    // instead of each into an empty manager.
    for (const auto& [strFolder, strName] : GetGroupFileLoads())
        ResourceGroupMan::LoadGroupFile(strFolder.c_str(), strName.c_str());
    pGroups->Release();
    TakeReports("resource groups", &errors);

    // These two add their own errors directly. Script reports made meanwhile stay pending until
    // the next TakeReports, and so appear under "scene library".
    ReadBundles(&errors);
    ReadScriptArchive(&errors);

    {
        // The director's loader reads the scene library (its reports count
        // as failures below).
        SceneLibrary library;
        if (!library.Load("scripts:/Efmv/SceneLibrary.txt"))
            errors.push_back("scene library: does not load");
    }
    TakeReports("scene library", &errors);

    // The previous observer returns before the count is read. Assertions from all stages end up in
    // a single line, such as "3 assertion reports", without their texts.
    QorSetAssertObserver(pfnPrevious);
    if (g_uAsserts)
        errors.push_back(std::to_string(g_uAsserts) + " assertion reports");
    Script::TermReport();
    Script::Datum::Term();
    if (pErrors)
        *pErrors = errors;
    return errors.empty();
}
} // namespace DataGen
