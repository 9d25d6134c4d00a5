// What the draw-action benchmarks share: the recording GL table under the
// state cache, containers made by class, their arrays sized in place, and a
// draw action ready to take them.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/XUnit.h"
#include "xctr/XAction.h"
#include "xctr/XContainer.h"
#include "xctr/XMFImpl.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XglApiState.h"

namespace xsogl_bench
{
// Every class registered, and GL the recording (no-op) table reporting four
// fixed-function texture units, and nImageUnits for programs unless that is
// 0, with the state cache on it counting them.
inline void RecordingGl(XglApiState* pState, int32_t nImageUnits = 0)
{
    QorRegisterAllUnitClasses();
    QorClassManager::Initialise();
    XActionClass::InitialiseActionSystem();
    XGlRecorder::Install();
    XGlRecorder::SetInteger(GL_MAX_TEXTURE_UNITS, 4);
    if (nImageUnits)
        XGlRecorder::SetInteger(GL_MAX_TEXTURE_IMAGE_UNITS_ARB, nImageUnits);
    g_pApiState = pState;
    XglInitUnitCounts();
}

// A new container of the class, with one reference.
template <class T>
T* NewCtr()
{
    IXSerializable* p = nullptr;
    QorGetRezur()->CreateInstance(T::c_clsid, IID_IXSerializable, reinterpret_cast<void**>(&p));
    return static_cast<T*>(static_cast<XContainer*>(p));
}

// The array field of the container made n elements of T long; its elements,
// to be written.
template <class T, class D, class C>
T* Resize(D* pCtr, QorMFMember C::*pField, uint32_t n)
{
    return QorMFGetWritableData<T>(pCtr, pField, nullptr, n);
}

// A new OpenGL draw action, with one reference and its methods looked up.
inline XOglDrawAction* NewDrawAction()
{
    IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_XOglDrawAction);
    auto* pDraw = static_cast<XOglDrawAction*>(static_cast<IXDrawAction*>(pUnk));
    pDraw->AddRef();
    pDraw->CacheMethods();
    return pDraw;
}
} // namespace xsogl_bench
