// The scene resource cache and its default request handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "support/TestContainers.h"
#include "xbase/IXStream.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xrm/XResourceManager.h"
#include "xs/RenderStateManager.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_GraphSet.h"
#include "xs/XS_Image.h"

namespace
{
// Reads the current reference count by adding one reference and returning what Release says is
// left, so an object with a single holder gives 1. The caller must hold a reference itself:
// starting from zero, the Release here would be the last one and would end the object.
uint32_t Refs(IXUnknown* p)
{
    p->AddRef();
    return p->Release();
}

// A grey TGA file of the given width and one row.
std::string GreyTga(uint8_t uWidth)
{
    // An 18-byte TGA header: type 3 is uncompressed greyscale, the width and height are
    // little-endian 16-bit values, and 8 is the bits per pixel. The initializer list keeps the
    // zero bytes, where a C string would end at the first one. The width arrives as one byte, so
    // its high byte stays 0.
    std::string bytes = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<char>(uWidth), 0, 1, 0, 8, 0};
    // At 8 bits per pixel and one row, the pixel data is exactly uWidth bytes.
    bytes.append(uWidth, '\x40');
    bytes.append(26, '\0');
    return bytes;
}

// An object archive whose root is the object.
std::string Archive(XContainer* pRoot)
{
    // Starts as a failure, so a SaveGraph that never wrote the result would fail the check below.
    // That check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a
    // value.
    HRESULT hr = E_FAIL;
    const std::vector<uint8_t> bytes = SaveGraph(pRoot, &hr);
    EXPECT_EQ(hr, S_OK);
    return std::string(bytes.begin(), bytes.end());
}

// Builds a one-row image in memory and returns its archive bytes. Tests give the archive a
// different width from the plain file beside it, so the loaded width tells which of the two was
// read.
std::string ImageArchive(uint16_t uWidth)
{
    XImage* p = QorCreateInstance<XImage>();
    // A new object starts with no references, so this one makes the function its holder, and the
    // Release after saving destroys it.
    p->AddRef();
    p->m_eFormat = kImageFormat_A8;
    p->m_uWidth = uWidth;
    p->m_uHeight = 1;
    // The format and size are set before this call, which is given nothing but the image to work
    // from.
    XImage::AllocateMipLevels(p);
    // Differs from any name the tests request, so a loader that kept the stored name instead of
    // applying the requested one would be noticed.
    p->m_strName = "stored name";
    std::string bytes = Archive(p);
    p->Release();
    return bytes;
}

// A well-formed archive whose root is neither an image nor a graph set, for the cases where
// reading succeeds but the type is wrong.
std::string PaletteArchive()
{
    XPalette* p = QorCreateInstance<XPalette>();
    p->AddRef();
    std::string bytes = Archive(p);
    p->Release();
    return bytes;
}

// A handler that counts its requests and answers with new images (or with
// what the test sets).
class FakeHandler : public QorObject<IXResourceRequestHandler, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(FakeHandler)
    QOR_BEGIN_INTERFACE_MAP(FakeHandler)
        QOR_INTERFACE_ENTRY(IXResourceRequestHandler)
    QOR_END_INTERFACE_MAP()

public:
    QorClass* GetClass() override { return nullptr; }
    HRESULT RequestImage(const char* pszName, XImage** ppImage) override
    {
        // Recorded before the answer is chosen, so requests that go on to fail are counted too.
        // The name is kept exactly as it was passed, letter case included.
        m_Requests.push_back(std::string("image ") + pszName);
        *ppImage = nullptr;
        // Covers two cases: a failure code, and a success code that comes without an object. The
        // second lets a test check that the cache does not trust S_OK alone.
        if (XFAILED(m_hrAnswer) || !m_bGiveObject)
            return m_hrAnswer;
        *ppImage = QorCreateInstance<XImage>();
        (*ppImage)->AddRef();
        // The object leaves with one reference, which belongs to whoever made the request.
        return m_hrAnswer;
    }
    HRESULT RequestGraphSet(const char* pszName, IXSerializable** ppGraphSet) override
    {
        m_Requests.push_back(std::string("graph set ") + pszName);
        *ppGraphSet = nullptr;
        if (XFAILED(m_hrAnswer) || !m_bGiveObject)
            return m_hrAnswer;
        XPalette* pStandIn = QorCreateInstance<XPalette>(); // any object stands for a graph set here
        // As with images, the requester receives this single reference and must release it.
        pStandIn->AddRef();
        *ppGraphSet = pStandIn;
        return m_hrAnswer;
    }
    // Not recorded in m_Requests, so a call here would not show up in a test's list of requests.
    HRESULT RequestOther(const char*, XContainer** ppObject) override
    {
        *ppObject = nullptr;
        return E_NOTIMPL;
    }

    std::vector<std::string> m_Requests;
    // A failure code here takes precedence over m_bGiveObject: no object is made then, whatever
    // the flag says.
    HRESULT m_hrAnswer = S_OK;
    bool m_bGiveObject = true;
};

