#include <objbase.h>
#include <shobjidl.h>
#include <windows.h>

#include "app/contest_dialog.h"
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

const COMDLG_FILTERSPEC kFileTypes[] = {
    {L"Contest Database", L"contest.db"},
    {L"Database Files", L"*.db"},
    {L"All Files", L"*.*"},
};

// Starts `dialog` in `folder` (made a full path first); "" or a folder that
// cannot be named leaves the dialog's own choice.
void set_start_folder(IFileOpenDialog* dialog, const std::string& folder) {
  wchar_t full[MAX_PATH * 4];
  DWORD length = folder.empty() ? 0 : GetFullPathNameW(wide(folder).c_str(), MAX_PATH * 4, full, nullptr);
  if (length == 0 || length >= MAX_PATH * 4) return;
  Released<IShellItem> start;
  if (SUCCEEDED(SHCreateItemFromParsingName(full, nullptr, IID_IShellItem, reinterpret_cast<void**>(&start.p))))
    dialog->SetFolder(start.p);
}

// Shows `dialog` owned by `owner`: the chosen item's file-system path, or ""
// on cancel or any failure.
std::string show_for_path(IFileOpenDialog* dialog, HWND owner) {
  if (FAILED(dialog->Show(owner))) return std::string();  // cancelled, or failed
  Released<IShellItem> chosen;
  if (FAILED(dialog->GetResult(&chosen.p))) return std::string();
  PWSTR path = nullptr;
  std::string result;
  if (SUCCEEDED(chosen.p->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path)
    result = utf16_to_utf8(reinterpret_cast<const char16_t*>(path));
  CoTaskMemFree(path);
  return result;
}

// The common item dialog with `options`, started in `folder`, set up further
// by `prepare`, shown with COM started on this thread for the call.
template <typename Prepare>
std::string run_dialog(void* owner, const std::string& folder, FILEOPENDIALOGOPTIONS options,
                       Prepare prepare) {
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::string path;
  {
    Released<IFileOpenDialog> dialog;
    if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_ALL, IID_IFileOpenDialog,
                                   reinterpret_cast<void**>(&dialog.p)))) {
      dialog.p->SetOptions(options);
      set_start_folder(dialog.p, folder);
      prepare(dialog.p);
      path = show_for_path(dialog.p, static_cast<HWND>(owner));
    }
  }  // released before COM ends
  if (SUCCEEDED(com)) CoUninitialize();
  return path;
}

}  // namespace

std::string show_contest_file_dialog(void* owner, const std::string& folder) {
  return run_dialog(owner, folder, FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST,
                    [](IFileOpenDialog* dialog) {
                      dialog->SetFileTypes(static_cast<UINT>(std::size(kFileTypes)), kFileTypes);
                      dialog->SetFileTypeIndex(1);  // counted from 1
                      dialog->SetFileName(L"contest.db");
                    });
}

std::string show_folder_dialog(void* owner, const std::string& folder) {
  return run_dialog(owner, folder, FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST,
                    [](IFileOpenDialog* dialog) { dialog->SetTitle(L"Back Up To"); });
}
