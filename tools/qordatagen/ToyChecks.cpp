// The toys and moods read back through the game's own readers before the
// root is accepted: every toy of the front end's toy file and of the match's
// theme toy files reads through the reader of its type without a report,
// its type is one the toy manager makes, its default and linked toys and
// moods exist, the meshes and particle effects it names are resources of
// the bundles (or a look keyword), and a grub's class and attachments are
// groups of their files. The moods the menus ask for by name exist. Every step of every mood is a command
// of the step language; moods a step switches to exist, and the speech it
// plays is an event of the audio project.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupToys.h"
#include "grubs/frontend/ToyMan.h"
#include "grubs/frontend/ToyMoody.h"
#include "qordatagen/DataGen.h"
#include "qordatagen/ReadBack.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "xbase/XDebug.h"

namespace DataGen
{
namespace
{
// Where Observe puts its reports. The observer is a plain function with no argument for a target,
// so the list reaches it through this pointer; it is null except while CheckToyData loads and
// checks, and Observe then drops what it gets.
std::vector<std::string>* g_pReports = nullptr;

// Either text may be null and then counts as empty: an expression "p" without a report is kept as
// "p ()".
void Observe(const char* pszReport, const char* pszExpression)
{
    if (g_pReports)
        g_pReports->push_back(std::string(pszExpression ? pszExpression : "") + " (" + (pszReport ? pszReport : "") +
                              ")");
}

// Every value text of the bundle lists: the names of their resources.
void CollectValues(const Script::Datum* pDatum, std::set<std::string>* pOut)
{
    // Empty texts are left out, so a mesh or particle toy that names no resource, looked up as an
    // empty string, is reported as missing.
    if (const char* psz = pDatum->GetValue().GetText())
        if (*psz)
            pOut->insert(psz);
    for (int32_t i = 0; i < pDatum->GetCount(); ++i)
        CollectValues(pDatum->GetChild(i), pOut);
}

// A null name is no mood. The answer comes from the groups loaded at the time, so the mood file
// has to be loaded first.
bool IsMood(const char* pszName)
{
    uint32_t uIndex = 0;
    return pszName && ResourceGroupMan::FindGroupByName(kResourceType_Moods, pszName, &uIndex) == S_OK;
}

// Checks the loaded groups and goes on after a failure, so one run reports as many faults as it
// can. It is used only while CheckToyData holds the group manager, and it keeps references to the
// context and the resource names, which must outlive it.
class ToyChecker
{
public:
    ToyChecker(Context& context, const std::set<std::string>& resources) : m_Context(context), m_Resources(resources)
    {
    }

    void CheckRow(uint32_t uRow, const char* pszFile)
    {
        // The toy calls below take an index within the selected row, so the selection comes first.
        // It is shared state and stays in force after this method returns.
        ResourceGroupToys::SelectToyGroup(uRow);
        // The names are gathered in a pass of their own because a toy may link to one that comes
        // later. Links are looked up within this row only, so a front end toy cannot link to a
        // theme toy.
        std::set<std::string> names;
        for (uint32_t u = 0; u < ResourceGroupToys::GetToyCount(); ++u)
        {
            const char* pszName = nullptr;
            if (ResourceGroupToys::GetToyName(u, &pszName) == S_OK)
                names.insert(pszName);
        }
        for (uint32_t u = 0; u < ResourceGroupToys::GetToyCount(); ++u)
            CheckToy(u, pszFile, names);
    }

    void CheckMoods()
    {
        for (uint32_t u = 0; u < ResourceGroupMan::GetGroupCount(kResourceType_Moods); ++u)
        {
            const Script::Datum* pGroup = ResourceGroupMan::GetGroup(kResourceType_Moods, u);
            const Script::Datum* pMoods = pGroup->Find("Moods");
            const std::string mood = pGroup->GetName().GetText();
            if (!pMoods)
            {
                Fail("the mood " + mood + " has no Moods block");
                continue;
            }
            // Under the Moods block come the actions, and under each action its steps. Only
            // children named Do or Else hold a command; others are passed over.
            for (int32_t a = 0; a < pMoods->GetCount(); ++a)
            {
                const Script::Datum* pAction = pMoods->GetChild(a);
                for (int32_t s = 0; s < pAction->GetCount(); ++s)
                {
                    const Script::Datum* pStep = pAction->GetChild(s);
                    const char* pszKey = pStep->GetName().GetText();
                    if (std::strcmp(pszKey, "Do") == 0 || std::strcmp(pszKey, "Else") == 0)
                        CheckStep(mood, pStep->GetValue().GetText());
                }
            }
        }
    }

private:
    // Reports and marks the run as bad but does not stop it; a caller returns by itself where its
    // later tests would have nothing to work on.
    void Fail(const std::string& text)
    {
        m_Context.Error(text);
        m_bGood = false;
    }

