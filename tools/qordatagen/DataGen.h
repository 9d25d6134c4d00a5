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
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "xbase/XTypes.h"

class IXSerializable;
class XMeshDescriptor;
class XContainer;
class XCore;
class XGroup;
class XShape;
struct XColor4ub;
class IXStorage;
class IXStream;
class XBitmapDescriptor;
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
    // The symbol fonts the pictures are drawn from (colour emoji, interface
    // icons) and their licences, shipped beside the data; Debian's places
    // unless the build names others.
    std::string strEmojiFontPath = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
    std::string strEmojiLicencePath = "/usr/share/doc/fonts-noto-color-emoji/copyright";
    std::string strIconFontPath = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
    std::string strIconLicencePath = "/usr/share/doc/fonts-material-design-icons-iconfont/copyright";
    // The licence text the icon font's copyright file refers to.
    std::string strApacheLicencePath = "/usr/share/common-licenses/Apache-2.0";
    // Build information written to "BuildInfo.txt".
    std::string strVersion = "1.0";
    std::string strBuildName = "Qor";
    std::string strChangelist = "0";
};

class MemoryFolder;

// What the modules write through: every file goes through the engine's save
// file into a memory folder; the generator puts them on disk at the end.
class Context
{
public:
    explicit Context(const Settings& settings);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const Settings& GetSettings() const { return m_Settings; }

    // Writers: each saves one file (path relative to the data root) and
    // records it. False after a report (Error) when it cannot be saved.
    // Save hands the open save stream to the function, whose result decides.
    bool Save(const std::string& strRelative, const std::function<HRESULT(IXStream*)>& fnWrite);
    bool WriteBytes(const std::string& strRelative, const void* pData, size_t nSize);
    bool WriteText(const std::string& strRelative, const std::string& strText);
    // Through the datum writer.
    bool WriteDatum(const std::string& strRelative, const Script::Datum* pDatum);
    // A binary object archive of the graph below pRoot.
    bool WriteArchive(const std::string& strRelative, IXSerializable* pRoot);
    // The bytes saved to the path; false when none were.
    bool GetBytes(const std::string& strRelative, const uint8_t** ppData, uint32_t* pnSize) const;
    // The files written so far as a storage (relative paths), for readers
    // that open what earlier modules wrote.
    IXStorage* GetFolder() const;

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
    MemoryFolder* m_pFolder; // one reference
    std::vector<std::string> m_Written;
    std::vector<std::string> m_Errors;
};

// Scene pieces the mesh writers share: a field's index in a container's
// class (-1 when it has none), a named group on an optional core, and a
// square of side fSize centred on the origin in the x-y plane, facing +z,
// of one colour, drawn by the fixed-function shader.
int32_t FieldIndex(XContainer* pCtr, const char* pszName);
XGroup* NewGroup(const char* pszName, XCore* pCore);
XShape* NewSquare(const char* pszName, float fSize, const XColor4ub& colour);
// A rectangle (a frame when the border leaves a middle open) at depth z.
XShape* NewRectangle(const char* pszName, float fWidth, float fHeight, float fBorder, float fZ,
                     const XColor4ub& colour);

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

// The manifest line of one file: "<path> <size> <crc32 as 8 hex digits>".
std::string ManifestLine(const std::string& strPath, const void* pData, uint32_t nSize);
// The manifest of the files below strRoot named by the sorted paths; empty
// when a file cannot be read.
std::string FormatManifest(const std::string& strRoot, const std::vector<std::string>& paths);

// The group files in the order the game loads them: (folder, file name) as
// the game names them.
std::vector<std::pair<std::string, std::string>> GetGroupFileLoads();

// A token's text; empty for none.
const char* TextOf(const char* pszText);

