#pragma once
// Qt's own command-line options, the ones every Qt program takes (-platform, -style,
// -reverse, ...), with one dash or two. The application object consumes them; main()
// needs to know them to tell the editor's command line from the headless commands,
// and to leave them out where no GUI application is made.

#include <string_view>
#include <vector>

// How many of the following arguments arg takes as its value: -1 when arg is not one
// of Qt's options, 0 for a flag (or "-style=NAME"), 1 for an option with a value.
int QtOptionValues(std::string_view arg);

// argv[0] and every argument that is neither one of Qt's options nor its value.
std::vector<char*> WithoutQtOptions(int argc, char** argv);
