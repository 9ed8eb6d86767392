#include "tests/support/run_korlix.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace korlix::testing {
namespace {

// Both ends of a pipe, closed by the destructor unless handed on.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int ends[2];
    if (pipe(ends) == 0) {
      read_end = ends[0];
      write_end = ends[1];
    }
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool ok() const { return read_end >= 0; }
  void close_read() {
    if (read_end >= 0) close(read_end);
    read_end = -1;
  }
  void close_write() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
  }
};

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};

std::string environment_text(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The wrapper words (split on spaces), then the binary, then the words.
std::vector<std::string> command_line(const std::vector<std::string>& words) {
  std::vector<std::string> line;
  std::istringstream wrapper(environment_text("KORLIX_WRAPPER"));
  for (std::string piece; wrapper >> piece;) line.push_back(piece);
  std::string binary = environment_text("KORLIX_BINARY");
  line.push_back(binary.empty() ? std::string(KORLIX_BINARY) : binary);
  line.insert(line.end(), words.begin(), words.end());
  return line;
}

// Reads both pipes to their ends, taking whichever has data, so a child
// that fills one pipe while the other is drained never blocks.
void read_both(int out_fd, int err_fd, RunResult& result) {
  std::array<pollfd, 2> fds{{{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&result.output, &result.errors};
  int open_count = 2;
  char chunk[65536];
  while (open_count > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(got));
      } else {
        fds[i].fd = -1;  // end of file (or a read error): poll ignores it now
        --open_count;
      }
    }
  }
}

// The exit status; a child killed by a signal gives 128 + the signal, as
// a shell reports it, so it can never pass for one of KORLIX's statuses.
int wait_status(pid_t child) {
  int raw = 0;
  while (waitpid(child, &raw, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

}  // namespace

RunResult run_korlix(const std::vector<std::string>& words, const std::filesystem::path& cwd) {
  RunResult result;
  std::vector<std::string> line = command_line(words);
  std::vector<char*> child_argv;
  for (std::string& word : line) child_argv.push_back(word.data());
  child_argv.push_back(nullptr);

  Pipe out;
  Pipe err;
  if (!out.ok() || !err.ok()) {
    result.errors = "run_korlix: cannot make pipes";
    return result;
  }
  SpawnActions spawn;
  posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, out.write_end, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&spawn.actions, err.write_end, STDERR_FILENO);
  posix_spawn_file_actions_addclose(&spawn.actions, out.read_end);
  posix_spawn_file_actions_addclose(&spawn.actions, err.read_end);
  std::string folder = cwd.string();
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&spawn.actions, folder.c_str());

  pid_t child = 0;
  int failure = posix_spawnp(&child, child_argv[0], &spawn.actions, nullptr, child_argv.data(), environ);
  // The child holds its own copies of the write ends; closing ours lets the
  // reads see end of file when the child is done.
  out.close_write();
  err.close_write();
  if (failure != 0) {
    result.errors = "run_korlix: cannot start " + line[0] + ": " + std::strerror(failure);
    return result;
  }
  read_both(out.read_end, err.read_end, result);
  result.status = wait_status(child);
  return result;
}

std::string expected_text(const std::string& name) {
  std::filesystem::path path = std::filesystem::path(KORLIX_EXPECTED_DIR) / name;
  std::ifstream file(path, std::ios::binary);
  // A missing file gives a text no run can print, so the comparison fails
  // and names the file.
  if (!file) return "<expected text " + path.string() + " is missing>";
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace korlix::testing