// The module entry points (one source file each).
std::vector<std::string> FrontendFilePaths();
bool WriteFrontendFiles(Context& context);
std::vector<std::string> AudioPaths();
// Whether the event project has the event ("<group path>/<event>").
bool IsAudioEvent(const std::string& strPath);
bool WriteAudio(Context& context);
// Writes nothing: every speech line's words and voice, checked before the
// samples are made (saying them takes seconds).
std::vector<std::string> SpeechCheckPaths();
bool CheckSpeech(Context& context);
std::vector<std::string> UserLandscapePaths();
bool WriteUserLandscapes(Context& context);
std::vector<std::string> MoviePaths();
bool WriteMovies(Context& context);
std::vector<std::string> BootFilesPaths();
bool WriteBootFiles(Context& context);
// The licences of the symbol fonts the pictures are drawn from.
std::vector<std::string> SymbolFontLicencePaths();
bool WriteSymbolFontLicences(Context& context);
std::vector<std::string> OptionsPaths();
bool WriteOptions(Context& context);
// The initial save data of a new gamer ("scripts:/InitSave.txt").
std::vector<std::string> InitSavePaths();
bool WriteInitSave(Context& context);
// The class entries of stable grubs ("scripts:/scripts/GrubStable.txt") and
// the computer's stables ("scripts:/AIStables.txt").
std::vector<std::string> StablePaths();
bool WriteStables(Context& context);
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
// The roots the gravestone and attachment group files map to their own
// folder ("commondata/Scripts/"), where the teams' resource files lie.
inline constexpr const char* kGravestoneRoot = "gravestones";
inline constexpr const char* kAttachmentRoot = "attachments";
std::vector<std::string> ResourceGroupPaths();
bool WriteResourceGroups(Context& context);
// Writes nothing: reads the initial save data and the progress locks back
// through the player data's readers and fails the root on any report.
std::vector<std::string> PlayerDataCheckPaths();
bool CheckPlayerData(Context& context);
// The toys and moods read back through the game's readers (no file).
std::vector<std::string> ToyCheckPaths();
bool CheckToyData(Context& context);
// A bitmap as a bundle's "Bitmap" entry makes it (a vertical gradient).
XBitmapDescriptor* NewBundleBitmap(Context& context, const Script::Datum* pEntry);
std::vector<std::string> LandscapeEditorCheckPaths();
bool CheckLandscapeEditorData(Context& context);
std::vector<std::string> ControlTextPaths();
bool WriteControlText(Context& context);
std::vector<std::string> WaterPaths();
bool WriteWater(Context& context);
std::vector<std::string> SceneLibraryPaths();
bool WriteSceneLibrary(Context& context);
std::vector<std::string> SchemePaths();
bool WriteSchemes(Context& context);
// The grammar rules giving the grub class values in "Turn-Start" stories
// (appended to the story grammar), and the gadget launch-point cache.
bool GrubClassGrammar(Context& context, std::string* pRules);
// The damage rules of the story grammar (appended to it), and the check that
// the written story files give every damage key from stories as the game
// writes them.
bool DamageGrammar(Context& context, std::string* pRules);
bool CheckDamageStories(Context& context);
std::vector<std::string> WeaponCachePaths();
bool WriteWeaponCache(Context& context);
// The grub placer's teleport-in datum.
// The computer player's tuning files, each read back through its loader.
std::vector<std::string> AiFilePaths();
bool WriteAiFiles(Context& context);
// The loader's check of one of them by its source name ("ai/<file>"):
// false with the reasons (unknown keys, gaps in "Normal", wrong signs).
bool CheckAiFile(const std::string& strName, const Script::Datum* pRoot, std::vector<std::string>* pProblems);
std::vector<std::string> TeleportInHelperPaths();
bool WriteTeleportInHelper(Context& context);
// A program of the shader library: its name, whether it is a vertex
// program, its text.
struct ShaderProgramText
{
    const char* pszName;
    bool bVertex;
    const char* pszText;
};
// The water layer's programs (written with the shader library).
const std::vector<ShaderProgramText>& WaterPrograms();
// The smoke and fluid programs, "Root.SmokeFluid.*" (written with the
// shader library).
const std::vector<ShaderProgramText>& SmokeFluidPrograms();
// The climbing rope's ribbon programs (written with the shader library).
const std::vector<ShaderProgramText>& RopePrograms();
// The HUD meshes' programs, "Root.Hud.*" (written with the shader library),
// and the bundles' "HudMesh" entries.
const std::vector<ShaderProgramText>& HudPrograms();
XMeshDescriptor* NewHudMesh(Context& context, const Script::Datum* pEntry);
// The visual landscape's programs, "Root.Landscape.*" (written with the
// shader library).
const std::vector<ShaderProgramText>& LandscapePrograms();

// The particle effects' programs, "Root.Particle.*" (written with the
// shader library).
const std::vector<ShaderProgramText>& ParticlePrograms();
// The sky's programs, "Root.Sky.*" (written with the shader library), and
// the sky itself: a rectangle of the mesh's space at depth z graded from
// the bottom colour at the water's height to the top colour high above,
// with clouds (SkyArt.cpp); null after a report.
const std::vector<ShaderProgramText>& SkyPrograms();
XShape* NewSky(Context& context, float l, float r, float b, float t, float z, const XColor4ub& top,
               const XColor4ub& bottom);
