// The user-data folder: where everything the player makes lives (saved
// files, replays, user landscapes, the local platform target's files, the
// settings file), outside the generated data root, which every rebuild
// replaces whole.
//
// The folders follow the XDG base directory convention: the data folder is
// "$XDG_DATA_HOME/<app>" (default "$HOME/.local/share/<app>"), the config
// folder "$XDG_CONFIG_HOME/<app>" (default "$HOME/.config/<app>"). An empty
// or relative XDG value is ignored, as the convention says. An explicit
// folder (the program's "/USERDATA:<folder>" or its "UserData" option) puts
// both in that one folder, so that tests and scripted runs never touch the
// home folder and two processes of one machine can be two players.
//
// The program resolves the folders once at start-up (QorSetUpUserData),
// makes missing ones with mode 0700, and keeps the outcome process-wide:
// a folder that cannot be made or written is reported once with its path
// and reason, and saving into it stays off. Nothing falls back to the data
// root.
#pragma once

#include <string>

// Where the two folders are, before anything is made on the disk. Empty
// paths: no folder can be named (no usable HOME and no XDG value).
struct XUserDataPaths
{
    std::string data;
    std::string config;
};

// What the folders are resolved from: the environment's values (null when
// unset), the explicit folder (null or empty when not given) and the
// current folder, against which a relative explicit folder is taken.
struct XUserDataSources
{
    const char* pszXdgDataHome = nullptr;
    const char* pszXdgConfigHome = nullptr;
    const char* pszHome = nullptr;
    const char* pszExplicit = nullptr;
    std::string currentFolder;
};

// The folders of the application's folder name under the given sources.
XUserDataPaths QorResolveUserDataPaths(const XUserDataSources& sources, const char* pszAppFolder);

// Makes the folder and its missing parents (each with mode 0700) and checks
// that it is a folder the process can write: true, or false with the
// reason (the system's message, or what the path names instead).
bool QorMakeUserFolder(const std::string& path, std::string* pReason);

// The process-wide outcome: the folders (empty when unresolved) and
// whether each can be written.
struct XUserDataState
{
    bool bResolved = false;
    std::string data;
    std::string config;
    bool bDataWritable = false;
    bool bConfigWritable = false;
};

// Resolves the folders from the process's environment and the explicit
// folder, makes them, reports each unusable one once through the error
// stream ("user data folder <path> cannot be used: <reason>; saving is
// off") and keeps the outcome. Called again (a test, a second start in one
// process), it resolves afresh.
const XUserDataState& QorSetUpUserData(const char* pszExplicit, const char* pszAppFolder);
const XUserDataState& QorGetUserData();
// Forgets the outcome (tests; a process that resolves again).
void QorResetUserData();

// A path below the data folder, for a path kept relative in a
// configuration ("LocalData"): the joined path when the folders were
// resolved and the path is relative, else the path unchanged. *pbWritable
// (when given) answers whether saves may go there: false for a path below
// an unusable data folder.
std::string QorUserDataPath(const std::string& path, bool* pbWritable = nullptr);
