// The grub poser's test bed: a game task manager whose hooks switch the
// computer player's simulation on and off, the logical update type for the
// logic stream and the dictionary, the grub classes and attachments read
// as resource groups, recorded meshes of a small face rig, and a resource
// loader that counts its loads and releases.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grubs/Grubs/GrubPoserCore.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskManHooks.h"

class ResourceGroupMan;

class PoserSimHooks : public TaskManHooks
{
public:
    bool IsSimulatingShot() override { return m_bSimulating; }
    bool m_bSimulating = false;
};

class CountingLoader : public GrubResourceLoader
{
public:
    HRESULT Load(const char* pszFolder, const char* pszName) override
    {
        m_Calls.push_back(std::string("load ") + pszFolder + " " + pszName);
        return S_OK;
    }
    HRESULT Release(const char* pszName) override
    {
        m_Calls.push_back(std::string("release ") + pszName);
        return S_OK;
    }
    std::vector<std::string> m_Calls;
};

class GrubPoserFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A poser of the class with its mesh built (one reference, released by
    // TearDown).
    GrubPoserCore* MakePoser(const char* pszClass = "Scout");
    // Runs one logical step of the poser (the logic stream may draw).
    void Step(GrubPoserCore* p);
    // Pokes a dictionary name into a text property.
    void PokeName(GrubPoserCore* p, uint32_t uCode, const char* pszName);
    void PokeFloat(GrubPoserCore* p, uint32_t uCode, float f);

    TaskMan* m_pTaskMan = nullptr;
    PoserSimHooks m_Hooks;
    CountingLoader m_Loader;
    ResourceGroupMan* m_pGroups = nullptr;
    std::vector<GrubPoserCore*> m_Posers;
    int32_t m_nDatums = 0;
};

// The clips of the test rig, in index order: the pose clips of the face,
// the emotes with their mouths, two acting clips and the hops.
const std::vector<std::pair<std::string, float>>& TestRigClips();
