// The system's folder dialog, where the window is a native one (Windows).
#pragma once
#include <string>

// Shows the common item dialog in folder mode (FOS_PICKFOLDERS), owned by
// `owner` (a window handle; null for none), starting in `folder` (UTF-8;
// "" leaves the dialog's own choice). Runs on the calling thread, with COM
// started there for the call, and blocks until the dialog closes. Returns
// the chosen folder's path as UTF-8, or "" on cancel or any failure.
std::string show_folder_dialog(void* owner, const std::string& folder);
