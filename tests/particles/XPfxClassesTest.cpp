// The twenty particle classes: created by their GUIDs with their parents,
// versions and unit, registered in the unit's order; their defaults; an
// effect graph archived and read back (curves included), cut archives
// refused without leaks; archives of older class versions read under the
// schema rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PfxTestSupport.h"
#include "anim/XAnimCurve.h"
#include "support/TestContainers.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xctr/XFieldDescriptor.h"
#include "xctr/XMFImpl.h"

namespace
{
// What the registry must report for one class. The parent is the direct base by name, and uVersion
// is the archive version the class declares. A row's position matters as well, because it is
// compared with the unit's own list.
struct ClassRow
{
    const char* pszName;
    const char* pszGuid;
    const char* pszParent;
    uint32_t uVersion;
};

// In registration order.
const ClassRow c_aClasses[] = {
    {"XPfxEmitter", "{F5CF109F-C7BD-415F-9651-2238E0B6F296}", "XPfxEmitterBase", 6},
    {"XPfxModule", "{117569A2-C4EF-4907-B258-7588523B7FB7}", "XPfxModuleBase", 0},
    {"XPfxEffect", "{166EA966-F3BF-4ECE-A8D7-21A809669251}", "XPfxEffectBase", 0},
    {"XPfxBasicEmission", "{EA6F7140-741D-46B6-8FF9-AB50E421B692}", "XPfxModule", 3},
    {"XPfxGravityModule", "{FE6E016A-1382-440A-8C63-100FE1C54F72}", "XPfxModule", 0},
    {"XPfxDragModule", "{B34663E3-65B7-44EC-86B3-E2AE866CDFBF}", "XPfxModule", 0},
    {"XPfxSizeLifeModule", "{23724717-F0D9-4907-A637-CDA4F034D2DA}", "XPfxModule", 0},
    {"XPfxFireModule", "{4F412DEA-6BC5-4249-97A2-951D382C66E2}", "XPfxModule", 0},
    {"XPfxWindModule", "{9D90F579-1406-48B2-B17E-3E24CC1BF1F8}", "XPfxModule", 0},
    {"XPfxVelocityAlignModule", "{E064C084-DA8B-4C12-9086-E6024F55414B}", "XPfxModule", 0},
    {"XPfxEmissionEmitter", "{9C591AB5-F2F8-4624-9980-6885AE208A66}", "XPfxEmitter", 2},
    {"XPfxTrailsEmission", "{BEA330D1-B02A-44EC-A931-7ADCAD55637D}", "XPfxModule", 0},
    {"XPfxFollowEmitterModule", "{F1F45A2E-5947-4E9B-BDA4-BB59689A1B36}", "XPfxModule", 2},
    {"XPfxSphereEmission", "{1CC4E562-941E-40A0-9CCC-607B4CDBCDF8}", "XPfxModule", 0},
    {"XPfxRingEmission", "{3AC0AEDA-A904-425A-8448-009E34789215}", "XPfxModule", 2},
    {"XPfxCubeEmission", "{F012E77B-A927-4CF7-8A7B-0BD5006CB4D9}", "XPfxModule", 0},
    {"XPfxRotationEmission", "{08B3193A-79F4-4821-BCEF-ECA0E8629CCF}", "XPfxModule", 0},
    {"XPfxParticleEffect", "{1F20C9CF-A588-4A00-877B-EAC1B3B42162}", "XPfxEffectBase", 0},
    {"XPfxEmitterGeom", "{3FD41F5E-8CBF-4213-B6C0-178D87F7CF13}", "XGeometry", 2},
    {"XPfxEmissionEmitterGeom", "{F4DC52D3-F4CD-4500-B9F2-9046BF98457A}", "XPfxEmitterGeom", 0},
};

// Compares the table with the unit from two sides, its ordered list of names and the registrars
// that are linked in, then creates an object of each row's class from its GUID. A new class needs
// a row at the same position as its name in the unit's list.
TEST(PfxClasses, EveryClassIsCreatedByItsGuidAndRegisteredInOrder)
{
    EXPECT_STREQ(g_XPfxUnit.pszName, "XPfx");
    EXPECT_EQ(*g_XPfxUnit.pGuid, QorGuidFromText("{D4731750-4564-4E39-A06F-E963B283A322}"));
    // The unit registers its classes in the order of its list, which names
    // every class it has.
    std::vector<std::string> order;
    // The list ends with a null entry, and the list pointer itself may be null, which then shows
    // as a size of 0 below.
    for (const char* const* pp = g_XPfxUnit.m_ppszClassOrder; pp && *pp; ++pp)
        order.push_back(*pp);
    // Has to stop the test on a mismatch, since the loop below uses the position in one list as
    // the index into the other.
    ASSERT_EQ(order.size(), std::size(c_aClasses));
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], c_aClasses[i].pszName) << i;
    // Counts the classes really registered for the unit. With the size check above this catches a
    // class that was registered but left out of the ordered list.
    uint32_t nRegistrars = 0;
    for (const QorClassRegistrar* p = QorGetClassRegistrars(); p; p = p->pNext)
        nRegistrars += p->pUnit == &g_XPfxUnit ? 1u : 0u;
    EXPECT_EQ(nRegistrars, std::size(c_aClasses));

    for (const ClassRow& row : c_aClasses)
    {
        SCOPED_TRACE(row.pszName);
        IXUnknown* pUnk = QorGetRezur()->CreateInstance(QorGuidFromText(row.pszGuid));
        ASSERT_NE(pUnk, nullptr);
        // The cast goes down in two steps, from the unknown interface to IXSerializable and from
        // there to the container. It is unchecked, so a row may only name a class that derives
        // from XContainer.
        auto* pCtr = static_cast<XContainer*>(static_cast<IXSerializable*>(pUnk));
        // A created object has no reference yet. This takes the first one, so that the Release at
        // the end of the loop destroys it.
        pCtr->AddRef();
        XContainerClass* pClass = pCtr->GetContainerClass();
        EXPECT_STREQ(pClass->GetClassName(), row.pszName);
        EXPECT_STREQ(pClass->GetParent()->GetClassName(), row.pszParent);
        EXPECT_EQ(pClass->GetVersion(), row.uVersion);
        EXPECT_EQ(pClass->GetClassUnit(), &g_XPfxUnit);
        pCtr->Release();
    }
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

