// The clip library: building, sorting and culling in memory, the culled
// layout written and read back, the full layout culled as it is read, and
// archives with bad counts or indices refused cleanly.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AnimTestSupport.h"
#include "support/AssertCatcher.h"
#include "xbase/IXObjectOutputStream.h"

namespace
{
// Writes whatever its steps write, archived under the clip library's class:
// the reader then reads these bytes as a clip library.
class RawLibraryWriter : public XAnimClipLibrary
{
public:
    // Filling only queues steps; they run in order when the archive calls Write. That is after the
    // helper calls have returned, so each lambda keeps its value by copy.
    typedef std::function<HRESULT(IXObjectOutputStream*)> Step;
    std::vector<Step> steps;

    // Replaces the library's own Write, and with it the refusal to save a library that is not
    // culled. The first failing step ends the write and its result is passed on.
    HRESULT Write(IXObjectOutputStream* pStream) override
    {
        for (const Step& step : steps)
        {
            HRESULT hr = step(pStream);
            if (XFAILED(hr))
                return hr;
        }
        return S_OK;
    }
    void U8(uint8_t u)
    {
        steps.push_back([u](IXObjectOutputStream* p) { return p->WriteUint8(u, nullptr, false); });
    }
    void U16(uint16_t u)
    {
        steps.push_back([u](IXObjectOutputStream* p) { return p->WriteUint16(u, nullptr, false); });
    }
    void U32(uint32_t u)
    {
        steps.push_back([u](IXObjectOutputStream* p) { return p->WriteUint32(u, nullptr, false); });
    }
    void F32(float f)
    {
        steps.push_back([f](IXObjectOutputStream* p) { return p->WriteFloat32(f, nullptr, false); });
    }
    void Bool(bool b)
    {
        steps.push_back([b](IXObjectOutputStream* p) { return p->WriteBool(b, nullptr, false); });
    }
    void Str(const char* psz)
    {
        // Copied into a std::string because the caller's text may be gone when the step runs.
        std::string s(psz);
        steps.push_back([s](IXObjectOutputStream* p) {
            XString x(s.c_str());
            return p->WriteString(&x, nullptr, false);
        });
    }
    void Attribute(const char* pszPath, uint8_t uField, uint8_t uSubEntry, uint16_t uFlags = 0)
    {
        // The bytes go field, flags, component, path, which is not the order of the parameters.
        U8(uField);
        U16(uFlags);
        U8(uSubEntry);
        Str(pszPath);
    }
    // Flags, then (culled layout only) the attribute, then infinities and keys.
    void Channel(bool bContributes, int32_t nAttribute, std::vector<XAnimKey> keys, uint32_t nKeyCount = ~0u)
    {
        // The first flag is the contributing one. In the full layout nAttribute is -1 and the
        // index is left out, since a channel's place tells its attribute.
        Bool(bContributes);
        Bool(false);
        Bool(false);
        Bool(false);
        if (nAttribute >= 0)
            U16(static_cast<uint16_t>(nAttribute));
        // The infinity after the last key comes first: FullLayoutIsCulledAsItIsRead reads this
        // pair back as post cycle and pre oscillate.
        U32(kInfinityCycle);
        U32(kInfinityOscillate);
        // nKeyCount lets a test claim a count that the keys do not bear out, such as 2 with one
        // key present; ~0u stands for the true count.
        U32(nKeyCount == ~0u ? static_cast<uint32_t>(keys.size()) : nKeyCount);
        for (const XAnimKey& k : keys)
            for (float f : {k.fInTanX, k.fInTanY, k.fOutTanX, k.fOutTanY, k.fTime, k.fValue})
                F32(f);
    }
};

// Bytes of an archive whose root the writer fills.
std::vector<uint8_t> RawArchive(const std::function<void(RawLibraryWriter&)>& fill)
{
    RawLibraryWriter* pWriter = new RawLibraryWriter;
    pWriter->AddRef();
    fill(*pWriter);
    HRESULT hr = E_FAIL;
    std::vector<uint8_t> bytes = SaveLibrary(pWriter, &hr);
    EXPECT_EQ(hr, S_OK);
    pWriter->Release();
    return bytes;
}

// A library of three attributes (paths B, A, A) and two clips in the full
// layout, built in memory.
XAnimClipLibrary* BuildLibrary()
{
    // The caller gets the one reference. Attributes and clips are out of order, which gives
    // Optimise something to move: B is first although both A entries sort before it, and walk goes
    // in before idle.
    XAnimClipLibrary* pLibrary = new XAnimClipLibrary;
    pLibrary->AddRef();
    pLibrary->SetName("Grub");
    pLibrary->SetAttributeCount(3);
    *pLibrary->GetAttribute(0) = {"B", 2, 0, 8};
    *pLibrary->GetAttribute(1) = {"A", 2, 1, 0};
    *pLibrary->GetAttribute(2) = {"A", 2, 0, 16};
    std::vector<XAnimCurve>* pCurves = nullptr;
    // AddClip sets pCurves to the new clip's list, which here already holds one curve for each
    // attribute; the pointer is used only until the next AddClip.
    pLibrary->AddClip({"walk", 2.0f}, &pCurves);
    (*pCurves)[0] = Curve(0, {Key(0, 10), Key(2, 20)});
    (*pCurves)[1] = Curve(0, {Key(0, 1), Key(1, 2)});
    (*pCurves)[1].SetPostInfinity(kInfinityOscillate);
    (*pCurves)[1].SetPreInfinity(kInfinityInvalid);
    (*pCurves)[2] = Curve(0, {}); // no keys: culled
    pLibrary->AddClip({"idle", 1.0f}, &pCurves);
    (*pCurves)[2] = Curve(0, {Key(0, 5), Key(1, 6, 1, 1)});
    (*pCurves)[0].Set(XAnimCurve::kMustContribute, false); // culled
    (*pCurves)[0].Keys = {Key(0, 1)};
    return pLibrary;
}

// Sorting takes the three attributes from B/0, A/1, A/0 to A/0, A/1, B/0, so old index 0 becomes
// 2, 1 stays and 2 becomes 0. The curve tags checked below follow from this.
TEST(AnimClipLibrary, OptimiseSortsAndCulls)
{
    XAnimClipLibrary* pLibrary = BuildLibrary();
    ASSERT_EQ(pLibrary->Optimise(), S_OK);
    ASSERT_TRUE(pLibrary->IsCulled());
    // "A" component 0, "A" component 1, "B".
    const char* apszPath[] = {"A", "A", "B"};
    const uint8_t auSub[] = {0, 1, 0};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(pLibrary->GetAttribute(i)->NodePath, apszPath[i]);
        EXPECT_EQ(pLibrary->GetAttribute(i)->SubEntry, auSub[i]);
    }
    // Equal paths share one string.
    EXPECT_EQ(static_cast<const char*>(pLibrary->GetAttribute(0)->NodePath),
              static_cast<const char*>(pLibrary->GetAttribute(1)->NodePath));
    // Clips by name: idle, walk; each keeps its contributing curves, tagged
    // with the attribute they follow after the sort.
    ASSERT_EQ(pLibrary->GetClipCount(), 2u);
    EXPECT_STREQ(pLibrary->GetClipInfo(0)->Name, "idle");
    ASSERT_EQ(pLibrary->GetClipCurves(0)->size(), 1u);
    EXPECT_EQ((*pLibrary->GetClipCurves(0))[0].uAttribute, 0u);
    EXPECT_EQ((*pLibrary->GetClipCurves(0))[0].Keys[1].fValue, 6.0f);
    // Walk loses its empty curve 2. Old curve 1 comes first with tag 1, then old curve 0 with tag
    // 2, whose last key is 20.
    ASSERT_EQ(pLibrary->GetClipCurves(1)->size(), 2u);
    EXPECT_EQ((*pLibrary->GetClipCurves(1))[0].uAttribute, 1u);
    EXPECT_EQ((*pLibrary->GetClipCurves(1))[1].uAttribute, 2u);
    EXPECT_EQ((*pLibrary->GetClipCurves(1))[1].Keys[1].fValue, 20.0f);
    // A second call sorts again (nothing moves) and does not cull again.
    EXPECT_EQ(pLibrary->Optimise(), S_OK);
    EXPECT_EQ(pLibrary->GetClipCurves(1)->size(), 2u);
    pLibrary->Release();
}

