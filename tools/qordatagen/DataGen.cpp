/*
 * Builds a set of data files in memory and copies them to disk only once the whole set is
 * complete. Generate drives it: RunModules calls the module table in order, and the modules save
 * through one shared Context, which keeps the bytes in a memory folder, the list of saved paths
 * and the list of errors. An entry in the error list stops the run after the current module.
 * WriteRoot then takes the bytes back out of the memory folder by declared path, writes them below
 * the root and collects the manifest text as it goes.
 */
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
#include "qordatagen/MemoryFolder.h"
#include "xbase/Win32Storage.h"
#include "xbase/XSaveFile.h"
#include "xbase/crc.h"

namespace DataGen
{
namespace
{
// Success is judged by the error code, because create_directories also returns false when the
// folder is already there, which is the usual case from the second file in a folder onwards.
bool MakeFolderFor(const std::string& strPath)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path(), error);
    return !error;
}
} // namespace

const char* TextOf(const char* pszText)
{
    return pszText ? pszText : "";
}

// Keeps only a reference to the settings, so they must outlive the context. The folder reference
// taken here is the one the destructor gives back.
Context::Context(const Settings& settings) : m_Settings(settings), m_pFolder(new MemoryFolder())
{
    m_pFolder->AddRef();
}

Context::~Context()
{
    m_pFolder->Release();
}

