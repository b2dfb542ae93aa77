#include "tests/power_cut_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the page cache holds of one file: its whole content as reads see
// it, and the writes (offset, length) not yet synced to disk, in order.
struct CachedFile {
  bool loaded = false;
  int handles = 0;
  std::string image;
  std::vector<std::pair<sqlite3_int64, sqlite3_int64>> unsynced;
  bool size_unsynced = false;
};

// One open file: the VFS's own part, then the default VFS's file.
struct CutFile {
  sqlite3_file base;
  sqlite3_file* real;
  CachedFile* cached;  // nullptr: a temporary file, passed straight through
};

struct State {
  std::mutex mutex;
  sqlite3_vfs* below = nullptr;
  sqlite3_vfs vfs{};
  std::map<std::string, CachedFile> files;
  int64_t point = 0;
  int64_t events = 0;
  bool tear = false;
  bool cut = false;
};

State* g_state = nullptr;

constexpr int kTrackedFiles =
    SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL;

sqlite3_file* real_of(sqlite3_file* file) { return reinterpret_cast<CutFile*>(file)->real; }
CachedFile* cached_of(sqlite3_file* file) { return reinterpret_cast<CutFile*>(file)->cached; }

// Writes `length` bytes of `data` at `offset` straight to the file on disk.
int write_to_disk(sqlite3_file* real, const char* data, sqlite3_int64 length,
                  sqlite3_int64 offset) {
  if (length <= 0) return SQLITE_OK;
  return real->pMethods->xWrite(real, data, static_cast<int>(length), offset);
}

// Drops every unsynced write of every file: the disk keeps what it has.
// `torn` (may be nullptr) is the write cut short; half of it reaches disk.
void cut_power(sqlite3_file* real, const char* torn, sqlite3_int64 length, sqlite3_int64 offset) {
  g_state->cut = true;
  if (g_state->tear && torn) write_to_disk(real, torn, std::max<sqlite3_int64>(1, length / 2), offset);
}

// Counts a write or a sync; true when it is the one the power goes at.
bool reaches_cut_point() { return ++g_state->events == g_state->point; }

int file_close(sqlite3_file* file) {
  std::lock_guard<std::mutex> lock(g_state->mutex);
  sqlite3_file* real = real_of(file);
  int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
  if (CachedFile* cached = cached_of(file)) --cached->handles;
  return rc;
}

int file_read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  std::lock_guard<std::mutex> lock(g_state->mutex);
  CachedFile* cached = cached_of(file);
  if (!cached) return real_of(file)->pMethods->xRead(real_of(file), buffer, amount, offset);
  if (g_state->cut) return SQLITE_IOERR_READ;
  auto size = static_cast<sqlite3_int64>(cached->image.size());
  sqlite3_int64 available = std::max<sqlite3_int64>(0, std::min<sqlite3_int64>(amount, size - offset));
  if (available > 0) memcpy(buffer, cached->image.data() + offset, static_cast<size_t>(available));
  if (available == amount) return SQLITE_OK;
  // The engine relies on a short read being zero-filled.
  memset(static_cast<char*>(buffer) + available, 0, static_cast<size_t>(amount - available));
  return SQLITE_IOERR_SHORT_READ;
}

int file_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  std::lock_guard<std::mutex> lock(g_state->mutex);
  CachedFile* cached = cached_of(file);
  if (!cached) return real_of(file)->pMethods->xWrite(real_of(file), data, amount, offset);
  if (g_state->cut) return SQLITE_IOERR_WRITE;
  if (reaches_cut_point()) {
    cut_power(real_of(file), static_cast<const char*>(data), amount, offset);
    return SQLITE_IOERR_WRITE;
  }
  auto end = static_cast<size_t>(offset + amount);
  if (cached->image.size() < end) cached->image.resize(end, '\0');
  memcpy(&cached->image[static_cast<size_t>(offset)], data, static_cast<size_t>(amount));
  cached->unsynced.emplace_back(offset, amount);
  return SQLITE_OK;
}

int file_truncate(sqlite3_file* file, sqlite3_int64 size) {
  std::lock_guard<std::mutex> lock(g_state->mutex);
  CachedFile* cached = cached_of(file);
  if (!cached) return real_of(file)->pMethods->xTruncate(real_of(file), size);
  if (g_state->cut) return SQLITE_IOERR_TRUNCATE;
  if (static_cast<sqlite3_int64>(cached->image.size()) > size)
    cached->image.resize(static_cast<size_t>(size));
  cached->size_unsynced = true;
  return SQLITE_OK;
}

// Writes the file's unsynced writes and size to disk. The real sync is not
// needed: the file on disk stands for what the disk holds.
int flush(sqlite3_file* real, CachedFile* cached) {
  auto size = static_cast<sqlite3_int64>(cached->image.size());
  for (const auto& write : cached->unsynced) {
    sqlite3_int64 length = std::min(write.second, size - write.first);
    int rc = write_to_disk(real, cached->image.data() + write.first, length, write.first);
    if (rc != SQLITE_OK) return rc;
  }
  cached->unsynced.clear();
  sqlite3_int64 on_disk = 0;
  int rc = real->pMethods->xFileSize(real, &on_disk);
  if (rc == SQLITE_OK && on_disk != size) rc = real->pMethods->xTruncate(real, size);
  cached->size_unsynced = false;
  return rc;
}

