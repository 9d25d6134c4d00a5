/*
 * Takes the program from its first graphics check to its exit code. GameMain refuses to go on
 * without framebuffer objects, notes a card below the shader limits but lets it continue, then
 * takes an instance lock, runs a GameApp under it and gives the lock back. The checks share one
 * pattern: a GL probe filled by the system services, a test on it, and a message picked from a
 * table by system language. The registration functions are a separate path: they walk the engine's
 * linked list of units and register the classes in layer order, the game's and the movie classes
 * last.
 */
#include "grubs/framework/GameMain.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameUnit.h"
#include "platform/window/XSystemServices.h"
#include "xbase/Logging.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"

namespace
{
constexpr const char* kProgramName = "Zarvik";
// Wait after each failed try for the instance lock. GameMain reads it at every wait, so a new
// value must be set before GameMain runs; 0 makes the tries follow each other without a pause.
uint32_t g_uRetryMilliseconds = 1000;

// One message in one language. The pointers refer to string literals, so they stay valid for the
// whole run and nobody frees them.
struct BoxText
{
    uint32_t uLanguage; // primary language number
    const char* pszTitle;
    const char* pszText;
};

// Row 0 must stay English, as Pick falls back to it. The texts are UTF-8 written as hex escapes. A
// literal is split where the next letter is itself a hex digit, as in "gr\xC3\xA1" "fica":
// unsplit, the escape would swallow the f.
const BoxText c_Framebuffer[] = {
    {9, "OpenGL extension support missing",
     "This application requires graphics hardware that supports the OpenGL extension "
     "'GL_ARB_framebuffer_object'.\n\nPlease make sure you have the latest drivers for your hardware and try "
     "again.\n\nIf that doesn't resolve the problem then your graphics card may not be capable of running this "
     "game."},
    {7, "OpenGL-Erweiterung fehlt",
     "Diese Anwendung braucht eine Grafikhardware, die die OpenGL-Erweiterung 'GL_ARB_framebuffer_object' "
     "unterst\xC3\xBCtzt.\n\nBitte installieren Sie die neuesten Treiber f\xC3\xBCr Ihre Hardware und versuchen Sie "
     "es erneut.\n\nHilft das nicht, kann Ihre Grafikkarte dieses Spiel vermutlich nicht ausf\xC3\xBChren."},
    {10, "Falta compatibilidad con la extensi\xC3\xB3n de OpenGL",
     "Esta aplicaci\xC3\xB3n necesita un hardware gr\xC3\xA1" "fico compatible con la extensi\xC3\xB3n de OpenGL "
     "'GL_ARB_framebuffer_object'.\n\nAseg\xC3\xBArate de tener los controladores m\xC3\xA1s recientes y vuelve a "
     "intentarlo.\n\nSi el problema contin\xC3\xBA" "a, es posible que tu tarjeta gr\xC3\xA1" "fica no pueda ejecutar "
     "este juego."},
    {12, "Extension OpenGL manquante",
     "Cette application n\xC3\xA9" "cessite un mat\xC3\xA9riel graphique prenant en charge l'extension OpenGL "
     "'GL_ARB_framebuffer_object'.\n\nV\xC3\xA9rifiez que vous avez les pilotes les plus r\xC3\xA9" "cents puis "
     "r\xC3\xA9" "essayez.\n\nSi le probl\xC3\xA8me persiste, votre carte graphique ne peut sans doute pas faire "
     "tourner ce jeu."},
    {16, "Estensione OpenGL mancante",
     "Questa applicazione richiede un hardware grafico che supporti l'estensione OpenGL "
     "'GL_ARB_framebuffer_object'.\n\nAssicurati di avere i driver pi\xC3\xB9 recenti e riprova.\n\nSe il problema "
     "persiste, la tua scheda grafica potrebbe non essere in grado di eseguire questo gioco."},
    {17, "OpenGL\xE6\x8B\xA1\xE5\xBC\xB5\xE6\xA9\x9F\xE8\x83\xBD\xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE"
         "\xE3\x81\x9B\xE3\x82\x93",
     "\xE3\x81\x93\xE3\x81\xAE\xE3\x82\xA2\xE3\x83\x97\xE3\x83\xAA\xE3\x82\xB1\xE3\x83\xBC\xE3\x82\xB7\xE3\x83\xA7"
     "\xE3\x83\xB3\xE3\x81\xAB\xE3\x81\xAF OpenGL \xE6\x8B\xA1\xE5\xBC\xB5 'GL_ARB_framebuffer_object' \xE3\x81\xAB"
     "\xE5\xAF\xBE\xE5\xBF\x9C\xE3\x81\x97\xE3\x81\x9F\xE3\x82\xB0\xE3\x83\xA9\xE3\x83\x95\xE3\x82\xA3\xE3\x83\x83"
     "\xE3\x82\xAF\xE3\x82\xB9\xE3\x81\x8C\xE5\xBF\x85\xE8\xA6\x81\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82"},
    {25, "\xD0\x9D\xD0\xB5\xD1\x82 \xD1\x80\xD0\xB0\xD1\x81\xD1\x88\xD0\xB8\xD1\x80\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x8F "
         "OpenGL",
     "\xD0\x94\xD0\xBB\xD1\x8F \xD1\x8D\xD1\x82\xD0\xBE\xD0\xB9 \xD0\xBF\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0"
     "\xD0\xBC\xD0\xBC\xD1\x8B \xD0\xBD\xD1\x83\xD0\xB6\xD0\xBD\xD0\xB0 \xD0\xB2\xD0\xB8\xD0\xB4\xD0\xB5\xD0\xBE"
     "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0 \xD1\x81 \xD1\x80\xD0\xB0\xD1\x81\xD1\x88\xD0\xB8\xD1\x80\xD0\xB5"
     "\xD0\xBD\xD0\xB8\xD0\xB5\xD0\xBC OpenGL 'GL_ARB_framebuffer_object'."},
};

const BoxText c_Shader[] = {
    {9, "OpenGL shader support missing",
     "Your Graphics card is below minimum specifications. You may encounter some graphical issues while playing "
     "the game."},
    {7, "OpenGL-Shader-Unterst\xC3\xBCtzung fehlt",
     "Ihre Grafikkarte liegt unter den Mindestanforderungen. Beim Spielen kann es zu Grafikfehlern kommen."},
    {10, "Falta compatibilidad con sombreadores de OpenGL",
     "Tu tarjeta gr\xC3\xA1" "fica no alcanza los requisitos m\xC3\xADnimos. Puede que veas errores gr\xC3\xA1"
     "ficos durante la partida."},
    {12, "Prise en charge des shaders OpenGL manquante",
     "Votre carte graphique est en dessous de la configuration minimale. Des probl\xC3\xA8mes d'affichage peuvent "
     "survenir pendant le jeu."},
    {16, "Supporto shader OpenGL mancante",
     "La tua scheda grafica non raggiunge i requisiti minimi. Durante il gioco potrebbero verificarsi problemi "
     "grafici."},
    {21, "Brak obs\xC5\x82ugi shader\xC3\xB3w OpenGL",
     "Twoja karta graficzna nie spe\xC5\x82nia minimalnych wymaga\xC5\x84. Podczas gry mog\xC4\x85 wyst\xC4\x85"
     "pi\xC4\x87 b\xC5\x82\xC4\x99" "dy grafiki."},
    {25, "\xD0\x9D\xD0\xB5\xD1\x82 \xD0\xBF\xD0\xBE\xD0\xB4\xD0\xB4\xD0\xB5\xD1\x80\xD0\xB6\xD0\xBA\xD0\xB8 "
         "\xD1\x88\xD0\xB5\xD0\xB9\xD0\xB4\xD0\xB5\xD1\x80\xD0\xBE\xD0\xB2 OpenGL",
     "\xD0\x92\xD0\xB0\xD1\x88\xD0\xB0 \xD0\xB2\xD0\xB8\xD0\xB4\xD0\xB5\xD0\xBE\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82"
     "\xD0\xB0 \xD0\xBD\xD0\xB8\xD0\xB6\xD0\xB5 \xD0\xBC\xD0\xB8\xD0\xBD\xD0\xB8\xD0\xBC\xD0\xB0\xD0\xBB\xD1\x8C"
     "\xD0\xBD\xD1\x8B\xD1\x85 \xD1\x82\xD1\x80\xD0\xB5\xD0\xB1\xD0\xBE\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xB8\xD0\xB9."},
};

// The array is taken by reference so that its length is deduced. Neither table covers every
// language: 17 has a row in c_Framebuffer but none in c_Shader, so there it gets row 0, English.
template <size_t N> const BoxText& Pick(const BoxText (&messages)[N], uint32_t uLanguage)
{
    for (const BoxText& message : messages)
        if (message.uLanguage == uLanguage)
            return message;
    return messages[0];
}

// The minimum of each limit, vertex target first.
constexpr int32_t c_anMinimum[2][kLimit_Count] = {{81, 81, 0, 0, 7, 92, 9}, {390, 372, 22, 19, 11, 31, 9}};
} // namespace

