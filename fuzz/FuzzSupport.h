#pragma once
// What the fuzz targets share: bytes held as a file the loader can open, a sink into
// memory, the whole tree as text, and the end of a run that found a fault.

#include <string>
#include <string_view>

#include "files/FileSink.h"
#include "store/TreeStore.h"

class CTreeStore;

// The loader reads files: the bytes go into an in-memory file, read by its /proc name.
class CMemoryFile {
public:
    CMemoryFile();
    // Replaces the file's bytes; the path to open.
    const std::string& Hold(std::string_view bytes);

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

// Says what went wrong (and the two texts that differ, when given) and aborts, so that
// libFuzzer keeps the input.
[[noreturn]] void Fail(const char* what, std::string_view first = {}, std::string_view second = {});

// The whole tree, unambiguously: every item in document order with its depth, kind
// ("e" or "t"), label and properties, each text length-prefixed.
std::string Dump(const CTreeStore& tree);
// One line of Dump.
void DumpLine(std::string& out, size_t depth, TreeKind kind, std::string_view label);
void DumpProperty(std::string& out, std::string_view name, std::string_view value);
