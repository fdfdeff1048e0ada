/*
 * Hands out the installed opener, not owned, or else a recording default whose answer is set to
 * false at every fetch.
 */
#include "services/UrlOpener.h"

namespace {

IUrlOpener* g_opener = nullptr;

IUrlOpener& DefaultOpener()
{
    static CScriptedUrlOpener opener;
    opener.m_bResult = false;
    return opener;
}

} // namespace

IUrlOpener& UrlOpener()
{
    return g_opener ? *g_opener : DefaultOpener();
}

IUrlOpener* SetUrlOpener(IUrlOpener* opener)
{
    IUrlOpener* previous = g_opener;
    g_opener = opener;
    return previous;
}