void RegisterLandscapeNodeClasses() {}

// Finds the unit by name and does nothing when no such unit is linked in.
void RegisterMovieClasses()
{
    for (XUnit* pUnit = QorGetFirstUnit(); pUnit; pUnit = pUnit->m_pNext)
        if (std::strcmp(pUnit->pszName, "XMovie") == 0)
            QorRegisterUnitClasses(pUnit, pUnit->m_ppszClassOrder);
}

void RegisterAllClasses()
{
    // The list is linked forwards only, so it is copied here to be walked backwards. The game's
    // unit and "XMovie" are skipped in that walk because the calls after it register them; without
    // the skip they would be registered twice and too early.
    std::vector<XUnit*> units;
    for (XUnit* pUnit = QorGetFirstUnit(); pUnit; pUnit = pUnit->m_pNext)
        units.push_back(pUnit);
    // The unit list holds higher layers first: the engine's base comes first
    // walking it backwards. The game's and the movie classes come last.
    for (auto it = units.rbegin(); it != units.rend(); ++it)
        if (*it != &g_GameUnit && std::strcmp((*it)->pszName, "XMovie") != 0)
            QorRegisterUnitClasses(*it, (*it)->m_ppszClassOrder);
    RegisterLandscapeNodeClasses();
    RegisterGameClasses();
    RegisterMovieClasses();
}

