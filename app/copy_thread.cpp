#include "app/copy_thread.h"

#include <system_error>
#include <utility>

CopyThread::~CopyThread() { finish(); }

bool CopyThread::post(std::function<void()> job) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (finished_) return false;
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread(&CopyThread::run, this);
    } catch (const std::system_error&) {
      return false;
    }
  }
  jobs_.push_back(std::move(job));
  lock.unlock();
  changed_.notify_all();
  return true;
}

bool CopyThread::busy() {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_ || !jobs_.empty();
}

void CopyThread::wait_idle() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !running_ && jobs_.empty(); });
}

void CopyThread::finish() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    dropped.swap(jobs_);
  }
  changed_.notify_all();
  dropped.clear();  // outside the lock: a job may own what takes it
  if (thread_.joinable()) thread_.join();
}

void CopyThread::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return finished_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // finished
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    running_ = true;
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
    running_ = false;
    changed_.notify_all();
  }
}