// Gives each test the cache singleton with a counting handler in place of the default one, and
// afterwards checks that no image, palette or material outlived the cache. A test must therefore
// release every reference it took, or TearDown reports the leak.
class ResourceCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pCache = QorGetSingleton<XResourceManager>();
        ASSERT_NE(m_pCache, nullptr);
        m_pCache->AddRef();
        m_pHandler = new FakeHandler;
        // The fixture's own reference keeps the handler alive while a test sets the cache's
        // handler to null and later puts this one back.
        m_pHandler->AddRef();
        m_pCache->SetRequestHandler(m_pHandler);
    }
    void TearDown() override
    {
        m_pHandler->Release();
        m_pCache->Release();
        // The instance counts can be checked only after this step, since a test may end with
        // objects still cached, and they live until the singleton lets them go. It also means the
        // next test begins with an empty cache.
        EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XResourceManager), S_OK);
        EXPECT_EQ(XImage::c_class.GetInstanceCount(), 0u);
        EXPECT_EQ(XPalette::c_class.GetInstanceCount(), 0u);
        EXPECT_EQ(XMaterial::c_class.GetInstanceCount(), 0u);
    }

    XResourceManager* m_pCache = nullptr;
    FakeHandler* m_pHandler = nullptr;
};
} // namespace

