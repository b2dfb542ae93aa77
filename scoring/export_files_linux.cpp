// Every call works relative to the folder's descriptor, with O_NOFOLLOW on
// the folder itself and O_CREAT|O_EXCL on files, so no name is ever
// resolved through a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "scoring/export_files.h"

namespace {

const mode_t kFolderMode = 0777;  // less the user's umask, as any new folder
const mode_t kFileMode = 0666;

int fd_of(intptr_t handle) { return static_cast<int>(handle); }

ExportFolder::Opened what_stands(int parent, const char* name) {
  struct stat st;
  if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return ExportFolder::Opened::kFailed;
  if (S_ISLNK(st.st_mode)) return ExportFolder::Opened::kLink;
  if (S_ISDIR(st.st_mode)) return ExportFolder::Opened::kFailed;  // a folder we may not open
  return ExportFolder::Opened::kNotFolder;
}

bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

ExportFolder::~ExportFolder() {
  if (handle_ >= 0) ::close(fd_of(handle_));
}

ExportFolder::Opened ExportFolder::open(const std::string& parent, const std::string& name) {
  if (handle_ >= 0) return Opened::kFailed;
  const int parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent_fd < 0) return Opened::kFailed;
  const bool made = mkdirat(parent_fd, name.c_str(), kFolderMode) == 0;
  if (!made && errno != EEXIST) {
    ::close(parent_fd);
    return Opened::kFailed;
  }
  const int fd = openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  Opened opened = fd >= 0 ? Opened::kFolder : what_stands(parent_fd, name.c_str());
  // A new folder's own entry must survive a power cut as well as its files.
  if (opened == Opened::kFolder && made && fsync(parent_fd) != 0) opened = Opened::kFailed;
  ::close(parent_fd);
  if (opened != Opened::kFolder) {
    if (fd >= 0) ::close(fd);
    return opened;
  }
  handle_ = fd;
  path_ = parent + "/" + name;
  return opened;
}

ExportFolder::Entry ExportFolder::entry(const std::string& name) const {
  struct stat st;
  if (fstatat(fd_of(handle_), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? Entry::kNothing : Entry::kOther;
  if (S_ISLNK(st.st_mode)) return Entry::kLink;
  return S_ISREG(st.st_mode) ? Entry::kFile : Entry::kOther;
}

bool ExportFolder::write_new_file(const std::string& name, const std::string& text) {
  if (!remove(name)) return false;
  const int fd = openat(fd_of(handle_), name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (fd < 0) return false;
  bool written = write_all(fd, text) && fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written) unlinkat(fd_of(handle_), name.c_str(), 0);
  return written;
}

bool ExportFolder::rename(const std::string& from, const std::string& to) {
  return renameat(fd_of(handle_), from.c_str(), fd_of(handle_), to.c_str()) == 0;
}

bool ExportFolder::sync() { return fsync(fd_of(handle_)) == 0; }

bool ExportFolder::remove(const std::string& name) {
  // unlinkat without AT_REMOVEDIR removes a link itself and refuses a folder.
  return unlinkat(fd_of(handle_), name.c_str(), 0) == 0 || errno == ENOENT;
}
