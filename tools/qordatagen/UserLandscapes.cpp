// The sample user landscape: "commondata/UserLandscapes/Sample.gul", written
// by the landscape editor's own file writer from the readable source
// content/UserLandscapes/Sample.txt. The game copies it into the user-data
// folder on a first run.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "grubs/LandscapeEditor/UserLandscapeFile.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptToken.h"

namespace DataGen
{
namespace
{
// Blocks are checked against these limits before they are stored. Rows stay below 768, so a row
// number never reaches bit 11, which MakeImage uses for the element.
constexpr uint32_t kColumns = 1536;
constexpr uint32_t kRows = 768;

// A rectangle with both ends included: x0 to x1 are columns, y0 to y1 are rows. A single cell has
// x0 == x1 and y0 == y1.
struct Block
{
    uint32_t x0, x1, y0, y1;
};

// A span-array image of the blocks: per column the merged runs, every span
// of element 1 (land).
std::vector<uint8_t> MakeImage(const std::vector<Block>& blocks)
{
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> columns(kColumns);
    for (const Block& b : blocks)
        for (uint32_t x = b.x0; x <= b.x1 && x < kColumns; ++x)
            columns[x].push_back({b.y0, b.y1});
    uint32_t nNodes = 0;
    for (auto& runs : columns)
    {
        // Sorting by first row lets the merge below compare each run with only the last merged
        // one.
        std::sort(runs.begin(), runs.end());
        std::vector<std::pair<uint32_t, uint32_t>> merged;
        // The + 1 joins runs that merely touch: 10-20 and 21-30 become 10-30, while 10-20 and
        // 22-30 stay apart. The max keeps the longer end when one run lies inside another, as
        // 20-30 does in 10-50.
        for (const auto& run : runs)
            if (!merged.empty() && run.first <= merged.back().second + 1)
                merged.back().second = std::max(merged.back().second, run.second);
            else
                merged.push_back(run);
        runs = std::move(merged);
        // Counted after merging, since the header must give the number of spans really written
        // below.
        nNodes += static_cast<uint32_t>(runs.size());
    }
    std::vector<uint8_t> out;
    // Low byte first, whatever the host's byte order. Only the low 16 bits are kept, so each count
    // and index has to stay below 65536.
    auto put16 = [&out](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    put16(kColumns);
    put16(nNodes);
    // The column table gives each column the index of its first span and its span count. Columns
    // with 1, 2 and 1 runs get the indices 0, 1 and 3; an empty column gets the next index and a
    // count of 0.
    uint32_t nIndex = 0;
    for (const auto& runs : columns)
    {
        put16(nIndex);
        put16(static_cast<uint32_t>(runs.size()));
        nIndex += static_cast<uint32_t>(runs.size());
    }
    // The spans must follow in the same column order as the table, because the indices above were
    // counted that way.
    for (const auto& runs : columns)
        for (const auto& run : runs)
        {
            put16(run.first);
            // The last row and the element share one word: row 767 with bit 11 set is written as
            // 767 + 2048 = 2815.
            put16(run.second | (1u << 11));
        }
    return out;
}
} // namespace

// This path has to stay the same as the one WriteUserLandscapes writes to.
std::vector<std::string> UserLandscapePaths()
{
    return {"commondata/UserLandscapes/Sample.gul"};
}

// Each line is a command word followed by its operands. The first line that does not parse ends
// the run with an error, and nothing is written until the finished file has been read back.
bool WriteUserLandscapes(Context& context)
{
    std::string strText;
    if (!context.ReadContent("UserLandscapes/Sample.txt", &strText))
        return false;
    UserLandscapeFile file;
    // A reference into the file object, so what is added through it is part of what file.Write
    // puts out.
    UserLandscapeData& data = file.GetData();
    std::vector<Block> backdrop;
    std::vector<Block> land;
    std::istringstream lines(strText);
    std::string strLine;
    uint32_t nLine = 0;
    bool bTheme = false;
    while (std::getline(lines, strLine))
    {
        // Blank and comment lines count too, so the number in an error matches the source text.
        ++nLine;
        const size_t nComment = strLine.find("//");
        if (nComment != std::string::npos)
            strLine.resize(nComment);
        std::istringstream in(strLine);
        std::string strWord;
        if (!(in >> strWord))
            continue;
        // Gives false back so that a caller can report and leave with "return bad();".
        auto bad = [&]() {
            context.Error("UserLandscapes/Sample.txt line " + std::to_string(nLine) + ": cannot read \"" + strLine +
                          "\"");
            return false;
        };
        // Reads the position before creating anything, so a line with a broken position adds no
        // object. The stream is left at the operands that follow x and y, which the caller reads
        // next.
        auto add = [&](uint32_t uType) -> UserLandscapeObject* {
            float x = 0.0f, y = 0.0f;
            UserLandscapeObject* p = (in >> x >> y) ? data.AddObject(uType) : nullptr;
            if (p)
                p->SetPosition({x, y});
            return p;
        };
        if (strWord == "theme")
        {
            std::string strName;
            if (!(in >> strName))
                return bad();
            data.SetThemeHash(Script::Token::CalcHash(strName.c_str()));
            bTheme = true;
        }
        else if (strWord == "cavern")
        {
            int32_t n = 0;
            if (!(in >> n))
                return bad();
            file.SetCavern(n != 0);
        }
        else if (strWord == "grub")
        {
            uint32_t uTeam = 0, uSlot = 0;
            auto* p = static_cast<UserLandscapeGrub*>(add(UserLandscapeObject::kType_Grub));
            // The null test must come first, as it guards the setters below. The ranges are
            // checked before the values are narrowed to bytes, where 256 would turn into 0.
            if (!p || !(in >> uTeam >> uSlot) || uTeam > 3 || uSlot > 3)
                return bad();
            p->SetTeam(static_cast<uint8_t>(uTeam));
            p->SetSlot(static_cast<uint8_t>(uSlot));
        }
        else if (strWord == "sentrygun")
        {
            uint32_t uAlliance = 0, uFacing = 0;
            auto* p = static_cast<UserLandscapeSentryGun*>(add(UserLandscapeObject::kType_SentryGun));
            if (!p || !(in >> uAlliance >> uFacing) || uAlliance > 4 || uFacing > 1)
                return bad();
            p->SetAlliance(static_cast<uint8_t>(uAlliance));
            p->SetSetting(static_cast<uint8_t>(uFacing));
        }
        else if (strWord == "mine" || strWord == "barrel" || strWord == "plughole")
        {
            const uint32_t uType = strWord == "mine"     ? UserLandscapeObject::kType_Mine
                                   : strWord == "barrel" ? UserLandscapeObject::kType_Barrel
                                                         : UserLandscapeObject::kType_PlugHole;
            if (!add(uType))
                return bad();
        }
        else if (strWord == "magnet")
        {
            uint32_t uPolarity = 0;
            auto* p = static_cast<UserLandscapeElectromagnet*>(add(UserLandscapeObject::kType_Electromagnet));
            if (!p || !(in >> uPolarity) || uPolarity > 255)
                return bad();
            p->SetPolarity(static_cast<uint8_t>(uPolarity));
        }
        else if (strWord == "physics")
        {
            float fRotation = 0.0f;
            uint32_t uMesh = 0;
            auto* p = static_cast<UserLandscapePhysicsObject*>(add(UserLandscapeObject::kType_PhysicsObject));
            // The mesh is an index, so the number of meshes itself is already out of range.
            if (!p || !(in >> fRotation >> uMesh) || uMesh >= UserLandscapePhysicsObject::kNumMeshes)
                return bad();
            p->SetRotation(fRotation);
            p->SetMeshIndex(static_cast<uint8_t>(uMesh));
        }
        else if (strWord == "water")
        {
            WaterBox box;
            // These fields are signed, so they need the checks against 0 that the unsigned block
            // fields below do without.
            if (!(in >> box.nFirstRow >> box.nLastRow >> box.nFirstColumn >> box.nLastColumn) || box.nFirstRow < 0 ||
                box.nFirstRow > box.nLastRow || box.nLastRow > LandEditorWaterTool::kMaxRow || box.nFirstColumn < 0 ||
                box.nFirstColumn > box.nLastColumn || box.nLastColumn > LandEditorWaterTool::kMaxColumn)
                return bad();
            // One entry per row, all equally wide: "water 3 5 10 20" gives rows 3, 4 and 5, each
            // from column 10 to 20.
            for (int32_t r = box.nFirstRow; r <= box.nLastRow; ++r)
                box.m_RowList.push_back({r, box.nFirstColumn, box.nLastColumn});
            file.GetWater().AddBox(box);
        }
        else if (strWord == "backdrop" || strWord == "land")
        {
            Block b{};
            if (!(in >> b.x0 >> b.x1 >> b.y0 >> b.y1) || b.x0 > b.x1 || b.x1 >= kColumns || b.y0 > b.y1 ||
                b.y1 >= kRows)
                return bad();
            (strWord == "land" ? land : backdrop).push_back(b);
        }
        else
            return bad();
    }
    // Checked after the loop because the lines may come in any order.
    if (!bTheme || backdrop.empty() || land.empty())
    {
        context.Error("UserLandscapes/Sample.txt: a theme, a backdrop and land are needed");
        return false;
    }
    // The images are made once, from all blocks together, so that blocks from different lines can
    // merge.
    file.SetImages(MakeImage(backdrop), MakeImage(land));
    std::vector<uint8_t> bytes;
    file.Write(&bytes);
    // What the game will read: the generator refuses a sample its reader
    // would refuse.
    UserLandscapeFile check;
    std::string strReason;
    if (!check.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), &strReason))
    {
        context.Error("Sample.gul does not read back: " + strReason);
        return false;
    }
    return context.WriteBytes("commondata/UserLandscapes/Sample.gul", bytes.data(), bytes.size());
}
} // namespace DataGen
