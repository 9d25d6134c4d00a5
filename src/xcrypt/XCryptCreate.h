// A new cipher object of the class through the central registry, held by
// the returned pointer; empty when the class is not registered.
#pragma once

#include "xbase/QorPtr.h"
#include "xbase/Rezur.h"

template <class I>
QorPtr<I> XCryptCreate(REFGUID rclsid)
{
    I* p = nullptr;
    QorGetRezur()->CreateInstance(rclsid, QorIidOf<I>(), reinterpret_cast<void**>(&p));
    QorPtr<I> out;
    out.Attach(p);
    return out;
}
