// A test-only SQLite VFS that can cut the power.
//
// It sits over the default VFS and keeps every write to a database, WAL or
// journal file that has not been synced in memory, apart from the file (as
// the operating system's page cache does); reads and the file's size see
// those writes, and a sync writes them to the file. Truncates wait for a
// sync likewise. The file on disk is therefore always what would survive a
// power cut.
//
// Armed with a cut point N, the N-th write or sync from then on "cuts the
// power": every unsynced write is dropped, the last one optionally torn (a
// prefix of it reaches the file), and every later read, write, sync, lock
// and delete fails, as if the machine had stopped. The connection must then
// be closed before the VFS goes; the files on disk are what a reboot finds.
#pragma once
#include <cstdint>

class PowerCutVfs {
 public:
  // Registers itself as the process's default VFS; the one that was default
  // before becomes default again when the object goes. One at a time.
  PowerCutVfs();
  ~PowerCutVfs();
  PowerCutVfs(const PowerCutVfs&) = delete;
  PowerCutVfs& operator=(const PowerCutVfs&) = delete;

  // Cuts the power at the `point`-th write or sync counted from now (1 is the
  // next one); 0 never cuts. With `tear`, half of the write cut short (or, at
  // a sync, of the last write not yet synced) reaches the file.
  void arm(int64_t point, bool tear);
  // Writes and syncs counted since arm().
  int64_t events() const;
  // True once the power has been cut.
  bool power_is_cut() const;
};
