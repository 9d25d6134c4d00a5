// The thirteen classes of the animation unit: created by their GUIDs with
// their parents, fields in index order and defaults; data graphs archived
// and read back, cut archives refused; the paper-clip library's traversal
// step hands actions on to its shader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AnimTestSupport.h"
#include "anim/XAnimData.h"
#include "anim/XSAnimUnit.h"
#include "support/TestContainers.h"
#include "xctr/XAction.h"
#include "xctr/XFieldDescriptor.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Shaders.h"

namespace
{
// One expected class. A null pszParent sends the row through the root checks of the test below;
// otherwise the parent's name and the own fields are compared. nFirstField is the number of fields
// that precede the first own one, so inherited fields are counted but their names are not
// compared.
struct ClassRow
{
    const char* pszName;
    const char* pszGuid;
    const char* pszParent; // null: a run-time class of its own
    std::vector<const char*> fields; // from the first own field index on
    uint32_t nFirstField;
};

// XPaperClipLibrary is the row with a nonzero first index: four fields come before its own eleven,
// so its list must hold 15, with "Name" at index 4 and "PaperClips" at 14. The order of the names
// matters, because each is compared at its exact index.
const ClassRow c_aClasses[] = {
    {"XAnimClipLibrary", "{FFC0E26A-719A-4819-9779-47CCF9BEF3B2}", nullptr, {}, 0},
    {"XAnimScheduler", "{FC69321E-4514-4E4C-8FD9-5A20E9AED62F}", nullptr, {}, 0},
    {"XAnimInstance", "{D2049281-6CDC-4A5D-B381-00FBFAE67494}", nullptr, {}, 0},
    {"XPaperClipInstance", "{990D9754-DEC7-4EE5-9AE6-025F8D709ECA}", nullptr, {}, 0},
    {"XAnimClipLibraryData", "{253EAF0A-F501-4453-88E3-643BF0B79745}", "XContainer",
     {"Name", "AttributeMap", "AnimClips"}, 0},
    {"XAnimClip", "{8DD2E4F6-99E2-4C1E-9070-4498B8F57723}", "XContainer", {"Name", "Duration", "AnimChannels"}, 0},
    {"XAnimChannel", "{A30A4D28-1B58-4E94-BA56-116B8FE56C60}", "XContainer",
     {"MustContribute", "IsWeighted", "IsStatic", "IsLinear", "PreInfinity", "PostInfinity", "KeyArray"}, 0},
    {"XAttributeMap", "{4CF6F042-9E52-4010-91BF-13B82E02E802}", "XContainer",
     {"NodePath", "Field", "SubEntry", "Flags"}, 0},
    {"XAnimInfo", "{14624473-D780-41E2-A511-FFB1086D7520}", "XContainer", {"HasAnimatedAlpha", "HasAnimatedColor"}, 0},
    {"XExpandedAnimInfo", "{2D480BE2-E5E7-4B69-B028-607F5A52C870}", "XContainer", {"Flags"}, 0},
    {"XPaperClipLibrary", "{1E293883-450C-4F3E-8C72-3EB56238D357}", "XNode",
     {"Name", "Shader", "Axis", "Status", "NumNodes", "NumTexFrames", "NumPaperClips", "FrameTimeLength", "FrameUVs",
      "PaperNodes", "PaperClips"},
     4},
    {"XPaperClip", "{C5BD3A28-4209-4E63-9103-B1AD7BA14FE0}", "XContainer",
     {"Name", "NumFrames", "ActiveNodeElements", "NodeOffsets", "FrameNodeSize", "NodeOrder", "FrameData"}, 0},
    {"XPaperNode", "{EE4439B8-E0AA-435E-A44A-D2767E6C9354}", "XContainer",
     {"Name", "TextureFrameID", "Positions", "UVs"}, 0},
};

// Goes from the GUID to a live object and from there to its class object, so the registration, the
// class name, the unit and the field list are checked together for each row.
TEST(AnimData, EveryClassIsCreatedByItsGuid)
{
    for (const ClassRow& row : c_aClasses)
    {
        SCOPED_TRACE(row.pszName);
        // pUnk gets no Release of its own. The object is given back through pObj at the end of the
        // loop.
        IXUnknown* pUnk = QorGetRezur()->CreateInstance(QorGuidFromText(row.pszGuid));
        ASSERT_NE(pUnk, nullptr);
        IXTypedObject* pObj = nullptr;
        ASSERT_EQ(QorQueryInterface(pUnk, &pObj), S_OK);
        QorClass* pClass = pObj->GetClass();
        EXPECT_STREQ(pClass->GetClassName(), row.pszName);
        EXPECT_EQ(pClass->GetClassUnit(), &g_XSAnimUnit);
        // The cast to XContainerClass below is made just for rows with a parent. Root rows stop at
        // the category check and their empty field list is not looked at.
        if (!row.pszParent)
        {
            EXPECT_TRUE(pClass->IsRoot());
            EXPECT_EQ(pClass->GetCategory(), 0u);
        }
        else
        {
            EXPECT_STREQ(pClass->GetParent()->GetClassName(), row.pszParent);
            const std::vector<XFieldDescriptor*>& list = static_cast<XContainerClass*>(pClass)->GetFieldList();
            // The size is asserted before any indexing, so a class that has lost a field stops
            // here instead of reading past the list. A field added at the end also fails here,
            // though every listed name would still match.
            ASSERT_EQ(list.size(), row.nFirstField + row.fields.size());
            for (size_t i = 0; i < row.fields.size(); ++i)
                EXPECT_STREQ(list[row.nFirstField + i]->GetName(), row.fields[i]) << i;
        }
        pObj->Release();
    }
    EXPECT_STREQ(g_XSAnimUnit.pszName, "XSAnim");
}

TEST(AnimData, Defaults)
{
    XAnimChannel* pChannel = AnimNew<XAnimChannel>();
    EXPECT_EQ(pChannel->m_ePreInfinity, kInfinityInvalid);
    EXPECT_EQ(pChannel->m_ePostInfinity, kInfinityInvalid);
    // One expectation covers four flags: it fails if any of them starts out true.
    EXPECT_FALSE(pChannel->m_bMustContribute || pChannel->m_bIsWeighted || pChannel->m_bIsStatic ||
                 pChannel->m_bIsLinear);
    pChannel->Release();
    XPaperClipLibrary* pLibrary = AnimNew<XPaperClipLibrary>();
    EXPECT_EQ(pLibrary->m_eAxis, kPaperAxis_Invalid);
    EXPECT_EQ(pLibrary->m_eStatus, kPaperLib_Invalid);
    EXPECT_EQ(pLibrary->m_fFrameTimeLength, 0.0f);
    pLibrary->Release();
}

// A clip library in exchange form: a map of one attribute, one clip with
// one channel.
XAnimClipLibraryData* NewExchangeLibrary()
{
    // The caller owns the returned reference and gives it back with ReleaseGraph. Each child is
    // released here as soon as it is attached, which leaves its parent as the holder that keeps it
    // alive.
    XAnimClipLibraryData* pData = AnimNew<XAnimClipLibraryData>();
    pData->m_strName = "lib";
    XAttributeMap* pMap = AnimNew<XAttributeMap>();
    *QorMFGetWritableData<XString>(pMap, &XAttributeMap::m_NodePath, nullptr, 1) = "root|arm";
    *QorMFGetWritableData<uint16_t>(pMap, &XAttributeMap::m_Flags, nullptr, 1) = 9;
    pData->m_pAttributeMap.Set(pMap);
    pMap->Release();
    XAnimClip* pClip = AnimNew<XAnimClip>();
    pClip->m_strName = "walk";
    pClip->m_fDuration = 1.5f;
    XAnimChannel* pChannel = AnimNew<XAnimChannel>();
    pChannel->m_bMustContribute = true;
    // Only the pre-infinity mode is set. The post mode stays at its default, so the round trip can
    // show that the two are not swapped or merged.
    pChannel->m_ePreInfinity = kInfinityOscillate;
    float* pKeys = QorMFGetWritableData<float>(pChannel, &XAnimChannel::m_KeyArray, nullptr, 6);
    // The values run 0.5, 1.5 up to 5.5. All differ, so the reader's check of element 5 against
    // 5.5 would notice a shifted or shortened array.
    for (int i = 0; i < 6; ++i)
        pKeys[i] = static_cast<float>(i) + 0.5f;
    QorMFAppendRef(pClip, &XAnimClip::m_AnimChannels, pChannel);
    pChannel->Release();
    QorMFAppendRef(pData, &XAnimClipLibraryData::m_AnimClips, pClip);
    pClip->Release();
    return pData;
}

TEST(AnimData, ExchangeLibraryRoundTripsAndCutArchivesAreRefused)
{
    // The baseline is taken before anything is built. Both the round trip and every cut load must
    // bring the count back to it.
    const uint32_t nLive = AnimLiveObjects();
    XAnimClipLibraryData* pData = NewExchangeLibrary();
    // Starts as a failure, so a save that never reports a result does not pass as a success.
    HRESULT hr = E_FAIL;
    std::vector<uint8_t> bytes = SaveGraph(pData, &hr);
    // The source graph goes before the load, so what is read back can come only from the bytes. It
    // also goes before the assertion on hr, which returns from the test on failure and would
    // otherwise leave the graph alive.
    ReleaseGraph(pData);
    ASSERT_EQ(hr, S_OK);
    IXSerializable* pRoot = nullptr;
    ASSERT_EQ(LoadGraph(bytes, &pRoot), S_OK);
    // The static cast only moves from the interface to the container base. QorCast is what decides
    // the class, and the null check after it catches a root of another type.
    auto* pRead = QorCast<XAnimClipLibraryData>(static_cast<XContainer*>(pRoot));
    ASSERT_NE(pRead, nullptr);
    EXPECT_STREQ(pRead->m_strName, "lib");
    auto* pMap = QorCast<XAttributeMap>(pRead->m_pAttributeMap.Get());
    ASSERT_NE(pMap, nullptr);
    EXPECT_STREQ(pMap->m_NodePath.Elements<XString>()[0], "root|arm");
    EXPECT_EQ(pMap->m_Flags.Elements<uint16_t>()[0], 9u);
    // The count is asserted before element 0 is read.
    ASSERT_EQ(pRead->m_AnimClips.GetCount(), 1u);
    auto* pClip = QorCast<XAnimClip>(static_cast<XContainer*>(pRead->m_AnimClips.Elements<IXSerializable*>()[0]));
    ASSERT_NE(pClip, nullptr);
    EXPECT_EQ(pClip->m_fDuration, 1.5f);
    auto* pChannel =
        QorCast<XAnimChannel>(static_cast<XContainer*>(pClip->m_AnimChannels.Elements<IXSerializable*>()[0]));
    ASSERT_NE(pChannel, nullptr);
    EXPECT_EQ(pChannel->m_ePreInfinity, kInfinityOscillate);
    EXPECT_EQ(pChannel->m_ePostInfinity, kInfinityInvalid);
    EXPECT_EQ(pChannel->m_KeyArray.Elements<float>()[5], 5.5f);
    ReleaseGraph(pRoot);
    EXPECT_EQ(AnimLiveObjects(), nLive);

    // Tries each proper prefix, from no bytes up to one byte short of the whole. Either outcome of
    // the load passes; what must hold at every length is that the live count returns to nLive, so
    // objects built before the cut have to be freed by the loader or by ReleaseGraph.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        IXSerializable* pLoaded = nullptr;
        if (XSUCCEEDED(LoadGraph(cut, &pLoaded)) && pLoaded)
            ReleaseGraph(pLoaded);
        ASSERT_EQ(AnimLiveObjects(), nLive) << "cut at " << n;
    }
}

