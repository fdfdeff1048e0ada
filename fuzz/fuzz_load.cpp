// libFuzzer target: any bytes through the editor's own load and save.
//
// For every input: a failed load leaves the store empty; a document that loads is
// saved, its size as counted beforehand, the saved text loads again into the same
// tree, and saving that gives the same bytes (the format is a fixed point); the format
// written while parsing (no tree), also when the file is parsed in two parts at once,
// fails where the load fails and otherwise gives the save's bytes. Any difference
// aborts, so libFuzzer keeps the input as a crash. See the README for running it.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "files/FileSink.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "model/XMLStreamFormatter.h"
#include "services/Prompt.h"
#include "store/TreeStore.h"
#include "xml/XmlEventPipe.h"

namespace {

// The loader reads files: the bytes go into an in-memory file, read by its /proc name.
class CMemoryFile {
public:
    CMemoryFile() : m_fd(memfd_create("veltrin-fuzz", MFD_CLOEXEC))
    {
        if (m_fd < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    const std::string& Hold(std::string_view bytes)
    {
        if (ftruncate(m_fd, 0) != 0 ||
            pwrite(m_fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
            std::perror("memfd write");
            std::abort();
        }
        return m_path;
    }

private:
    int m_fd;
    std::string m_path;
};

class CStringOut : public IByteSink {
public:
    bool Write(const char* data, size_t size) override
    {
        m_bytes.append(data, size);
        return true;
    }
    std::string m_bytes;
};

void Fail(const char* what, std::string_view first = {}, std::string_view second = {})
{
    std::fprintf(stderr, "fuzz_load: %s\n", what);
    if (!first.empty())
        std::fprintf(stderr, "--- first (%zu bytes)\n%.*s\n", first.size(), static_cast<int>(first.size()),
                     first.data());
    if (!second.empty())
        std::fprintf(stderr, "--- second (%zu bytes)\n%.*s\n", second.size(), static_cast<int>(second.size()),
                     second.data());
    std::abort();
}

void AppendField(std::string& out, std::string_view field)
{
    out += std::to_string(field.size());
    out += ':';
    out += field;
}

// The whole tree, unambiguously: every item in document order with its depth, kind,
// label and properties, each text length-prefixed.
std::string Dump(const CTreeStore& tree)
{
    std::string out;
    TreeItem item = tree.GetRootItem();
    size_t depth = 0;
    while (item) {
        out += std::to_string(depth);
        const CXMLItem* record = CXMLEditorDoc::GetItemRecord(tree, item);
        static constexpr char kKinds[] = "etcmpd"; // element, text, CDATA, comment, PI, doctype
        out += ' ';
        out += kKinds[static_cast<int>(tree.GetItemKind(item))];
        out += ' ';
        AppendField(out, tree.GetItemText(item));
        if (record) {
            for (const auto& [name, value] : record->m_mapProperties) {
                out += ' ';
                AppendField(out, name);
                AppendField(out, value);
            }
        }
        out += '\n';
        if (const TreeItem child = tree.GetChildItem(item)) {
            item = child;
            ++depth;
            continue;
        }
        while (item && !tree.GetNextSiblingItem(item)) {
            item = tree.GetParentItem(item);
            --depth;
        }
        if (item)
            item = tree.GetNextSiblingItem(item);
    }
    return out;
}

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
    if (!doc.LoadXMLFile(path)) {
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
