/*
 * Runs the engine around the whole test program and gives the animation tests helpers for keys,
 * curves, live-object counts and library archives. A static initializer registers the environment
 * before main, so gtest starts the engine before the first test and shuts it down after the last.
 */
#include "AnimTestSupport.h"

#include <gtest/gtest.h>

#include "anim/XSAnimUnit.h"
#include "support/EngineStart.h"
#include "support/TestContainers.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"
#include "xs/XSUnit.h"

namespace
{
class AnimEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { QorStartEngineOnce(); }
    void TearDown() override { QorEngineShutdown(); }
};

const ::testing::Environment* const g_pAnimEnvironment = ::testing::AddGlobalTestEnvironment(new AnimEnvironment);
} // namespace

uint32_t AnimLiveObjects()
{
    uint32_t n = 0;
    // The animation unit counts with all its classes, the scene unit only with XContainer and what
    // derives from it.
    for (const QorClassRegistrar* p = QorGetClassRegistrars(); p; p = p->pNext)
        if (p->pUnit == &g_XSAnimUnit || (p->pUnit == &g_XSUnit && p->pClass->IsKindOf(&XContainer::c_class)))
            n += p->pClass->GetInstanceCount();
    return n;
}

XAnimKey Key(float t, float v, float tx, float ty)
{
    return {t, v, tx, ty, tx, ty};
}

XAnimCurve Curve(uint16_t uAttribute, std::initializer_list<XAnimKey> keys)
{
    XAnimCurve curve;
    curve.Set(XAnimCurve::kMustContribute, true);
    curve.SetPreInfinity(kInfinityConstant);
    curve.SetPostInfinity(kInfinityConstant);
    curve.uAttribute = uAttribute;
    curve.Keys = keys;
    return curve;
}

std::vector<uint8_t> SaveLibrary(XAnimClipLibrary* pLibrary, HRESULT* phr)
{
    return SaveGraph(pLibrary, phr);
}

XAnimClipLibrary* LoadLibrary(const std::vector<uint8_t>& bytes, HRESULT* phr)
{
    IXSerializable* pRoot = nullptr;
    HRESULT hr = LoadGraph(bytes, &pRoot);
    // Stored before the class check, so a root of another class gives null with a successful
    // result.
    if (phr)
        *phr = hr;
    if (XFAILED(hr) || !pRoot)
    {
        if (pRoot)
            pRoot->Release();
        return nullptr;
    }
    // The cast below is unchecked, so the class has to match exactly. On success the caller gets
    // the root's reference and has to release it.
    if (pRoot->GetClass() != &XAnimClipLibrary::c_class)
    {
        pRoot->Release();
        return nullptr;
    }
    return static_cast<XAnimClipLibrary*>(pRoot);
}
