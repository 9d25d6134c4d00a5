/*
 * Reads an audio project text in one pass, line by line, and then makes the checks that need the
 * whole text. Each line is split into words, and its first word together with the word count picks
 * a branch. Two pointers carry the context between lines: the current group, which takes
 * properties and events, and the current event, which takes its settings. Groups name their events
 * by index, while cues name them by path. The result is built in a local object and handed to the
 * caller only when nothing was refused.
 */
#include "platform/audio/XAudioProject.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "xbase/XBoundedReader.h"

// The position in this table is the number stored in an event's uCategory, so "Music" is 2 and an
// event without a category line stays at 0, "SFX". The parser compares against all eight entries,
// so none may be left null.
const char* const g_apszAudioCategoryNames[kAudioCategoryCount] = {
    "SFX", "AmbientEffect", "Music", "Speech", "Custom", "master", "Frontend", "SampleSpeech"};

namespace
{
bool IsSpace(char c)
{
    // A carriage return is not a blank here: one that reaches this point stays part of its word,
    // and IsName then refuses that word.
    return c == ' ' || c == '\t';
}

// Splits a line into words separated by blanks.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && IsSpace(line[i]))
            ++i;
        size_t nStart = i;
        while (i < line.size() && !IsSpace(line[i]))
            ++i;
        // Trailing blanks leave an empty run, which is not stored. No word is ever empty, so
        // callers may read the first character of a word unchecked.
        if (i > nStart)
            words.push_back(line.substr(nStart, i - nStart));
    }
    return words;
}

bool ParseFloat(std::string_view word, float fMin, float fMax, float* pOut)
{
    float f = 0.0f;
    auto result = std::from_chars(word.data(), word.data() + word.size(), f);
    // The whole word must be used up, so "1.0x" fails. The range test is written as a negation
    // because from_chars also accepts "nan", which fails both comparisons and so is refused.
    if (result.ec != std::errc() || result.ptr != word.data() + word.size() || !(f >= fMin && f <= fMax))
        return false;
    *pOut = f;
    return true;
}

bool ParseUInt(std::string_view word, uint32_t* pOut)
{
    // On a word such as "12x" the target already holds 12 when this returns false, so callers must
    // drop the value after a failure. A minus sign or a number above 32 bits is refused too.
    auto result = std::from_chars(word.data(), word.data() + word.size(), *pOut);
    return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

bool ParseFlag(std::string_view word, bool* pOut)
{
    if (word != "0" && word != "1")
        return false;
    *pOut = word == "1";
    return true;
}

// Names and paths: printable ASCII, no blanks (split already), no parent
// steps. A byte above 0x7E is no name's: a damaged line that runs an event's
// name into the next line's flipped bytes is refused, not taken as a name.
bool IsName(std::string_view word)
{
    for (char c : word)
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) >= 0x7F)
            return false;
    // Two dots in a row are refused anywhere in a word, so "a..b" fails just as "../a" does.
    return !word.empty() && word.find("..") == std::string_view::npos;
}
} // namespace

