// The data root generator: writes every file of the game's default data
// root with the engine's own writers, so each file is valid by construction
// and the same bytes come out of every run.
//
// The work is split into modules per area. Each module declares the paths
// it writes (relative to the data root, '/' separated) and writes exactly
// those: the generator fails when a module writes a path it did not declare,
// leaves one out, or two modules claim the same path. Nothing is decided by
// listing a folder. Content comes from text sources below the content
// folder (datum templates, lists, parameters). Last of all the generator
// writes "MANIFEST": one line per file, sorted by path, with its size and
// CRC-32.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/XTypes.h"

class IXSerializable;
namespace Script
{
class Datum;
}

namespace DataGen
{
struct Settings
{
    std::string strContentDir;     // the text sources (tools/qordatagen/content)
    std::string strFontPath;       // the TrueType font the text resource is rasterised from
    std::string strFontLicencePath; // its licence, shipped beside the data
    // Build information written to "BuildInfo.txt".
    std::string strVersion = "1.0";
    std::string strBuildName = "Qor";
    std::string strChangelist = "0";
};

class Context
{
public:
    Context(const Settings& settings, const std::string& strRoot) : m_Settings(settings), m_strRoot(strRoot) {}

    const Settings& GetSettings() const { return m_Settings; }
    const std::string& GetRoot() const { return m_strRoot; }
    // The file's path on disk.
    std::string PathOf(const std::string& strRelative) const { return m_strRoot + "/" + strRelative; }

    // Writers: each saves one file through the engine's save file and
    // records it. False after a report (Error) when the file cannot be made.
    bool WriteBytes(const std::string& strRelative, const void* pData, size_t nSize);
    bool WriteText(const std::string& strRelative, const std::string& strText);
    bool WriteDatum(const std::string& strRelative, const Script::Datum* pDatum);
    // A binary object archive of the graph below pRoot.
    bool WriteArchive(const std::string& strRelative, IXSerializable* pRoot);

    // For writers of their own: makes the file's folder and returns its
    // path on disk (empty after a report); Record then counts the file as
    // written.
    std::string PrepareFile(const std::string& strRelative);
    bool Record(const std::string& strRelative)
    {
        m_Written.push_back(strRelative);
        return true;
    }

    // A datum template of the content folder, parsed (one reference for the
    // caller), or null after a report.
    Script::Datum* LoadContent(const std::string& strContent);
    // A text source as it stands; false after a report.
    bool ReadContent(const std::string& strContent, std::string* pText);
    bool ReadFile(const std::string& strPath, std::string* pText);

    void Error(const std::string& strText);
    bool HasFailed() const { return !m_Errors.empty(); }
    const std::vector<std::string>& GetErrors() const { return m_Errors; }
    const std::vector<std::string>& GetWritten() const { return m_Written; }

private:
    const Settings& m_Settings;
    std::string m_strRoot;
    std::vector<std::string> m_Written;
    std::vector<std::string> m_Errors;
};

struct Module
{
    const char* pszName;
    // The paths the module writes, in its order.
    std::vector<std::string> (*pfnPaths)();
    // Writes them; false when anything failed (reported to the context).
    bool (*pfnWrite)(Context& context);
};

// The modules of this stage, in the order they run.
const std::vector<Module>& GetModules();

// Every declared path of every module, sorted.
std::vector<std::string> GetDeclaredPaths();

// Writes the whole root into strRoot (a folder that must exist and be
// empty), MANIFEST last. False with the reasons in *pErrors.
bool Generate(const Settings& settings, const std::string& strRoot, std::vector<std::string>* pErrors);

// The manifest of the files below strRoot named by the sorted paths: one
// line "<path> <size> <crc32 as 8 hex digits>" each. Empty paths list:
// empty text. A file that cannot be read gives an empty result.
std::string FormatManifest(const std::string& strRoot, const std::vector<std::string>& paths);

// A token's text; empty for none.
const char* TextOf(const char* pszText);

// The module entry points (one source file each).
std::vector<std::string> BootFilesPaths();
bool WriteBootFiles(Context& context);
std::vector<std::string> OptionsPaths();
bool WriteOptions(Context& context);
std::vector<std::string> RendererTablePaths();
bool WriteRendererTable(Context& context);
std::vector<std::string> ScriptArchivePaths();
bool WriteScriptArchive(Context& context);
std::vector<std::string> StringTablePaths();
bool WriteStringTables(Context& context);
std::vector<std::string> BootBundlePaths();
bool WriteBootBundles(Context& context);
std::vector<std::string> ThemeBundlePaths();
bool WriteThemeBundles(Context& context);
std::vector<std::string> ResourceGroupPaths();
bool WriteResourceGroups(Context& context);
std::vector<std::string> EquipmentPaths();
bool WriteEquipment(Context& context);
} // namespace DataGen
