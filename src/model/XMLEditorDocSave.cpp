// Saving: the tree store written back as indented XML text, in the lines of
// XMLLineLayout.h: the top level's markup and its first other item (the document
// element) with its subtree.

#include "model/XMLEditorDoc.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <new>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "base/TextServices.h"
#include "files/FileSink.h"
#include "model/ByteSizeText.h"
#include "model/DroppedMarkupText.h"
#include "model/SaveFailureText.h"
#include "model/StringTable.h"
#include "model/XMLContentRules.h"
#include "model/XMLItem.h"
#include "model/XMLLineLayout.h"
#include "model/XMLLineWalk.h"
#include "services/Prompt.h"
#include "services/UndoHistory.h"

namespace {

using namespace layout;

// The document: the comments, processing instructions and document type declaration
// of the top level where they stand, and its first other item (the document element)
// with its subtree; further elements at the top level are not part of the file.
template <class Lines> void WalkLines(Lines& lines, const CTreeStore& tree)
{
    bool rootDone = false;
    for (TreeItem top = tree.GetRootItem(); top; top = tree.GetNextSiblingItem(top)) {
        if (tree.IsMarkupItem(top)) {
            const TreeKind kind = tree.GetItemKind(top);
            const std::string_view label = tree.GetItemText(top);
            lines.Put(
                0, [&] { return MarkupLineBound(0, kind, label); },
                [&](auto& o) { WriteMarkupLine(o, 0, kind, label, false); });
        } else if (!rootDone) {
            rootDone = true;
            CXMLLineWalk walk(tree, top);
            while (walk.Next(lines)) {
            }
        }
    }
}

// The lines into a string.
struct StringLines {
    std::string& text;
    template <class Bound, class Write> void Put(size_t, Bound&&, Write&& write)
    {
        StringOut out{text};
        write(out);
    }
};

// The lines into the buffer.
struct LineWriter {
    CBufferedSink& out;
    template <class Bound, class Write> void Put(size_t indent, Bound&& bound, Write&& write)
    {
        Emit(out, indent, bound(), write);
    }
};

// The lines' sizes, through the very appends that write them.
template <class Out> struct LineCounter {
    Out out;
    template <class Bound, class Write> void Put(size_t, Bound&&, Write&& write) { write(out); }
};

// Passes the lines on, calling tick every few thousand of them, so that a caller
// counting a large tree before it writes can let a window paint meanwhile.
template <class Lines> struct TickingLines {
    Lines& lines;
    const std::function<void()>& tick;
    uint32_t left = kLinesPerTick;
    static constexpr uint32_t kLinesPerTick = 1 << 15;

    template <class Bound, class Write> void Put(size_t indent, Bound&& bound, Write&& write)
    {
        lines.Put(indent, bound, write);
        if (--left == 0) {
            left = kLinesPerTick;
            tick();
        }
    }
};

template <class Out> uint64_t CountLines(const CTreeStore& tree, const std::function<void()>& tick)
{
    LineCounter<Out> lines;
    if (tick) {
        TickingLines<LineCounter<Out>> ticking{lines, tick};
        WalkLines(ticking, tree);
    } else {
        WalkLines(lines, tree);
    }
    return lines.out.n;
}

} // namespace

bool CXMLEditorDoc::IsContentPreserved(const CTreeStore& tree, TreeItem element)
{
    for (TreeItem e = element; e; e = tree.GetParentItem(e)) {
        if (const content::Space s = SpaceOf(GetItemRecord(tree, e)); s != content::Space::Inherit)
            return s == content::Space::Preserve;
    }
    return false;
}

std::string CXMLEditorDoc::SavedText(TreeItem item) const
{
    if (!m_tree.IsValid(item))
        return {};
    int depth = 0;
    for (TreeItem p = m_tree.GetParentItem(item); p; p = m_tree.GetParentItem(p))
        ++depth;
    const bool inlined = IsContentPreserved(m_tree, m_tree.GetParentItem(item));
    std::string saved;
    StringLines lines{saved};
    CXMLLineWalk walk(m_tree, item, depth, inlined);
    while (walk.Next(lines)) {
    }
    // Its own line's indentation and end belong to where it stands (inlined, it has
    // neither); inside, line ends are LF, as a parser reads CR LF.
    const size_t begin = inlined ? 0 : std::min(saved.find_first_not_of(' '), static_cast<size_t>(depth) * 4);
    size_t end = saved.size();
    while (end >= begin + 2 && saved[end - 2] == '\r' && saved[end - 1] == '\n')
        end -= 2;
    std::string text;
    text.reserve(end - begin);
    for (size_t i = begin; i < end; ++i) {
        if (!(saved[i] == '\r' && i + 1 < end && saved[i + 1] == '\n'))
            text += saved[i];
    }
    return text;
}