int file_sync(sqlite3_file* file, int flags) {
  std::lock_guard<std::mutex> lock(g_state->mutex);
  CachedFile* cached = cached_of(file);
  if (!cached) return real_of(file)->pMethods->xSync(real_of(file), flags);
  if (g_state->cut) return SQLITE_IOERR_FSYNC;
  if (reaches_cut_point()) {
    if (cached->unsynced.empty()) {
      cut_power(real_of(file), nullptr, 0, 0);
    } else {
      auto last = cached->unsynced.back();
      sqlite3_int64 length =
          std::min(last.second, static_cast<sqlite3_int64>(cached->image.size()) - last.first);
      cut_power(real_of(file), cached->image.data() + last.first, length, last.first);
    }
    return SQLITE_IOERR_FSYNC;
  }
  return flush(real_of(file), cached);
}

int file_size(sqlite3_file* file, sqlite3_int64* size) {
  std::lock_guard<std::mutex> lock(g_state->mutex);
  CachedFile* cached = cached_of(file);
  if (!cached) return real_of(file)->pMethods->xFileSize(real_of(file), size);
  if (g_state->cut) return SQLITE_IOERR_FSTAT;
  *size = static_cast<sqlite3_int64>(cached->image.size());
  return SQLITE_OK;
}

int file_lock(sqlite3_file* file, int level) {
  if (g_state->cut && cached_of(file)) return SQLITE_IOERR_LOCK;
  return real_of(file)->pMethods->xLock(real_of(file), level);
}

int file_unlock(sqlite3_file* file, int level) {
  return real_of(file)->pMethods->xUnlock(real_of(file), level);
}

int file_check_reserved(sqlite3_file* file, int* reserved) {
  return real_of(file)->pMethods->xCheckReservedLock(real_of(file), reserved);
}

int file_control(sqlite3_file* file, int op, void* arg) {
  // Size hints would grow the file on disk behind the cache's back.
  if (cached_of(file) && (op == SQLITE_FCNTL_SIZE_HINT || op == SQLITE_FCNTL_CHUNK_SIZE))
    return SQLITE_OK;
  return real_of(file)->pMethods->xFileControl(real_of(file), op, arg);
}

int file_sector_size(sqlite3_file* file) {
  return real_of(file)->pMethods->xSectorSize(real_of(file));
}

int file_device_characteristics(sqlite3_file* file) {
  return real_of(file)->pMethods->xDeviceCharacteristics(real_of(file));
}

// The WAL index lives in shared memory, which a power cut wipes; the test
// removes its file before the reboot, so it is passed through untouched.
int file_shm_map(sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
  if (g_state->cut) return SQLITE_IOERR_SHMMAP;
  return real_of(file)->pMethods->xShmMap(real_of(file), region, size, extend, memory);
}

int file_shm_lock(sqlite3_file* file, int offset, int count, int flags) {
  if (g_state->cut && !(flags & SQLITE_SHM_UNLOCK)) return SQLITE_IOERR_SHMLOCK;
  return real_of(file)->pMethods->xShmLock(real_of(file), offset, count, flags);
}

void file_shm_barrier(sqlite3_file* file) { real_of(file)->pMethods->xShmBarrier(real_of(file)); }

int file_shm_unmap(sqlite3_file* file, int delete_flag) {
  return real_of(file)->pMethods->xShmUnmap(real_of(file), delete_flag);
}

// Version 2: shared memory for WAL mode, and no memory-mapped reads, which
// would bypass the cache.
const sqlite3_io_methods kFileMethods = {
    2,
    file_close,
    file_read,
    file_write,
    file_truncate,
    file_sync,
    file_size,
    file_lock,
    file_unlock,
    file_check_reserved,
    file_control,
    file_sector_size,
    file_device_characteristics,
    file_shm_map,
    file_shm_lock,
    file_shm_barrier,
    file_shm_unmap,
    nullptr,
    nullptr,
};

size_t real_offset() { return (sizeof(CutFile) + 15) & ~size_t{15}; }

// Reads what is on disk into the cache, once for every file name.
int load(sqlite3_file* real, CachedFile* cached) {
  if (cached->loaded) return SQLITE_OK;
  sqlite3_int64 size = 0;
  int rc = real->pMethods->xFileSize(real, &size);
  if (rc != SQLITE_OK) return rc;
  cached->image.assign(static_cast<size_t>(size), '\0');
  if (size > 0) rc = real->pMethods->xRead(real, &cached->image[0], static_cast<int>(size), 0);
  cached->loaded = rc == SQLITE_OK;
  return rc;
}

