// A traversal that does nothing at each node, over a tree of about a
// million nodes (a root, 100 groups of 100 groups of 99 leaves), against a
// hand-written recursion over the same tree: what dispatching one method
// per container through an action's table costs over a plain walk.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "xbase/QorClassManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xbase/XUnit.h"
#include "xctr/XAction.h"
#include "xs/XS_Core.h"

namespace
{
constexpr uint32_t kBranches = 100;
constexpr uint32_t kLeaves = 99;
constexpr int64_t kNodes = 1 + kBranches + kBranches * kBranches * (1 + kLeaves);

template <class T>
T* NewNode()
{
    IXSerializable* p = nullptr;
    QorGetRezur()->CreateInstance(T::c_clsid, IID_IXSerializable, reinterpret_cast<void**>(&p));
    return static_cast<T*>(static_cast<XContainer*>(p));
}

template <class T>
void Adopt(XInteriorNode* pParent, T* pChild)
{
    pParent->AddChild(pChild);
    pChild->Release();
}

// Built once and kept for the program's life.
XGroup* Tree()
{
    static XGroup* s_pRoot = [] {
        QorRegisterAllUnitClasses();
        QorEngineInit();
        QorClassManager::InitialiseAll();
        XActionClass::InitialiseActionSystem();
        XGroup* pRoot = NewNode<XGroup>();
        for (uint32_t i = 0; i < kBranches; ++i)
        {
            XGroup* pBranch = NewNode<XGroup>();
            for (uint32_t j = 0; j < kBranches; ++j)
            {
                XGroup* pTwig = NewNode<XGroup>();
                for (uint32_t k = 0; k < kLeaves; ++k)
                    Adopt(pTwig, NewNode<XNode>());
                Adopt(pBranch, pTwig);
            }
            Adopt(pRoot, pBranch);
        }
        return pRoot;
    }();
    return s_pRoot;
}

void BM_DoNothingAction(benchmark::State& state)
{
    XGroup* pRoot = Tree();
    // The root action class: the standard walk, no method of its own.
    IXAction* pAction = static_cast<IXAction*>(XAction::c_class.CreateInstance());
    pAction->AddRef();
    for (auto _ : state)
        benchmark::DoNotOptimize(pAction->Apply(pRoot));
    pAction->Release();
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_DoNothingAction)->Unit(benchmark::kMillisecond);

int64_t Recurse(XNode* pNode)
{
    int64_t n = 1;
    if (XInteriorNode* pInterior = QorDynamicCast<XInteriorNode>(static_cast<XContainer*>(pNode)))
    {
        IXSerializable* const* ppChildren = pInterior->m_Children.Elements<IXSerializable*>();
        for (uint32_t i = 0, c = pInterior->GetChildCount(); i < c; ++i)
            n += Recurse(static_cast<XNode*>(static_cast<XContainer*>(ppChildren[i])));
    }
    return n;
}

// The reference: a recursion that knows the tree's shape.
void BM_HandWrittenRecursion(benchmark::State& state)
{
    XGroup* pRoot = Tree();
    for (auto _ : state)
        benchmark::DoNotOptimize(Recurse(pRoot));
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_HandWrittenRecursion)->Unit(benchmark::kMillisecond);
} // namespace
