#include "qordatagen/DataGen.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "script/ScriptDatum.h"
#include "xbase/IXObjectOutputStream.h"
#include "xbase/QorPtr.h"
#include "xbase/XBinaryObjectOut.h"
#include "xbase/XMemStorage.h"
#include "xbase/XSaveFile.h"
#include "xbase/crc.h"

namespace DataGen
{
namespace
{
bool MakeFolderFor(const std::string& strPath)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path(), error);
    return !error;
}
} // namespace

std::string Context::PrepareFile(const std::string& strRelative)
{
    const std::string strPath = PathOf(strRelative);
    if (!MakeFolderFor(strPath))
    {
        Error("cannot make the folder of " + strRelative);
        return {};
    }
    return strPath;
}

const char* TextOf(const char* pszText)
{
    return pszText ? pszText : "";
}

bool Context::WriteBytes(const std::string& strRelative, const void* pData, size_t nSize)
{
    const std::string strPath = PathOf(strRelative);
    if (nSize > 0xFFFFFFFFu || !MakeFolderFor(strPath))
    {
        Error("cannot make " + strRelative);
        return false;
    }
    XSaveFile save;
    HRESULT hr = save.Open(strPath.c_str(), nullptr, false);
    if (XSUCCEEDED(hr))
        hr = save.GetStream()->Write(pData, static_cast<uint32_t>(nSize), nullptr);
    if (XSUCCEEDED(hr))
        hr = save.Commit();
    else
        save.Abandon();
    if (XFAILED(hr))
    {
        Error("cannot write " + strRelative);
        return false;
    }
    m_Written.push_back(strRelative);
    return true;
}

bool Context::WriteText(const std::string& strRelative, const std::string& strText)
{
    return WriteBytes(strRelative, strText.data(), strText.size());
}

bool Context::WriteDatum(const std::string& strRelative, const Script::Datum* pDatum)
{
    const std::string strPath = PathOf(strRelative);
    if (!pDatum || !MakeFolderFor(strPath) || XFAILED(Script::Datum::Dump(strPath.c_str(), pDatum)))
    {
        Error("cannot write the datum file " + strRelative);
        return false;
    }
    m_Written.push_back(strRelative);
    return true;
}

bool Context::WriteArchive(const std::string& strRelative, IXSerializable* pRoot)
{
    QorPtr<IXObjectOutputStream> pWriter(static_cast<IXObjectOutputStream*>(XBinaryObjectOut::QorCreate()));
    XMemoryStream* pStream = XMemoryStream::CreateInstance();
    if (!pWriter || !pStream || !pRoot)
    {
        Error("cannot make the archive writer for " + strRelative);
        return false;
    }
    pStream->AddRef();
    pWriter->SetStream(pStream);
    const HRESULT hr = pWriter->SaveObject(pRoot, "Root");
    pWriter->SetStream(nullptr);
    XStreamStats stats = {};
    XStreamBuffer buffer = {};
    bool bDone = XSUCCEEDED(hr) && XSUCCEEDED(pStream->Stat(&stats)) && XSUCCEEDED(pStream->GetBuffer(&buffer));
    if (!bDone)
        Error("cannot save the object graph of " + strRelative);
    else
        bDone = WriteBytes(strRelative, buffer.pBuffer, stats.nSize);
    pStream->Release();
    return bDone;
}

Script::Datum* Context::LoadContent(const std::string& strContent)
{
    const std::string strPath = m_Settings.strContentDir + "/" + strContent;
    Script::Datum* pDatum = Script::Datum::Load(strPath.c_str());
    if (!pDatum)
        Error("cannot read the datum template " + strContent);
    return pDatum;
}

bool Context::ReadContent(const std::string& strContent, std::string* pText)
{
    return ReadFile(m_Settings.strContentDir + "/" + strContent, pText);
}