TEST(AnimClipLibrary, CulledLibraryRoundTrips)
{
    // Taken before anything is built and compared after both libraries are released, so an object
    // left over by saving or reading shows up.
    const uint32_t nLive = AnimLiveObjects();
    XAnimClipLibrary* pLibrary = BuildLibrary();
    {
        AssertCatcher catcher;
        HRESULT hr = S_OK;
        SaveLibrary(pLibrary, &hr);
        EXPECT_EQ(hr, E_NOTIMPL); // not culled yet
        EXPECT_TRUE(catcher.Saw("call Optimise before saving"));
    }
    ASSERT_EQ(pLibrary->Optimise(), S_OK);
    HRESULT hr = E_FAIL;
    std::vector<uint8_t> bytes = SaveLibrary(pLibrary, &hr);
    ASSERT_EQ(hr, S_OK);
    XAnimClipLibrary* pRead = LoadLibrary(bytes, &hr);
    ASSERT_NE(pRead, nullptr);
    EXPECT_TRUE(pRead->IsCulled());
    EXPECT_STREQ(pRead->GetLibraryInfo()->Name, "Grub");
    ASSERT_EQ(pRead->GetAttributeCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const XAnimAttributeDesc& a = *pLibrary->GetAttribute(i);
        const XAnimAttributeDesc& b = *pRead->GetAttribute(i);
        EXPECT_STREQ(a.NodePath, b.NodePath);
        EXPECT_EQ(a.Field, b.Field);
        EXPECT_EQ(a.SubEntry, b.SubEntry);
        EXPECT_EQ(a.Flags, b.Flags);
    }
    ASSERT_EQ(pRead->GetClipCount(), 2u);
    for (uint32_t c = 0; c < 2; ++c)
    {
        EXPECT_STREQ(pRead->GetClipInfo(c)->Name, pLibrary->GetClipInfo(c)->Name);
        EXPECT_EQ(pRead->GetClipInfo(c)->fLength, pLibrary->GetClipInfo(c)->fLength);
        const std::vector<XAnimCurve>& a = *pLibrary->GetClipCurves(c);
        const std::vector<XAnimCurve>& b = *pRead->GetClipCurves(c);
        ASSERT_EQ(a.size(), b.size());
        for (size_t k = 0; k < a.size(); ++k)
        {
            EXPECT_EQ(a[k].uFlags, b[k].uFlags);
            EXPECT_EQ(a[k].uAttribute, b[k].uAttribute);
            EXPECT_EQ(a[k].GetPreInfinity(), b[k].GetPreInfinity());
            EXPECT_EQ(a[k].GetPostInfinity(), b[k].GetPostInfinity());
            ASSERT_EQ(a[k].Keys.size(), b[k].Keys.size());
            // The bytes are compared, so the floats have to come back bit for bit. The ASSERT on
            // the key counts keeps memcmp within b.
            EXPECT_EQ(0, std::memcmp(a[k].Keys.data(), b[k].Keys.data(), a[k].Keys.size() * sizeof(XAnimKey)));
        }
    }
    // Infinities 4 and 5 survive.
    EXPECT_EQ((*pRead->GetClipCurves(1))[0].GetPostInfinity(), kInfinityOscillate);
    // Walk's curve on A component 1 got these values in BuildLibrary; kInfinityInvalid too is kept
    // as it was and not replaced by a default.
    EXPECT_EQ((*pRead->GetClipCurves(1))[0].GetPreInfinity(), kInfinityInvalid);
    pRead->Release();
    pLibrary->Release();
    EXPECT_EQ(AnimLiveObjects(), nLive);
}

