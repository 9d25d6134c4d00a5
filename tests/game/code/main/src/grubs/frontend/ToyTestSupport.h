// The test bed of the scene's toys: the game task tree (the engine's task
// manager running the game's, a root that runs a body in its next logical
// update), the resource groups read from text, and the front end's or a
// match's toy manager made as the game makes them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "grubs/framework/Property.h"
#include "grubs/framework/TaskObject.h"
#include "grubs/frontend/ToyBase.h"

class ResourceGroupMan;
class TaskMan;
class TaskManager;
class ToyMan;

namespace ToyTest
{
// The root of the game task tree, which runs a body in its next logical
// update when given one.
class Root : public TaskObject
{
    QOR_DECLARE_CLASS(Root)
public:
    std::function<void()> m_Body;
    int32_t LogicalUpdate(uint32_t) override;
};

// The dictionary takes names only inside a logical step; the tests' direct
// calls stand in for one.
struct LogicalScope
{
    uint32_t m_uMode = Property::g_Mode;
    LogicalScope() { Property::g_Mode = Property::kMode_Logical; }
    ~LogicalScope() { Property::g_Mode = m_uMode; }
};

class ToyTaskFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The groups of the text (the body of one group file).
    void Read(const std::string& body);
    ToyMan* FrontEnd();
    ToyMan* InGame(const char* pszName);
    // One logical step of the game (and its frame).
    void Step();
    void Steps(uint32_t n);
    // The body inside the next logical step, where the logic stream draws.
    void InStep(std::function<void()> body);
    static ToyBase* Find(const char* pszId);
    template <class T>
    static T* FindAs(const char* pszId)
    {
        ToyBase* pToy = Find(pszId);
        return pToy && pToy->GetClass()->IsKindOf(&T::c_class) ? static_cast<T*>(pToy) : nullptr;
    }

    TaskManager* m_pEngine = nullptr;
    TaskMan* m_pTaskMan = nullptr;
    Root* m_pRoot = nullptr;
    ResourceGroupMan* m_pGroups = nullptr;
    uint32_t m_uTime = 0;
};
} // namespace ToyTest
