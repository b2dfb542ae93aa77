// The folder is held open, with its reparse point flag checked, and without
// sharing the right to delete it, so it cannot be swapped for a link while
// the export works in it. Files are made with CREATE_NEW and
// FILE_FLAG_OPEN_REPARSE_POINT, so an entry already there, a link among
// them, is never opened or written through.
#include <windows.h>

#include <climits>

#include "scoring/export_files.h"

namespace {

const DWORD kWriteChunk = 1 << 20;

HANDLE handle_of(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::wstring wide(const std::string& text) {
  if (text.empty() || text.size() > INT_MAX) return std::wstring();
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, &out[0], size);
  return out;
}

std::wstring joined(const std::string& folder, const std::string& name) {
  return wide(folder) + L"\\" + wide(name);
}

bool is_missing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool write_all(HANDLE file, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const size_t left = text.size() - done;
    const DWORD chunk = left < kWriteChunk ? static_cast<DWORD>(left) : kWriteChunk;
    DWORD written = 0;
    if (!WriteFile(file, text.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

}  // namespace

ExportFolder::~ExportFolder() {
  if (handle_ != -1) CloseHandle(handle_of(handle_));
}

ExportFolder::Opened ExportFolder::open(const std::string& parent, const std::string& name) {
  // An empty parent would put the folder at the root of the drive.
  if (handle_ != -1 || parent.empty()) return Opened::kFailed;
  const std::wstring path = joined(parent, name);
  if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return Opened::kFailed;
  const HANDLE folder =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return Opened::kFailed;
  BY_HANDLE_FILE_INFORMATION info;
  Opened opened = Opened::kFolder;
  if (!GetFileInformationByHandle(folder, &info)) opened = Opened::kFailed;
  else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) opened = Opened::kLink;
  else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) opened = Opened::kNotFolder;
  if (opened != Opened::kFolder) {
    CloseHandle(folder);
    return opened;
  }
  handle_ = reinterpret_cast<intptr_t>(folder);
  path_ = parent + "\\" + name;
  return opened;
}

ExportFolder::Entry ExportFolder::entry(const std::string& name) const {
  const DWORD attributes = GetFileAttributesW(joined(path_, name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return is_missing(GetLastError()) ? Entry::kNothing : Entry::kOther;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Entry::kLink;
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return Entry::kOther;
  return Entry::kFile;
}

bool ExportFolder::write_new_file(const std::string& name, const std::string& text) {
  if (!remove(name)) return false;
  const std::wstring path = joined(path_, name);
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = write_all(file, text) && FlushFileBuffers(file);
  written = CloseHandle(file) && written;
  if (!written) DeleteFileW(path.c_str());
  return written;
}

bool ExportFolder::rename(const std::string& from, const std::string& to) {
  // Write-through: the rename is on disk when it returns, so sync() has
  // nothing left to do.
  return MoveFileExW(joined(path_, from).c_str(), joined(path_, to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool ExportFolder::sync() { return handle_ != -1; }

bool ExportFolder::remove(const std::string& name) {
  const std::wstring path = joined(path_, name);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return is_missing(GetLastError());
  const bool is_folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
  const bool is_link = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
  // A link to a folder is removed as a folder; either way only the link goes.
  if (is_folder && is_link) return RemoveDirectoryW(path.c_str()) != 0;
  if (is_folder) return false;
  return DeleteFileW(path.c_str()) != 0;
}
