// The GL object ledger on the recording GL table.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/XUnit.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglApiResourceManager.h"
#include "XsoglTestSupport.h"

namespace
{
// Handles passed to DestroyProgram, in call order; the fixture empties the list before each test.
std::vector<uint32_t> s_DestroyedPrograms;
void DestroyProgram(uint32_t u)
{
    s_DestroyedPrograms.push_back(u);
}

// Runs the ledger without a GL driver: GL deletions are counted by the recording table and program
// deletions land in s_DestroyedPrograms. Get hands out a reference, which TearDown gives back.
struct LedgerFixture : ::testing::Test
{
    XOglApiResourceManager* pLedger = nullptr;
    void SetUp() override
    {
        XsoglNewCtr<XTextureMap>()->Release(); // registers the classes
        XGlRecorder::Install();
        s_DestroyedPrograms.clear();
        XOglApiResourceManager::SetProgramDestroyer(&DestroyProgram);
        pLedger = XOglApiResourceManager::Get();
    }
    void TearDown() override
    {
        // Records a test left behind are deleted here, so this has to run while the recording
        // table and the program destroyer are still in place.
        pLedger->ReleaseAll();
        pLedger->Release();
        XOglApiResourceManager::SetProgramDestroyer(nullptr);
        XGlLoad(nullptr);
    }
};
} // namespace

TEST_F(LedgerFixture, ATextureDiesWithItsOwner)
{
    XTextureMap* pOwner = XsoglNewCtr<XTextureMap>();
    pOwner->m_uApiHandle = 5;
    EXPECT_EQ(pLedger->RegisterTexture(pOwner, 5), S_OK);
    EXPECT_EQ(pLedger->GetHandle(pOwner), 5u);
    EXPECT_EQ(pLedger->GetRecordCount(), 1u);
    // This is the owner's last reference. No unregister call is made: the death of the owner alone
    // makes the ledger delete the texture and drop the record.
    pOwner->Release();
    EXPECT_EQ(XGlRecorder::Calls(kGl_DeleteTextures), 1u);
    EXPECT_EQ(pLedger->GetRecordCount(), 0u);
}

TEST_F(LedgerFixture, RegisteringAgainDeletesTheOldObjectAndKeepsTheNewHandle)
{
    XTextureMap* pOwner = XsoglNewCtr<XTextureMap>();
    pLedger->RegisterTexture(pOwner, 5);
    // The field already holds 6 when the ledger deletes the old texture 5, so that deletion must
    // not zero the owner's field.
    pOwner->m_uApiHandle = 6;
    pLedger->RegisterTexture(pOwner, 6);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DeleteTextures), 1u);
    EXPECT_EQ(pLedger->GetRecordCount(), 1u);
    EXPECT_EQ(pLedger->GetHandle(pOwner), 6u);
    EXPECT_EQ(pOwner->m_uApiHandle, 6u);
    pOwner->Release();
    EXPECT_EQ(XGlRecorder::Calls(kGl_DeleteTextures), 2u);
}

