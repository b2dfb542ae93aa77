// One thread of its own that runs copies of the contest, one after another
// in the order they were handed over, so that the worker never waits for a
// disk. Started at the first copy.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CopyThread {
 public:
  CopyThread() = default;
  ~CopyThread();  // as finish()
  CopyThread(const CopyThread&) = delete;
  CopyThread& operator=(const CopyThread&) = delete;

  // Any thread: runs `job` on the copying thread after the jobs before it.
  // False once finished (or when no thread can be started); then `job` is
  // destroyed unrun. A job must not raise.
  bool post(std::function<void()> job);
  // True while a job runs or waits.
  bool busy();
  // Waits until no job runs or waits.
  void wait_idle();
  // Drops the jobs still waiting (unrun), waits for the one running and ends
  // the thread; later posts are refused. Not from a job.
  void finish();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool running_ = false;   // a job is being run
  bool finished_ = false;
  std::thread thread_;
};
