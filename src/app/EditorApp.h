#pragma once
// Start-up of the editor window: the application object, the settings profile,
// the command line (veltrin [FILE]), the main window and the event loop.

#include <functional>
#include <string>

class CMainFrame;

class CEditorApp {
public:
    // Creates the QApplication, opens FILE if one is named and runs until the main
    // window closes. Returns the process's exit code.
    static int RunEditor(int argc, char** argv);

    // The start-up steps after the QApplication exists (tests call this): the profile
    // names, the version and the desktop entry's name, then FILE in the frame. A file
    // that cannot be opened is reported by the loader and start-up goes on with an
    // empty, untitled document.
    static void InitProfile();
    static void OpenStartupFile(CMainFrame& frame, const std::string& path);

    // The first-run step, at the end of start-up: while "FirstTime" in section
    // "Settings" of the profile is missing or not 0, shows the products dialog
    // (showProducts runs it modally) and, once it has closed, writes 0. True when shown.
    static bool RunFirstTimeStep(const std::function<void()>& showProducts);
    static void ShowProductsDialog(CMainFrame& frame);
};
