// Showing a folder in the desktop's file manager.
#pragma once
#include <string>

// Asks the desktop to open `folder`, given as an absolute UTF-8 path, in its
// file manager: through GIO's default handler for folders (the window), or
// Explorer through ShellExecute (Windows). Any thread; returns without
// waiting for the file manager. False when the path is not absolute or no
// handler could be started.
bool open_folder_in_file_manager(const std::string& folder);