TEST(AnimClipLibrary, NameOfTheTagAloneIsEmpty)
{
    // The tag XCULLED at the front of the name marks the culled layout and is taken off on
    // reading, so nothing is left here. The two zeros are the attribute and clip counts.
    std::vector<uint8_t> bytes = RawArchive([](RawLibraryWriter& w) {
        w.Str("XCULLED");
        w.U32(0);
        w.U32(0);
    });
    XAnimClipLibrary* pRead = LoadLibrary(bytes);
    ASSERT_NE(pRead, nullptr);
    EXPECT_STREQ(pRead->GetLibraryInfo()->Name, "");
    EXPECT_EQ(pRead->GetClipCount(), 0u);
    pRead->Release();
}

TEST(AnimClipLibrary, FullLayoutIsCulledAsItIsRead)
{
    // Without the tag the data is in the full layout: each clip has one channel per attribute, in
    // attribute order, with no curve count and no index.
    std::vector<uint8_t> bytes = RawArchive([](RawLibraryWriter& w) {
        w.Str("Old");
        w.U32(2);
        w.Attribute("root|arm", 4, 0);
        w.Attribute("root|leg", 4, 1);
        w.U32(3);
        // Clip 0 keeps its second channel.
        w.F32(1.0f);
        w.Str("a");
        w.Channel(true, -1, {});
        w.Channel(true, -1, {Key(0, 1), Key(1, 2)});
        // Clip 1 animates nothing: it disappears.
        w.F32(2.0f);
        w.Str("b");
        // One channel has keys but does not contribute, the other contributes but has no keys;
        // either is enough to be dropped.
        w.Channel(false, -1, {Key(0, 1)});
        w.Channel(true, -1, {});
        // Clip 2 keeps both.
        w.F32(3.0f);
        w.Str("c");
        w.Channel(true, -1, {Key(0, 3)});
        w.Channel(true, -1, {Key(0, 4)});
    });
    XAnimClipLibrary* pRead = LoadLibrary(bytes);
    ASSERT_NE(pRead, nullptr);
    EXPECT_TRUE(pRead->IsCulled());
    EXPECT_STREQ(pRead->GetLibraryInfo()->Name, "Old");
    ASSERT_EQ(pRead->GetClipCount(), 2u);
    EXPECT_EQ(pRead->GetLibraryInfo()->m_nClipCount, 2u);
    EXPECT_STREQ(pRead->GetClipInfo(0)->Name, "a");
    EXPECT_STREQ(pRead->GetClipInfo(1)->Name, "c");
    ASSERT_EQ(pRead->GetClipCurves(0)->size(), 1u);
    // Channel 0 of clip a had no keys, so the curve left is channel 1 and keeps that number as its
    // attribute.
    EXPECT_EQ((*pRead->GetClipCurves(0))[0].uAttribute, 1u);
    EXPECT_EQ((*pRead->GetClipCurves(0))[0].GetPreInfinity(), kInfinityOscillate);
    EXPECT_EQ((*pRead->GetClipCurves(0))[0].GetPostInfinity(), kInfinityCycle);
    ASSERT_EQ(pRead->GetClipCurves(1)->size(), 2u);
    EXPECT_EQ((*pRead->GetClipCurves(1))[1].Keys[0].fValue, 4.0f);
    pRead->Release();
}

