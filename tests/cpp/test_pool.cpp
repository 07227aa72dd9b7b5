// Checks of the worker pool that Python cannot reach: scratch made once per
// piece, items of a piece in index order, a failing item rethrown only after
// every piece has ended, loops from many threads and from inside items, and
// a fresh pool in a forked child. Prints "ok <check>" lines; any failure
// prints "FAIL ..." and exits non-zero.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "parallel/pool.h"
#include "support/check.h"

namespace par = tamsel::parallel;

#define EXPECT(cond) \
  do { \
    if (!(cond)) { \
      std::printf("FAIL %s:%d: %s\n", __FILE__, __LINE__, #cond); \
      std::exit(1); \
    } \
  } while (0)

struct Scratch {
  std::size_t last = SIZE_MAX;  // previous item of this piece
  std::size_t items = 0;
};

static void check_map() {
  for (std::size_t count : {0, 1, 2, 3, 7, 1000, 100003}) {
    std::atomic<std::size_t> made{0};
    std::atomic<bool> ordered{true};
    auto out = par::map<std::size_t>(
        count,
        [&] {
          made.fetch_add(1);
          return Scratch{};
        },
        [&](Scratch& s, std::size_t i) {
          // Items of one piece come in consecutive index order.
          if (s.last != SIZE_MAX && i != s.last + 1) ordered = false;
          s.last = i;
          ++s.items;
          return i * 3 + 1;
        });
    EXPECT(out.size() == count);
    for (std::size_t i = 0; i < count; ++i) EXPECT(out[i] == i * 3 + 1);
    EXPECT(ordered.load());
    EXPECT(made.load() <= std::max<std::size_t>(count, 1));
    if (count == 0) EXPECT(made.load() == 0);
    if (count == 1) EXPECT(made.load() == 1);
    if (count > 1 && par::num_threads() == 1) EXPECT(made.load() == 1);
  }
  // A result type without a default constructor.
  struct NoDefault {
    explicit NoDefault(std::size_t v) : v(v) {}
    std::size_t v;
  };
  auto nd = par::map<NoDefault>(500, [] { return 0; }, [](int&, std::size_t i) { return NoDefault(i); });
  for (std::size_t i = 0; i < nd.size(); ++i) EXPECT(nd[i].v == i);
  std::printf("ok map\n");
}

static void check_failure() {
  for (std::size_t bad : {0, 1, 37, 9999}) {
    std::atomic<int> running{0};
    std::atomic<int> after_return{0};
    bool caught = false;
    try {
      par::for_each(
          10000, [] { return 0; },
          [&](int&, std::size_t i) {
            running.fetch_add(1);
            if (i == bad) {
              running.fetch_sub(1);
              tamsel::internal_failure("item " + std::to_string(i));
            }
            // Slow items, so other pieces are still running when one fails.
            volatile double x = 0;
            for (int k = 0; k < 2000; ++k) x = x + k;
            running.fetch_sub(1);
          });
    } catch (const tamsel::InternalFailure& f) {
      caught = f.message == "item " + std::to_string(bad);
      // Every piece has ended by the time the caller sees the failure.
      after_return = running.load();
    }
    EXPECT(caught);
    EXPECT(after_return.load() == 0);
  }
  // A single item fails on the calling thread.
  bool caught = false;
  try {
    par::for_each(1, [] { return 0; }, [](int&, std::size_t) { throw std::runtime_error("one"); });
  } catch (const std::runtime_error&) {
    caught = true;
  }
  EXPECT(caught);
  // The pool still works after failures.
  auto out = par::map<int>(100, [] { return 0; }, [](int&, std::size_t i) { return int(i); });
  EXPECT(out[99] == 99);
  std::printf("ok failure\n");
}

static void check_concurrent_and_nested() {
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int rep = 0; rep < 30; ++rep) {
        auto out = par::map<std::size_t>(
            64, [] { return 0; },
            [&](int&, std::size_t i) {
              // A loop inside an item of another loop.
              auto inner =
                  par::map<std::size_t>(i % 5, [] { return 0; }, [](int&, std::size_t j) { return j + 1; });
              std::size_t s = 0;
              for (auto v : inner) s += v;
              return s + i * 100 + std::size_t(t);
            });
        for (std::size_t i = 0; i < out.size(); ++i) {
          const std::size_t k = i % 5;
          if (out[i] != k * (k + 1) / 2 + i * 100 + std::size_t(t)) bad.fetch_add(1);
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT(bad.load() == 0);
  std::printf("ok concurrent\n");
}

static void check_fork() {
  (void)par::map<int>(1000, [] { return 0; }, [](int&, std::size_t i) { return int(i); });
  // Fork while another thread keeps running loops.
  std::atomic<bool> quit{false};
  std::thread busy([&] {
    while (!quit) (void)par::map<int>(1000, [] { return 0; }, [](int&, std::size_t i) { return int(i); });
  });
  for (int k = 0; k < 5; ++k) {
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(20);  // a hang in the child ends it with SIGALRM
      auto out = par::map<int>(5000, [] { return 0; }, [](int&, std::size_t i) { return int(i) * 2; });
      bool good = out.size() == 5000 && out[4999] == 9998;
      // The child has its own workers: the forking thread plus size-1 new ones.
      std::size_t tasks = 0;
      if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) tasks += e->d_name[0] != '.';
        closedir(d);
      }
      if (tasks != par::num_threads()) good = false;
      _exit(good ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  quit = true;
  busy.join();
  std::printf("ok fork\n");
}

int main() {
  alarm(120);
  std::printf("threads %zu\n", par::num_threads());
  check_map();
  check_failure();
  check_concurrent_and_nested();
  check_fork();
  return 0;
}
