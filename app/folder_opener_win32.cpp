#include <windows.h>
#include <shellapi.h>

#include "app/folder_opener.h"
#include "app/text.h"

namespace {

// "C:\..." or "\\server\...": a relative path would be read against the
// process's current folder.
bool is_absolute(const std::u16string& path) {
  const bool drive = path.size() >= 3 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
  const bool share = path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\';
  return drive || share;
}

}  // namespace

bool open_folder_in_file_manager(const std::string& folder) {
  const std::u16string wide = utf8_to_utf16(folder);
  if (!is_absolute(wide)) return false;
  const wchar_t* path = reinterpret_cast<const wchar_t*>(wide.c_str());
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // Above 32 once Explorer has been asked to show the folder.
  HINSTANCE result = ShellExecuteW(nullptr, L"explore", path, nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}
