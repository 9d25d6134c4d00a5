// The contact sheets of the data root's art (see ContactSheets.h), written
// as BMP files into the folder given; scripts/screenshot --sheets turns
// them into PNG files.
//
//   contact_sheets <data root> <out folder>
//
// "grubs.bmp": a row for each class in each of two teams' colours, a
// column for each pose, facing right and then left. "objects.bmp": the
// payloads and world objects, each at the default zoom. "items.bmp": the
// weapon panel's pictograms at the panel's cell size, each over its item's
// name: every item of the equipment table that has one, in the table's
// order, then a locked slot and an empty one. Exits 1 when the
// renderer cannot start or a cell cannot be drawn.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "grubs/Gui/GadgetButton.h"
#include "grubs/framework/EquipEnum.h"
#include "support/ContactSheets.h"
#include "support/EngineStart.h"

using namespace ContactSheets;

// Room for the heavy's helmet and a grub flung on its side, with the captions.
constexpr int32_t kGrubCellWidth = 88, kGrubCellHeight = 140;

// The sheets are drawn at the match's 720 lines; a larger factor in
// QOR_SHEET_SCALE draws them finer, as on a taller window, to look closer.
int32_t Scale()
{
    const char* psz = std::getenv("QOR_SHEET_SCALE");
    const int32_t n = psz ? std::atoi(psz) : 1;
    return n >= 1 && n <= 8 ? n : 1;
}

const char* const c_apszClassNames[] = {"Soldier", "Scout", "Heavy", "Scientist"};

bool WriteGrubs(const std::string& strRoot, const std::string& strOut)
{
    const int32_t kGrubCellWidth = ::kGrubCellWidth * Scale(), kGrubCellHeight = ::kGrubCellHeight * Scale();
    Bed bed;
    if (!bed.Start(strRoot, kGrubCellWidth, kGrubCellHeight) || !bed.LoadBundle(strRoot, "In-Game"))
    {
        std::fprintf(stderr, "contact_sheets: the renderer or the data root's grubs cannot be loaded\n");
        return false;
    }
    const int32_t nPoses = PoseCount();
    Sheet sheet(kGrubCellWidth, kGrubCellHeight, nPoses * 2, 8);
    bool bAll = true;
    for (int32_t nTeam = 0; nTeam < 2; ++nTeam)
        for (int32_t nClass = 0; nClass < 4; ++nClass)
            for (int32_t nFacing = 0; nFacing < 2; ++nFacing)
                for (int32_t nPose = 0; nPose < nPoses; ++nPose)
                {
                    std::vector<uint8_t> pixels;
                    const GrubCell cell{nClass, nPose, nFacing == 0, nTeam, static_cast<float>(Scale())};
                    bed.Caption(nPose == 0 ? c_apszClassNames[nClass] : "",
                                std::string(PoseName(nPose)) + (nFacing == 0 ? " >" : " <"));
                    if (!DrawGrub(bed, cell, &pixels))
                    {
                        std::fprintf(stderr, "contact_sheets: class %d in pose %s cannot be drawn whole\n", nClass,
                                     PoseName(nPose));
                        bAll = false;
                    }
                    if (!pixels.empty())
                        sheet.Put(nFacing * nPoses + nPose, nTeam * 4 + nClass, pixels);
                }
    return sheet.WriteBmp(strOut + "/grubs.bmp") && bAll;
}

// The objects as the game turns them: a shot in flight along its way
// (here to the right), an animal a quarter about y (facing right), the
// sentry gun's platform and the magnet as their payloads set them, the rest
// as they stand.
constexpr float kPi = 3.14159265358979f;
struct ObjectRow
{
    const char* pszMesh;
    float fRoll, fTurn, fLookY;
};
const ObjectRow c_Objects[] = {
    {"BazookaShell", -kPi, 0, 0},    {"HomingMissile", -kPi, 0, 0},   {"NapalmBomb", -kPi, 0, 0},
    {"WaterStrikeBomb", -kPi, 0, 0}, {"Grenade", 0, 0, 0},            {"MegaGrenade", 0, 0, 0},
    {"ClusterBomb", 0, 0, 0},        {"ClusterBomblet", 0, 0, 0},     {"ScatterBomb", 0, 0, 0},
    {"ScatterBomblet", 0, 0, 0},     {"DynamiteStick", 0, 0, 0},      {"WaterBomb", 0, 0, 0},
    {"FlameOrb", 0, 0, 0},           {"PetrolBomb", 0, 0, 0},         {"FlameBlob", 0, 0, 0},
    {"PoisonPellet", 0, 0, 0},       {"Yak", 0, kPi / 2, 0},          {"RocketYak", 0, kPi / 2, 0},
    {"Skunk", 0, kPi / 2, 0},        {"Tortoise", 0, kPi / 2, 0},     {"RagingBison", 0, kPi / 2, 0},
    {"Mole", 0, kPi / 2, 0},         {"3DMine", 0, 0, 0},             {"Barrel", 0, 0, 0},
    {"HealthCrate", 0, 0, 0},        {"WeaponCrate", 0, 0, 0},        {"UtilityCrate", 0, 0, 0},
    {"CoinCrate", 0, 0, 0},          {"SentryPlatform", 0, -kPi / 2, 0}, {"SentryBarrel", 0, kPi / 2, 0},
    {"Electromagnet", 0, -kPi / 2, 0}, {"MineSpark", 0, 0, 0},        {"Girder", 0, 0, 0},
    {"GoldenGirder", 0, 0, 0},       {"3DAeroplane", 0, 0, 0},        {"BunkerBuster", 0, kPi / 2, 0},
    {"Monolith", 0, 0, -3},           {"Boulder", 0, 0, 0},            {"3DUFO", 0, 0, 0},
    {"3DMeteorWithFlame", 0, 0, 3},  {"3DPlug", 0, 0, 0},             {"PlugHole", 0, 0, 0},
    {"Bazooka", 0, kPi / 2, 0},      {"Dynamite", 0, kPi / 2, 0},     {"G01", 0, 0, -4},
};
constexpr int32_t kObjectCellWidth = 192, kObjectCellHeight = 128, kObjectColumns = 9;

