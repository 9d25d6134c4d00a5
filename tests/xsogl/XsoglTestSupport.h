// Shared set-up of the renderer tests: every unit's classes registered once,
// and objects made by class.
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/XUnit.h"
#include "xctr/XAction.h"
#include "xctr/XContainer.h"
#include "xctr/XMFImpl.h"
#include "xsogl/XglApiState.h"

inline void XsoglRegister()
{
    static const bool s_bRegistered = [] {
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
        return true;
    }();
    (void)s_bRegistered;
}

// The recording GL table alone, with no state cache on it.
inline void XsoglRecordingTable()
{
    XsoglRegister();
    XActionClass::InitialiseActionSystem();
    XGlRecorder::Install();
}

// The recording GL table, reporting four fixed-function texture units and
// nImageUnits for programs, with the state cache on it counting them.
inline void XsoglRecordingGl(XglApiState* pState, int32_t nImageUnits)
{
    XsoglRecordingTable();
    XGlRecorder::SetInteger(GL_MAX_TEXTURE_UNITS, 4);
    XGlRecorder::SetInteger(GL_MAX_TEXTURE_IMAGE_UNITS_ARB, nImageUnits);
    g_pApiState = pState;
    XglInitUnitCounts();
}

// One GL call as the recording table logs it, for comparing call
// sequences: the function and its leading integer arguments (float
// arguments truncated, pointers as 0).
struct XsoglCall
{
    uint32_t uFunction;
    std::vector<int64_t> args;
    bool operator==(const XsoglCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const XsoglCall& c)
{
    os << XGlFunctionName(c.uFunction) << "(";
    for (int64_t n : c.args)
        os << n << ",";
    return os << ")";
}

// A new object of the class, with one reference.
template <class T>
T* XsoglMake(const GUID& clsid)
{
    XsoglRegister();
    IXUnknown* pUnk = QorGetRezur()->CreateInstance(clsid);
    auto* p = static_cast<T*>(static_cast<typename T::QorPrimaryInterface*>(pUnk));
    if (p)
        p->AddRef();
    return p;
}

// A new container of the class, with one reference.
template <class T>
T* XsoglNewCtr()
{
    XsoglRegister();
    IXSerializable* p = nullptr;
    QorGetRezur()->CreateInstance(T::c_clsid, IID_IXSerializable, reinterpret_cast<void**>(&p));
    return static_cast<T*>(static_cast<XContainer*>(p));
}

// Sets an array field of the container to the values, as elements of T.
template <class T, class D, class C, class V>
void Fill(D* pCtr, QorMFMember C::*pField, std::initializer_list<V> values)
{
    T* p = QorMFGetWritableData<T>(pCtr, pField, nullptr, static_cast<uint32_t>(values.size()));
    std::copy(values.begin(), values.end(), p);
}

// What a shell command writes to its standard output, read whole (empty
// when it cannot be started).
inline std::string XsoglCommandOutput(const std::string& strCommand)
{
    std::string strOut;
    if (FILE* pPipe = popen(strCommand.c_str(), "r"))
    {
        char aBuffer[4096];
        for (size_t n; (n = std::fread(aBuffer, 1, sizeof aBuffer, pPipe)) > 0;)
            strOut.append(aBuffer, n);
        pclose(pPipe);
    }
    return strOut;
}
