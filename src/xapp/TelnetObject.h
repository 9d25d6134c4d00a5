// The telnet service console: a menu of up to 16 named services that a
// telnet client picks from by hexadecimal digit; the chosen service then
// prints coloured text to the client and reads its lines or keys. Ctrl+C
// returns the client to the menu and Q disconnects it.
//
// All state is class statics used from the main thread. The server listens
// only when an address was configured (Configure), by default on loopback;
// every operation but Init does nothing while it is not running.
#pragma once

#include <cstdint>

class XString;

class TelnetObject
{
public:
    static constexpr uint32_t kMaxServices = 16;
    static constexpr uint32_t kReceiveBufferSize = 8192;
    static constexpr uint32_t kMaxCommand = 255;
    // The most menu keys read from one client in one pass (Update); a key
    // that names no free service asks for the menu again, drawn at most
    // once per pass.
    static constexpr uint32_t kMenuKeysPerUpdate = 64;
    // The port used when the configuration names none: unprivileged, so
    // starting the console needs no special rights.
    static constexpr uint16_t kDefaultPort = 2323;

    // Colour indices of the ANSI table; 9 resets.
    enum Colour : uint32_t
    {
        kBlack = 0,
        kRed = 1,
        kGreen = 2,
        kYellow = 3,
        kBlue = 4,
        kMagenta = 5,
        kCyan = 6,
        kWhite = 7,
        kGrey = 8,
        kReset = 9
    };

    // Enables the server at the address text ("host:port", "host", or a bare
    // port; the host defaults to 127.0.0.1 and the port to kDefaultPort).
    // Null or "" disables it. Takes effect at the next Init.
    static void Configure(const char* pszAddress);
    static bool IsConfigured();

    // Starts listening when configured; else logs that the console is off.
    static void Init();
    static void Shutdown();
    static bool IsInitialised() { return c_bInitialised; }
    // The port the listener is bound to (0 when not listening).
    static uint16_t GetListenPort();

    // One pass of the service task: accept, menus, breaks, redraws.
    static void Update();
    static void AcceptClients();
    static void ProcessMenus();
    static void RedrawMenus();
    static void CheckBreak(uint32_t uTelnetId);

    static int32_t RegisterService(const char* pszName);
    static void UnregisterService(uint32_t uTelnetId);
    static bool IsClientConnected(uint32_t uTelnetId);
    static bool HasClientJustConnected(uint32_t uTelnetId);
    static bool HasCommand(uint32_t uTelnetId);
    static bool HasInput(uint32_t uTelnetId);
    // The oldest queued line, valid until the next call; null when none.
    static const char* GetCommand(uint32_t uTelnetId);
    static uint8_t GetKey(uint32_t uTelnetId);
    static void Print(uint32_t uTelnetId, const char* pszText, uint32_t uColour);
    static void PrintLine(const char* pszText, uint32_t uTelnetId);
    static void ClearScreen(uint32_t uTelnetId);
    static void HomeCursor(uint32_t uTelnetId);
    static void SetCursor(uint32_t uTelnetId, uint32_t x, uint32_t y);

    // Text builders: append without sending.
    static void AppendText(XString& str, const char* pszText, uint32_t uColour);
    static void AppendTextLine(XString& str, const char* pszText, uint32_t uColour);
    static void AppendInt(XString& str, int32_t n, uint32_t uColour);
    static void AppendIntLine(XString& str, int32_t n, uint32_t uColour);
    static void AppendFloat(XString& str, float f, uint32_t uColour);
    static void AppendFloatLine(XString& str, float f, uint32_t uColour);
    static void AppendVector(XString& str, const float (&v)[3], uint32_t uColour);
    static void AppendVectorLine(XString& str, const float (&v)[3], uint32_t uColour);
    static void AppendHomeCursor(XString& str);
    static void AppendClearScreen(XString& str);
    static void AppendCursor(XString& str, uint32_t x, uint32_t y);

    // Removes backspaces with what they erase and telnet command sequences
    // from a NUL-terminated line, in place.
    static void CleanLine(char* pszLine);

    // Test support: the keep-alive countdown, to reach the hundredth pump.
    static void SetKeepAliveCountdown(int32_t n);

private:
    static void PumpService(uint32_t uTelnetId);
    static void ReturnToMenu(uint32_t uTelnetId);
    static void DrawMenu(class IXConnection* pClient);

    static bool c_bInitialised;
};
