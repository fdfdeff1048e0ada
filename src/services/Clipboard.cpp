/*
 * Hands out the installed clipboard through a pointer it does not own, or else an in-memory one
 * built on first use.
 */
#include "services/Clipboard.h"

namespace {

IClipboard* g_clipboard = nullptr;

IClipboard& DefaultClipboard()
{
    static CMemoryClipboard clipboard;
    return clipboard;
}

} // namespace

IClipboard& Clipboard()
{
    return g_clipboard ? *g_clipboard : DefaultClipboard();
}

IClipboard* SetClipboard(IClipboard* clipboard)
{
    IClipboard* previous = g_clipboard;
    g_clipboard = clipboard;
    return previous;
}