TEST(PfxClasses, NewObjectsHoldTheirDefaults)
{
    XPfxGravityModule* pGravity = PfxNew<XPfxGravityModule>();
    EXPECT_EQ(pGravity->m_Gravity.y, -0.9f);
    EXPECT_EQ(pGravity->m_fResilience, 0.75f);
    EXPECT_EQ(pGravity->m_fFloor, 0.02f);
    EXPECT_TRUE(pGravity->m_bEnabled);
    pGravity->Release();

    XPfxSizeLifeModule* pSize = PfxNew<XPfxSizeLifeModule>();
    XPfxModule* pPlain = PfxNew<XPfxModule>();
    EXPECT_TRUE(pSize->m_bOverrideScaleVelocity);
    EXPECT_FALSE(pPlain->m_bOverrideScaleVelocity);
    EXPECT_TRUE(pSize->m_bUseCache);
    pSize->Release();
    pPlain->Release();

    XPfxEmitter* pEmitter = PfxNew<XPfxEmitter>();
    XPfxEmitterGeom* pGeom = PfxNew<XPfxEmitterGeom>();
    // The two emitter classes start with different rotations: w is 0 in the plain emitter and 1 in
    // the geometry emitter. The version tests further down rely on the geometry default.
    EXPECT_EQ(pEmitter->m_EmitterRotationQuat.w, 0.0f);
    EXPECT_EQ(pGeom->m_EmitterRotationQuat.w, 1.0f);
    EXPECT_EQ(pEmitter->m_uTrackParticleIDx, 0xFFFFFFFFu);
    EXPECT_EQ(pEmitter->m_nLastActiveParticle, -1);
    EXPECT_EQ(pEmitter->m_fEmitterLifeSpan, -1.0f);
    EXPECT_EQ(pEmitter->m_uRenderAsFlags, 1u);
    EXPECT_EQ(pGeom->m_EmitterRotationalVelocity.w, 1.0f);
    pEmitter->Release();
    pGeom->Release();

    XPfxBasicEmission* pEmission = PfxNew<XPfxBasicEmission>();
    EXPECT_EQ(pEmission->m_Clock.fLastEmitTime, -0.01666f);
    EXPECT_EQ(pEmission->m_fMaxSpread, 0.5f);
    pEmission->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

TEST(PfxClasses, SettingAReferenceToWhatItHoldsKeepsOneReference)
{
    XPfxEmitter* pEmitter = PfxNew<XPfxEmitter>();
    XPfxBasicEmission* pEmission = PfxNew<XPfxBasicEmission>();
    pEmitter->m_pEmissionModule.Set(pEmission);
    pEmitter->m_pEmissionModule.Set(pEmission);
    // One reference is the local pointer's and one the emitter's. A second Set that added a
    // reference without giving back the old one would make this 3.
    EXPECT_EQ(pEmission->QorGetRefCount(), 2u);
    pEmission->Release();
    pEmitter->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

// An effect with an emission emitter (a template child, a curve, a
// behaviour module and a shape), archived and read back.
TEST(PfxClasses, AnEffectGraphRoundTripsAndCutArchivesAreRefused)
{
    // The count at the start is the baseline: after the graph is released, after the loaded copy
    // is released and after each cut archive, the count must be back at this number.
    const uint32_t nLive = PfxLiveObjects();
    XPfxEmissionEmitter* pEmitter = PfxNew<XPfxEmissionEmitter>();
    pEmitter->m_uMaxParticles = 64;
    pEmitter->m_EmitterRotationQuat = {0.0f, 1.0f, 0.0f, 0.0f};
    pEmitter->m_fParticlesLoopEndAge = 0.5f;
    // The template child brings an emission module and three curves of its own, so the archive has
    // to follow references several levels deep.
    XPfxEmitter* pChild = PfxNewEmitter(8, 5.0f);
    pEmitter->m_pEmittedEmissionType.Set(pChild);
    pChild->Release();
    XPfxSizeLifeModule* pSize = PfxNew<XPfxSizeLifeModule>();
    // The curve rises from 1 at time 0 to 3 at time 1. The check after loading takes its middle,
    // where a straight segment gives 2.
    XAnimChannel* pCurve = PfxLinearChannel({{0.0f, 1.0f}, {1.0f, 3.0f}});
    pSize->m_pSizeLifeCurve.Set(pCurve);
    pCurve->Release();
    PfxAddModule(pEmitter, pSize);
    XPfxEffect* pEffect = PfxNew<XPfxEffect>();
    pEffect->m_fMaxDuration = 4.0f;
    QorMFAppendRef(pEffect, &XPfxEffect::m_Emitters, pEmitter);
    // The effect now holds the only reference to the emitter, and through it to the rest.
    // Releasing the effect is therefore enough to free the whole graph.
    pEmitter->Release();

    HRESULT hr = E_FAIL;
    std::vector<uint8_t> bytes = SaveGraph(pEffect, &hr);
    ASSERT_EQ(hr, S_OK);
    pEffect->Release();
    // The original must be gone before anything is loaded, or its objects would hide a leak in the
    // counts that follow.
    ASSERT_EQ(PfxLiveObjects(), nLive);

    IXSerializable* pRoot = nullptr;
    ASSERT_EQ(LoadGraph(bytes, &pRoot), S_OK);
    auto* pRead = QorDynamicCast<XPfxEffect>(static_cast<XContainer*>(pRoot));
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->m_fMaxDuration, 4.0f);
    ASSERT_EQ(pRead->GetEmitterCount(), 1u);
    auto* pReadEmitter = QorDynamicCast<XPfxEmissionEmitter>(pRead->GetEmitter(0));
    ASSERT_NE(pReadEmitter, nullptr);
    EXPECT_EQ(pReadEmitter->m_uMaxParticles, 64u);
    EXPECT_EQ(pReadEmitter->m_EmitterRotationQuat.y, 1.0f);
    EXPECT_EQ(pReadEmitter->m_fParticlesLoopEndAge, 0.5f);
    auto* pReadChild = QorDynamicCast<XPfxEmitter>(pReadEmitter->m_pEmittedEmissionType.Get());
    ASSERT_NE(pReadChild, nullptr);
    ASSERT_NE(PfxEmissionOf(pReadChild), nullptr);
    auto* pReadSize = QorDynamicCast<XPfxSizeLifeModule>(pReadEmitter->GetModule(0));
    ASSERT_NE(pReadSize, nullptr);
    // The module is initialised before its curve is evaluated. At 0.5 the expected size is 1 + 0.5
    // * (3 - 1) = 2, with a small tolerance for the float arithmetic.
    pReadSize->ModuleInitialise();
    EXPECT_NEAR(pReadSize->SizeAt(0.5f), 2.0f, 1e-4f);
    ReleaseGraph(pRoot);
    EXPECT_EQ(PfxLiveObjects(), nLive);

    // Tries the prefixes of 0, 7, 14 and so on bytes. The loop stops below the full size, so the
    // complete archive, which would load, is not among them.
    for (size_t n = 0; n < bytes.size(); n += 7)
    {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        IXSerializable* pLoaded = nullptr;
        EXPECT_LT(LoadGraph(cut, &pLoaded), 0) << n;
        // A failed load may still hand back a root. It has to be released here, or the count below
        // would report it as a leak.
        if (pLoaded)
            ReleaseGraph(pLoaded);
        // Stops at the first leak, since later cuts compare with the same baseline and would all
        // fail after it.
        ASSERT_EQ(PfxLiveObjects(), nLive) << "cut at " << n;
    }
}

// A run-time change of a curve is what gets written.
TEST(PfxClasses, WritingRebuildsTheChannelsFromTheCurves)
{
    XPfxEmitter* pEmitter = PfxNewEmitter(4, 10.0f);
    XPfxBasicEmission* pEmission = PfxEmissionOf(pEmitter);
    // The run-time curve behind m_Clock.pRate is reached only after the module has been
    // initialised.
    pEmission->ModuleInitialise();
    // Changes the run-time curve alone: the channel object was built with 10, so reading 25 back
    // shows that saving took the value from the curve.
    pEmission->m_Clock.pRate->Keys[0].fValue = 25.0f;
    IXSerializable* pRoot = nullptr;
    ASSERT_EQ(LoadGraph(SaveGraph(pEmission), &pRoot), S_OK);
    auto* pRead = QorDynamicCast<XPfxBasicEmission>(static_cast<XContainer*>(pRoot));
    ASSERT_NE(pRead, nullptr);
    auto* pChannel = QorDynamicCast<XAnimChannel>(pRead->m_pEmissionRateCurve.Get());
    ASSERT_NE(pChannel, nullptr);
    // One key makes six floats, and the element at index 1 is its value. The count is asserted
    // first because the next line indexes the array directly.
    ASSERT_EQ(pChannel->m_KeyArray.GetCount(), 6u);
    EXPECT_EQ(pChannel->m_KeyArray.Elements<float>()[1], 25.0f);
    ReleaseGraph(pRoot);
    pEmitter->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

// "TrackingEmitters" is archived only for geometry emitters.
TEST(PfxClasses, TrackingEmittersAreStoredOnlyForGeometryEmitters)
{
    XPfxEmitter* pPoint = PfxNew<XPfxEmitter>();
    XPfxEmitter* pTracker = PfxNew<XPfxEmitter>();
    // The append goes straight to the field, so the plain emitter does hold one tracking emitter
    // when it is saved. The 0 after loading therefore comes from the archive, not from an empty
    // list.
    QorMFAppendRef(pPoint, &XPfxEmitter::m_TrackingEmitters, pTracker);
    XPfxEmitterGeom* pGeom = PfxNew<XPfxEmitterGeom>();
    XPfxEmitterGeom* pGeomTracker = PfxNew<XPfxEmitterGeom>();
    QorMFAppendRef(pGeom, &XPfxEmitterGeom::m_TrackingEmitters, pGeomTracker);

    IXSerializable* pRoot = nullptr;
    ASSERT_EQ(LoadGraph(SaveGraph(pPoint), &pRoot), S_OK);
    EXPECT_EQ(QorDynamicCast<XPfxEmitter>(static_cast<XContainer*>(pRoot))->GetTrackingCount(), 0u);
    ReleaseGraph(pRoot);
    ASSERT_EQ(LoadGraph(SaveGraph(pGeom), &pRoot), S_OK);
    EXPECT_EQ(QorDynamicCast<XPfxEmitterGeom>(static_cast<XContainer*>(pRoot))->GetTrackingCount(), 1u);
    ReleaseGraph(pRoot);

    // The locals still own a reference to all four objects, as the appends added their own. The
    // list names the base type explicitly because the pointers are of different classes. The
    // trackers survive their own release and go when the emitters holding them do.
    for (XContainer* p : std::initializer_list<XContainer*>{pTracker, pPoint, pGeomTracker, pGeom})
        p->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

// An emitter read from an archive builds at most kPfxMaxArchivedPoolSize
// slots; a value past kPfxMaxPoolSize (no pool at all) and pools set in
// code keep what they say.
template <class Emitter>
void CheckArchivedPoolBound()
{
    // The values lie on both sides of the two limits: the archive bound and one past it, the
    // largest pool and one past that, besides some ordinary sizes.
    for (const uint32_t uWritten : {1u, 256u, kPfxMaxArchivedPoolSize, kPfxMaxArchivedPoolSize + 1, 65531u,
                                    kPfxMaxPoolSize, kPfxMaxPoolSize + 1})
    {
        SCOPED_TRACE(uWritten);
        Emitter* pEmitter = PfxNew<Emitter>();
        pEmitter->m_uMaxParticles = uWritten;
        IXSerializable* pRoot = nullptr;
        ASSERT_EQ(LoadGraph(SaveGraph(pEmitter), &pRoot), S_OK);
        // Saving must not change the object being saved; the bound shows in the copy that is read
        // back.
        EXPECT_EQ(pEmitter->m_uMaxParticles, uWritten);
        const uint32_t uRead = QorDynamicCast<Emitter>(static_cast<XContainer*>(pRoot))->m_uMaxParticles;
        // Only values above the archive bound and up to kPfxMaxPoolSize are lowered. For example,
        // kPfxMaxArchivedPoolSize + 1 comes back as kPfxMaxArchivedPoolSize, while kPfxMaxPoolSize
        // + 1 comes back as written.
        EXPECT_EQ(uRead, uWritten > kPfxMaxArchivedPoolSize && uWritten <= kPfxMaxPoolSize ? kPfxMaxArchivedPoolSize
                                                                                          : uWritten);
        ReleaseGraph(pRoot);
        pEmitter->Release();
    }
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

TEST(PfxClasses, ArchivedPoolsAreHeldAtTheirBound)
{
    // The same check runs for the plain and the emission emitter and for the geometry form of
    // both, so the bound has to hold in each of the four classes.
    CheckArchivedPoolBound<XPfxEmitter>();
    CheckArchivedPoolBound<XPfxEmissionEmitter>();
    CheckArchivedPoolBound<XPfxEmitterGeom>();
    CheckArchivedPoolBound<XPfxEmissionEmitterGeom>();
}

// Saves the object with the fields that pDeclaring had at uVersion, loads that archive and returns
// the root as a T. The result is borrowed from *ppRoot: the caller passes the root to ReleaseGraph
// and does not release the result. It is null when loading gave no root or one of another class.
template <class T>
T* LoadOlder(XContainer* pCtr, QorClass* pDeclaring, uint32_t uVersion, IXSerializable** ppRoot)
{
    std::vector<uint8_t> bytes = SaveOlderGraph(pCtr, pDeclaring, uVersion);
    EXPECT_FALSE(bytes.empty());
    *ppRoot = nullptr;
    EXPECT_EQ(LoadGraph(bytes, ppRoot), S_OK);
    return *ppRoot ? QorDynamicCast<T>(static_cast<XContainer*>(*ppRoot)) : nullptr;
}

// Fields newer than the stored version keep their defaults; obsolete ones
// are read from older archives and dropped.
TEST(PfxClasses, OlderArchivesReadUnderTheSchemaRules)
{
    XPfxEmitter* pEmitter = PfxNew<XPfxEmitter>();
    // These values differ from the defaults, so a default found after loading proves that the
    // field was not taken from the archive.
    pEmitter->m_EmitterRotationQuat = {1.0f, 2.0f, 3.0f, 4.0f};
    pEmitter->m_ObsoleteEmitterRotation = {5.0f, 6.0f, 7.0f};
    pEmitter->m_bParticlesLoop = true;
    pEmitter->m_uMaxParticles = 9;
    struct
    {
        // One row for each stored version, with what must come back. At 6 the quaternion and the
        // loop flag are both stored; at 5 the quaternion is missing and keeps its default x of 0;
        // at 4 the loop flag is missing too and stays false.
        uint32_t uVersion;
        float fQuatX;
        bool bLoop;
    } const emitterCases[] = {{6, 1.0f, true}, {5, 0.0f, true}, {4, 0.0f, false}};
    for (const auto& c : emitterCases)
    {
        SCOPED_TRACE(c.uVersion);
        IXSerializable* pRoot = nullptr;
        XPfxEmitter* pRead = LoadOlder<XPfxEmitter>(pEmitter, &XPfxEmitter::c_class, c.uVersion, &pRoot);
        ASSERT_NE(pRead, nullptr);
        EXPECT_EQ(pRead->m_EmitterRotationQuat.x, c.fQuatX);
        // The x of 5 set above must not come back at any of the three versions, whether the
        // archive held the old rotation or not.
        EXPECT_EQ(pRead->m_ObsoleteEmitterRotation.x, 0.0f);
        EXPECT_EQ(pRead->m_bParticlesLoop, c.bLoop);
        // The pool size is stored at all three versions, so it must come back whichever other
        // fields were absent or dropped.
        EXPECT_EQ(pRead->m_uMaxParticles, 9u);
        ReleaseGraph(pRoot);
    }
    pEmitter->Release();

    XPfxEmitterGeom* pGeom = PfxNew<XPfxEmitterGeom>();
    // This rotation has w = 0 while the geometry emitter's default has w = 1, which makes w the
    // component that tells a stored rotation from a default one.
    pGeom->m_EmitterRotationQuat = {0.0f, 1.0f, 0.0f, 0.0f};
    pGeom->m_uMaxParticles = 3;
    for (uint32_t uVersion : {1u, 2u})
    {
        IXSerializable* pRoot = nullptr;
        XPfxEmitterGeom* pRead = LoadOlder<XPfxEmitterGeom>(pGeom, &XPfxEmitterGeom::c_class, uVersion, &pRoot);
        ASSERT_NE(pRead, nullptr);
        // Version 2 is the first to store the rotation: there w is the written 0, and at version 1
        // it is the default 1.
        EXPECT_EQ(pRead->m_EmitterRotationQuat.w, uVersion >= 2 ? 0.0f : 1.0f) << uVersion;
        EXPECT_EQ(pRead->m_uMaxParticles, 3u);
        ReleaseGraph(pRoot);
    }
    pGeom->Release();

    XPfxBasicEmission* pEmission = PfxNew<XPfxBasicEmission>();
    pEmission->m_fParentVelocityRateMult = 2.0f;
    pEmission->m_fParentVelocitySizeMult = 3.0f;
    pEmission->m_fMaxRand2 = 0.5f;
    IXSerializable* pRoot = nullptr;
    // Version 2 is one below the class's current 3. The two parent velocity factors were written
    // as 2 and 3 but must read as 0, because they are obsolete and their stored values are
    // skipped.
    XPfxBasicEmission* pRead = LoadOlder<XPfxBasicEmission>(pEmission, &XPfxBasicEmission::c_class, 2, &pRoot);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->m_fParentVelocityRateMult, 0.0f);
    EXPECT_EQ(pRead->m_fParentVelocitySizeMult, 0.0f);
    EXPECT_EQ(pRead->m_fMaxRand2, 0.5f); // the fields after the dropped ones line up
    ReleaseGraph(pRoot);
    pEmission->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}
} // namespace