// Drives the handler directly, without a cache, so each request reads the disk again and sees the
// files as the test has just changed them.
TEST(XResourceRequestHandler, PrefersTheArchiveThenThePlainFile)
{
    TempDir dir;
    const std::string tga = dir.Write("pic.tga", GreyTga(2));
    // The archive sits beside the plain file under the same name with ".qor" added. Width 3 marks
    // the archive, width 2 the plain file.
    dir.Write("pic.tga.qor", ImageArchive(3));
    XResourceRequestHandler* pHandler = QorCreateInstance<XResourceRequestHandler>();
    ASSERT_NE(pHandler, nullptr);
    pHandler->AddRef();

    XImage* pImage = nullptr;
    ASSERT_EQ(pHandler->RequestImage(tga.c_str(), &pImage), S_OK);
    EXPECT_EQ(pImage->m_uWidth, 3);
    EXPECT_EQ(std::string(static_cast<const char*>(pImage->m_strName)), tga); // an archive's image is named as requested
    // The handler keeps no reference of its own; the one counted here is the caller's.
    EXPECT_EQ(Refs(pImage), 1u);
    pImage->Release();

    // An archive whose root is not an image: the plain file instead.
    dir.Write("pic.tga.qor", PaletteArchive());
    ASSERT_EQ(pHandler->RequestImage(tga.c_str(), &pImage), S_OK);
    EXPECT_EQ(pImage->m_uWidth, 2);
    EXPECT_EQ(std::string(static_cast<const char*>(pImage->m_strName)), "pic.tga"); // without its folders
    EXPECT_EQ(pImage->m_eFormat, kImageFormat_A8);
    EXPECT_EQ(Refs(pImage), 1u);
    pImage->Release();
    // The palette read from the rejected archive has been released again, not leaked on the way to
    // the plain file.
    EXPECT_EQ(XPalette::c_class.GetInstanceCount(), 0u);

    // No archive at all.
    std::filesystem::remove(dir.File("pic.tga.qor"));
    ASSERT_EQ(pHandler->RequestImage(tga.c_str(), &pImage), S_OK);
    EXPECT_EQ(pImage->m_uWidth, 2);
    pImage->Release();

    // A name of 251 characters or more goes straight to the plain file.
    std::filesystem::path deep = dir.Path() / std::string(120, 'a') / std::string(120, 'b');
    std::filesystem::create_directories(deep);
    const std::string longName = (deep / "pic.tga").string();
    ASSERT_GE(longName.size(), 251u);
    // Write takes a name relative to the temporary folder, so the folder's own path is taken off
    // first.
    dir.Write((deep / "pic.tga").lexically_relative(dir.Path()).string(), GreyTga(5));
    dir.Write((deep / "pic.tga.qor").lexically_relative(dir.Path()).string(), ImageArchive(7));
    ASSERT_EQ(pHandler->RequestImage(longName.c_str(), &pImage), S_OK);
    // Width 5 is the plain file. The archive beside it, of width 7, was passed over because of the
    // length of the name.
    EXPECT_EQ(pImage->m_uWidth, 5);
    pImage->Release();

    // Failures hand out nothing.
    dir.Write("pic.bmp", GreyTga(2));
    dir.Write("bad.tga", "not an image at all, not even close to one");
    struct Failure
    {
        std::string name;
        HRESULT hr;
    };
    for (const Failure& f : {Failure{dir.File("pic.bmp"), E_FAIL}, Failure{dir.File("bad.tga"), E_FAIL},
                             Failure{dir.File("missing.tga"), XE_STREAM_OPEN_FAILED}})
    {
        SCOPED_TRACE(f.name);
        AssertCatcher asserts;
        // Starts as a junk non-null pointer, so finding null afterwards proves that the handler
        // cleared the output itself on failure.
        pImage = reinterpret_cast<XImage*>(&pImage);
        EXPECT_EQ(pHandler->RequestImage(f.name.c_str(), &pImage), f.hr);
        EXPECT_EQ(pImage, nullptr);
    }
    EXPECT_EQ(XImage::c_class.GetInstanceCount(), 0u);

    // Graph sets come only from archives of exactly the name.
    IXSerializable* pGraphSet = nullptr;
    // A readable archive with the right name but an image as its root: the load works and the type
    // check refuses it.
    dir.Write("scene.rtg", ImageArchive(1));
    EXPECT_EQ(pHandler->RequestGraphSet(dir.File("scene.rtg").c_str(), &pGraphSet), E_FAIL);
    EXPECT_EQ(pGraphSet, nullptr);
    EXPECT_TRUE(XFAILED(pHandler->RequestGraphSet(dir.File("none.rtg").c_str(), &pGraphSet)));
    XContainer* pOther = nullptr;
    EXPECT_EQ(pHandler->RequestOther("x", &pOther), E_NOTIMPL);
    EXPECT_EQ(pOther, nullptr);

    // An archive whose root is a graph set is one.
    {
        // Create returns the set with a reference already held, unlike QorCreateInstance, so there
        // is no AddRef here and one Release below ends it.
        XGraphSet* pStored = XGraphSet::Create();
        XPalette* pGraph = QorCreateInstance<XPalette>();
        pGraph->AddRef();
        const GUID type = {0x1D2C3B4A, 0x5F6E, 0x7A8B, {0x9C, 0xAD, 0xBE, 0xCF, 0xD0, 0xE1, 0xF2, 0x03}};
        ASSERT_EQ(pStored->AddGraph(type, pGraph, "only"), S_OK);
        // The set holds the graph from here on, so the creator's reference is no longer needed.
        pGraph->Release();
        HRESULT hrSave = E_FAIL;
        const std::vector<uint8_t> setBytes = SaveGraph(pStored, &hrSave);
        ASSERT_EQ(hrSave, S_OK);
        pStored->Release();
        dir.Write("real.rtg", std::string(setBytes.begin(), setBytes.end()));
    }
    ASSERT_EQ(pHandler->RequestGraphSet(dir.File("real.rtg").c_str(), &pGraphSet), S_OK);
    ASSERT_NE(pGraphSet, nullptr);
    // The class is confirmed first because the static_cast below checks nothing at run time.
    ASSERT_EQ(pGraphSet->GetClass(), &XGraphSet::c_class);
    EXPECT_EQ(static_cast<XGraphSet*>(pGraphSet)->GetGraphCount(), 1u);
    pGraphSet->Release();
    EXPECT_EQ(XGraphSet::c_class.GetInstanceCount(), 0u);
    pHandler->Release();
    EXPECT_EQ(XImage::c_class.GetInstanceCount(), 0u);
}

