#include <objbase.h>
#include <shobjidl.h>
#include <windows.h>

#include "app/folder_dialog.h"
#include "app/text.h"

namespace {

std::wstring wide(const std::string& text) {
  std::u16string converted = utf8_to_utf16(text);
  return std::wstring(converted.begin(), converted.end());
}

// Releases a COM interface when it goes out of scope.
template <typename T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p) p->Release();
  }
};

std::string run_dialog(HWND owner, const std::string& folder) {
  Released<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_ALL, IID_IFileOpenDialog,
                              reinterpret_cast<void**>(&dialog.p))))
    return std::string();
  dialog.p->SetOptions(FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialog.p->SetTitle(L"Back Up To");
  if (!folder.empty()) {
    Released<IShellItem> start;
    if (SUCCEEDED(SHCreateItemFromParsingName(wide(folder).c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(&start.p))))
      dialog.p->SetFolder(start.p);
  }
  if (FAILED(dialog.p->Show(owner))) return std::string();  // cancelled, or failed
  Released<IShellItem> chosen;
  if (FAILED(dialog.p->GetResult(&chosen.p))) return std::string();
  PWSTR path = nullptr;
  std::string result;
  if (SUCCEEDED(chosen.p->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path)
    result = utf16_to_utf8(reinterpret_cast<const char16_t*>(path));
  CoTaskMemFree(path);
  return result;
}

}  // namespace

std::string show_folder_dialog(void* owner, const std::string& folder) {
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::string path = run_dialog(static_cast<HWND>(owner), folder);
  if (SUCCEEDED(com)) CoUninitialize();
  return path;
}
