// The named roots and the look-ahead state of the multi-root storage.
//
// A root maps a name to a target folder and optionally a storage, so that a
// path of the form name, colon, rest (data:/Foo.qor) turns into a path inside
// a storage (DataPC/Foo.qor). Names are unique and compared case-sensitively;
// the newest entry is searched first.
//
// The rest of a path is outside input (it may come from a user, a save or
// the network): a rest that climbs with a ".." component or names a drive
// (holds a colon) is refused, and leading separators are dropped, so a
// resolved path always stays below its root's target.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/XString.h"
#include "xbase/XTypes.h"

class IXStorage;
class XLafStream;

class XDiscHelp
{
public:
    XDiscHelp() = default;
    ~XDiscHelp();
    XDiscHelp(const XDiscHelp&) = delete;
    XDiscHelp& operator=(const XDiscHelp&) = delete;

    // Adds a root, or replaces the target and storage of the root of that
    // name in its place. Null or empty texts are kept as empty strings.
    void AddRoot(const char* pszName, const char* pszTarget, IXStorage* pStorage);
    // Moves the newest root into the removed root's place; an unknown name
    // is ignored.
    void RemoveRoot(const char* pszName);
    // Resolves a root path. With ppStorage and a root that has a storage,
    // the path is made inside that storage (the target's part after a colon
    // or after "./") and the storage is given without a reference; else the
    // whole target is joined with the rest and *ppStorage (when asked for)
    // is null. Separators are normalised to single '/' with none in front,
    // except for a root whose target is an absolute folder, whose paths
    // stay absolute.
    // E_FAIL for a path without a colon or with an unknown root,
    // E_INVALIDARG for a rest that climbs out of the root.
    HRESULT ResolvePath(const char* pszPath, XString* pstrResolved, IXStorage** ppStorage) const;
    uint32_t GetRootCount() const { return static_cast<uint32_t>(m_Roots.size()); }
    // Releases every root and the look-ahead stream.
    void Clear();

    // The look-ahead file is used only while the disable count is 0.
    int32_t m_nLookAheadDisable = 1;
    XLafStream* m_pLaf = nullptr;

private:
    struct Root
    {
        XString strName;
        XString strTarget;
        IXStorage* pStorage;
    };
    // Newest last; the index of the newest equal name, or -1.
    int32_t FindRoot(const char* pszName, uint32_t nLength) const;

    std::vector<Root> m_Roots;
};

// Drops leading separators, turns '\' into '/' and collapses runs of
// separators into one, in place.
void QorNormalisePath(XString* pstrPath);
// True when the text, taken as a relative path, stays below its start: no
// ".." component and no colon (drive forms).
bool QorIsContainedPath(const char* pszPath);
// The one way a path below a root is made: false (and the out string
// untouched) when the rest would leave the base (QorIsContainedPath);
// else the base without its trailing separators, one '/', and the rest
// without its leading ones. An empty base gives the rest alone, an empty
// rest the base alone. "data" and "sibling/x" give "data/sibling/x".
bool QorJoinContainedPath(const char* pszBase, const char* pszRest, XString* pstrOut);