// The sea: the water mesh's plane at its height 0 from x l to r and from
// depth fBack behind the land to fFront past the camera, in the water's
// colour with the sky's two colours reflected (SkyArt.cpp).
XShape* NewSea(Context& context, float l, float r, float fBack, float fFront, const XColor4ub& water,
               const XColor4ub& low, const XColor4ub& high);
// A rectangle of the mesh's space about its middle at depth z drawing the
// named picture (the entry gives its colours), blended by its alpha; null
// after a report.
XShape* NewPictureRectangle(Context& context, const char* pszName, float fWidth, float fHeight, float fZ,
                            const std::string& strPicture, const Script::Datum* pEntry);

// The backgrounds' light settings; the bundles' "Mesh" entries.
std::vector<std::string> BackgroundPaths();
bool WriteBackground(Context& context);
XMeshDescriptor* NewSwayingMesh(Context& context, const Script::Datum* pEntry);
std::vector<std::string> SceneScriptPaths();
bool WriteSceneScript(Context& context);
std::vector<std::string> StandalonePayloadPaths();
bool WriteStandalonePayloads(Context& context);
// The payload entries of the items and the standalone payloads checked
// against what the other modules wrote (kinds, meshes, effects, sounds,
// descriptors).
std::vector<std::string> PayloadCheckPaths();
bool CheckPayloadData(Context& context);
std::vector<std::string> EquipmentPaths();
bool WriteEquipment(Context& context);
std::vector<std::string> LandscapePaths();
bool WriteLandscapes(Context& context);
std::vector<std::string> LevelPaths();
bool WriteLevels(Context& context);
// The round settings that every generated level shares. The game reads the
// round's gravity as an acceleration in world units per second squared
// (negative is downward), and every generated landscape is 768 x 384 world
// units, so the camera starts over its middle.
constexpr float kLevelGravity = -300.0f;
constexpr float kLevelCameraStartX = 384.0f;
constexpr float kLevelCameraStartY = 192.0f;
// The two-team test round's level file (the match spec's datum form).
std::vector<std::string> RoundLevelPaths();
bool WriteRoundLevel(Context& context);
std::vector<std::string> ScriptedMatchLevelPaths();
bool WriteScriptedMatchLevel(Context& context);
// The single player's missions: each one's match spec and span file.
std::vector<std::string> MissionPaths();
bool WriteMissions(Context& context);
std::vector<std::string> StoryFilePaths();
bool WriteStoryFiles(Context& context);
std::vector<std::string> HudFilePaths();
bool WriteHudFile(Context& context);
std::vector<std::string> GuiFilePaths();
bool WriteGuiFiles(Context& context);
std::vector<std::string> PlatformFilePaths();
bool WritePlatformFiles(Context& context);
std::vector<std::string> PhysicsObjectPaths();
bool WritePhysicsObjects(Context& context);
// The physics objects whose shapes are compiled, and the image of each
// (N x N A8R8G8B8 pixels, row 0 at the bottom).
std::vector<std::string> GetPhysicsObjectNames();
// The theme's physics objects, in the order of its list.
std::vector<std::string> GetThemePhysicsObjectNames();
std::vector<uint32_t> DrawPhysicsObject(const std::string& strName, int32_t* pnSize);
// Bundle resources built from a content entry (one reference for the
// caller), or null after a report: a one-colour square with a sliding clip,
// and a particle effect of emitters of its look (ParticleArt.cpp).
XMeshDescriptor* NewSquareMesh(Context& context, const Script::Datum* pEntry);
XMeshDescriptor* NewParticleEffect(Context& context, const Script::Datum* pEntry);
// A grub class mesh on the face rig of the content folder, or its
// electrocuted twin ("Electrocuted" true); and the resource files of the
// default match's attachments, of each grub class's variant of the
// attachments a team wears and of the gravestones.
XMeshDescriptor* NewGrubRigMesh(Context& context, const Script::Datum* pEntry);
std::vector<std::string> GrubAttachmentPaths();
bool WriteGrubAttachments(Context& context);
// The cameras' animated resources (one reference for the caller), or null
// after a report: the shake's "Shaker" locator with its clip, and the
// round's fly-over with the locators "Cam" and "Aim" and its clip.
XMeshDescriptor* NewCameraActionsMesh(Context& context, const Script::Datum* pEntry);
XMeshDescriptor* NewCameraFlightMesh(Context& context, const Script::Datum* pEntry);
XMeshDescriptor* NewLocatorPathMesh(Context& context, const Script::Datum* pEntry);
} // namespace DataGen