// Open, write and commit form a chain in which the first failure skips the later steps. Errors
// from all three end in the same report, and the path enters the written list only after a
// successful commit, so RunModules never counts a half-written file.
bool Context::Save(const std::string& strRelative, const std::function<HRESULT(IXStream*)>& fnWrite)
{
    XSaveFile save;
    HRESULT hr = save.Open(strRelative.c_str(), m_pFolder, false);
    if (XSUCCEEDED(hr))
        hr = fnWrite(save.GetStream());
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

// The stream takes a 32-bit size, so the limit is tested before the cast: 4294967297 bytes would
// otherwise be cut to 1 and saved as a one-byte file without complaint.
bool Context::WriteBytes(const std::string& strRelative, const void* pData, size_t nSize)
{
    if (nSize > 0xFFFFFFFFu)
    {
        Error("too large: " + strRelative);
        return false;
    }
    return Save(strRelative, [&](IXStream* pStream) {
        uint32_t nWritten = 0;
        const HRESULT hr = pStream->Write(pData, static_cast<uint32_t>(nSize), &nWritten);
        // A write that succeeds but takes fewer bytes than asked is turned into a failure, so that
        // Save abandons the file instead of committing a short one.
        return XSUCCEEDED(hr) && nWritten != nSize ? E_FAIL : hr;
    });
}

bool Context::WriteText(const std::string& strRelative, const std::string& strText)
{
    return WriteBytes(strRelative, strText.data(), strText.size());
}

bool Context::WriteDatum(const std::string& strRelative, const Script::Datum* pDatum)
{
    // The datum writer saves through the default storage: the memory folder
    // stands in for it while it writes.
    IXStorage* pPrevious = QorGetDefaultStorage();
    // Holds the previous storage while it is replaced, so that it is still alive to be put back
    // whatever the setter does with its own references.
    if (pPrevious)
        pPrevious->AddRef();
    QorSetDefaultStorage(m_pFolder);
    const HRESULT hr = pDatum ? Script::Datum::Dump(strRelative.c_str(), pDatum) : E_POINTER;
    // Restored before the result is looked at, so a failed dump, or a null datum, which becomes
    // E_POINTER, leaves the default storage as it was found.
    QorSetDefaultStorage(pPrevious);
    if (pPrevious)
        pPrevious->Release();
    if (XFAILED(hr))
    {
        Error("cannot write the datum file " + strRelative);
        return false;
    }
    m_Written.push_back(strRelative);
    return true;
}

// A null root is refused before Save opens anything, with the same message as a missing writer.
bool Context::WriteArchive(const std::string& strRelative, IXSerializable* pRoot)
{
    QorPtr<IXObjectOutputStream> pWriter(static_cast<IXObjectOutputStream*>(XBinaryObjectOut::QorCreate()));
    if (!pWriter || !pRoot)
    {
        Error("cannot make the archive writer for " + strRelative);
        return false;
    }
    return Save(strRelative, [&](IXStream* pStream) {
        pWriter->SetStream(pStream);
        const HRESULT hr = pWriter->SaveObject(pRoot, "Root");
        // The stream belongs to the save object inside Save, while the writer lives until this
        // method returns. Detaching it, also after a failed SaveObject, keeps the writer from
        // holding on to a stream that is about to be closed.
        pWriter->SetStream(nullptr);
        return hr;
    });
}

IXStorage* Context::GetFolder() const
{
    return m_pFolder;
}

bool Context::GetBytes(const std::string& strRelative, const uint8_t** ppData, uint32_t* pnSize) const
{
    return m_pFolder->GetBytes(strRelative, ppData, pnSize);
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

// The path is used as given; ReadContent is the variant that looks below the content folder.
// Binary mode keeps line endings unchanged on each platform. When the file cannot be opened, the
// caller's string is left untouched.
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
// tables, the platform configuration, the scene script and the
// world's shader programs, grub and weapon meshes and clips, the forts and
// the other levels, story files, audio, and the front-end toys, moods and
// help pages.
const std::vector<Module>& GetModules()
{
    // Built on the first call and kept, so the returned reference stays valid. The order matters:
    // an entry that reads back through the context sees only what earlier entries saved, and
    // RunModules stops at the first failure, so it can rely on those having succeeded.
    static const std::vector<Module> s_Modules = {
        {"boot files", &BootFilesPaths, &WriteBootFiles},
        {"symbol font licences", &SymbolFontLicencePaths, &WriteSymbolFontLicences},
        {"options", &OptionsPaths, &WriteOptions},
        {"initial save", &InitSavePaths, &WriteInitSave},
        {"stables", &StablePaths, &WriteStables},
        {"renderer table", &RendererTablePaths, &WriteRendererTable},
        {"script archive", &ScriptArchivePaths, &WriteScriptArchive},
        {"string tables and shader library", &StringTablePaths, &WriteStringTables},
        {"resource groups", &ResourceGroupPaths, &WriteResourceGroups},
        {"player data checks", &PlayerDataCheckPaths, &CheckPlayerData},
        {"equipment and grub data", &EquipmentPaths, &WriteEquipment},
        {"standalone payloads", &StandalonePayloadPaths, &WriteStandalonePayloads},
        {"landscape masks and theme edge files", &LandscapePaths, &WriteLandscapes},
        {"levels", &LevelPaths, &WriteLevels},
        {"story lexicon and grammar", &StoryFilePaths, &WriteStoryFiles},
        {"GUI layout and language tables", &GuiFilePaths, &WriteGuiFiles},
        {"HUD data file", &HudFilePaths, &WriteHudFile},
        {"physics object shapes", &PhysicsObjectPaths, &WritePhysicsObjects},
        {"speech check", &SpeechCheckPaths, &CheckSpeech},
        {"toy and mood check", &ToyCheckPaths, &CheckToyData},
        {"landscape editor check", &LandscapeEditorCheckPaths, &CheckLandscapeEditorData},
        {"boot movie", &MoviePaths, &WriteMovies},
        {"platform configuration", &PlatformFilePaths, &WritePlatformFiles},
        {"control text file", &ControlTextPaths, &WriteControlText},
        {"dynamic water datum", &WaterPaths, &WriteWater},
        {"background settings", &BackgroundPaths, &WriteBackground},
        {"front-end depth of field", &FrontendFilePaths, &WriteFrontendFiles},
        {"render scene script", &SceneScriptPaths, &WriteSceneScript},
        {"built-in schemes", &SchemePaths, &WriteSchemes},
        {"scene library", &SceneLibraryPaths, &WriteSceneLibrary},
        {"grub attachments", &GrubAttachmentPaths, &WriteGrubAttachments},
        {"gadget launch-point cache", &WeaponCachePaths, &WriteWeaponCache},
        {"teleport-in datum", &TeleportInHelperPaths, &WriteTeleportInHelper},
        {"computer player tuning", &AiFilePaths, &WriteAiFiles},
        {"two-team test round", &RoundLevelPaths, &WriteRoundLevel},
        {"scripted match level", &ScriptedMatchLevelPaths, &WriteScriptedMatchLevel},
        {"payload data check", &PayloadCheckPaths, &CheckPayloadData},
        {"sample user landscape", &UserLandscapePaths, &WriteUserLandscapes},
        {"single-player missions", &MissionPaths, &WriteMissions},
        // The bundles' pictures and the sounds take nearly all of a run's time:
        // last, so that a mistake in any other file stops the run at once.
        // Nothing before them reads what they write.
        {"boot bundles", &BootBundlePaths, &WriteBootBundles},
        {"theme bundles", &ThemeBundlePaths, &WriteThemeBundles},
        {"audio event project", &AudioPaths, &WriteAudio},
    };
    return s_Modules;
}

// Asks the modules for their paths afresh on each call. RunModules asks separately, so a path
// function must give the same answer each time. The sort compares bytes, which puts "B.txt" before
// "a.txt", and duplicates are kept.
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

std::string ManifestLine(const std::string& strPath, const void* pData, uint32_t nSize)
{
    // The usual CRC-32 convention: start from all ones and invert the final value.
    const uint32_t uCrc = ~QorCrc32Update(0xFFFFFFFFu, pData, nSize);
    // The longest text, " 4294967295 ffffffff" with its newline, is 21 characters and a
    // terminator, so it fits.
    char szLine[32];
    std::snprintf(szLine, sizeof(szLine), " %u %08x\n", nSize, uCrc);
    return strPath + szLine;
}

// Keeps the order of the given paths and does not sort them. One unreadable or oversized file
// discards the whole text rather than leaving a gap, and an empty list gives an empty string too.
std::string FormatManifest(const std::string& strRoot, const std::vector<std::string>& paths)
{
    std::string strText;
    for (const std::string& strPath : paths)
    {
        std::ifstream file(strRoot + "/" + strPath, std::ios::binary);
        if (!file)
            return {};
        // The extra parentheses around the first iterator make this a variable; without them the
        // line would declare a function.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.size() > 0xFFFFFFFFu)
            return {};
        strText += ManifestLine(strPath, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return strText;
}

namespace
{
// Runs every module into the context, checking each writes what it declares.
void RunModules(Context& context)
{
    std::set<std::string> claimed;
    for (const Module& module : GetModules())
    {
        const std::vector<std::string> declared = module.pfnPaths();
        // The set spans all modules, so a clash is found whichever module declares the path
        // second. "MANIFEST" is reserved for WriteRoot and is reported with the same message.
        for (const std::string& strPath : declared)
            if (!claimed.insert(strPath).second || strPath == "MANIFEST")
                context.Error(std::string(module.pszName) + ": " + strPath + " is declared twice");
        const size_t nBefore = context.GetWritten().size();
        const bool bWrote = module.pfnWrite(context);
        // Only this module's share: if three paths were recorded before it ran and five after, the
        // slice starts at index 3. It is a copy, so sorting it leaves the context's own list in
        // writing order.
        std::vector<std::string> written(context.GetWritten().begin() + static_cast<std::ptrdiff_t>(nBefore),
                                         context.GetWritten().end());
        if (!bWrote)
            context.Error(std::string(module.pszName) + ": failed");
        std::vector<std::string> sortedDeclared = declared;
        std::sort(sortedDeclared.begin(), sortedDeclared.end());
        std::sort(written.begin(), written.end());
        // Both lists are sorted, so a module may write in any order. A path saved twice appears
        // twice here and fails the comparison, and a module that declares nothing must save
        // nothing. A module that failed is already reported, so its incomplete list is not
        // compared.
        if (bWrote && written != sortedDeclared)
            context.Error(std::string(module.pszName) + ": the files written differ from the paths declared");
        // Also catches a module that reported an error yet returned true.
        if (context.HasFailed())
            return;
    }
}

// Puts the saved files below the root, the manifest last.
void WriteRoot(Context& context, const std::string& strRoot)
{
    std::string strManifest;
    std::vector<std::string> paths = GetDeclaredPaths();
    // Appended after the sort, so that the text is complete when its turn comes.
    paths.push_back("MANIFEST");
    for (const std::string& strPath : paths)
    {
        const uint8_t* pData = nullptr;
        uint32_t nSize = 0;
        if (strPath == "MANIFEST")
        {
            // The manifest is saved to the memory folder first and then takes the same route to
            // disk as the other files. It gets no line for itself.
            if (!context.WriteText("MANIFEST", strManifest))
                return;
        }
        if (!context.GetBytes(strPath, &pData, &nSize))
        {
            context.Error("nothing was saved to " + strPath);
            return;
        }
        if (strPath != "MANIFEST")
            strManifest += ManifestLine(strPath, pData, nSize);
        const std::string strFile = strRoot + "/" + strPath;
        std::ofstream file;
        if (MakeFolderFor(strFile))
            file.open(strFile, std::ios::binary | std::ios::trunc);
        if (file)
            file.write(reinterpret_cast<const char*>(pData), nSize);
        // Closing flushes the buffer, so a full disk shows up in the test below. Closing a stream
        // that was never opened sets the fail state as well, which is how a folder that could not
        // be made reaches the same report.
        file.close();
        if (!file)
        {
            context.Error("cannot write " + strFile);
            return;
        }
    }
}
} // namespace

bool Generate(const Settings& settings, const std::string& strRoot, std::vector<std::string>* pErrors)
{
    // Init and Term bracket all datum use, and the inner block makes sure the context and its
    // memory folder are gone before Term runs. The result and the errors are therefore copied out
    // inside the block.
    Script::Datum::Init();
    bool bDone = false;
    {
        Context context(settings);
        RunModules(context);
        // Nothing reaches the disk unless the modules all succeeded. If a disk write fails later,
        // the files already written stay in the root.
        if (!context.HasFailed())
            WriteRoot(context, strRoot);
        bDone = !context.HasFailed();
        if (pErrors)
            *pErrors = context.GetErrors();
    }
    Script::Datum::Term();
    return bDone;
}
} // namespace DataGen