bool WriteObjects(const std::string& strRoot, const std::string& strOut)
{
    const int32_t nScale = Scale();
    Bed bed;
    if (!bed.Start(strRoot, kObjectCellWidth * nScale, kObjectCellHeight * nScale) || !bed.LoadBundle(strRoot, "In-Game"))
    {
        std::fprintf(stderr, "contact_sheets: the renderer or the data root's objects cannot be loaded\n");
        return false;
    }
    const int32_t nCount = static_cast<int32_t>(std::size(c_Objects));
    Sheet sheet(kObjectCellWidth * nScale, kObjectCellHeight * nScale, kObjectColumns,
                (nCount + kObjectColumns - 1) / kObjectColumns);
    bool bAll = true;
    for (int32_t i = 0; i < nCount; ++i)
    {
        const ObjectRow& row = c_Objects[i];
        // The gravestone is stretched by the grub's collision height, as the
        // poser shows it.
        const float fHeight = std::string(row.pszMesh) == "G01" ? 10.0f : 1.0f;
        const ObjectCell cell{row.pszMesh, {0.0f, row.fTurn, row.fRoll}, {1.0f, fHeight, 1.0f}, {0.0f, row.fLookY},
                              static_cast<float>(nScale)};
        std::vector<uint8_t> pixels;
        bed.Caption("", row.pszMesh);
        if (!DrawObject(bed, cell, &pixels))
        {
            std::fprintf(stderr, "contact_sheets: %s cannot be drawn\n", row.pszMesh);
            bAll = false;
            continue;
        }
        sheet.Put(i % kObjectColumns, i / kObjectColumns, pixels);
    }
    return sheet.WriteBmp(strOut + "/objects.bmp") && bAll;
}

// A panel cell is 44 of the GUI's units, 55 pixels on the match's 720
// lines; the cell is wide enough for the longest name.
constexpr int32_t kItemCellWidth = 120, kItemCellHeight = 84, kItemColumns = 10, kItemIcon = 55;

bool WriteItems(const std::string& strRoot, const std::string& strOut)
{
    const int32_t nScale = Scale();
    Bed bed;
    if (!bed.Start(strRoot, kItemCellWidth * nScale, kItemCellHeight * nScale) || !bed.LoadBundle(strRoot, "In-Game"))
    {
        std::fprintf(stderr, "contact_sheets: the renderer or the data root's pictograms cannot be loaded\n");
        return false;
    }
    struct Item
    {
        std::string strName;
        float fIcon, fGrey;
    };
    std::vector<Item> items;
    for (int32_t e = 0; e < kEquip_Max; ++e)
        if (g_IconNumbers[e] != kfNullIcon)
            items.push_back({EquipEnum::GetEquipName(e), g_IconNumbers[e], 0.0f});
    // How the panel shows a slot the player may not take, and an empty one.
    items.push_back({"Bazooka, locked", g_IconNumbers[kEquip_Bazooka], 1.0f});
    items.push_back({"(empty)", kfNullIcon, 0.0f});
    const int32_t nCount = static_cast<int32_t>(items.size());
    Sheet sheet(kItemCellWidth * nScale, kItemCellHeight * nScale, kItemColumns, (nCount + kItemColumns - 1) / kItemColumns);
    bool bAll = true;
    for (int32_t i = 0; i < nCount; ++i)
    {
        const float s = static_cast<float>(nScale);
        const Item& item = items[size_t(i)];
        const IconCell cell{item.fIcon, kItemIcon * s, kItemCellWidth * s / 2.0f, (kItemCellHeight - 38) * s, item.fGrey};
        std::vector<uint8_t> pixels;
        bed.Caption("", item.strName);
        if (!DrawIcon(bed, cell, &pixels))
        {
            std::fprintf(stderr, "contact_sheets: the pictogram of %s cannot be drawn\n", item.strName.c_str());
            bAll = false;
            continue;
        }
        sheet.Put(i % kItemColumns, i / kItemColumns, pixels);
    }
    return sheet.WriteBmp(strOut + "/items.bmp") && bAll;
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: contact_sheets <data root> <out folder>\n");
        return 2;
    }
    QorStartEngineOnce();
    const std::string strRoot = argv[1], strOut = argv[2];
    const bool bGrubs = WriteGrubs(strRoot, strOut);
    const bool bObjects = WriteObjects(strRoot, strOut);
    const bool bItems = WriteItems(strRoot, strOut);
    return bGrubs && bObjects && bItems ? 0 : 1;
}