bool Context::ReadFile(const std::string& strPath, std::string* pText)
{
    std::ifstream file(strPath, std::ios::binary);
    if (!file)
    {
        Error("cannot read " + strPath);
        return false;
    }
    pText->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

void Context::Error(const std::string& strText)
{
    m_Errors.push_back(strText);
}

// Later stages add, each with its subsystem: the GUI layout and the language
// tables, the platform configuration, the schemes, the scene script and the
// world's shader programs, grub and weapon meshes and clips, landscapes,
// story files, audio, and the front-end toys, moods and help pages.
const std::vector<Module>& GetModules()
{
    static const std::vector<Module> s_Modules = {
        {"boot files", &BootFilesPaths, &WriteBootFiles},
        {"options", &OptionsPaths, &WriteOptions},
        {"renderer table", &RendererTablePaths, &WriteRendererTable},
        {"script archive", &ScriptArchivePaths, &WriteScriptArchive},
        {"string tables and shader library", &StringTablePaths, &WriteStringTables},
        {"boot bundles", &BootBundlePaths, &WriteBootBundles},
        {"theme bundles", &ThemeBundlePaths, &WriteThemeBundles},
        {"resource groups", &ResourceGroupPaths, &WriteResourceGroups},
        {"equipment and grub data", &EquipmentPaths, &WriteEquipment},
    };
    return s_Modules;
}

std::vector<std::string> GetDeclaredPaths()
{
    std::vector<std::string> paths;
    for (const Module& module : GetModules())
    {
        const std::vector<std::string> own = module.pfnPaths();
        paths.insert(paths.end(), own.begin(), own.end());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string FormatManifest(const std::string& strRoot, const std::vector<std::string>& paths)
{
    std::string strText;
    for (const std::string& strPath : paths)
    {
        std::ifstream file(strRoot + "/" + strPath, std::ios::binary);
        if (!file)
            return {};
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.size() > 0xFFFFFFFFu)
            return {};
        const uint32_t uCrc = ~QorCrc32Update(0xFFFFFFFFu, bytes.data(), static_cast<uint32_t>(bytes.size()));
        char szLine[64];
        std::snprintf(szLine, sizeof(szLine), " %zu %08x\n", bytes.size(), uCrc);
        strText += strPath + szLine;
    }
    return strText;
}

bool Generate(const Settings& settings, const std::string& strRoot, std::vector<std::string>* pErrors)
{
    Script::Datum::Init();
    Context context(settings, strRoot);
    std::set<std::string> claimed;
    for (const Module& module : GetModules())
    {
        const std::vector<std::string> declared = module.pfnPaths();
        for (const std::string& strPath : declared)
            if (!claimed.insert(strPath).second || strPath == "MANIFEST")
                context.Error(std::string(module.pszName) + ": " + strPath + " is declared twice");
        const size_t nBefore = context.GetWritten().size();
        const bool bWrote = module.pfnWrite(context);
        std::vector<std::string> written(context.GetWritten().begin() + static_cast<std::ptrdiff_t>(nBefore),
                                         context.GetWritten().end());
        if (!bWrote)
            context.Error(std::string(module.pszName) + ": failed");
        std::vector<std::string> sortedDeclared = declared;
        std::sort(sortedDeclared.begin(), sortedDeclared.end());
        std::sort(written.begin(), written.end());
        if (bWrote && written != sortedDeclared)
            context.Error(std::string(module.pszName) + ": the files written differ from the paths declared");
        if (context.HasFailed())
            break;
    }
    if (!context.HasFailed())
    {
        const std::string strManifest = FormatManifest(strRoot, GetDeclaredPaths());
        if (strManifest.empty())
            context.Error("cannot read the written files back for the manifest");
        else
            context.WriteText("MANIFEST", strManifest);
    }
    Script::Datum::Term();
    if (pErrors)
        *pErrors = context.GetErrors();
    return !context.HasFailed();
}
} // namespace DataGen
