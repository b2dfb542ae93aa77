// Every sentence the scoring commands answer with, as the page shows it
// after "Error: " (the store's are in store/sentences.h).
#pragma once
#include <string>

// ---- Awards.
inline constexpr char kTieBrokenOnReasons[] = "tie broken on reasons";
inline constexpr char kTieBrokenOnPlacingTotal[] =
    "tie broken on the lower placing total of the reasons classes";
inline constexpr char kPlacesNotOneToNinetyNine[] =
    "ERROR:The number of places must be from 1 to 99.";

// ---- The CSV export and its folder.
inline constexpr char kNoExportYet[] =
    "ERROR:There are no exported results yet. Click Export CSV first.";
inline std::string results_not_written(const std::string& folder) {
  return "ERROR:The results could not be written. Check that the disk has free space and that "
         "the folder " + folder + " can be written to.";
}
// `what` is "a file" or "a folder".
inline std::string results_link_refused(const std::string& path, const char* what) {
  return "ERROR:The results were not written: " + path + " is a symbolic link, not " + what +
         ". Remove the link and export again.";
}
inline std::string folders_open_only_in_window(const std::string& folder) {
  return "ERROR:Folders can be opened only from the application window. The results are in " +
         folder + ".";
}
inline std::string folder_not_opened(const std::string& folder) {
  return "ERROR:The folder could not be opened. The results are in " + folder + ".";
}
