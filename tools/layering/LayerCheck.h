// The layering check: every project include of a library's files must name a
// header of the library itself or of a library in its declared dependency
// closure, and every declared dependency must be used by some include (or be
// declared link-only, for libraries linked only for the classes and modules
// they register at start-up).
//
// The map of libraries comes from the build: one line per library,
//
//     library <name> <folder>[,<folder>...] <dep>[,<dep>...] <link-only dep>[,...]
//
// with "-" for an empty list, and one line per include root ("root <path>").
// Paths are relative to the tree being checked.
#pragma once

#include <string>
#include <vector>

namespace LayerCheck
{
struct Library
{
    std::string name;
    std::vector<std::string> folders;
    std::vector<std::string> deps;
    std::vector<std::string> linkOnly;
};

struct Map
{
    std::vector<std::string> includeRoots;
    std::vector<Library> libraries;
};

struct Finding
{
    enum Kind
    {
        kUpwardInclude, // a file includes a library outside its closure
        kUnusedLink,    // a declared dependency no include uses
        kUnknownLibrary // a dependency names no library of the map
    };
    Kind eKind;
    std::string library; // the library at fault
    std::string target;  // the library included or declared
    std::string file;    // the including file (upward includes)
    int nLine = 0;
    std::string header; // the include as written (upward includes)
};

// Reads the map; false with a message on a line it cannot read.
bool ReadMap(const std::string& path, Map* pMap, std::string* pError);

// Checks the tree under rootDir against the map: upward includes first (in
// library, file and line order), then unknown and unused dependencies.
std::vector<Finding> Check(const Map& map, const std::string& rootDir);

// One line a developer can act on.
std::string Describe(const Finding& finding);
} // namespace LayerCheck