bool XParseAudioProject(const void* pData, uint32_t nSize, XAudioProjectDef* pOut, std::string* pError)
{
    XAudioProjectDef project;
    XBoundedReader reader(pData, nSize);
    const char* pszLine = nullptr;
    uint32_t nLength = 0;
    uint32_t uLine = 0;
    XAudioGroupDef* pGroup = nullptr;
    XAudioEventDef* pEvent = nullptr;
    // The line of each event, for the check that each has a sound.
    std::vector<uint32_t> eventLines;
    // Captures uLine by reference, so the message carries the value it has at the moment of the
    // call. Returning false lets each refusal be a single return statement.
    auto fail = [&](const char* pszWhy) {
        if (pError)
            *pError = "line " + std::to_string(uLine) + ": " + pszWhy;
        return false;
    };
    while (reader.Line(&pszLine, &nLength, kAudioProjectMaxLine))
    {
        ++uLine;
        std::string_view line(pszLine, nLength);
        if (line.find('\0') != std::string_view::npos)
            return fail("a zero byte in the text");
        std::vector<std::string_view> w = Words(line);
        // The empty test must come first, because a blank line has no w[0]. A '#' starts a comment
        // only at the first word; after a setting it counts as extra words and the line is
        // refused.
        if (w.empty() || w[0][0] == '#')
            continue;
        std::string_view key = w[0];
        size_t n = w.size();
        // The word count and the name check are part of each match. A known key with a wrong count
        // therefore falls through to the later branches and ends as an unknown line.
        if (key == "project" && n == 2 && IsName(w[1]))
            project.Name = w[1];
        else if (key == "reverb" && n == 2 && IsName(w[1]))
            project.Reverbs.emplace_back(w[1]);
        else if (key == "group" && n == 2 && IsName(w[1]) && w[1].front() != '/' && w[1].back() != '/')
        {
            if (project.Groups.size() >= kAudioProjectMaxGroups)
                return fail("too many groups");
            // Refusing a second declaration means a group cannot be reopened, so the current group
            // is always the last one in the list.
            for (const XAudioGroupDef& group : project.Groups)
                if (group.Path == w[1])
                    return fail("a group declared twice");
            project.Groups.emplace_back();
            // The pointer is taken anew after each insertion, since growing the vector may move
            // its elements.
            pGroup = &project.Groups.back();
            pGroup->Path = w[1];
            // Settings after a group line must not reach the last event of the group before it.
            pEvent = nullptr;
        }
        else if (key == "property" && n == 2 && IsName(w[1]))
        {
            if (!pGroup)
                return fail("a property outside a group");
            pGroup->Properties.emplace_back(w[1]);
        }
        else if (key == "event" && n == 2 && IsName(w[1]) && w[1].find('/') == std::string_view::npos)
        {
            if (!pGroup)
                return fail("an event outside a group");
            if (project.Events.size() >= kAudioProjectMaxEvents)
                return fail("too many events");
            // The event name holds no slash, so the last slash in the path separates group from
            // event: "Weapons" and "Bang" give "Weapons/Bang".
            std::string path = pGroup->Path + "/" + std::string(w[1]);
            for (const XAudioEventDef& event : project.Events)
                if (event.Path == path)
                    return fail("an event declared twice");
            // The size before the insertion is the index the new event gets, so this has to come
            // before emplace_back.
            pGroup->Events.push_back(static_cast<uint32_t>(project.Events.size()));
            project.Events.emplace_back();
            pEvent = &project.Events.back();
            eventLines.push_back(uLine);
            pEvent->Path = std::move(path);
            pEvent->uGroup = static_cast<uint32_t>(project.Groups.size() - 1);
        }
        else if (key == "cue" && n == 3)
        {
            if (project.Cues.size() >= kAudioProjectMaxEvents)
                return fail("too many cues");
            XAudioCueDef cue;
            if (!ParseUInt(w[1], &cue.uId) || !IsName(w[2]))
                return fail("a cue needs an id and an event path");
            cue.EventPath = w[2];
            project.Cues.push_back(std::move(cue));
        }
        else if (!pEvent)
            return fail("an unknown line, or an event setting outside an event");
        else if (key == "category" && n == 2)
        {
            // The branch above has refused settings without an event, so pEvent is not null from
            // here down. Names must match exactly: "music" is not "Music".
            uint32_t i = 0;
            while (i < kAudioCategoryCount && w[1] != g_apszAudioCategoryNames[i])
                ++i;
            if (i == kAudioCategoryCount)
                return fail("an unknown category");
            pEvent->uCategory = i;
        }
        else if (key == "sound" && n == 2 && IsName(w[1]))
        {
            if (pEvent->Sounds.size() >= kAudioProjectMaxPerEvent)
                return fail("too many sounds in one event");
            pEvent->Sounds.emplace_back(w[1]);
        }
        else if (key == "volume" && n == 2)
        {
            if (!ParseFloat(w[1], 0.0f, 4.0f, &pEvent->fVolume))
                return fail("a volume from 0 to 4");
        }
        else if (key == "pitch" && n == 2)
        {
            if (!ParseFloat(w[1], 0.05f, 20.0f, &pEvent->fPitch))
                return fail("a pitch from 0.05 to 20");
        }
        else if (key == "loop" && n == 2)
        {
            if (!ParseFlag(w[1], &pEvent->bLoop))
                return fail("loop is 0 or 1");
        }
        else if (key == "stream" && n == 2)
        {
            if (!ParseFlag(w[1], &pEvent->bStream))
                return fail("stream is 0 or 1");
        }
        else if (key == "3d" && n == 2)
        {
            if (!ParseFlag(w[1], &pEvent->b3D))
                return fail("3d is 0 or 1");
        }
        else if (key == "distance" && n == 3)
        {
            // The minimum is parsed first and then serves as the lower bound of the maximum, so
            // the order of the two calls matters. "distance 5 2" is refused; "distance 5 5"
            // passes.
            if (!ParseFloat(w[1], 0.001f, 1e6f, &pEvent->fMinDistance) ||
                !ParseFloat(w[2], pEvent->fMinDistance, 1e6f, &pEvent->fMaxDistance))
                return fail("distances 0 < minimum <= maximum");
        }
        else if (key == "level" && n == 2 && IsName(w[1]))
        {
            // Named after its parameter's line, so that it names one the
            // event has.
            int32_t nFound = -1;
            // The search runs to the end, so the last of several parameters with one name is
            // taken. An index is kept because later parameter lines may move the vector's
            // elements.
            for (size_t i = 0; i < pEvent->Parameters.size(); ++i)
                if (pEvent->Parameters[i].Name == w[1])
                    nFound = static_cast<int32_t>(i);
            if (nFound < 0)
                return fail("a level follows a parameter the event declares before it");
            pEvent->nLevelParameter = nFound;
        }
        else if (key == "parameter" && n == 4 && IsName(w[1]))
        {
            if (pEvent->Parameters.size() >= kAudioProjectMaxPerEvent)
                return fail("too many parameters in one event");
            XAudioParameterDef parameter;
            parameter.Name = w[1];
            // As with distances, the second call relies on fMin being set by the first. A range of
            // zero width is accepted.
            if (!ParseFloat(w[2], -1e9f, 1e9f, &parameter.fMin) ||
                !ParseFloat(w[3], parameter.fMin, 1e9f, &parameter.fMax))
                return fail("a parameter needs minimum <= maximum");
            pEvent->Parameters.push_back(std::move(parameter));
        }
        else
            return fail("an unknown line");
    }
    // The loop also ends when the reader fails, so this tells a refused line from the end of the
    // text.
    if (!reader.Ok())
        return fail("a line too long");
    // A text cut short ends inside a line; taken as it is, its last word
    // (a sound's name cut in two) would send the game after a file that
    // does not exist, naming that file instead of the project.
    if (nSize > 0 && static_cast<const char*>(pData)[nSize - 1] != '\n')
        return fail("the last line has no line end: the text is cut short");
    if (project.Name.empty())
        return fail("no project name");
    // An event plays one of its sounds: one without any is damaged, as a
    // text cut short right after an event's line would leave it (the cut
    // ends a line, so the check above cannot see it).
    for (size_t i = 0; i < project.Events.size(); ++i)
        if (project.Events[i].Sounds.empty())
        {
            // Points the message at the event's own line instead of the last line read. eventLines
            // grows together with project.Events, so one index serves both.
            uLine = eventLines[i];
            return fail("an event without a sound: the text may be cut short");
        }
    // Checked after all lines are read, so a cue may stand before the event it names.
    for (const XAudioCueDef& cue : project.Cues)
    {
        bool bFound = false;
        for (const XAudioEventDef& event : project.Events)
            bFound = bFound || event.Path == cue.EventPath;
        if (!bFound)
            return fail("a cue names an event that is not declared");
    }
    *pOut = std::move(project);
    return true;
}