    void CheckToy(uint32_t u, const char* pszFile, const std::set<std::string>& names)
    {
        const char* pszType = nullptr;
        const char* pszName = nullptr;
        ResourceGroupToys::GetToyName(u, &pszName);
        const std::string toy = std::string(pszFile) + ": the toy " + (pszName ? pszName : "?");
        if (ResourceGroupToys::GetToyType(u, &pszType) != S_OK || !pszType)
        {
            Fail(toy + " has no ToyType");
            return;
        }
        const std::string type = pszType;
        // Points at the mood fields of whichever structure was filled, so the default mood and
        // link are tested in one place. It stays null for Cursor and Locator toys, which skip
        // those tests.
        const ToyMoodData* pMood = nullptr;
        ToyGrubData grub;
        ToyCameraData camera;
        ToyMeshData mesh;
        ToyParticleData particle;
        ToyMoodData mood;
        ToyCursorData cursor;
        ToyPositionData position;
        HRESULT hr = E_FAIL;
        if (type == "Grub")
            hr = ResourceGroupToys::GetGrubData(u, &grub), pMood = &grub;
        else if (type == "Camera")
            hr = ResourceGroupToys::GetCameraData(u, &camera), pMood = &camera;
        else if (type == "Mesh")
            hr = ResourceGroupToys::GetMeshData(u, &mesh), pMood = &mesh;
        else if (type == "Particle")
            hr = ResourceGroupToys::GetParticleData(u, &particle), pMood = &particle;
        else if (type == "Mood")
            hr = ResourceGroupToys::GetMoodData(u, &mood), pMood = &mood;
        else if (type == "Cursor")
            hr = ResourceGroupToys::GetCursorData(u, &cursor);
        else if (type == "Locator")
            hr = ResourceGroupToys::GetPositionData(u, &position);
        else
        {
            Fail(toy + " has the unknown ToyType " + type);
            return;
        }
        // Anything but S_OK counts as a failure, other success codes included. Returning here
        // keeps the tests below from using a structure that was not properly read.
        if (hr != S_OK)
        {
            Fail(toy + " does not read as a " + type + " toy");
            return;
        }
        if (pMood)
        {
            // A default mood is required, so a null name fails; a link is optional, and a null or
            // empty one is skipped.
            if (!IsMood(pMood->DefaultMoodGID))
                Fail(toy + " has the undefined default mood " + (pMood->DefaultMoodGID ? pMood->DefaultMoodGID : ""));
            if (pMood->LinkedGID && *pMood->LinkedGID && !names.count(pMood->LinkedGID))
                Fail(toy + " links the missing toy " + pMood->LinkedGID);
        }
        if (type == "Mesh")
        {
            const std::string resource = mesh.MeshResource ? mesh.MeshResource : "";
            static const std::set<std::string> c_Keywords = {"GRAVESTONE", "FORT",       "TRINKET",
                                                             "BACKGROUND", "FOREGROUND", "INTRO"};
            // Both lookups are exact, so a keyword in lower case would be sought as a resource
            // name.
            if (!c_Keywords.count(resource) && !m_Resources.count(resource))
                Fail(toy + " names the missing mesh " + resource);
        }
        if (type == "Grub")
        {
            uint32_t uIndex = 0;
            if (!grub.GrubGID ||
                ResourceGroupMan::FindGroupByName(kResourceType_GrubClasses, grub.GrubGID, &uIndex) != S_OK)
                Fail(toy + " names the missing grub class " + (grub.GrubGID ? grub.GrubGID : ""));
            // Unlike the class, attachments are optional: null, empty and "DEFAULT" all pass.
            for (const char* pszAttachment : {grub.HeadGID, grub.EyesGID, grub.MouthGID, grub.TrinketGID})
                if (pszAttachment && *pszAttachment && std::strcmp(pszAttachment, "DEFAULT") != 0 &&
                    ResourceGroupMan::FindGroupByName(kResourceType_GrubAttachments, pszAttachment, &uIndex) != S_OK)
                    Fail(toy + " wears the missing attachment " + pszAttachment);
        }
        if (type == "Particle" && !m_Resources.count(particle.ParticleResource ? particle.ParticleResource : ""))
            Fail(toy + " names the missing particle effect " +
                 (particle.ParticleResource ? particle.ParticleResource : ""));
    }