// Returns false only after the user has seen the error box. Either the ARB or the EXT form of the
// extension is enough, though the message names only the ARB one.
bool CheckFramebufferSupport(IXSystemServices* pServices)
{
    XGLProbe probe;
    pServices->ProbeGL(kProgramName, false, &probe);
    // A context without an extension string lacks the extension.
    const bool bSupported = probe.bHaveExtensions &&
                            (probe.strExtensions.find("GL_ARB_framebuffer_object") != std::string::npos ||
                             probe.strExtensions.find("GL_EXT_framebuffer_object") != std::string::npos);
    if (!bSupported)
    {
        const BoxText& message = Pick(c_Framebuffer, pServices->GetSystemLanguage());
        pServices->ShowErrorBox(message.pszTitle, message.pszText);
    }
    return bSupported;
}

// A limit equal to its minimum passes: for t = 0, i = 4 the minimum is 7, so 7 passes and 6 gives
// true. One short limit on either target is enough.
bool IsBelowMinimum(const XGLProbe& probe)
{
    for (uint32_t t = 0; t < 2; ++t)
        for (uint32_t i = 0; i < kLimit_Count; ++i)
            // A limit the driver does not define for the target raised a GL
            // error: it says nothing about the card.
            if (probe.abValid[t][i] && probe.anLimits[t][i] < c_anMinimum[t][i])
                return true;
    return false;
}