void CXMLEditorDoc::EscapeEntities(std::string& text)
{
    const size_t first =
        static_cast<size_t>(FindEscaped(text.data(), text.data() + text.size(), kEscText) - text.data());
    if (first == text.size())
        return;
    std::string escaped;
    escaped.reserve(text.size() + 16);
    escaped.append(text, 0, first);
    StringOut out{escaped};
    AppendEscaped(out, std::string_view(text).substr(first), kEscText);
    text = std::move(escaped);
}

bool CXMLEditorDoc::SaveTree(IByteSink& sink)
{
    // Write straight into the caller's buffer when it is one; otherwise put one in front.
    CBufferedSink* buffered = dynamic_cast<CBufferedSink*>(&sink);
    std::optional<CBufferedSink> own;
    if (!buffered)
        buffered = &own.emplace(sink);
    LineWriter lines{*buffered};
    WalkLines(lines, m_tree);
    return buffered->Flush();
}

uint64_t CXMLEditorDoc::SavedSize(const std::function<void()>& tick) const
{
    return CountLines<CountOut>(m_tree, tick);
}

uint64_t CXMLEditorDoc::SavedSizeBound(const std::function<void()>& tick) const
{
    return CountLines<BoundOut>(m_tree, tick);
}

void CXMLEditorDoc::StorePaneRows()
{
    // Rows edited in the property pane but not yet stored belong in the file.
    if (m_pPanes) {
        if (const TreeItem selected = m_tree.GetSelectedItem())
            m_pPanes->StoreItemProperties(selected);
    }
}

void CXMLEditorDoc::Serialize(IByteSink& sink)
{
    StorePaneRows();
    SaveTree(sink);
}

bool CXMLEditorDoc::ConfirmDroppedMarkup()
{
    if (!m_dropped.Any())
        return true;
    const std::string question = DroppedMarkupSentence(str::kDroppedMarkupQuestion, m_dropped);
    if (Prompt().MessageBox(question, MsgButtons::YesNo, MsgIcon::Warning) != MsgAnswer::Yes)
        return false;
    m_dropped = {}; // the user knows: later saves of this document go ahead
    return true;
}

bool CXMLEditorDoc::OnSaveDocument(const std::string& path, const SaveProgress& progress)
{
    CAtomicFile file;
    bool saved = file.Open(path);
    std::string reason;
    if (saved) {
        try {
            StorePaneRows();
            // The size is known before a byte is written: a text that cannot fit (a very
            // deep tree takes terabytes) is refused at once instead of filling the disk.
            // The quick bound settles nearly every save; the exact count only a close one.
            // Counting a large tree takes a while: the caller's progress (at nothing
            // written yet) keeps a window painting meanwhile.
            std::function<void()> tick;
            if (progress)
                tick = [&progress] { progress(0); };
            if (const std::optional<uint64_t> free = file.FreeSpace(); free && SavedSizeBound(tick) > *free) {
                const uint64_t size = SavedSize(tick);
                if (size > *free) {
                    Prompt().MessageBox(
                        text::Format(str::kNotEnoughSpace, {path, DescribeByteSize(size), DescribeByteSize(*free)}),
                        MsgButtons::Ok, MsgIcon::Error);
                    return false; // the temporary is discarded with the file object
                }
            }
            CProgressSink counted(file, progress);
            CBufferedSink out(counted);
            saved = SaveTree(out);
            if (saved && progress) {
                // The commit (flush, fsync, rename, the folder's fsync) can take a good
                // part of a second on a large file: it runs on a thread of its own while
                // the caller's progress keeps being called, so a window goes on painting.
                std::future<bool> commit;
                try {
                    commit = std::async(std::launch::async, [&file] { return file.Commit(); });
                } catch (const std::system_error&) {
                    // No thread to be had: committed here.
                }
                if (commit.valid()) {
                    while (commit.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
                        progress(out.BytesWritten());
                    saved = commit.get();
                } else {
                    saved = file.Commit();
                }
            } else if (saved) {
                saved = file.Commit();
            }
        } catch (const std::bad_alloc&) {
            saved = false;
            reason = std::strerror(ENOMEM);
        }
    }
    if (!saved) {
        // The temporary is discarded with the file object and the old file stays as it
        // was, unless the text was being copied into it: then the message says where
        // the whole text is.
        Prompt().MessageBox(DescribeSaveFailure(path, file, reason), MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}
