// Saving a file whole or not at all: every writer of settings, archives,
// replays, saved games and user landscapes saves through this helper.
//
//     XSaveFile save;
//     HRESULT hr = save.Open("config:/Settings.cfg");
//     if (XSUCCEEDED(hr))
//         hr = save.GetStream()->Write(pData, nSize, nullptr);
//     if (XSUCCEEDED(hr))
//         hr = save.Commit();
//
// Open asks the storage (the default storage unless one is given) for the
// path, so roots and a storage's folder apply as for any other open. On a
// file storage the bytes go to a temporary file in the destination's folder;
// Commit flushes it, syncs it to the disk, closes it and renames it over the
// destination, checking every step. A destination that is a symbolic link
// stays a link: the file it names is replaced. The new file keeps the old
// file's permission bits (a new file gets the usual ones).
//
// Until Commit succeeds the destination keeps its old content. A failed
// write or Commit, a full disk, or an XSaveFile destroyed without Commit
// removes the temporary file; a killed process may leave one behind (named
// ".<name>.save-<pid>-<n>"), never a cut-short destination. The next save
// of the same destination removes such leftovers whose process no longer
// runs (only files named that way, nothing else).
//
// A stream from a storage that is not a file system (memory, archives) is
// written directly; Commit then flushes it when it can.
#pragma once

#include "xbase/XTypes.h"

class IXStorage;
class IXStream;

class XSaveFile
{
public:
    XSaveFile() = default;
    ~XSaveFile();
    XSaveFile(const XSaveFile&) = delete;
    XSaveFile& operator=(const XSaveFile&) = delete;

    // Opens the destination for saving, abandoning a save already open.
    // bResolveRoots: through the storage's OpenStream (root paths resolved)
    // or its CreateStream (paths passed on unchanged). The storage's error
    // when it cannot.
    HRESULT Open(const char* pszPath, IXStorage* pStorage = nullptr, bool bResolveRoots = true);
    // The stream to write to while the save is open, else null. Borrowed.
    IXStream* GetStream() const { return m_pStream; }
    // Puts the written bytes in place; E_FAIL (destination untouched) when
    // any step fails. The save is closed afterwards either way.
    HRESULT Commit();
    // Drops the written bytes; the destination keeps its old content.
    void Abandon();

private:
    IXStream* m_pStream = nullptr;
};