TEST(AnimClipLibrary, CorruptedLibrariesAreRefused)
{
    // Each case is well formed up to a count or index that cannot be right. The tag on the name
    // selects the culled layout; the last case goes through the full one.
    struct Case
    {
        const char* pszName;
        std::function<void(RawLibraryWriter&)> fill;
    } cases[] = {
        {"attribute count past 16 bits", [](RawLibraryWriter& w) { w.Str("XCULLEDx"); w.U32(0x10000); }},
        {"attribute count past the stream", [](RawLibraryWriter& w) { w.Str("XCULLEDx"); w.U32(1000000); w.Attribute("a", 0, 0); }},
        {"component past 31", [](RawLibraryWriter& w) { w.Str("XCULLEDx"); w.U32(1); w.Attribute("a", 0, 32); w.U32(0); }},
        {"clip count past the stream", [](RawLibraryWriter& w) { w.Str("XCULLEDx"); w.U32(0); w.U32(60000); }},
        {"curve count past the stream",
         [](RawLibraryWriter& w) {
             w.Str("XCULLEDx"); w.U32(1); w.Attribute("a", 0, 0); w.U32(1); w.F32(1); w.Str("c"); w.U32(0x40000000);
         }},
        {"curve past the attribute count",
         [](RawLibraryWriter& w) {
             w.Str("XCULLEDx"); w.U32(2); w.Attribute("a", 0, 0); w.Attribute("b", 0, 0);
             // With two attributes the valid indices are 0 and 1, so 2 is the first one outside.
             w.U32(1); w.F32(1); w.Str("c"); w.U32(1); w.Channel(true, 2, {Key(0, 1)});
         }},
        {"key count past the stream",
         [](RawLibraryWriter& w) {
             w.Str("XCULLEDx"); w.U32(1); w.Attribute("a", 0, 0);
             w.U32(1); w.F32(1); w.Str("c"); w.U32(1); w.Channel(true, 0, {Key(0, 1)}, 0x7FFFFFFF);
         }},
        {"keys cut short",
         [](RawLibraryWriter& w) {
             w.Str("XCULLEDx"); w.U32(1); w.Attribute("a", 0, 0);
             // The count of 2 is small, but the stream holds only one key's six floats.
             w.U32(1); w.F32(1); w.Str("c"); w.U32(1); w.Channel(true, 0, {Key(0, 1)}, 2);
         }},
        {"full layout with more channels than the stream holds",
         [](RawLibraryWriter& w) {
             // 3000 attributes and 60000 clips each fit into 16 bits, but the full layout needs
             // 3000 * 60000 = 180000000 channels.
             w.Str("Old"); w.U32(3000); for (int i = 0; i < 3000; ++i) w.Attribute("a", 0, 0); w.U32(60000);
         }},
    };
    const uint32_t nLive = AnimLiveObjects();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        std::vector<uint8_t> bytes = RawArchive(c.fill);
        HRESULT hr = S_OK;
        XAnimClipLibrary* pRead = LoadLibrary(bytes, &hr);
        EXPECT_EQ(pRead, nullptr);
        EXPECT_TRUE(XFAILED(hr));
        if (pRead)
            pRead->Release();
        // Whatever the reader had made before it gave up has to be released again, which is
        // checked after each case.
        EXPECT_EQ(AnimLiveObjects(), nLive);
    }
}

TEST(AnimClipLibrary, SortingNeedsOneCurvePerAttribute)
{
    // Sorting moves a clip's curves along with the attributes, so it needs a curve at each
    // attribute's index. The added clip has 1 curve against 3 attributes, and both calls have to
    // refuse before they change anything.
    XAnimClipLibrary* pLibrary = BuildLibrary();
    std::vector<XAnimCurve>* pCurves = nullptr;
    pLibrary->AddClipCurves({"short", 1.0f}, &pCurves, 1);
    AssertCatcher catcher;
    EXPECT_EQ(pLibrary->SortAttributes(), E_FAIL);
    EXPECT_EQ(pLibrary->Optimise(), E_FAIL);
    EXPECT_FALSE(pLibrary->IsCulled());
    EXPECT_STREQ(pLibrary->GetAttribute(0)->NodePath, "B"); // nothing moved
    EXPECT_TRUE(catcher.Saw("one curve per attribute"));
    // Only three clips exist, so index 7 is out of range and gives null.
    EXPECT_EQ(pLibrary->GetClipInfo(7), nullptr);
    pLibrary->Release();
}
} // namespace
