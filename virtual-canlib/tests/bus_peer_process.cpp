/*
 * Spawns bus_peer with one pipe on its stdin and another on its stdout and stderr, then talks in
 * lines: awaitLine buffers what the peer wrote in pending_ and returns the first line with a given
 * prefix, send writes one line, and kill and wait act on the child. The destructor kills and reaps
 * a child that wait has not reaped, then closes both pipe ends. When nothing could be started,
 * pid_ stays -1, so wait gives -1.
 */
#include "bus_peer_process.h"

#include <errno.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// The current environment, passed on to the child after the added variables.
extern char** environ;

namespace {

long long nowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // CLOCK_MONOTONIC, so deadlines are unaffected by changes to the wall clock.
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

}  // namespace

BusPeerProcess::BusPeerProcess(const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment,
                               const std::vector<std::string>& launcher) {
  // The launcher's words come first in argv, then `arguments`.
  std::vector<std::string> argument_strings(launcher);
#ifdef VCAN_BUS_PEER_PATH
  if (argument_strings.empty()) {
    // A build for another architecture runs under qemu-user, which cannot start a foreign
    // program by itself: cross/run-under-qemu.sh names the emulator for the peers too.
    const char* emulator = getenv("VCAN_BUS_PEER_EMULATOR");
    // An empty VCAN_BUS_PEER_EMULATOR counts as unset.
    if (emulator != nullptr && emulator[0] != '\0') argument_strings.push_back(emulator);
    argument_strings.push_back(VCAN_BUS_PEER_PATH);
  }
#endif
  if (argument_strings.empty()) return;  // nothing to start: every awaitLine gives ""
  int input[2], output[2];
  if (pipe(input) != 0 || pipe(output) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in order: the dup2s give the child its stdin from `input` and its stdout and
  // stderr to `output` before the loop closes all four originals. A child still holding input[1]
  // would never see end of file on its stdin.
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, output[1], 2);
  for (int fd : {input[0], input[1], output[0], output[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }

  argument_strings.insert(argument_strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers stay valid because argument_strings lives until the spawn returns.
  for (std::string& argument : argument_strings) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  // The added variables first: the first of two equal names is the one getenv finds.
  std::vector<std::string> environment_strings(environment);
  std::vector<char*> envp;
  for (std::string& variable : environment_strings) envp.push_back(&variable[0]);
  for (char** variable = environ; *variable != nullptr; ++variable) envp.push_back(*variable);
  envp.push_back(nullptr);

  // posix_spawnp: a launcher may be a name found on PATH.
  if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends, so reading from_peer_ reports end of file once the child
  // exits.
  close(input[0]);
  close(output[1]);
  to_peer_ = input[1];
  from_peer_ = output[0];
}

BusPeerProcess::~BusPeerProcess() {
  // A reaped pid may already belong to another process, so it is not signalled again.
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (to_peer_ >= 0) close(to_peer_);
  if (from_peer_ >= 0) close(from_peer_);
}

std::string BusPeerProcess::awaitLine(const std::string& prefix, int timeout_ms) {
  const long long deadline = nowMs() + timeout_ms;
  for (;;) {
    // Each complete line is consumed; lines without the prefix are dropped here but stay in
    // transcript_. With pending_ "ready\r\nst" and prefix "ready", the result is "ready" and "st"
    // waits for more.
    for (size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
      // A Windows peer's text-mode stdout ends its lines with "\r\n".
      const size_t length = end > 0 && pending_[end - 1] == '\r' ? end - 1 : end;
      const std::string line = pending_.substr(0, length);
      pending_.erase(0, end + 1);
      if (line.compare(0, prefix.size(), prefix) == 0) return line;
    }
    const long long left = deadline - nowMs();
    if (left <= 0 || from_peer_ < 0) return "";
    pollfd readable{from_peer_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, and the deadline check ends it.
    if (poll(&readable, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t length = read(from_peer_, buffer, sizeof buffer);
    // Zero is end of file: the peer closed its output.
    if (length <= 0) return "";
    pending_.append(buffer, static_cast<size_t>(length));
    transcript_.append(buffer, static_cast<size_t>(length));
  }
}

void BusPeerProcess::send(const std::string& line) {
  const std::string text = line + "\n";
  // A short write is not retried; it is noted in the transcript.
  if (write(to_peer_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    transcript_ += "(could not write \"" + line + "\" to the peer)\n";
  }
}

void BusPeerProcess::kill(int signal) {
  if (pid_ > 0 && !reaped_) ::kill(pid_, signal);
}

int BusPeerProcess::wait(int timeout_ms) {
  if (pid_ <= 0) return -1;
  const long long deadline = nowMs() + timeout_ms;
  int status = 0;
  for (;;) {
    // WNOHANG polling every millisecond until the deadline; EINTR is retried.
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      return status;
    }
    if (done < 0 && errno != EINTR) return -1;
    if (nowMs() > deadline) return -1;
    usleep(1000);
  }
}
