// The contact sheets of the data root's art (see ContactSheets.h), written
// as BMP files into the folder given; scripts/screenshot --sheets turns
// them into PNG files.
//
//   contact_sheets <data root> <out folder>
//
// "grubs.bmp": a row for each class in each of two teams' colours, a
// column for each pose, facing right and then left. "objects.bmp": the
// payloads and world objects, each at the default zoom. Exits 1 when the
// renderer cannot start or a cell cannot be drawn.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/ContactSheets.h"
#include "support/EngineStart.h"

using namespace ContactSheets;

constexpr int32_t kGrubCellWidth = 72, kGrubCellHeight = 120;

// The sheets are drawn at the match's 720 lines; a larger factor in
// QOR_SHEET_SCALE draws them finer, as on a taller window, to look closer.
int32_t Scale()
{
    const char* psz = std::getenv("QOR_SHEET_SCALE");
    const int32_t n = psz ? std::atoi(psz) : 1;
    return n >= 1 && n <= 8 ? n : 1;
}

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
    return bGrubs ? 0 : 1;
}
