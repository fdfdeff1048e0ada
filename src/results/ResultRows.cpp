/*
 * Shortens an over-long path to its tail; the ellipsis comes on top of kMaxPathBytes.
 */
#include "results/ResultRows.h"

#include "base/TextServices.h"
#include "model/StringTable.h"

std::string IResultRows::ShownPath(std::string path)
{
    if (path.size() <= kMaxPathBytes)
        return path;
    return str::kEllipsis + std::string(text::Tail(path, kMaxPathBytes));
}
