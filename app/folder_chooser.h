// The toolkit's folder chooser, shown for the desktop window.
#pragma once
#include <functional>
#include <string>

struct _GtkWidget;

// Window thread: shows a modal folder chooser over `parent` (a GtkWindow),
// starting in `folder` ("" for the toolkit's own choice), and calls `done`
// once with the chosen folder's path (UTF-8), or "" when it was cancelled
// or the chooser went with its window.
void show_folder_chooser(_GtkWidget* parent, const std::string& folder,
                         std::function<void(const std::string& path)> done);