TEST_F(ResourceCacheTest, ANameIsLoadedOnceWhateverItsCase)
{
    XImage* apImages[3] = {};
    ASSERT_EQ(m_pCache->GetImage("Sky.tga", &apImages[0]), S_OK);
    ASSERT_EQ(m_pCache->GetImage("Sky.tga", &apImages[1]), S_OK);
    ASSERT_EQ(m_pCache->GetImage("SKY.TGA", &apImages[2]), S_OK);
    // One request for three lookups, in the spelling used first; the upper-case lookup matched the
    // stored entry without reaching the handler.
    EXPECT_EQ(m_pHandler->m_Requests, std::vector<std::string>{"image Sky.tga"});
    EXPECT_EQ(apImages[1], apImages[0]);
    EXPECT_EQ(apImages[2], apImages[0]);
    // One reference for each caller, one for the cache.
    EXPECT_EQ(Refs(apImages[0]), 4u);
    for (XImage* p : apImages)
        p->Release();
    // The callers have released their references, yet the image is still counted, because the
    // cache's own reference keeps it.
    EXPECT_EQ(m_pCache->GetImageCount(), 1u);

    // Graph sets follow the same rule.
    IXSerializable* apSets[2] = {};
    ASSERT_EQ(m_pCache->GetGraphSet("Level.rtg", &apSets[0]), S_OK);
    ASSERT_EQ(m_pCache->GetGraphSet("level.RTG", &apSets[1]), S_OK);
    EXPECT_EQ(apSets[0], apSets[1]);
    // Two callers and the cache make three.
    EXPECT_EQ(Refs(apSets[0]), 3u);
    for (IXSerializable* p : apSets)
        p->Release();
    // The list now holds one image request and one graph set request; the second spelling of the
    // set added none.
    EXPECT_EQ(m_pHandler->m_Requests.size(), 2u);
}

TEST_F(ResourceCacheTest, FailedRequestsCacheNothing)
{
    struct Case
    {
        const char* pszName;
        bool bHandler, bGiveObject;
        HRESULT hrAnswer, hr;
    };
    // The handler's own failure code is passed on unchanged, while a missing handler and a success
    // without an object both become E_FAIL. Images and graph sets are expected to behave alike, so
    // one row serves both.
    const Case aCases[] = {
        {"no handler", false, true, S_OK, E_FAIL},
        {"the handler fails", true, true, E_OUTOFMEMORY, E_OUTOFMEMORY},
        {"success without an image", true, false, S_OK, E_FAIL},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        m_pCache->SetRequestHandler(c.bHandler ? m_pHandler : nullptr);
        m_pHandler->m_hrAnswer = c.hrAnswer;
        m_pHandler->m_bGiveObject = c.bGiveObject;
        XImage* pImage = nullptr;
        IXSerializable* pSet = nullptr;
        EXPECT_EQ(m_pCache->GetImage("a.tga", &pImage), c.hr);
        EXPECT_EQ(m_pCache->GetGraphSet("a.rtg", &pSet), c.hr);
        EXPECT_EQ(pImage, nullptr);
        EXPECT_EQ(pSet, nullptr);
        // Both counts are unsigned, so the sum is zero only if neither kind was cached.
        EXPECT_EQ(m_pCache->GetImageCount() + m_pCache->GetGraphSetCount(), 0u);
    }
    // Created after the loop, so the count of 4 below belongs to the four calls with null
    // arguments alone.
    AssertCatcher asserts;
    XImage* pImage = nullptr;
    EXPECT_EQ(m_pCache->GetImage(nullptr, &pImage), E_INVALIDARG);
    EXPECT_EQ(m_pCache->GetImage("x", nullptr), E_INVALIDARG);
    EXPECT_EQ(m_pCache->AddImage("x", nullptr), E_INVALIDARG);
    EXPECT_EQ(m_pCache->AddGraphSet(nullptr, pImage), E_INVALIDARG);
    EXPECT_EQ(asserts.Count(), 4u);
}

