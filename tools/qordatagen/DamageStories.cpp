// The damage rules of the story grammar, and their check: the story files
// as written are loaded back the way a round loads them, and every damage,
// push and explosion key is read from a story shaped as the game writes it
// (a blast, a cluster bomblet, a flame, poison, drowning, a landing, healing,
// the bazooka shell's explosion and the grub's death blast), and so is the
// blast of every explosive physics object of the library and the themes and
// of every gun's round, with its damage to a grub the shot hits. A
// key that does not read, or reads another value than the rules promise,
// fails the generation.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Director/StoryArchive.h"
#include "grubs/Director/StoryFunc.h"
#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryHelper.h"
#include "grubs/Director/StoryLexicon.h"
#include "grubs/framework/EquipEnum.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "xbase/StreamReader.h"
#include "xbase/XMemStorage.h"

namespace DataGen
{
namespace
{
// What the match, turn and a firing grub put before every event.
constexpr char kShooter[] = "Match DeathMatch Round 1 Turn 2 Source Team 0 Grub 1 Soldier InPlay";
// What a grub appends as the target.
constexpr char kTarget[] = "Target Team 1 Grub 0 Soldier Active On-Ground Grub-Explosion-Push 2.000000";

// What the match and turn put before every event.
constexpr char kTurnWords[] = "Match DeathMatch Round 1 Turn 2";

// The names of the physics objects under the datum (at any depth) whose
// contents explode.
void FindExplosiveObjects(const Script::Datum* pDatum, std::vector<std::string>* pNames)
{
    // Walks the tree depth first, so names come out in the order the content file lists them. A
    // node without children ends the recursion, because its count is 0. Nothing removes
    // duplicates: a name found under two themes is listed, and later checked, twice.
    for (int32_t i = 0; i < pDatum->GetCount(); ++i)
    {
        const Script::Datum* pChild = pDatum->GetChild(i);
        // A node that merely groups others, such as a theme, has no such child. The null then
        // carries through to pszType, and the node is searched rather than listed.
        const Script::Datum* pType = pChild->GetChild("Contents_Type");
        const char* pszType = pType ? pType->GetValue().GetText() : nullptr;
        // The comparison ignores case. A match also ends the descent: the object's own name is
        // taken, and nothing below it is looked at.
        if (pszType && strcasecmp(pszType, "Explosive") == 0)
            pNames->push_back(pChild->GetName().GetText());
        else
            FindExplosiveObjects(pChild, pNames);
    }
}

// One number a story must give. The check in CheckDamageStories accepts a difference of up to
// 0.001 either way, which leaves room for the rounding of values such as 0.34 * 6.
struct KeyCheck
{
    // Held as a bare pointer, so it has to outlive the table; the rows in Checks use string
    // literals.
    const char* pszKey;
    // The value after the rules have worked on the story, which can differ from the number written
    // in its words under the same key.
    float fValue;
};

// One story and what must be read from it. The words are added and selected once, then all of the
// keys and the sound are read from that same selection.
struct StoryCheck
{
    // The whole story as one string of words separated by spaces. Pieces joined to it have to
    // bring their own spaces, as kShooter and kTarget have none at their ends.
    std::string strWords;
    std::vector<KeyCheck> keys;
    const char* pszSound; // the "Exp-Sound" word, or null when not read
};

// An explosion's keys as the rules give them: range, timer, shake, push
// range and crater, with event 1, style 0 and the plain explosion's sound.
struct BlastKeys
{
    // Filled by position, and all five are floats, so two swapped numbers still compile. {40, 500,
    // 0.3f, 50, 16} means range 40, timer 500, shake 0.3, push range 50 and crater radius 16.
    float fRange, fTimer, fShake, fPush, fGouge;
};
// Shortens a row for an ordinary explosion. A round whose event is 0, like the shotgun's, or which
// has a sound of its own, like the water bomb's, can't be built with it and needs its keys written
// out.
StoryCheck Blast(const std::string& words, const BlastKeys& k)
{
    return {words,
            {{"Exp-Range", k.fRange},
             {"Exp-Timer", k.fTimer},
             {"Exp-Shake", k.fShake},
             {"Exp-Event", 1.0f},
             {"Exp-Style", 0.0f},
             {"Push-Range-Max", k.fPush},
             {"Land-Gouge-Radius", k.fGouge}},
            "Fendle/Weapons/Explosion"};
}

// The table of stories with their exact expected numbers. These are written by hand and not taken
// from the grammar, so a changed rule needs the matching row changed too, or the generation fails.
std::vector<StoryCheck> Checks()
{
    // Copied into strings so that + can join them to literals; two plain character pointers can't
    // be added.
    const std::string shooter = kShooter, target = kTarget;
    // What a blast adds for a target 20 away. The direction (-0.6, 0.8) has length 1 (0.36 +
    // 0.64), so a push of strength 45 must come out as -27 and 36. The spaces at both ends keep
    // these words apart from the payload before and the target after.
    const std::string physics = " Shock-Range 20.000000 Push-Range 20.000000 Push-Delta-x -0.600000 Push-Delta-y "
                                "0.800000 Torque 0.000000 ";
    // Several rows show a rule changing what the words say. The cluster bomb's damage is 30 - 30 *
    // 20/40 = 15, a drowning story written with 5 must give 10, and Heal 25 must read as a damage
    // of -25 and a regeneration of 25. The shotgun's push of 20 along (-0.6, 0.8) gives -12 and
    // 16. A fall's 23.5 passes through unchanged.
    return {
        // 50 - 50 * 20/60, and the push 60 - 60 * 20/80 = 45 along (-0.6, 0.8).
        {shooter + " Gadget Bazooka Payload Bazooka" + physics + target,
         {{"Shock-Damage", 50.0f - 50.0f * 20.0f / 60.0f},
          {"Push-Delta-x", -27.0f},
          {"Push-Delta-y", 36.0f},
          {"ArtificialExplosionPush", 1.0f},
          {"Torque", 0.0f}},
         nullptr},
        {shooter + " Gadget ClusterBomb Payload ClusterBomb" + physics + target,
         {{"Shock-Damage", 30.0f - 30.0f * 20.0f / 40.0f}, {"Shock-Limit", 45.0f}, {"Push-Delta-y", 36.0f}},
         nullptr},
        {"Match DeathMatch Round 1 Turn 2 Source Flame Damage-Fire 2.000000 Push-Force 0.500000 Push-Delta-x "
         "0.340000 Push-Delta-y 0.940000 " +
             target,
         {{"Damage-Fire", 2.0f}, {"Push-Delta-x", 0.34f * 6.0f}, {"Push-Delta-y", 0.94f * 6.0f}, {"Push-Limit", 2.0f}},
         nullptr},
        {shooter + " Gadget PoisonGun Payload PoisonGun Poisonous " + target, {{"Poison-Damage", 10.0f}}, nullptr},
        // The poison cloud's story: the pellet's own words and the poison.
        {shooter + " Gadget PoisonGun Poisonous " + target, {{"Poison-Damage", 10.0f}}, nullptr},
        {"Match DeathMatch Round 1 Turn 2 Source System Drowning Drowning-Damage 5.000000 " + target,
         {{"Drowning-Damage", 10.0f}},
         nullptr},
        {shooter + " Damage-Fall 23.500000 " + target, {{"Damage-Fall", 23.5f}}, nullptr},
        {shooter + " Heal 25.000000 " + target, {{"Damage-Health", -25.0f}, {"Health-Regen", 25.0f}}, nullptr},
        // The shell's explosion, as the payload writes it.
        {shooter + " Gadget Bazooka Payload Bazooka",
         {{"Exp-Range", 60.0f},
          {"Exp-Timer", 700.0f},
          {"Exp-Shake", 0.5f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 80.0f},
          {"Land-Gouge-Radius", 24.0f}},
         "Fendle/Weapons/Explosion"},
        {shooter + " Gadget Mine Payload Mine",
         {{"Exp-Range", 70.0f},
          {"Exp-Timer", 700.0f},
          {"Exp-Shake", 0.6f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 90.0f},
          {"Land-Gouge-Radius", 26.0f}},
         "Fendle/Weapons/Explosion"},
        {shooter + " Gadget AirStrike Payload AirStrike",
         {{"Exp-Range", 45.0f},
          {"Exp-Timer", 500.0f},
          {"Exp-Shake", 0.4f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 60.0f},
          {"Land-Gouge-Radius", 20.0f}},
         "Fendle/Weapons/Explosion"},
        {shooter + " Gadget BunkerBuster Payload BunkerBuster",
         {{"Exp-Range", 55.0f},
          {"Exp-Timer", 600.0f},
          {"Exp-Shake", 0.5f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 70.0f},
          {"Land-Gouge-Radius", 24.0f}},
         "Fendle/Weapons/Explosion"},
        {shooter + " Gadget Monolith Payload Monolith",
         {{"Exp-Range", 40.0f},
          {"Exp-Timer", 500.0f},
          {"Exp-Shake", 0.7f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 50.0f},
          {"Land-Gouge-Radius", 18.0f}},
         "Fendle/Weapons/Explosion"},
        {shooter + " Gadget PetrolBomb Payload PetrolBomb",
         {{"Exp-Range", 30.0f},
          {"Exp-Timer", 500.0f},
          {"Exp-Shake", 0.2f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 40.0f},
          {"Land-Gouge-Radius", 10.0f}},
         "Fendle/Weapons/Explosion"},
        {shooter + " Gadget FlameThrower Payload FlameThrower",
         {{"Exp-Range", 8.0f},
          {"Exp-Timer", 200.0f},
          {"Exp-Shake", 0.0f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 10.0f},
          {"Land-Gouge-Radius", 0.0f}},
         "Fendle/Weapons/FlameThrowerBurst"},
        {shooter + " Gadget NapalmStrike Payload NapalmStrike",
         {{"Exp-Range", 35.0f},
          {"Exp-Timer", 500.0f},
          {"Exp-Shake", 0.3f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 45.0f},
          {"Land-Gouge-Radius", 14.0f}},
         "Fendle/Weapons/Explosion"},
        {shooter + " Gadget WaterBomb Payload WaterBomb",
         {{"Exp-Range", 10.0f},
          {"Exp-Timer", 300.0f},
          {"Exp-Shake", 0.0f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 15.0f},
          {"Land-Gouge-Radius", 0.0f}},
         "Fendle/Weapons/WaterBombImpact"},
        {shooter + " Gadget Doomsday Payload Doomsday",
         {{"Exp-Range", 80.0f},
          {"Exp-Timer", 800.0f},
          {"Exp-Shake", 0.8f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 100.0f},
          {"Land-Gouge-Radius", 32.0f}},
         "Fendle/Weapons/Explosion"},
        {shooter + " Payload HealthCrate",
         {{"Exp-Range", 40.0f},
          {"Exp-Timer", 500.0f},
          {"Exp-Shake", 0.3f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 50.0f},
          {"Land-Gouge-Radius", 16.0f}},
         "Fendle/Weapons/Explosion"},
        {shooter + " Source Crate BoobyTrapped",
         {{"Exp-Range", 50.0f},
          {"Exp-Timer", 600.0f},
          {"Exp-Shake", 0.5f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 70.0f},
          {"Land-Gouge-Radius", 22.0f}},
         "Fendle/Weapons/Explosion"},
        // The electromagnet's health and life span.
        {shooter + " Gadget Electromagnet Payload ElectromagnetRound", {{"InitialHealth", 60.0f}, {"TurnLifeSpan", 3.0f}}, nullptr},
        // The sentry gun's health, a shot of it 20 away along (-0.6, 0.8), and
        // its death blast.
        {shooter + " Gadget SentryGun Payload SentryGunRound", {{"InitialHealth", 100.0f}}, nullptr},
        {shooter + " Gadget SentryGun Payload SentryGunRound Shock-Range 20.000000 Push-Range 20.000000 "
                   "Push-Delta-x -0.600000 Push-Delta-y 0.800000 " + target,
         {{"Shock-Damage", 3.0f}, {"Push-Delta-x", -2.4f}, {"Push-Delta-y", 3.2f}},
         nullptr},
        {shooter + " Gadget SentryGun Payload SentryGunDeathBlast",
         {{"Exp-Range", 50.0f},
          {"Exp-Timer", 600.0f},
          {"Exp-Shake", 0.5f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 70.0f},
          {"Land-Gouge-Radius", 20.0f}},
         "Fendle/Weapons/Explosion"},
        // The guns' rounds: the hit's puff, and a hit on a grub at the point
        // along (-0.6, 0.8).
        {shooter + " Gadget Shotgun Payload ShotgunRound",
         {{"Exp-Range", 10.0f},
          {"Exp-Timer", 200.0f},
          {"Exp-Shake", 0.0f},
          {"Exp-Event", 0.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 15.0f},
          {"Land-Gouge-Radius", 6.0f}},
         "Fendle/Weapons/ShellImpact"},
        {shooter + " Gadget Shotgun Payload ShotgunRound Shock-Range 0.000000 Push-Range 0.000000 "
                   "Push-Delta-x -0.600000 Push-Delta-y 0.800000 " + target,
         {{"Shock-Damage", 25.0f}, {"Push-Delta-x", -12.0f}, {"Push-Delta-y", 16.0f}},
         nullptr},
        {shooter + " Gadget MachinePistol Payload MachinePistolRound",
         {{"Exp-Range", 6.0f},
          {"Exp-Timer", 100.0f},
          {"Exp-Shake", 0.0f},
          {"Exp-Event", 0.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 8.0f},
          {"Land-Gouge-Radius", 3.0f}},
         "Fendle/Weapons/ShellImpact"},
        {shooter + " Gadget MachinePistol Payload MachinePistolRound Shock-Range 0.000000 Push-Range 0.000000 "
                   "Push-Delta-x -0.600000 Push-Delta-y 0.800000 " + target,
         {{"Shock-Damage", 5.0f}, {"Push-Delta-x", -2.4f}, {"Push-Delta-y", 3.2f}},
         nullptr},
        {shooter + " Gadget Skunk Payload Skunk",
         {{"Exp-Range", 60.0f},
          {"Exp-Timer", 700.0f},
          {"Exp-Shake", 0.5f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 80.0f},
          {"Land-Gouge-Radius", 24.0f}},
         "Fendle/Weapons/Explosion"},
        {shooter + " Gadget Tortoise Payload Tortoise",
         {{"Exp-Range", 60.0f},
          {"Exp-Timer", 700.0f},
          {"Exp-Shake", 0.5f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 80.0f},
          {"Land-Gouge-Radius", 24.0f}},
         "Fendle/Weapons/Explosion"},
        {shooter + " Gadget RocketYak Payload RocketYak",
         {{"Exp-Range", 60.0f},
          {"Exp-Timer", 700.0f},
          {"Exp-Shake", 0.5f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 80.0f},
          {"Land-Gouge-Radius", 24.0f}},
         "Fendle/Weapons/Explosion"},
        {shooter + " Gadget RagingBison Payload RagingBison",
         {{"Exp-Range", 50.0f},
          {"Exp-Timer", 600.0f},
          {"Exp-Shake", 0.5f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 70.0f},
          {"Land-Gouge-Radius", 20.0f}},
         "Fendle/Weapons/Explosion"},
        {shooter + " Gadget Mole Payload Mole",
         {{"Exp-Range", 60.0f},
          {"Exp-Timer", 700.0f},
          {"Exp-Shake", 0.5f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 80.0f},
          {"Land-Gouge-Radius", 24.0f}},
         "Fendle/Weapons/Explosion"},
        {shooter + " Gadget Yak Payload Yak",
         {{"Exp-Range", 60.0f},
          {"Exp-Timer", 700.0f},
          {"Exp-Shake", 0.5f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 80.0f},
          {"Land-Gouge-Radius", 24.0f}},
         "Fendle/Weapons/Explosion"},
        // The plug hole's health and drains.
        {shooter + " Gadget PlugHole Payload PlugHoleRound", {{"InitialHealth", 40.0f}, {"MaxDroplets", 20.0f}}, nullptr},
        // The landscape barrel's blast, on the turn's story.
        {std::string(kTurnWords) + " Source Script Gadget NullGadget Payload BarrelRound",
         {{"Exp-Range", 50.0f},
          {"Exp-Timer", 600.0f},
          {"Exp-Shake", 0.5f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 70.0f},
          {"Land-Gouge-Radius", 22.0f}},
         "Fendle/Weapons/Explosion"},
        {shooter + " Gadget NullGadget Payload GrubDeathBlast",
         {{"Exp-Range", 40.0f},
          {"Exp-Timer", 500.0f},
          {"Exp-Shake", 0.4f},
          {"Exp-Event", 1.0f},
          {"Exp-Style", 0.0f},
          {"Push-Range-Max", 50.0f},
          {"Land-Gouge-Radius", 18.0f}},
         "Fendle/Weapons/Explosion"},
        // A magnet or plug hole destroyed goes off with its item's name; the
        // computer player tries the lightning strike and the bomber bird's
        // grenades as blasts of their rounds.
        Blast(shooter + " Gadget Electromagnet Payload Electromagnet", {40, 500, 0.3f, 50, 16}),
        Blast(shooter + " Gadget PlugHole Payload PlugHole", {20, 300, 0.1f, 25, 6}),
        Blast(shooter + " Gadget LightningStrike Payload LightningStrikeRound", {30, 500, 0.3f, 40, 0}),
        Blast(std::string(kTurnWords) + " Gadget NullGadget Payload BomberBirdGrenadeRound", {50, 600, 0.4f, 70, 20}),
    };
}

// Opens the bytes the context holds for a path as a stream and lets fnLoad read from it. The
// result is the first failure met: E_FAIL when the context has no such bytes, E_OUTOFMEMORY when
// no stream could be made, otherwise that of the attach or of fnLoad itself.
HRESULT LoadBytes(const Context& context, const std::string& strPath, const std::function<HRESULT(StreamReader&)>& fnLoad)
{
    const uint8_t* pData = nullptr;
    uint32_t nSize = 0;
    // Nothing has been acquired yet at this point, so returning early leaves nothing to clean up.
    // The bytes are not freed here on any path.
    if (!context.GetBytes(strPath, &pData, &nSize))
        return E_FAIL;
    XMemoryStream* pStream = XMemoryStream::CreateFromData(pData, nSize);
    if (!pStream)
        return E_OUTOFMEMORY;
    // This function's own reference, given back by the Release below. It keeps the stream alive
    // until the reader has closed.
    pStream->AddRef();
    StreamReader reader;
    HRESULT hr = reader.Attach(pStream);
    // A failed attach skips the load but still goes on to the close and the release, so the
    // stream's reference is dropped on success and failure alike.
    if (XSUCCEEDED(hr))
        hr = fnLoad(reader);
    // Closed before the stream is released, as the reader is still attached to it.
    reader.Close();
    pStream->Release();
    return hr;
}
} // namespace

// Hands out the rules as text. CheckDamageStories doesn't read this text but the binary
// StoryGrammar.lef, so an edit to the rules is only tested once that file has been made from them.
bool DamageGrammar(Context& context, std::string* pRules)
{
    return context.ReadContent("story/DamageGrammar.txt", pRules);
}

// Works in three passes: the table of exact values, then each gun's round, then each explosive
// object. A failed check is reported and the passes carry on, so one run lists every problem; only
// story files that don't load end it early. The lexicon and the grammar must already be in the
// context when this is called.
bool CheckDamageStories(Context& context)
{
    // The order of these declarations matters, as locals are destroyed in reverse: the helper goes
    // first, then the grammar and archive that were given the lexicon's address, then the lexicon,
    // and last the pool it was built on.
    StoryMemPool pool;
    StoryLexicon lexicon(pool);
    StoryArchive archive;
    StoryGrammar grammar;
    // The archive, which takes the stories, and the grammar, which holds the rules, are given the
    // same lexicon, so both work with one set of words.
    archive.SetLexicon(&lexicon);
    grammar.SetLexicon(&lexicon);
    // The lexicon is loaded first, and if that fails the grammar isn't tried, since || stops at
    // the first failure.
    if (XFAILED(LoadBytes(context, "commondata/StoryLexicon.lef", [&](StreamReader& r) { return lexicon.Load(r); })) ||
        XFAILED(LoadBytes(context, "commondata/StoryGrammar.lef", [&](StreamReader& r) { return grammar.Load(r); })))
    {
        context.Error("the story files do not load back");
        return false;
    }
    // Done once the grammar is loaded and before any story is read through the helper.
    StoryFunc::Register(grammar);
    auto pHelper = std::make_unique<StoryHelper>(archive, grammar);
    bool bDone = true;
    // The table returned by Checks is a temporary, which the loop keeps alive until its last row
    // is done.
    for (const StoryCheck& check : Checks())
    {
        // The id belongs to this pass of the loop: it is selected, read from and then released at
        // the bottom. The other two passes follow the same sequence.
        const StoryId Story = pHelper->AddWords(~0u, check.strWords.c_str());
        // GetNumber and GetSoundName take no story id, so what they read depends on this
        // selection.
        pHelper->Select(Story);
        for (const KeyCheck& key : check.keys)
        {
            // Starts at 0 because the message code below formats it even when the read failed.
            float fValue = 0.0f;
            const HRESULT hr = pHelper->GetNumber(key.pszKey, fValue);
            if (XFAILED(hr) || std::fabs(fValue - key.fValue) > 0.001f)
            {
                // Large enough for any float: the longest, with %f, takes a sign, 39 digits, a
                // point and 6 decimals, 47 characters in all.
                char szValue[64];
                std::snprintf(szValue, sizeof(szValue), "%f", static_cast<double>(fValue));
                context.Error(std::string("the story grammar does not give \"") + key.pszKey + "\" " +
                              (XFAILED(hr) ? std::string("at all") : std::string("as ") + szValue) + " in \"" +
                              check.strWords + "\"");
                bDone = false;
            }
        }
        // Null means the sound isn't looked at, not that the story must have none.
        if (check.pszSound)
        {
            XString sound;
            // The name has to match exactly, case included. The string is only built from it when
            // the read succeeded.
            if (XFAILED(pHelper->GetSoundName(sound)) || std::string(sound, sound.GetLength()) != check.pszSound)
            {
                context.Error("the story grammar does not give the sound \"" + std::string(check.pszSound) + "\" in \"" +
                              check.strWords + "\"");
                bDone = false;
            }
        }
        // Comes after the last read and before the release, so the helper has left the story by
        // the time its id is given up.
        pHelper->Reset();
        pHelper->Release(Story);
    }
    // Every gun row's round explodes where a shot hits: the grammar must give
    // its blast whole and damage to a grub it hits, or the shot reports an
    // error and hurts nobody.
    for (int32_t EquipID = 0; EquipID < kEquip_Max; ++EquipID)
    {
        // Goes from the equipment id to its gadget and on to the round that gadget fires; null
        // means it fires none, and the row is skipped. Because the list comes from the equipment
        // table, a newly added gun is covered here even without a row in Checks.
        const char* pszRound = EquipEnum::GetGunRound(EquipEnum::GetGadget(EquipID));
        if (!pszRound)
            continue;
        const std::string strWords = std::string(kShooter) + " Gadget " + EquipEnum::GetEquipName(EquipID) +
                                     " Payload " + pszRound;
        // Gathers everything the gun lacks, separated by commas, so that each gun gets one message
        // and not one for each key.
        std::string missing;
        const StoryId Story = pHelper->AddWords(~0u, strWords.c_str());
        pHelper->Select(Story);
        for (const char* pszKey :
             {"Exp-Range", "Exp-Timer", "Exp-Shake", "Exp-Event", "Exp-Style", "Push-Range-Max"})
        {
            float fValue = 0.0f;
            // Only the range has to be above 0. A zero is valid for others: the shotgun's round
            // has shake 0 and event 0. Writing !(fValue > 0) also refuses a value that is not a
            // number, which fValue <= 0 would let through.
            if (XFAILED(pHelper->GetNumber(pszKey, fValue)) || (strcmp(pszKey, "Exp-Range") == 0 && !(fValue > 0.0f)))
                missing += std::string(missing.empty() ? "" : ", ") + "\"" + pszKey + "\"";
        }
        XString sound;
        // An empty name counts as missing, even when the read itself succeeds.
        if (XFAILED(pHelper->GetSoundName(sound)) || sound.GetLength() == 0)
            missing += std::string(missing.empty() ? "" : ", ") + "its sound";
        pHelper->Reset();
        pHelper->Release(Story);
        // The words the physics adds for a grub at the hit point.
        const std::string strHit = strWords + " Shock-Range 0.000000 Push-Range 0.000000 Push-Delta-x 1.000000 "
                                              "Push-Delta-y 0.000000 Torque 0.000000 " + kTarget;
        // A second story for the same gun, with the target at distance 0. The blast keys were read
        // without a target; damage needs one.
        const StoryId Hit = pHelper->AddWords(~0u, strHit.c_str());
        pHelper->Select(Hit);
        float fDamage = 0.0f;
        // Any damage above 0 will do here. The exact figures, such as 25 for the shotgun, are left
        // to the rows in Checks.
        if (XFAILED(pHelper->GetNumber("Shock-Damage", fDamage)) || !(fDamage > 0.0f))
            missing += std::string(missing.empty() ? "" : ", ") + "\"Shock-Damage\" on a grub it hits";
        pHelper->Reset();
        pHelper->Release(Hit);
        if (!missing.empty())
        {
            context.Error(std::string("the gun ") + EquipEnum::GetEquipName(EquipID) + " fires \"" + pszRound +
                          "\", which the story grammar does not describe (no " + missing + " in \"" + strWords +
                          "\")");
            bDone = false;
        }
    }
    // Every explosive physics object, of the library and of each theme,
    // blows up with a "Payload <shape name>" story: the grammar must give
    // its blast whole, or the explosion reads nothing and has no sound.
    std::vector<std::string> explosive;
    // A content file that doesn't load fails the check, but the other one is still searched and
    // the objects found in it are still tested.
    for (const char* pszContent : {"groups/PhysicsObjects.txt", "groups/Themes.txt"})
        if (Script::Datum* pRoot = context.LoadContent(pszContent))
        {
            // The names are copied into strings, so they stay valid after the tree is released.
            FindExplosiveObjects(pRoot, &explosive);
            pRoot->Release();
        }
        else
            bDone = false;
    for (const std::string& strName : explosive)
    {
        // Has neither a firing grub nor a gadget, unlike the gun stories, so the rules must find
        // the blast without those words.
        const std::string strWords = std::string(kTurnWords) + " Source Payload " + strName;
        const StoryId Story = pHelper->AddWords(~0u, strWords.c_str());
        pHelper->Select(Story);
        std::string missing;
        // Each key only has to read, whatever its value; the guns' test for a range above 0 isn't
        // made here.
        for (const char* pszKey : {"Exp-Range", "Exp-Timer", "Exp-Shake", "Exp-Event", "Exp-Style", "Push-Range-Max"})
        {
            float fValue = 0.0f;
            if (XFAILED(pHelper->GetNumber(pszKey, fValue)))
                missing += std::string(missing.empty() ? "" : ", ") + "\"" + pszKey + "\"";
        }
        XString sound;
        if (XFAILED(pHelper->GetSoundName(sound)) || sound.GetLength() == 0)
            missing += std::string(missing.empty() ? "" : ", ") + "its sound";
        if (!missing.empty())
        {
            context.Error("the explosive physics object " + strName + " has no blast in the story grammar (no " +
                          missing + " in \"" + strWords + "\")");
            bDone = false;
        }
        pHelper->Reset();
        pHelper->Release(Story);
    }
    // False if any pass found a fault or a content file was not loaded; the details have gone to
    // the context as errors.
    return bDone;
}
} // namespace DataGen
