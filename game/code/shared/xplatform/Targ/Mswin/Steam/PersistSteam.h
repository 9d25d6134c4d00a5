// The persistence service of the online platform target: the storage
// method's open, enumeration, load and save requests. Ordinary files are
// kept with the online service under their name with ".dat"; beside them
// "version.dat" (the stored format's number, 9, little-endian) and, with
// every save of "MainData", "special.dat" (the leaderboards' score cache).
// Files of the "Title" area are not stored: their one file is fetched,
// read-only, from the configured title-data address.
//
// Every handler runs on the platform switch's worker thread; the title
// data's completion runs inside the online service's tick there too.
#pragma once

#include <cstdint>
#include <string>

#include "xplatform/Impl/CommonImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Targ/Mswin/Steam/SteamApi.h"
#include "xplatform/XPlatformResult.h"

namespace XPlatform
{
class SwitchImpl;
class OnlineSteam;

class PersistSteam : public PersistImpl
{
public:
    // The stored format's number in "version.dat".
    static constexpr uint32_t kStoredVersion = 9;
    // The context value the title-data request carries.
    static constexpr uint64_t kTitleContext = 666;
    // The longest title data kept, before its terminating 0.
    static constexpr uint32_t kMaxTitleBytes = 1u << 20;
    // Room for a stored file's name and for the title data's address.
    static constexpr uint32_t kNameRoom = 256;

    PersistSteam();
    ~PersistSteam() override;

    // The switch its answers go through, and the online service whose
    // leaderboard score cache goes with the main save.
    void Attach(SwitchImpl* pSwitch, OnlineSteam* pOnline);
    bool Despatch(const Handle<DataPageImpl>& page) override;

    // The title data's file bytes: the body and one 0 after it. False for
    // an empty body or one over kMaxTitleBytes (the data then stays empty).
    static bool TitleDataOf(const uint8_t* pBody, size_t uSize, XtsVector<char>& data);
    // "<base>dlcInfo.txt" into a buffer of kNameRoom bytes; false (empty)
    // when it does not fit.
    static bool TitleAddressOf(const std::string& base, std::string& address);
    // A title-data request waits for its download.
    bool IsTitlePending() const { return m_bTitlePending; }

private:
    enum Request
    {
        kRequest_Enum,
        kRequest_Load,
        kRequest_Save,
    };
    void Despatch_StorageOpenReq(const DataPageImpl& page);
    void Despatch_StorageEnumReq(const DataPageImpl& page);
    void Despatch_StorageLoadReq(const DataPageImpl& page);
    void Despatch_StorageSaveReq(const DataPageImpl& page);
    // The file pages of a request (reported when there are none).
    HandleVector<ObjectImpl> FilesOf(const DataPageImpl& page) const;
    // The storage kind of the area ("Title" or another); the empty text
    // for an area "StorageMap" does not list (reported).
    std::string KindOf(const DataPageImpl& file) const;
    bool IsTitle(const DataPageImpl& file) const { return KindOf(file) == "Title"; }
    // Saves or loads one ordinary file; false when it failed.
    bool SaveFile(DataPageImpl& file);
    bool LoadFile(DataPageImpl& file);
    // A title file of a request: its download started (the answer then
    // waits for it: answer-now cleared), or the file failed.
    void TakeTitleFile(DataPageImpl& file, uint32_t uGophid, const HandleVector<ObjectImpl>& files, bool bEnum,
                       bool& bAnswerNow);
    // Starts the title data's download for the request; false when it could
    // not start. A download still waiting is answered with failure first.
    bool StartTitleDownload(uint32_t uGophid, const HandleVector<ObjectImpl>& files, bool bEnum);
    void OnHTTPRequestCompleted(Steam::HTTPRequestCompleted_t* pResult, bool bIOFailure);
    // The pending title-data request, answered with the result and dropped.
    void AnswerTitle(Result uResult);
    void Answer(const char* pszAck, uint32_t uGophid, const HandleVector<ObjectImpl>& files, Result uResult);

    SwitchImpl* m_pSwitch = nullptr;
    OnlineSteam* m_pOnline = nullptr;
    // The title-data request waiting for its download.
    bool m_bTitlePending = false;
    uint32_t m_uTitleGophid = 0;
    HandleVector<ObjectImpl> m_TitleFiles;
    bool m_bTitleEnum = false;
    Steam::HTTPRequestHandle m_hTitleRequest = 0;
    Steam::CCallResult<PersistSteam, Steam::HTTPRequestCompleted_t> m_TitleCompleted;
};
} // namespace XPlatform