// GetResource picks the route from the extension, ignoring letter case: image and graph set
// extensions go through the handler, while ".qor" files are loaded without asking it.
TEST_F(ResourceCacheTest, ResourcesAreFoundByTheirExtension)
{
    TempDir dir;
    const std::string image = dir.Write("tex.qor", ImageArchive(4));
    const std::string other = dir.Write("pal.qor", PaletteArchive());
    struct Case
    {
        std::string name;
        HRESULT hr;
        const char* pszRequest; // what reached the handler, if anything
    };
    // The two rejections differ: a name with no extension gives E_FAIL, one with an extension that
    // has no route gives E_INVALIDARG. For "pal.qor" the file loads, but a palette is neither of
    // the cached kinds.
    const Case aCases[] = {
        {"Rock.TGA", S_OK, "image Rock.TGA"},
        {"Scan.tiff", S_OK, "image Scan.tiff"},
        {"Cave.Rtg", S_OK, "graph set Cave.Rtg"},
        {"noextension", E_FAIL, nullptr},
        {"picture.bmp", E_INVALIDARG, nullptr},
        {image, S_OK, nullptr},
        {other, E_FAIL, nullptr},
        {dir.File("missing.qor"), XE_STREAM_OPEN_FAILED, nullptr},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.name);
        m_pHandler->m_Requests.clear();
        IXSerializable* pObject = nullptr;
        // Taken before the call because entries from earlier rows stay cached; a success must add
        // exactly one and a failure none.
        const size_t nCached = m_pCache->GetImageCount() + m_pCache->GetGraphSetCount();
        EXPECT_EQ(m_pCache->GetResource(c.name.c_str(), &pObject), c.hr);
        EXPECT_EQ(pObject != nullptr, XSUCCEEDED(c.hr));
        EXPECT_EQ(m_pHandler->m_Requests,
                  c.pszRequest ? std::vector<std::string>{c.pszRequest} : std::vector<std::string>{});
        EXPECT_EQ(m_pCache->GetImageCount() + m_pCache->GetGraphSetCount(), nCached + (pObject ? 1 : 0));
        if (pObject)
        {
            // One reference for the caller and one for the cache.
            EXPECT_EQ(Refs(pObject), 2u);
            // Asked again, from the cache, with a reference of its own.
            IXSerializable* pAgain = nullptr;
            EXPECT_EQ(m_pCache->GetResource(c.name.c_str(), &pAgain), S_OK);
            EXPECT_EQ(pAgain, pObject);
            pAgain->Release();
            pObject->Release();
        }
    }
    IXSerializable* pObject = nullptr;
    ASSERT_EQ(m_pCache->GetResource(image.c_str(), &pObject), S_OK);
    // The loop has already cached this name; width 4 shows that the object is the one stored in
    // the archive.
    EXPECT_EQ(static_cast<XImage*>(pObject)->m_uWidth, 4);
    pObject->Release();
}

TEST_F(ResourceCacheTest, EqualAttributesShareOnePooledObject)
{
    XMaterial* pFirst = QorCreateInstance<XMaterial>();
    XMaterial* pSecond = QorCreateInstance<XMaterial>();
    XMaterial* pOther = QorCreateInstance<XMaterial>();
    for (XMaterial* p : {pFirst, pSecond, pOther})
        p->AddRef();
    // The other two keep their default values and so compare equal; this one colour is enough to
    // make the third a separate entry.
    pOther->m_Diffuse = XColor4f{1.0f, 0.0f, 0.0f, 1.0f};

    XAttribute* pA = m_pCache->ShareAttribute(pFirst);
    XAttribute* pB = m_pCache->ShareAttribute(pSecond);
    XAttribute* pC = m_pCache->ShareAttribute(pOther);
    // The first of several equal attributes becomes the pooled one, and later equal ones are
    // answered with it.
    EXPECT_EQ(pA, pFirst);
    EXPECT_EQ(pB, pFirst);
    EXPECT_EQ(pC, pOther);
    EXPECT_EQ(m_pCache->GetSharedAttributeCount(), 2u);
    // The creator's, the pool's and one per answer.
    EXPECT_EQ(Refs(pFirst), 4u);
    // Its equal was already pooled, so the pool took no reference to this one and its creator can
    // simply drop it.
    EXPECT_EQ(Refs(pSecond), 1u);
    for (XAttribute* p : {pA, pB, pC})
        p->Release();
    for (XMaterial* p : {pFirst, pSecond, pOther})
        p->Release();
    // Only the pool holds them now.
    EXPECT_EQ(m_pCache->Purge(false), S_OK);
    EXPECT_EQ(m_pCache->GetSharedAttributeCount(), 0u);
}

