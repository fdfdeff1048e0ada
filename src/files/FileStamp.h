#pragma once
// What identifies a file's present contents cheaply: device, inode, size and the
// modification time in nanoseconds. Another program's save changes at least one of
// them (a rename over the file changes the inode).

#include <cstdint>
#include <string>

struct FileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at path (following links); exists is false when there is none.
FileStamp StampOf(const std::string& path);
