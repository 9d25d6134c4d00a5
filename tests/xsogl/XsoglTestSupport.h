// Shared set-up of the renderer tests: every unit's classes registered once,
// and objects made by class.
#pragma once

#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/XUnit.h"
#include "xctr/XContainer.h"

#include <cstdio>
#include <string>

inline void XsoglRegister()
{
    static const bool s_bRegistered = [] {
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
        return true;
    }();
    (void)s_bRegistered;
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
