#pragma once
// What the picture tools and the window benchmark share: the offscreen platform,
// settings kept out of the real home folder, settling the event loop, opening a
// file in the main window and saving a picture.

class CMainFrame;
class QPixmap;
class QSize;
class QString;
class QTemporaryDir;

namespace tool {

// Before the QApplication: the offscreen platform unless QT_QPA_PLATFORM says otherwise.
void UseOffscreenByDefault();

// Settings (the recent-file list among them) go to dir, never into the real home folder.
void UseTemporaryProfile(const QTemporaryDir& dir);

// Runs posted events and the event loop a few rounds, so layouts and paints are done.
void Settle();

// Shows frame at size, active, and opens path in it; tool names the program in the
// message printed when the file cannot be opened.
bool ShowAndOpen(CMainFrame& frame, QSize size, const char* path, const char* tool);

// Waits until frame's load (if one is running) has finished, then settles.
void WaitForLoad(CMainFrame& frame);

// A field of /proc/self/status in MiB (VmHWM: peak resident set, VmRSS: current).
double StatusMiB(const char* field);

// Writes picture to path as PNG and prints its size; tool names the program in the
// message printed when it cannot be written.
bool SavePicture(const QPixmap& picture, const QString& path, const char* tool);

} // namespace tool