TEST_F(LedgerFixture, ReleaseAllDeletesEverythingAndZeroesHandles)
{
    std::vector<XTextureMap*> textures;
    for (uint32_t u = 1; u <= 3; ++u)
    {
        textures.push_back(XsoglNewCtr<XTextureMap>());
        textures.back()->m_uApiHandle = u;
        pLedger->RegisterTexture(textures.back(), u);
    }
    std::vector<XPsVertProg*> programs;
    for (uint32_t u = 11; u <= 12; ++u)
    {
        programs.push_back(XsoglNewCtr<XPsVertProg>());
        programs.back()->m_uApiHandle = u;
        // Cleared so that the IsChanged check after ReleaseAll can only be answered by ReleaseAll
        // itself.
        programs.back()->ClearChanged();
        pLedger->RegisterPsProgram(programs.back(), u);
    }
    // A display list (bound to its geometry) and a list-only buffer nobody
    // unregistered.
    XGeoSet* pGeometry = XsoglNewCtr<XGeoSet>();
    pGeometry->m_uDisplayList = 21;
    pLedger->RegisterDisplayList(pGeometry, 21);
    pLedger->RegisterBuffer(pGeometry, 22);
    // Three textures, two programs, one display list and one buffer: the same geometry owns two
    // records of different kinds.
    EXPECT_EQ(pLedger->GetRecordCount(), 7u);

    EXPECT_EQ(pLedger->ReleaseAll(), S_OK); // ends, though list-only records hold no reference
    EXPECT_EQ(pLedger->GetRecordCount(), 0u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DeleteTextures), 3u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DeleteLists), 1u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DeleteBuffersARB), 1u);
    EXPECT_EQ(s_DestroyedPrograms, (std::vector<uint32_t>{11, 12}));
    for (XTextureMap* p : textures)
    {
        EXPECT_EQ(p->m_uApiHandle, 0u);
        EXPECT_EQ(pLedger->GetHandle(p), 0u);
        p->Release();
    }
    for (XPsVertProg* p : programs)
    {
        EXPECT_EQ(p->m_uApiHandle, 0u);
        // Losing its program marks the container as changed again, in addition to zeroing the
        // handle.
        EXPECT_TRUE(p->IsChanged());
        p->Release();
    }
    EXPECT_EQ(pGeometry->m_uDisplayList, 0u);
    pGeometry->Release();
    // Nothing more is deleted when the owners go.
    EXPECT_EQ(XGlRecorder::Calls(kGl_DeleteTextures), 3u);
}

TEST_F(LedgerFixture, UnregisteringMatchesOwnerAndKind)
{
    XGeoSet* pGeometry = XsoglNewCtr<XGeoSet>();
    pLedger->RegisterBuffer(pGeometry, 30);
    pLedger->RegisterDisplayList(pGeometry, 31);
    EXPECT_EQ(pLedger->GetHandle(pGeometry), 31u); // the list is bound to its geometry, the buffer is not
    EXPECT_EQ(pLedger->FindHandle(pGeometry, kOglResourceDisplayList), 31u);
    EXPECT_EQ(pLedger->UnregisterDisplayList(pGeometry, 31), S_OK);
    EXPECT_EQ(pLedger->FindHandle(pGeometry, kOglResourceDisplayList), 0u);
    EXPECT_EQ(pLedger->FindHandle(pGeometry, kOglResourceBuffer), 30u);
    // The record went with the first call, so repeating it fails rather than passing silently.
    EXPECT_EQ(pLedger->UnregisterDisplayList(pGeometry, 31), E_FAIL);
    EXPECT_EQ(pLedger->UnregisterBuffer(pGeometry, 30), S_OK);
    EXPECT_EQ(pLedger->GetRecordCount(), 0u);

    XPsVertProg* pProgram = XsoglNewCtr<XPsVertProg>();
    pProgram->m_uApiHandle = 9;
    pProgram->ClearChanged();
    // Nothing is registered for this program yet. The failing call must leave the owner as it was,
    // with handle 9 and still unchanged.
    EXPECT_EQ(pLedger->UnregisterPsProgram(pProgram, 9), E_FAIL);
    EXPECT_EQ(pProgram->m_uApiHandle, 9u);
    EXPECT_FALSE(pProgram->IsChanged());

    // Unregistering an owner-bound record lets go of the owner's reference
    // too, so its later death touches nothing.
    pLedger->RegisterPsProgram(pProgram, 9);
    EXPECT_EQ(pLedger->UnregisterPsProgram(pProgram, 9), S_OK);
    EXPECT_EQ(pLedger->GetHandle(pProgram), 0u);
    EXPECT_EQ(pProgram->m_uApiHandle, 0u);
    pProgram->Release();
    // Unregistering only forgets the program. Handle 9 reaches the destroyer neither at that call
    // nor when the owner dies.
    EXPECT_TRUE(s_DestroyedPrograms.empty());

    // A geometry's display list goes with the geometry: the ledger keeps no
    // record of a dead owner.
    pLedger->RegisterDisplayList(pGeometry, 32);
    // Zeroed so that the one list deletion counted below is the one caused by the geometry's
    // death.
    XGlRecorder::ClearCounts();
    pGeometry->Release();
    EXPECT_EQ(XGlRecorder::Calls(kGl_DeleteLists), 1u);
    EXPECT_EQ(pLedger->GetRecordCount(), 0u);
}
