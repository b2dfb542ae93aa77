// The export's files on disk: one folder, opened once, and files made,
// renamed and removed in it without ever following a symbolic link (on
// Windows, any reparse point: symbolic links and junctions alike). Contest
// folders travel between organisers as zip archives, which can carry links,
// and a link must never carry a write out of the contest folder.
#pragma once
#include <cstdint>
#include <string>

class ExportFolder {
 public:
  // What open found where the folder should be.
  enum class Opened {
    kFolder,     // open: every later call works in this folder
    kLink,       // a symbolic link (or other reparse point), left as it is
    kNotFolder,  // a file or anything else that is not a folder, left as it is
    kFailed,     // the folder could not be made or opened
  };
  // What stands at a name in the folder: the entry itself, never a link's target.
  enum class Entry { kNothing, kFile, kLink, kOther };

  ExportFolder() = default;
  ~ExportFolder();  // closes the folder
  ExportFolder(const ExportFolder&) = delete;
  ExportFolder& operator=(const ExportFolder&) = delete;

  // Opens the folder `name` inside `parent` (both UTF-8; `parent` is taken
  // as given, `name` is one path component), making it first when it is
  // missing. Opens once: a second call answers kFailed.
  Opened open(const std::string& parent, const std::string& name);

  // What stands at `name` (one component) in the open folder; kOther also
  // when it cannot be told.
  Entry entry(const std::string& name) const;

  // Writes `text` into a new file `name` and answers true only once its
  // bytes are on disk (synced). Whatever file or link already stands at
  // `name` is removed first, the entry itself and never a link's target,
  // and the file is then created exclusively, so nothing put in its place
  // meanwhile is written through. On false no file of that name is left.
  bool write_new_file(const std::string& name, const std::string& text);

  // Renames `from` to `to` within the folder, replacing the entry `to`
  // itself (a link there is replaced, never followed). False when the
  // system refused, `to` being a folder for one.
  bool rename(const std::string& from, const std::string& to);

  // Makes the folder's entries, the renames so far among them, survive a
  // power cut; false when the system could not.
  bool sync();

  // Removes the entry `name` itself when it is a file or a link; true when
  // nothing of that name is left (a folder there is never removed).
  bool remove(const std::string& name);

 private:
  intptr_t handle_ = -1;  // the folder's descriptor, or its HANDLE on Windows
  std::string path_;      // the folder's path (UTF-8), for the calls that need one
};
