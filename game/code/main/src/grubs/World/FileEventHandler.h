// The storage's file-event handler of the game: a failed open (or a refused
// read) of a file the game cannot live without minimises the window, tells
// the player to reinstall, and ends the game with a failure code; tolerated
// files fail quietly to their callers when missing, and with a line in the
// log when damaged. Created by class through the central registry
// (the game application installs it while it starts).
#pragma once

#include "xbase/IXFileEventHandler.h"
#include "xbase/QorObject.h"

class FileEventHandler : public QorObject<IXFileEventHandler, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(FileEventHandler)
    QOR_BEGIN_INTERFACE_MAP(FileEventHandler)
        QOR_INTERFACE_ENTRY(IXFileEventHandler)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static constexpr int kExitCode = 3;
    static const char* const kMessage;
    static const char* const kCaption;

    void OnOpenFailed(const char* pszPath) override;
    // A damaged file is handled as a missing one: the reader has logged why;
    // a tolerated file is named again as one the game goes on without.
    void OnReadFailed(const char* pszPath, const char* pszReason) override;
    // False for the files the game carries on without (whole path, any
    // case), everything below "root:/UserLandscapes" and every player's
    // file ("user:" and "config:").
    static bool IsCriticalFile(const char* pszPath);
    // Shows the message (the error log without a display) and ends the
    // process with kExitCode at once (std::quick_exit: the handlers given to
    // std::at_quick_exit run, no static destructor does).
    [[noreturn]] static void FatalFileError(const char* pszPath);
};
