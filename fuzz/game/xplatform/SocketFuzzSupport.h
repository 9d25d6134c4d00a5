// What the transport's fuzz targets share: the cipher classes, the engine
// clock on a hand-driven tick source, a 544-bit key pair and settings from
// datum text, all made once per program.
#pragma once

#include <cstdlib>
#include <cstring>

#include "script/ScriptDatum.h"
#include "support/CipherStart.h"
#include "support/FakeTicks.h"
#include "xbase/Win32Timer.h"
#include "xcrypt/IXCrypt.h"
#include "xcrypt/XCryptCreate.h"

namespace SocketFuzz
{
inline void Start()
{
    static const bool s_bStarted = [] {
        QorStartCiphersOnce();
        g_nFakeTicks = 1000;
        QorSetTickSource(&FakeTicks, 1000);
        QorGetMilliseconds();
        g_nFakeTicks += 100000;
        return true;
    }();
    (void)s_bStarted;
}

// A fresh 544-bit key pair; the program stops when none can be made.
inline QorPtr<IXCryptPriKey> MakeKeys()
{
    Start();
    QorPtr<IXCryptPriKey> keys = XCryptCreate<IXCryptPriKey>(CLSID_XCryptPriKey);
    if (!keys || XFAILED(keys->Generate(544)))
        std::abort();
    return keys;
}

inline Script::Datum* LoadSettings(const char* pszText)
{
    return Script::Datum::LoadText(pszText, static_cast<uint32_t>(std::strlen(pszText)), "s");
}
} // namespace SocketFuzz
