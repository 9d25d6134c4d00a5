// The page forms of one of the platform's script files, as the data
// generator's content holds them, loaded into a dictionary of their own, so
// that tests and fuzz programs make pages of the forms the game sends.
// Header-only: the fuzz programs include it without the tests' library.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "script/ScriptDatum.h"
#include "xplatform/Impl/DataDictImpl.h"

namespace PlatformForms
{
// Adds the "data_forms" of `<folder>/<file>` under the group `pszGroup` to
// the dictionary, as the platform adds each script file's forms to its one
// dictionary; false when the file does not read or holds no forms.
inline bool LoadInto(XPlatform::DataDictImpl& rDict, const std::string& strFolder, const char* pszFile,
                     const char* pszGroup = "Matron")
{
    std::ifstream in(strFolder + "/" + pszFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Script::Datum* pRoot = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), pszFile);
    if (!pRoot)
        return false;
    const Script::Datum* pForms = pRoot->Find("data_forms");
    if (pForms)
        rDict.LoadForms(pForms, pszGroup);
    pRoot->Release();
    return pForms != nullptr;
}

// The "data_forms" of `<folder>/<file>` under the group `pszGroup`; an empty
// handle when the file does not read or holds no forms.
inline XPlatform::Handle<XPlatform::DataDictImpl> Load(const std::string& strFolder, const char* pszFile,
                                                       const char* pszGroup = "Matron")
{
    XPlatform::Handle<XPlatform::DataDictImpl> dict(new XPlatform::DataDictImpl);
    if (!LoadInto(*dict.Get(), strFolder, pszFile, pszGroup))
        return XPlatform::Handle<XPlatform::DataDictImpl>();
    return dict;
}

// The forms of a fuzz program's one script file, loaded at its first call
// and kept; a file that does not load ends the program, since every input
// would then test nothing.
inline XPlatform::DataDictImpl* LoadOnceOrAbort(const std::string& strFolder, const char* pszFile,
                                                const char* pszGroup = "Matron")
{
    static XPlatform::Handle<XPlatform::DataDictImpl> s_Dict = Load(strFolder, pszFile, pszGroup);
    if (!s_Dict.Get())
        std::abort();
    return s_Dict.Get();
}
} // namespace PlatformForms
