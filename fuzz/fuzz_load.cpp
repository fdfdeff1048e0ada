// libFuzzer target: any bytes through the editor's own load and save.
//
// For every input: a failed load leaves the store empty; a document that loads is
// saved, its size as counted beforehand, the saved text loads again into the same
// tree, and saving that gives the same bytes (the format is a fixed point); the format
// written while parsing (no tree), also when the file is parsed in two parts at once,
// fails where the load fails and otherwise gives the save's bytes; the load in parts
// at once (where the input chooses, in two and in several) gives the whole load's
// outcome, and the store's books hold. Any difference
// aborts, so libFuzzer keeps the input as a crash. See the README for running it.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "files/FileSink.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLLoadJob.h"
#include "model/XMLStreamFormatter.h"
#include "services/Prompt.h"
#include "store/TreeStore.h"
#include "xml/XmlEventPipe.h"

namespace {

// What the format command writes while the file at path parses: in two parts at once
// when splitAt is given (the second from the first start tag at or after it), and
// whole again where the two parts ask for it, as the command does.
enum class Streamed { Parsed, Failed, TooLong };
Streamed FormatStreaming(const std::string& path, uint64_t limit, std::string& bytes,
                         std::optional<uint64_t> splitAt = std::nullopt)
{
    CStringOut sink;
    CBufferedSink out(sink, 4096);
    CXMLStreamFormatter formatter(out, limit);
    XmlPipeSplit split;
    if (splitAt) {
        split.minSize = 0;
        split.at = splitAt;
    }
    CXmlEventPipe pipe(path, splitAt ? 0 : CXmlEventPipe::kThreadThreshold, split);
    try {
        pipe.Pump(formatter, CXmlEventPipe::Clock::time_point::max());
    } catch (const CXMLStreamFormatter::OverBudget&) {
        return Streamed::TooLong; // stopped before the parse's end: no verdict
    }
    if (pipe.MustParseAgain())
        return FormatStreaming(path, limit, bytes);
    if (!pipe.Result())
        return Streamed::Failed;
    out.Flush();
    bytes = std::move(sink.m_bytes);
    return Streamed::Parsed;
}

// The same file loaded in parts at once, from the first start tags at or after each
// of at (the parts wait for the scan, so that every split it finds is tried): the
// outcome must be the whole load's, message, tree, dropped markup and the store's
// books included.
void CheckInParts(const std::string& path, const std::vector<uint64_t>& at, bool loaded, const std::string& message,
                  const std::string& tree, const DroppedMarkup& dropped, CScriptedPrompt& prompt)
{
    prompt.Clear();
    CTreeStore store;
    CXMLEditorDoc doc(store);
    XmlPartsOptions options;
    options.parts = at.size() + 1;
    options.at = at;
    options.blockSize = 61;
    options.waitForScan = true;
    CXMLLoadJob job(doc, path, CXmlEventPipe::kThreadThreshold, options);
    job.Step(CXMLLoadJob::Clock::time_point::max());
    const bool partsLoaded = job.Finish();
    const std::string partsMessage = prompt.m_shown.empty() ? std::string() : prompt.m_shown[0].text;
    if (partsLoaded != loaded || partsMessage != message)
        Fail("loaded in parts, the outcome differs", message, partsMessage);
    if (const std::string books = store.CheckConsistency(); !books.empty())
        Fail("loaded in parts, the store's books do not hold", books);
    if (!loaded)
        return;
    if (Dump(store) != tree)
        Fail("loaded in parts, the tree differs", tree, Dump(store));
    if (doc.GetDroppedMarkup().cdataSections != dropped.cdataSections)
        Fail("loaded in parts, the dropped markup differs");
}

// Deep documents save as mostly blanks (4 per level): past this the round trip is
// skipped, so that the fuzzer spends its time on variety.
constexpr uint64_t kMaxSaved = 8u << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CMemoryFile file;
    static CScriptedPrompt prompt; // failures are shown to no one
    static CPromptScope scope(prompt);
    prompt.Clear();

    CTreeStore tree;
    CXMLEditorDoc doc(tree);
    const std::string& path = file.Hold({reinterpret_cast<const char*>(data), size});
    std::string streamed;
    // Split somewhere the input chooses, from a ninth of the way to eight ninths.
    const uint64_t splitAt = size > 0 ? size * ((data[size - 1] & 7u) + 1) / 9 : 0;
    const Streamed streaming = FormatStreaming(path, kMaxSaved, streamed, splitAt);
    const bool loaded = doc.LoadXMLFile(path);
    {
        // In two parts where the format split, and in several where the first bytes say.
        const std::string message = prompt.m_shown.empty() ? std::string() : prompt.m_shown[0].text;
        const std::string whole = loaded ? Dump(tree) : std::string();
        const DroppedMarkup dropped = doc.GetDroppedMarkup();
        CheckInParts(path, {splitAt}, loaded, message, whole, dropped, prompt);
        std::vector<uint64_t> several;
        for (size_t i = 0; i < 3 && i < size; ++i)
            several.push_back(size * data[i] / 256);
        std::sort(several.begin(), several.end());
        CheckInParts(path, several, loaded, message, whole, dropped, prompt);
        prompt.Clear();
    }
    if (!loaded) {
        if (streaming == Streamed::Parsed)
            Fail("the format written while parsing took a file that does not load");
        if (tree.GetCount() != 0 || tree.GetRootItem())
            Fail("a failed load left items in the store");
        if (doc.GetDroppedMarkup().Any())
            Fail("a failed load left dropped-markup counts");
        return 0;
    }
    const uint64_t expected = doc.SavedSize();
    if (doc.SavedSizeBound() < expected)
        Fail("the quick bound on the saved size is below the size");
    if (expected > kMaxSaved)
        return 0;
    // A small block, so that the writer's refill paths run too.
    CStringOut first;
    CBufferedSink firstOut(first, 4096);
    if (!doc.SaveTree(firstOut))
        Fail("saving into memory failed");
    if (first.m_bytes.size() != expected)
        Fail("the counted size is not the size written", first.m_bytes);
    if (streaming != Streamed::Parsed)
        Fail("the format written while parsing failed on a file that loads");
    if (streamed != first.m_bytes)
        Fail("the format written while parsing differs from the save", first.m_bytes, streamed);

    CTreeStore again;
    CXMLEditorDoc reloaded(again);
    prompt.Clear();
    if (!reloaded.LoadXMLFile(file.Hold(first.m_bytes))) {
        const std::string why = prompt.m_shown.empty() ? std::string() : prompt.m_shown[0].text;
        Fail("the saved text does not load again", first.m_bytes, why);
    }
    if (Dump(tree) != Dump(again))
        Fail("the saved text loads as another tree", Dump(tree), Dump(again));
    CStringOut second;
    CBufferedSink secondOut(second, 4096);
    reloaded.SaveTree(secondOut);
    if (second.m_bytes != first.m_bytes)
        Fail("saving the reloaded document gives other bytes", first.m_bytes, second.m_bytes);
    return 0;
}