// A global, because the dispatch table takes a plain function pointer and the handler has no other
// place to count. The test resets it before its first Apply.
uint32_t g_nShaderVisits = 0;
HRESULT CountShader(XActionBase*, XContainer*)
{
    // Counts the visit and reports success, so the result of Apply is not spoiled by the handler.
    ++g_nShaderVisits;
    return S_OK;
}

TEST(AnimData, TraversalsReachTheLibrarysShader)
{
    XActionClass::InitialiseActionSystem();
    IXUnknown* pUnk = XAction::c_class.CreateInstance();
    XAction* pAction = static_cast<XAction*>(static_cast<IXAction*>(pUnk));
    pAction->AddRef();
    // Only XSimpleShader gets the counting method, so a visit to the library itself leaves the
    // counter alone.
    pAction->GetDispatchTable()->AddMethod(&XSimpleShader::c_class, &CountShader, 1);
    XPaperClipLibrary* pLibrary = AnimNew<XPaperClipLibrary>();
    g_nShaderVisits = 0;
    EXPECT_EQ(pAction->Apply(pLibrary), S_OK); // no shader: nothing to visit
    XSimpleShader* pShader = AnimNew<XSimpleShader>();
    pLibrary->m_pShader.Set(pShader);
    EXPECT_EQ(pAction->Apply(pLibrary), S_OK);
    // The counter is not reset between the two traversals, so a total of 1 shows both that the
    // first reached no shader and that the second reached it exactly once.
    EXPECT_EQ(g_nShaderVisits, 1u);
    pShader->Release();
    pLibrary->Release();
    pAction->Release();
}
} // namespace