TEST_F(ResourceCacheTest, PurgeDropsOnlyWhatTheCacheAloneHolds)
{
    XImage* pHeld = nullptr;
    XImage* pDropped = nullptr;
    ASSERT_EQ(m_pCache->GetImage("held.tga", &pHeld), S_OK);
    ASSERT_EQ(m_pCache->GetImage("dropped.tga", &pDropped), S_OK);
    // The cache is now the sole holder, which is what makes an entry eligible for a plain purge.
    pDropped->Release();
    XMaterial* pMaterial = QorCreateInstance<XMaterial>();
    pMaterial->AddRef();
    // The answer carries a reference of its own, released at once; the creator's and the pool's
    // remain.
    m_pCache->ShareAttribute(pMaterial)->Release();
    IXSerializable* pSet = nullptr;
    ASSERT_EQ(m_pCache->GetGraphSet("set.rtg", &pSet), S_OK);
    pSet->Release();

    EXPECT_EQ(m_pCache->Purge(false), S_OK);
    EXPECT_EQ(m_pCache->GetImageCount(), 1u);
    EXPECT_EQ(m_pCache->GetGraphSetCount(), 0u);
    EXPECT_EQ(m_pCache->GetSharedAttributeCount(), 1u); // its creator holds it still
    EXPECT_EQ(Refs(pHeld), 2u);
    XImage* pAgain = nullptr;
    // The lookup still returns the same object after the purge, so the entry stayed findable under
    // its name and not merely alive.
    ASSERT_EQ(m_pCache->GetImage("HELD.tga", &pAgain), S_OK);
    EXPECT_EQ(pAgain, pHeld);
    pAgain->Release();

    // Releasing everything first lets the cache forget images still held
    // elsewhere; their holders keep them alive.
    EXPECT_EQ(m_pCache->Purge(true), S_OK);
    EXPECT_EQ(m_pCache->GetImageCount(), 0u);
    EXPECT_EQ(Refs(pHeld), 1u);
    // Even this purge leaves the pooled material, since its creator still holds a reference.
    EXPECT_EQ(m_pCache->GetSharedAttributeCount(), 1u);
    pHeld->Release();
    pMaterial->Release();
    // With the creator gone the pool is the last holder, so a plain purge is now enough.
    EXPECT_EQ(m_pCache->Purge(false), S_OK);
    EXPECT_EQ(m_pCache->GetSharedAttributeCount(), 0u);
}

TEST(XResourceManager, RenderStateDefaultsAreOfferedToTheSharedPool)
{
    // A fresh process-wide render-state part makes its defaults while the
    // cache exists: an equal attribute shared later is the default.
    XStateManagerSingleton::Destroy();
    // The order matters: the cache has to exist before the render-state part is made and synced,
    // or the defaults could not be offered to its pool.
    XResourceManager* pCache = QorGetSingleton<XResourceManager>();
    ASSERT_NE(pCache, nullptr);
    pCache->AddRef();
    XStateManagerSingleton* pStates = XStateManagerSingleton::Get();
    pStates->Sync();
    XAttribute* pDefault =
        pStates->GetDefaultState(XStateManagerSingleton::GetAttributeIndex(XCullFace::c_class.GetContainerId()));
    ASSERT_NE(pDefault, nullptr);
    // Left at its default values, so it equals the default state without being the same object.
    XCullFace* pEqual = QorCreateInstance<XCullFace>();
    pEqual->AddRef();
    XAttribute* pShared = pCache->ShareAttribute(pEqual);
    EXPECT_EQ(pShared, pDefault);
    pShared->Release();
    pEqual->Release();
    pCache->Release();
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XResourceManager), S_OK);
    // The default is known to the shared pool and to the render-state part, so the instance count
    // is checked after both have been released.
    XStateManagerSingleton::Destroy();
    EXPECT_EQ(XCullFace::c_class.GetInstanceCount(), 0u);
}

TEST(XResourceManager, TheDefaultHandlerLoadsAndTheCacheKeeps)
{
    TempDir dir;
    const std::string tga = dir.Write("font.tga", GreyTga(6));
    XResourceManager* pCache = QorGetSingleton<XResourceManager>();
    ASSERT_NE(pCache, nullptr);
    pCache->AddRef();
    XImage* pImage = nullptr;
    // No request handler is set here, so the request goes to the one the cache starts with.
    ASSERT_EQ(pCache->GetImage(tga.c_str(), &pImage), S_OK);
    EXPECT_EQ(pImage->m_uWidth, 6);
    // The image is named without its folders, yet the second lookup by full path finds it: the
    // cache goes by the requested name, not by the image's own.
    EXPECT_EQ(std::string(static_cast<const char*>(pImage->m_strName)), "font.tga");
    // With the file gone, the second answer can come only from the cache.
    std::filesystem::remove(tga);
    XImage* pAgain = nullptr;
    ASSERT_EQ(pCache->GetImage(tga.c_str(), &pAgain), S_OK);
    EXPECT_EQ(pAgain, pImage);
    pAgain->Release();
    pImage->Release();
    pCache->Release();
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XResourceManager), S_OK);
    EXPECT_EQ(XImage::c_class.GetInstanceCount(), 0u);
}