int vfs_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  std::lock_guard<std::mutex> lock(g_state->mutex);
  auto* cut_file = reinterpret_cast<CutFile*>(file);
  cut_file->base.pMethods = nullptr;
  cut_file->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + real_offset());
  cut_file->cached = nullptr;
  bool tracked = name && (flags & kTrackedFiles);
  if (tracked && g_state->cut) return SQLITE_CANTOPEN;
  int rc = g_state->below->xOpen(g_state->below, name, cut_file->real, flags, out_flags);
  if (rc != SQLITE_OK) return rc;
  if (tracked) {
    CachedFile* cached = &g_state->files[name];
    rc = load(cut_file->real, cached);
    if (rc != SQLITE_OK) {
      cut_file->real->pMethods->xClose(cut_file->real);
      return rc;
    }
    ++cached->handles;
    cut_file->cached = cached;
  }
  cut_file->base.pMethods = &kFileMethods;
  return SQLITE_OK;
}

// Deleting is taken to reach the disk at once, as the default VFS syncs the
// folder when asked to.
int vfs_delete(sqlite3_vfs*, const char* name, int sync_folder) {
  std::lock_guard<std::mutex> lock(g_state->mutex);
  if (g_state->cut) return SQLITE_IOERR_DELETE;
  auto found = g_state->files.find(name);
  if (found != g_state->files.end() && found->second.handles == 0) g_state->files.erase(found);
  return g_state->below->xDelete(g_state->below, name, sync_folder);
}

int vfs_access(sqlite3_vfs*, const char* name, int flags, int* result) {
  return g_state->below->xAccess(g_state->below, name, flags, result);
}
int vfs_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_state->below->xFullPathname(g_state->below, name, size, out);
}
void* vfs_dl_open(sqlite3_vfs*, const char* name) {
  return g_state->below->xDlOpen(g_state->below, name);
}
void vfs_dl_error(sqlite3_vfs*, int size, char* out) {
  g_state->below->xDlError(g_state->below, size, out);
}
void (*vfs_dl_sym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return g_state->below->xDlSym(g_state->below, handle, symbol);
}
void vfs_dl_close(sqlite3_vfs*, void* handle) { g_state->below->xDlClose(g_state->below, handle); }
int vfs_randomness(sqlite3_vfs*, int size, char* out) {
  return g_state->below->xRandomness(g_state->below, size, out);
}
int vfs_sleep(sqlite3_vfs*, int microseconds) {
  return g_state->below->xSleep(g_state->below, microseconds);
}
int vfs_current_time(sqlite3_vfs*, double* now) {
  return g_state->below->xCurrentTime(g_state->below, now);
}
int vfs_last_error(sqlite3_vfs*, int size, char* out) {
  return g_state->below->xGetLastError(g_state->below, size, out);
}
int vfs_current_time_int64(sqlite3_vfs*, sqlite3_int64* now) {
  return g_state->below->xCurrentTimeInt64(g_state->below, now);
}

}  // namespace

PowerCutVfs::PowerCutVfs() {
  if (g_state) throw std::logic_error("one PowerCutVfs at a time");
  sqlite3_initialize();
  auto* state = new State;
  state->below = sqlite3_vfs_find(nullptr);
  sqlite3_vfs& vfs = state->vfs;
  vfs.iVersion = 2;
  vfs.szOsFile = static_cast<int>(real_offset()) + state->below->szOsFile;
  vfs.mxPathname = state->below->mxPathname;
  vfs.zName = "power_cut";
  vfs.xOpen = vfs_open;
  vfs.xDelete = vfs_delete;
  vfs.xAccess = vfs_access;
  vfs.xFullPathname = vfs_full_pathname;
  vfs.xDlOpen = vfs_dl_open;
  vfs.xDlError = vfs_dl_error;
  vfs.xDlSym = vfs_dl_sym;
  vfs.xDlClose = vfs_dl_close;
  vfs.xRandomness = vfs_randomness;
  vfs.xSleep = vfs_sleep;
  vfs.xCurrentTime = vfs_current_time;
  vfs.xGetLastError = vfs_last_error;
  vfs.xCurrentTimeInt64 = vfs_current_time_int64;
  g_state = state;
  sqlite3_vfs_register(&state->vfs, 1);
}

PowerCutVfs::~PowerCutVfs() {
  sqlite3_vfs_unregister(&g_state->vfs);
  // Unregistering the default makes the next one registered the default,
  // which need not be the one that was default before.
  sqlite3_vfs_register(g_state->below, 1);
  delete std::exchange(g_state, nullptr);
}

void PowerCutVfs::arm(int64_t point, bool tear) {
  std::lock_guard<std::mutex> lock(g_state->mutex);
  g_state->point = point;
  g_state->tear = tear;
  g_state->events = 0;
}

int64_t PowerCutVfs::events() const {
  std::lock_guard<std::mutex> lock(g_state->mutex);
  return g_state->events;
}

bool PowerCutVfs::power_is_cut() const {
  std::lock_guard<std::mutex> lock(g_state->mutex);
  return g_state->cut;
}
