// The story lexicon and grammar ("common:/StoryLexicon.lef" and
// "common:/StoryGrammar.lef", each with its byte-reversed ".bef" twin),
// compiled from the word list and text grammar of the content folder with
// the story engine's own writers, and checked by reading the damage keys back.
#include <string>

#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryLexicon.h"
#include "qordatagen/DataGen.h"
#include "xbase/StreamWriter.h"

namespace DataGen
{
std::vector<std::string> StoryFilePaths()
{
    return {"commondata/StoryLexicon.lef", "commondata/StoryGrammar.lef", "commondata/StoryLexicon.bef",
            "commondata/StoryGrammar.bef"};
}

bool WriteStoryFiles(Context& context)
{
    std::string words, text;
    if (!context.ReadContent("story/StoryWords.txt", &words) || !context.ReadContent("story/StoryGrammar.txt", &text))
        return false;
    std::string classRules;
    if (!GrubClassGrammar(context, &classRules))
        return false;
    text += classRules;
    std::string damageRules;
    if (!DamageGrammar(context, &damageRules))
        return false;
    text += damageRules;
    StoryMemPool pool;
    StoryLexicon lexicon(pool);
    StoryGrammar grammar;
    grammar.SetLexicon(&lexicon);
    if (XFAILED(grammar.CompileText(words.data(), words.size(), text.data(), text.size())))
    {
        context.Error("the story word list or grammar does not read");
        return false;
    }
    bool bDone = true;
    for (bool bReversed : {false, true})
    {
        const char* pszExt = bReversed ? ".bef" : ".lef";
        auto save = [&](const std::string& strPath, auto&& fnSave) {
            return context.Save(strPath, [&](IXStream* pStream) {
                StreamWriter writer;
                HRESULT hr = writer.Attach(bReversed, pStream);
                if (XSUCCEEDED(hr))
                    hr = fnSave(writer);
                writer.Close();
                return hr;
            });
        };
        bDone = save(std::string("commondata/StoryLexicon") + pszExt, [&](StreamWriter& w) { return lexicon.Save(w); }) && bDone;
        bDone = save(std::string("commondata/StoryGrammar") + pszExt, [&](StreamWriter& w) { return grammar.Save(w); }) && bDone;
    }
    return bDone && CheckDamageStories(context);
}
} // namespace DataGen