    // Splits a step into its command and parameters, then tests what the command refers to.
    // "PlaySpeech Classic Hello 1" gives the command PlaySpeech and the parameters Classic, Hello
    // and 1.
    void CheckStep(const std::string& mood, const char* pszStep)
    {
        const std::string step = pszStep ? pszStep : "";
        const size_t nSpace = step.find(' ');
        // With no space nSpace is npos: substr then takes the whole step, and the loop below does
        // not run.
        const std::string command = step.substr(0, nSpace);
        std::vector<std::string> params;
        for (size_t nAt = nSpace; nAt != std::string::npos;)
        {
            const size_t nStart = step.find_first_not_of(" \t", nAt);
            // Only blanks are left, so trailing ones add no empty parameter.
            if (nStart == std::string::npos)
                break;
            const size_t nEnd = step.find_first_of(" \t", nStart);
            // For the last parameter nEnd is npos; substr cuts the huge length to the end of the
            // text, and nAt then ends the loop.
            params.push_back(step.substr(nStart, nEnd - nStart));
            nAt = nEnd;
        }
        if (!ToyMoody::IsStepCommand(Script::Token::CalcHash(command.c_str())))
        {
            Fail("the mood " + mood + " has the unknown step " + command);
            return;
        }
        const bool bMoodStep = command == "SetMood" || command == "SetTargetMood" || command == "SetDefaultMood" ||
                               command == "SetTargetDefaultMood";
        if (bMoodStep && !params.empty() && params[0] != "DEFAULT" && !IsMood(params[0].c_str()))
            Fail("the mood " + mood + " switches to the undefined mood " + params[0]);
        if (command == "PlaySpeech" && !params.empty())
        {
            // Three parameters put the bank first and the name second. With any other number the
            // first is the name and the bank is Classic, so "PlaySpeech Hello" looks for Hello in
            // the Classic bank.
            const std::string bank = params.size() == 3 ? params[0] : "Classic";
            const std::string name = params.size() == 3 ? params[1] : params[0];
            const std::string path =
                std::string(static_cast<const char*>(SoundResourceMan::SpeechBankPath(bank.c_str()))) + "/" + name;
            if (!IsAudioEvent(path))
                Fail("the mood " + mood + " plays the missing speech " + path);
        }
    }

public:
    // Starts true and is only ever cleared, so one failure in any check decides the result.
    bool m_bGood = true;

private:
    Context& m_Context;
    const std::set<std::string>& m_Resources;
};
} // namespace

std::vector<std::string> ToyCheckPaths()
{
    // Empty because the check produces no files of its own.
    return {};
}

bool CheckToyData(Context& context)
{
    std::set<std::string> resources;
    for (const char* pszList : {"Bundles.txt", "ThemeBundles.txt"})
    {
        // The loaded list is released here once its values are copied. A failed load can return at
        // once, as neither the group manager nor the observer is in place yet.
        Script::Datum* pList = context.LoadContent(pszList);
        if (!pList)
            return false;
        CollectValues(pList, &resources);
        pList->Release();
    }

    RootStorage root(context.GetFolder());
    // The static group and toy calls below depend on this manager, so its reference is held until
    // all checks are done.
    ResourceGroupMan* pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    pGroups->AddRef();
    std::vector<std::string> reports;
    bool bGood = false;
    {
        g_pReports = &reports;
        // The previous observer is kept and put back below. Nothing may return in between, or
        // Observe would stay installed with a pointer to a list that is gone.
        const QorAssertObserver pfnPrevious = QorSetAssertObserver(&Observe);
        for (const char* pszFile : {"Speech.txt", "GrubClasses.txt", "GrubAttachments.txt", "FeToys.txt", "Moods.txt"})
            ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", pszFile);
        // These files are checked together as one row, so a toy may link to one from another
        // theme's file.
        for (const char* pszFile :
             {"FarmToys.txt", "SewerToys.txt", "RockPoolToys.txt", "MarsToys.txt", "FunfairToys.txt", "GardenToys.txt"})
            ResourceGroupMan::LoadGroupFile("scripts:/Scripts/Themes/", pszFile);
        ToyChecker checker(context, resources);
        // An empty row would pass CheckRow without a single test, so having no toys is an error in
        // itself.
        if (ResourceGroupMan::GetGroupCount(kResourceType_FeToys) == 0)
            checker.m_bGood = false, context.Error("the front end's toy file holds no toy");
        if (ResourceGroupMan::GetGroupCount(kResourceType_GameToys) == 0)
            checker.m_bGood = false, context.Error("the theme toy files hold no toy");
        checker.CheckRow(kResourceType_FeToys, "FeToys.txt");
        checker.CheckRow(kResourceType_GameToys, "the theme toy files");
        checker.CheckMoods();
        // The moods the game's code asks for by name.
        for (const char* pszMood : {ToyMan::kMenuOpenedMood})
            if (!IsMood(pszMood))
                checker.m_bGood = false, context.Error(std::string("the mood the menus ask for, ") + pszMood + ", is missing");
        // CheckRow left the theme row selected; this selects the front end's again.
        ResourceGroupToys::SelectToyGroup(kResourceType_FeToys);
        bGood = checker.m_bGood;
        QorSetAssertObserver(pfnPrevious);
        g_pReports = nullptr;
    }
    pGroups->Release();
    // Passed on only after the observer is removed, so nothing reported meanwhile can grow the
    // list during the loop.
    for (const std::string& report : reports)
        context.Error("reading the toys and moods reported " + report);
    // A report alone fails the run, even when every check of the toys and moods passed.
    return bGood && reports.empty();
}
} // namespace DataGen
