// The seam audit: every hook interface by which the game reaches a
// subsystem built after its caller registers itself here once, with a probe
// that tells whether something other than its do-nothing default answers
// it. The game program logs the seams still at their defaults when a match
// starts, so a subsystem that exists but was never installed shows up, and
// tests compare that list with the committed one (tests/data/SeamDefaults.txt).
//
// An interface whose entries belong to different neighbours (a struct of
// plain functions) registers once too, naming the entries whose default is a
// stand-in; each such entry left at its default is listed as
// "Interface.Entry". Entries whose default already is the real behaviour
// (the sound manager's sound, the application's cameras) are not named.
//
// Registration happens during static initialisation (QOR_SEAM, QOR_SEAM_ENTRIES
// below, in the file that holds the interface's default); the list is read on
// the main thread afterwards.
#pragma once

#include <string>
#include <vector>

namespace SeamAudit
{
// Whether something other than the default answers the seam.
using Probe = bool (*)();
// Writes the names of the entries still at their defaults into the list.
using EntryProbe = void (*)(std::vector<std::string>* pAtDefault);

// Registers an interface under its name; a second registration of the same
// name is reported and ignored. Returns true when it was registered.
bool Register(const char* pszName, Probe pfnInstalled);
bool RegisterEntries(const char* pszName, EntryProbe pfnEntries);

// Every registered seam (an interface, or one named entry of one) with its
// state, sorted by name.
struct Seam
{
    std::string m_Name;
    bool m_bInstalled = false;
};
std::vector<Seam> GetSeams();
// The names of the seams at their defaults, sorted.
std::vector<std::string> GetDefaults();
// Logs them on the game's information stream (shown with /LOG:ALL): a
// "SeamAudit <when>: <n> of <m> seams at their defaults" line, then one
// "SeamAtDefault <when> <name>" line each. The game logs at "start-up"
// (what its units installed, before its services start) and at "match"
// (once the first round is set up and its managers have installed theirs).
void LogDefaults(const char* pszWhen);

} // namespace SeamAudit

#define QOR_SEAM_CAT_(a, b) a##b
#define QOR_SEAM_CAT(a, b) QOR_SEAM_CAT_(a, b)

// Registers the interface Name (a string) with a probe: an expression that is
// true while something other than the default is installed.
#define QOR_SEAM(Name, InstalledExpression)                                                                     \
    namespace                                                                                                  \
    {                                                                                                          \
    const bool QOR_SEAM_CAT(s_bSeamRegistered, __LINE__) =                                                     \
        SeamAudit::Register(Name, [] { return static_cast<bool>(InstalledExpression); });                       \
    }

// Registers the struct of plain functions Type, reached through the
// expression HooksExpression, with the entries whose default is a stand-in.
#define QOR_SEAM_ENTRIES(Type, HooksExpression, ...)                                                           \
    namespace                                                                                                  \
    {                                                                                                          \
    const bool QOR_SEAM_CAT(s_bSeamRegistered, __LINE__) =                                                     \
        SeamAudit::RegisterEntries(#Type, [](std::vector<std::string>* pOut) {                                 \
            static const Type c_Defaults{};                                                                    \
            const Type& rHooks = (HooksExpression);                                                            \
            QOR_SEAM_FOR_EACH(QOR_SEAM_ENTRY_, __VA_ARGS__)                                                    \
        });                                                                                                    \
    }

// One entry at its default, and the walk over the entry names.
#define QOR_SEAM_ENTRY_(Member)                                                                                \
    if (rHooks.Member == c_Defaults.Member)                                                                    \
        pOut->push_back(#Member);
#define QOR_SEAM_PARENS_ ()
#define QOR_SEAM_EXPAND_(...) QOR_SEAM_EXPAND3_(QOR_SEAM_EXPAND3_(QOR_SEAM_EXPAND3_(__VA_ARGS__)))
#define QOR_SEAM_EXPAND3_(...) QOR_SEAM_EXPAND2_(QOR_SEAM_EXPAND2_(QOR_SEAM_EXPAND2_(__VA_ARGS__)))
#define QOR_SEAM_EXPAND2_(...) QOR_SEAM_EXPAND1_(QOR_SEAM_EXPAND1_(QOR_SEAM_EXPAND1_(__VA_ARGS__)))
#define QOR_SEAM_EXPAND1_(...) __VA_ARGS__
#define QOR_SEAM_FOR_EACH(Macro, ...) __VA_OPT__(QOR_SEAM_EXPAND_(QOR_SEAM_FOR_EACH_STEP_(Macro, __VA_ARGS__)))
#define QOR_SEAM_FOR_EACH_STEP_(Macro, First, ...)                                                             \
    Macro(First) __VA_OPT__(QOR_SEAM_FOR_EACH_AGAIN_ QOR_SEAM_PARENS_(Macro, __VA_ARGS__))
#define QOR_SEAM_FOR_EACH_AGAIN_() QOR_SEAM_FOR_EACH_STEP_
