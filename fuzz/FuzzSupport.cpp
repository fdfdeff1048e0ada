/*
 * Gives the fuzz targets a path to load and turns trees into strings, so that two trees are
 * compared as text. Dump walks a store and writes through DumpLine and DumpProperty; fuzz_edits
 * calls the same two for the tree it predicts, so both sides share one format. A mismatch goes to
 * Fail, which does not return.
 */
#include "FuzzSupport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "store/TreeStore.h"

CMemoryFile::CMemoryFile() : m_fd(memfd_create("veltrin-fuzz", MFD_CLOEXEC))
{
    if (m_fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    m_path = "/proc/self/fd/" + std::to_string(m_fd);
}

const std::string& CMemoryFile::Hold(std::string_view bytes)
{
    // Cutting to zero first drops the tail of a longer earlier input; a short write aborts too.
    if (ftruncate(m_fd, 0) != 0 || pwrite(m_fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        std::perror("memfd write");
        std::abort();
    }
    return m_path;
}

void Fail(const char* what, std::string_view first, std::string_view second)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    if (!first.empty())
        std::fprintf(stderr, "--- first (%zu bytes)\n%.*s\n", first.size(), static_cast<int>(first.size()),
                     first.data());
    if (!second.empty())
        std::fprintf(stderr, "--- second (%zu bytes)\n%.*s\n", second.size(), static_cast<int>(second.size()),
                     second.data());
    std::abort();
}

namespace {

// The length marks where a field ends, so blanks or line breaks inside it cannot pass for
// structure: id with value 1 gives 2:id1:1.
void AppendField(std::string& out, std::string_view field)
{
    out += std::to_string(field.size());
    out += ':';
    out += field;
}

} // namespace

void DumpLine(std::string& out, size_t depth, TreeKind kind, std::string_view label)
{
    // Indexed by the enum's value, so the letters must stay in TreeKind's order.
    static constexpr char kKinds[] = "etcmpd"; // element, text, CDATA, comment, PI, doctype
    if (!out.empty())
        out += '\n';
    out += std::to_string(depth);
    out += ' ';
    out += kKinds[static_cast<int>(kind)];
    out += ' ';
    AppendField(out, label);
}

void DumpProperty(std::string& out, std::string_view name, std::string_view value)
{
    out += ' ';
    AppendField(out, name);
    AppendField(out, value);
}

std::string Dump(const CTreeStore& tree)
{
    std::string out;
    TreeItem item = tree.GetRootItem();
    size_t depth = 0;
    while (item) {
        const CXMLItem* record = CXMLEditorDoc::GetItemRecord(tree, item);
        DumpLine(out, depth, tree.GetItemKind(item), tree.GetItemText(item));
        if (record) {
            for (const auto& [name, value] : record->m_mapProperties)
                DumpProperty(out, name, value);
        }
        if (const TreeItem child = tree.GetChildItem(item)) {
            item = child;
            ++depth;
            continue;
        }
        // Climbs to the nearest item with a next sibling. Past the top level, item is null and
        // depth wraps, but the walk ends before depth is read again.
        while (item && !tree.GetNextSiblingItem(item)) {
            item = tree.GetParentItem(item);
            --depth;
        }
        if (item)
            item = tree.GetNextSiblingItem(item);
    }
    return out;
}
