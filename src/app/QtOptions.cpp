/*
 * Sorts command-line arguments into Qt's own options and the rest, using fixed tables of names.
 * QtOptionValues classifies one argument, and WithoutQtOptions walks argv by its answers, dropping
 * an option together with its value. The vector it returns holds the caller's own pointers, so
 * argv's strings must outlive it.
 */
#include "app/QtOptions.h"

#include <algorithm>
#include <array>

namespace {

// QGuiApplication's, the xcb platform's and QApplication's (Qt 6).
constexpr std::array<std::string_view, 17> kWithValue = {"platform",      "platformpluginpath",
                                                         "platformtheme", "plugin",
                                                         "qmljsdebugger", "qwindowgeometry",
                                                         "geometry",      "qwindowicon",
                                                         "icon",          "qwindowtitle",
                                                         "title",         "session",
                                                         "display",       "name",
                                                         "style",         "stylesheet",
                                                         "visual"};
constexpr std::array<std::string_view, 6> kFlags = {"reverse", "widgetcount", "nograb",
                                                    "dograb",  "sync",        "testability"};
// These also come as "-name=value".
constexpr std::array<std::string_view, 2> kWithEquals = {"style", "stylesheet"};

bool Contains(const auto& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

int QtOptionValues(std::string_view arg)
{
    // The size test comes first, so arg[0] is not read from an empty string; a lone "-" is no
    // option either.
    if (arg.size() < 2 || arg[0] != '-')
        return -1;
    // Qt reads "--platform" as "-platform".
    std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
    // An equals sign settles the matter here: "-style=fusion" gives 0, its value being inside the
    // argument, while "-platform=xcb" gives -1.
    if (const size_t equals = name.find('='); equals != std::string_view::npos)
        return Contains(kWithEquals, name.substr(0, equals)) ? 0 : -1;
    if (Contains(kWithValue, name))
        return 1;
    return Contains(kFlags, name) ? 0 : -1;
}

std::vector<char*> WithoutQtOptions(int argc, char** argv)
{
    std::vector<char*> kept;
    for (int i = 0; i < argc; ++i) {
        // From "--" on everything is kept, itself included, so a file named "-style" survives.
        if (i > 0 && std::string_view(argv[i]) == "--") {
            kept.insert(kept.end(), argv + i, argv + argc);
            break;
        }
        const int values = i > 0 ? QtOptionValues(argv[i]) : -1;
        // For "-platform xcb" the answer 1 moves i onto "xcb", and the loop's own step passes it.
        if (values < 0)
            kept.push_back(argv[i]);
        else
            i += values;
    }
    kept.push_back(nullptr); // argv ends with a null pointer
    return kept;
}
