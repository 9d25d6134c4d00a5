/*
 * Checks the quoted includes of a source tree against a map of libraries and their declared
 * dependencies. ReadMap parses the map, Check runs one Checker over the tree, and Describe turns a
 * finding into text. The Checker gives a source file to the library with the longest matching
 * folder, resolves its includes to files of the tree, and reports those owned by a library outside
 * the includer's transitive dependencies. It also gathers the owners seen per library, so that
 * declared but unused dependencies can be reported after the scan.
 */
#include "LayerCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace LayerCheck
{
namespace
{
// A lone "-" stands for the empty list, since ReadMap splits fields at white space and could not
// see an empty one. Empty items are dropped: "a,,b" gives a and b.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    if (text == "-")
        return items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            items.push_back(item);
    return items;
}

// A path in one spelling, so that prefixes compare as folders.
std::string Normal(const fs::path& path)
{
    // Works on the text alone, without touching the disk: "src/a/../b/B.h" becomes "src/b/B.h".
    return path.lexically_normal().generic_string();
}

// The slash after the prefix keeps sibling folders apart: "src/zip" holds "src/zip/Z.h" but not
// "src/zipper/Z.h". Both arguments must already be in Normal's spelling.
bool IsUnder(const std::string& file, const std::string& folder)
{
    return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 && file[folder.size()] == '/';
}

// The match is exact and case-sensitive. It limits which files are scanned, not what they may
// include: Resolve accepts a regular file with any ending.
bool IsSource(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".inl";
}

// The quoted include of the line, or empty.
std::string QuotedInclude(const std::string& line)
{
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#')
        return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0)
        return {};
    size_t open = line.find('"', i + 7);
    // Only blanks may stand between the word and the quote, so neither #include_next "a.h" nor an
    // angle include with a quoted text later in the line is taken.
    if (open == std::string::npos || line.find_first_not_of(" \t", i + 7) != open)
        return {};
    size_t close = line.find('"', open + 1);
    return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

// Keeps a reference to the map, which must therefore outlive the checker; Check meets this by
// running a temporary within one statement.
class Checker
{
public:
    Checker(const Map& map, const std::string& rootDir) : m_Map(map), m_Root(rootDir)
    {
        for (size_t i = 0; i < map.libraries.size(); ++i)
        {
            m_Index[map.libraries[i].name] = i;
            for (const std::string& folder : map.libraries[i].folders)
                m_Folders.push_back({Normal(folder), i});
        }
        // Longest folder first: a library nested in another's folder owns
        // its own files.
        std::sort(m_Folders.begin(), m_Folders.end(),
                  [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    }

    std::vector<Finding> Run()
    {
        std::vector<Finding> findings;
        // used[i] collects the owners of the files that library i includes directly. If A includes
        // only B, and B includes C, then C declared by A still counts as unused.
        std::vector<std::set<size_t>> used(m_Map.libraries.size());
        for (size_t i = 0; i < m_Map.libraries.size(); ++i)
        {
            const std::set<size_t> closure = Closure(i);
            for (const std::string& file : FilesOf(i))
                CheckFile(i, file, closure, &used[i], &findings);
        }
        for (size_t i = 0; i < m_Map.libraries.size(); ++i)
        {
            const Library& lib = m_Map.libraries[i];
            for (const std::string& dep : lib.deps)
            {
                auto it = m_Index.find(dep);
                if (it == m_Index.end())
                    findings.push_back({Finding::kUnknownLibrary, lib.name, dep, {}, 0, {}});
                else if (!used[i].count(it->second))
                    findings.push_back({Finding::kUnusedLink, lib.name, dep, {}, 0, {}});
            }
            // Link-only names widen the closure but need no include to justify them, so only their
            // existence is checked.
            for (const std::string& dep : lib.linkOnly)
                if (!m_Index.count(dep))
                    findings.push_back({Finding::kUnknownLibrary, lib.name, dep, {}, 0, {}});
        }
        return findings;
    }

private:
    // The library itself is in the set, so its own headers pass. A library is queued only when
    // first inserted, which ends the walk on cyclic dependencies. Unknown names are skipped here
    // because Run reports them. If A depends on B and B links C, the result for A is A, B and C.
    std::set<size_t> Closure(size_t nLib) const
    {
        std::set<size_t> seen = {nLib};
        std::vector<size_t> todo = {nLib};
        while (!todo.empty())
        {
            const Library& lib = m_Map.libraries[todo.back()];
            todo.pop_back();
            for (const auto* pList : {&lib.deps, &lib.linkOnly})
                for (const std::string& dep : *pList)
                {
                    auto it = m_Index.find(dep);
                    if (it != m_Index.end() && seen.insert(it->second).second)
                        todo.push_back(it->second);
                }
        }
        return seen;
    }

    // The library's own files (relative to the root, sorted), not those of
    // a library nested inside its folders.
    std::vector<std::string> FilesOf(size_t nLib) const
    {
        std::vector<std::string> files;
        for (const std::string& folder : m_Map.libraries[nLib].folders)
        {
            const fs::path dir = fs::path(m_Root) / folder;
            std::error_code ec;
            if (!fs::is_directory(dir, ec))
                continue;
            for (const auto& entry : fs::recursive_directory_iterator(dir, ec))
            {
                if (!entry.is_regular_file() || !IsSource(entry.path()))
                    continue;
                // Map folders are matched relative to the root, so the path found on disk must be
                // brought to that form before Owner can compare it.
                std::string rel = Normal(fs::relative(entry.path(), m_Root));
                if (Owner(rel) == static_cast<long>(nLib))
                    files.push_back(rel);
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // The first match is the deepest folder, thanks to the constructor's sort: with "src" and
    // "src/zip" in the map, "src/zip/Z.h" goes to the second. Gives -1 when no library holds the
    // file.
    long Owner(const std::string& file) const
    {
        for (const auto& folder : m_Folders)
            if (IsUnder(file, folder.first))
                return static_cast<long>(folder.second);
        return -1;
    }

    // The include resolved to a file of the tree: beside the including file
    // first, then under each include root. Empty when it names no project
    // file (a system or generated header).
    std::string Resolve(const std::string& file, const std::string& header) const
    {
        std::vector<fs::path> candidates = {fs::path(file).parent_path() / header};
        for (const std::string& root : m_Map.includeRoots)
            candidates.push_back(fs::path(root) / header);
        // The order of candidates decides: the first one that exists hides a header of the same
        // name under a later root.
        for (const fs::path& candidate : candidates)
        {
            std::error_code ec;
            if (fs::is_regular_file(fs::path(m_Root) / candidate, ec))
                return Normal(candidate);
        }
        return {};
    }

    void CheckFile(size_t nLib, const std::string& file, const std::set<size_t>& closure, std::set<size_t>* pUsed,
                   std::vector<Finding>* pFindings) const
    {
        std::ifstream in(fs::path(m_Root) / file);
        std::string line;
        int nLine = 0;
        while (std::getline(in, line))
        {
            ++nLine;
            const std::string header = QuotedInclude(line);
            if (header.empty())
                continue;
            const std::string resolved = Resolve(file, header);
            // An include that resolves to nothing and a file that no library owns both end as -1,
            // and count neither as a use nor as a finding.
            const long nOwner = resolved.empty() ? -1 : Owner(resolved);
            if (nOwner < 0)
                continue;
            pUsed->insert(static_cast<size_t>(nOwner));
            // Each offending line gives its own finding, so a header included from two files is
            // reported twice.
            if (!closure.count(static_cast<size_t>(nOwner)))
                pFindings->push_back({Finding::kUpwardInclude, m_Map.libraries[nLib].name,
                                      m_Map.libraries[static_cast<size_t>(nOwner)].name, file, nLine, header});
        }
    }

    const Map& m_Map;
    std::string m_Root;
    std::map<std::string, size_t> m_Index;
    std::vector<std::pair<std::string, size_t>> m_Folders;
};
} // namespace

// Appends to *pMap without clearing it, and entries read before a bad line stay there when it
// returns false.
bool ReadMap(const std::string& path, Map* pMap, std::string* pError)
{
    std::ifstream in(path);
    if (!in)
    {
        *pError = "cannot open " + path;
        return false;
    }
    std::string line;
    int nLine = 0;
    while (std::getline(in, line))
    {
        // Counted before blank and comment lines are skipped, so that the error message names the
        // line as an editor shows it.
        ++nLine;
        std::stringstream fields(line);
        std::string kind;
        if (!(fields >> kind) || kind[0] == '#')
            continue;
        if (kind == "root")
        {
            std::string root;
            if (fields >> root)
            {
                pMap->includeRoots.push_back(root);
                continue;
            }
        }
        else if (kind == "library")
        {
            Library lib;
            std::string folders, deps, linkOnly;
            // All four fields must be present, with "-" for an empty list: "library zip src/zip
            // base,math -" gives one folder, two dependencies and nothing link-only.
            if (fields >> lib.name >> folders >> deps >> linkOnly)
            {
                lib.folders = SplitList(folders);
                lib.deps = SplitList(deps);
                lib.linkOnly = SplitList(linkOnly);
                pMap->libraries.push_back(lib);
                continue;
            }
        }
        *pError = path + ":" + std::to_string(nLine) + ": cannot read '" + line + "'";
        return false;
    }
    return true;
}

std::vector<Finding> Check(const Map& map, const std::string& rootDir)
{
    return Checker(map, rootDir).Run();
}

// Only an upward include has a file and line to print; Run leaves them empty and 0 in the other
// kinds, whose text starts with the library.
std::string Describe(const Finding& finding)
{
    switch (finding.eKind)
    {
    case Finding::kUpwardInclude:
        return finding.file + ":" + std::to_string(finding.nLine) + ": " + finding.library + " includes \"" +
               finding.header + "\" of " + finding.target + ", which is not among its dependencies";
    case Finding::kUnusedLink:
        return finding.library + " declares " + finding.target +
               " but includes nothing of it: drop it, or declare it LINK_ONLY with a comment saying why";
    case Finding::kUnknownLibrary:
        return finding.library + " declares " + finding.target + ", which is no library of the map";
    }
    return {};
}
} // namespace LayerCheck