// Works without system services too, falling back to language 9. The strings handed out belong to
// the table.
void GetShaderLimitsText(IXSystemServices* pServices, const char** ppszTitle, const char** ppszText)
{
    const BoxText& message = Pick(c_Shader, pServices ? pServices->GetSystemLanguage() : 9u);
    *ppszTitle = message.pszTitle;
    *ppszText = message.pszText;
}

void ShowShaderLimitsBox(IXSystemServices* pServices)
{
    const BoxText& message = Pick(c_Shader, pServices->GetSystemLanguage());
    pServices->ShowErrorBox(message.pszTitle, message.pszText);
}

// True only when the limits could be queried and none is short. A short card is reported in the
// box or on stderr, never both; a missing program query gives false with no message.
bool CheckShaderLimits(IXSystemServices* pServices, bool bShowBox)
{
    XGLProbe probe;
    pServices->ProbeGL(kProgramName, true, &probe);
    if (!probe.bHaveProgramQuery)
        return false;
    const bool bShort = IsBelowMinimum(probe);
    if (bShort && bShowBox)
        ShowShaderLimitsBox(pServices);
    else if (bShort)
    {
        const BoxText& message = Pick(c_Shader, pServices->GetSystemLanguage());
        std::fprintf(stderr, "%s: %s\n", message.pszTitle, message.pszText);
    }
    return !bShort;
}

void SetInstanceRetryMilliseconds(uint32_t uMilliseconds)
{
    g_uRetryMilliseconds = uMilliseconds;
}

int GameMain()
{
    IXSystemServices* pServices = GameApp::GetSystemServices();
    if (!CheckFramebufferSupport(pServices))
        return 1;
    // The warning is logged now, and its box waits for the user-data folder:
    // a modal box at every start would hold every start up, so it shows
    // once per folder (GameApp::ShowShaderWarningOnce).
    XGLProbe probe;
    pServices->ProbeGL(kProgramName, true, &probe);
    CheckShaderLimits(pServices, false);
    // The result of CheckShaderLimits cannot serve here: it is false for a missing program query
    // as well as for a low card, and only the low card is to raise the warning.
    GameApp::SetShaderWarningPending(probe.bHaveProgramQuery && IsBelowMinimum(probe));
    int32_t nLock = 0;
    for (uint32_t uTry = 0; uTry < 5; ++uTry)
    {
        nLock = pServices->TryLock(kProgramName);
        if (nLock != 0)
            break;
        // The wait also follows the last failed try, so at the default 1000 ms an instance that is
        // still closing has about 5 seconds to let go of the lock.
        pServices->Sleep(g_uRetryMilliseconds);
    }
    // Only 1 means the lock was obtained. A 0 left after five tries ends here, and so does any
    // other value, which leaves the loop at once without retrying. Unlock is not called on this
    // path.
    if (nLock != 1)
    {
        pServices->ShowErrorBox("Error", "Zarvik is already running.");
        return 1;
    }
    int nResult = 0;
    {
        // The inner block destroys the application before Unlock, so another instance cannot get
        // the lock while this one is still being torn down.
        GameApp app;
        if (XFAILED(app.Start(kProgramName)))
            nResult = 1;
        else
            app.Run();
        // Stop runs after a failed Start as well, so it must cope with an application that is only
        // partly started.
        app.Stop();
        // A failed start keeps its 1; the application's own exit code counts only after a run.
        // FinalExitCode then has the last word in both cases.
        if (nResult == 0)
            nResult = GameApp::GetExitCode();
        nResult = GameApp::FinalExitCode(nResult);
    }
    pServices->Unlock();
    return nResult;
}
