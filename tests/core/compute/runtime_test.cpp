/*
 * Exercises the coroutine runtime and the primitives built on it: tasks, one-shot channels, the
 * async mutex and semaphore, race and timeout, and blocking jobs. Tests either use the shared
 * runtime through spawn and block_on, or drive an io_context of their own by hand, which fixes the
 * order of steps and lets them look at the state between two steps. Promises set inside a
 * coroutine tell the test thread that it has started before it is cancelled or released.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/compute/async_semaphore.h"
#include "core/compute/oneshot.h"
#include "core/compute/race.h"
#include "core/compute/task.h"
#include "core/compute/runtime.h"
#include "platform/threads.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;

asio::awaitable<int> value_now(int v) { co_return v; }

asio::awaitable<void> sleep_long() { co_await sleep_for(1h); }

TEST(Tasks, JoinGivesTheValueOrThePanicText) {
  EXPECT_EQ(block_on(value_now(5)), 5);

  auto thrower = []() -> asio::awaitable<int> {
    // The wait comes first so that the exception is thrown from a coroutine that has already
    // awaited something, not straight from its start.
    co_await sleep_for(0ms);
    throw std::runtime_error("no such asset");
  };
  auto failed = block_on(thrower());
  ASSERT_FALSE(failed);
  EXPECT_FALSE(failed.error().is_cancelled());
  EXPECT_EQ(failed.error().text(), "the task panicked: no such asset");
}

TEST(Tasks, RunOnNamedRuntimeWorkers) {
  auto name = []() -> asio::awaitable<std::string> { co_return platform::current_thread_name(); };
  // rfind with position 0 can match at the very start alone, so a result of 0 means the name
  // begins with the prefix.
  EXPECT_EQ(block_on(name()).value().rfind("quillory-rt-", 0), 0u);
  EXPECT_GE(Runtime::instance().worker_count(), 2u);
}

asio::awaitable<std::string> thread_name_now() { co_return platform::current_thread_name(); }

// The executor is asked for inside the coroutine, because its answer depends on the thread that
// asks. The starter's name is copied before the await for the comparison afterwards.
asio::awaitable<std::pair<std::string, std::string>> start_one_here() {
  const std::string starter = platform::current_thread_name();
  auto started = spawn_on(Runtime::instance().executor_here(), thread_name_now());
  auto ran = co_await started.join();
  co_return std::pair(starter, ran ? *ran : std::string("failed"));
}

TEST(Tasks, StartedHereTheyRunOnTheWorkerThatStartedThem) {
  // One match could be luck when the started task may land on any worker, so the check is
  // repeated.
  for (int i = 0; i < 8; ++i) {
    auto names = block_on(start_one_here());
    ASSERT_TRUE(names);
    EXPECT_EQ(names->first, names->second);
  }
  // Outside the workers, a worker in turn.
  auto outside = spawn_on(Runtime::instance().executor_here(), thread_name_now()).wait();
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->rfind("quillory-rt-", 0), 0u) << *outside;
}

TEST(Tasks, CancelEndsANestedWaitAndUnwindsTheFrames) {
  auto unwound = std::make_shared<std::atomic<bool>>(false);
  auto started = std::make_shared<std::promise<void>>();
  auto body = [](std::shared_ptr<std::atomic<bool>> flag,
                 std::shared_ptr<std::promise<void>> ready) -> asio::awaitable<void> {
    // A destructor sets the flag, so it is set however the frame ends, cancellation included. The
    // flag is shared so that both the frame and the test can own it.
    struct SetOnExit {
      std::shared_ptr<std::atomic<bool>> flag;
      ~SetOnExit() { *flag = true; }
    } on_exit{flag};
    ready->set_value();
    co_await sleep_long();
  };
  auto task = spawn(body(unwound, started));
  // Once this returns, on_exit exists in the frame; cancelling earlier could end the task before
  // there was anything to unwind.
  started->get_future().wait();
  task.cancel();
  auto outcome = task.wait();
  ASSERT_FALSE(outcome);
  EXPECT_TRUE(outcome.error().is_cancelled());
  EXPECT_EQ(outcome.error().text(), "the task was cancelled");
  // Read straight after wait(), so the coroutine's locals must be gone by the time the outcome is
  // handed out.
  EXPECT_TRUE(*unwound);
}

TEST(Tasks, ATaskJoinsAnother) {
  auto outer = []() -> asio::awaitable<int> {
    auto inner = spawn(value_now(9));
    auto got = co_await inner.join();
    co_return got.value() + 1;
  };
  EXPECT_EQ(block_on(outer()), 10);
}

TEST(Oneshot, DeliversTheValueOrReportsAClosedChannel) {
  {
    auto [sender, receiver] = oneshot_channel<int>();
    EXPECT_TRUE(sender.send(3));
    auto got = block_on(receiver.receive());
    EXPECT_EQ(got.value(), 3);
  }
  {
    auto [sender, receiver] = oneshot_channel<int>();
    { auto gone = std::move(sender); }
    // The outer value() takes off the task's own result; what remains is the channel's result,
    // which holds the error because the sender was destroyed unsent.
    auto got = block_on(receiver.receive()).value();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text(), "receiving on a closed channel");
  }
  {
    auto [sender, receiver] = oneshot_channel<int>();
    { auto gone = std::move(receiver); }
    // With the receiver gone nobody can take the value, and send reports that by returning false.
    EXPECT_FALSE(sender.send(1));
  }
}

TEST(Oneshot, AReceiverWaitingFirstIsWokenBySendFromAnotherThread) {
  auto [sender, receiver] = oneshot_channel<std::string>();
  // The receiver goes in as a parameter, which the coroutine frame keeps. A capture would live in
  // the temporary lambda object, which is gone before the coroutine ends.
  auto task = spawn([](OneshotReceiver<std::string> rx) -> asio::awaitable<std::string> {
    auto got = co_await rx.receive();
    co_return got.value();
  }(std::move(receiver)));
  std::thread([s = std::move(sender)]() mutable { s.send("hello"); }).join();
  EXPECT_EQ(task.wait(), "hello");
}

// A single-threaded context runs waiters in the order they were spawned, which makes the
// queueing order of the primitives observable.
TEST(AsyncMutex, ServesWaitersInArrivalOrderOneAtATime) {
  asio::io_context io;
  AsyncMutex mutex;
  std::vector<int> order;
  // The test takes the lock first, so the three takers below must queue behind it.
  auto held = mutex.try_lock();
  ASSERT_TRUE(held);
  EXPECT_FALSE(mutex.try_lock());
  auto taker = [&](int id) -> asio::awaitable<void> {
    auto guard = co_await mutex.lock();
    order.push_back(id);
    co_await sleep_for(0ms);  // still held across a wait
    order.push_back(-id);
  };
  for (int id = 1; id <= 3; ++id) spawn_on(io.get_executor(), taker(id));
  // Runs what is ready and returns without blocking: the takers get as far as the lock, and the
  // list stays empty.
  io.poll();
  EXPECT_TRUE(order.empty());
  // Destroying the guard unlocks the mutex and lets the first waiter in.
  held.reset();
  io.run();
  // An id is followed by its own negative before the next id appears. If a second taker got in
  // during the first one's wait, the list would begin 1, 2.
  EXPECT_EQ(order, (std::vector<int>{1, -1, 2, -2, 3, -3}));
}

TEST(AsyncMutex, ExcludesAcrossRuntimeWorkers) {
  AsyncMutex mutex;
  // Plain integers on purpose: the async mutex is their sole protection, across several worker
  // threads.
  int inside = 0;
  int most_inside = 0;
  long total = 0;
  auto worker = [&]() -> asio::awaitable<void> {
    for (int i = 0; i < 50; ++i) {
      auto guard = co_await mutex.lock();
      most_inside = std::max(most_inside, ++inside);
      // Gives up the worker while the lock is held, so another task gets a real chance to enter if
      // exclusion fails.
      co_await sleep_for(0ms);
      ++total;
      --inside;
    }
  };
  std::vector<Task<void>> tasks;
  for (int i = 0; i < 8; ++i) tasks.push_back(spawn(worker()));
  for (auto& task : tasks) ASSERT_TRUE(task.wait());
  EXPECT_EQ(most_inside, 1);
  // 8 tasks with 50 rounds each make 400; a lost update would leave less.
  EXPECT_EQ(total, 400);
}

TEST(AsyncSemaphore, CountsPermitsAndPassesThemOn) {
  asio::io_context io;
  AsyncSemaphore semaphore(2);
  auto first = semaphore.try_acquire();
  auto second = semaphore.try_acquire();
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(semaphore.try_acquire());
  EXPECT_EQ(semaphore.available_permits(), 0u);

  bool got = false;
  auto waiting = [&]() -> asio::awaitable<void> {
    auto permit = co_await semaphore.acquire();
    got = true;
  };
  spawn_on(io.get_executor(), waiting());
  // Brings the waiter into the queue, where it must stay while both permits are out.
  io.poll();
  EXPECT_FALSE(got);
  // Frees one permit, which goes to the queued waiter when the context runs.
  first.reset();
  io.run();
  EXPECT_TRUE(got);
  EXPECT_EQ(semaphore.available_permits(), 1u);  // the waiter's permit came back when it ended
  second.reset();
  EXPECT_EQ(semaphore.available_permits(), 2u);
}

TEST(AsyncSemaphore, ACancelledWaiterTakesNoPermit) {
  asio::io_context io;
  AsyncSemaphore semaphore(1);
  auto held = semaphore.try_acquire();
  auto waiter = [&]() -> asio::awaitable<void> { auto permit = co_await semaphore.acquire(); };
  auto task = spawn_on(io.get_executor(), waiter());
  // The waiter has to be queued before it is cancelled, or the test would not reach the queue's
  // handling of cancelled entries.
  io.poll();
  task.cancel();
  io.run();
  // Nothing but this thread drives the context, so wait() on an unfinished task would block for
  // good. This check stops the test first.
  ASSERT_TRUE(task.is_finished());
  EXPECT_TRUE(task.wait().error().is_cancelled());
  held.reset();
  // The freed permit must return to the count; handed to the cancelled waiter, it would be lost
  // and the count stay at 0.
  EXPECT_EQ(semaphore.available_permits(), 1u);
  EXPECT_TRUE(semaphore.try_acquire());
}

TEST(AsyncSemaphore, ATaskWhoseWaitIsDroppedEndsAsCancelled) {
  asio::io_context io;
  // Held by pointer so that the test can destroy it while a task is queued. With zero permits the
  // task is sure to wait.
  auto semaphore = std::make_unique<AsyncSemaphore>(0);
  auto waiter = [&]() -> asio::awaitable<void> { auto permit = co_await semaphore->acquire(); };
  auto task = spawn_on(io.get_executor(), waiter());
  io.poll();
  semaphore.reset();  // its queue goes, and the suspended task with it
  io.run();
  ASSERT_TRUE(task.is_finished());
  EXPECT_TRUE(task.wait().error().is_cancelled());
}

// The losing branch waits on a channel whose sender the test keeps and doesn't use, so only
// cancellation can end it. Its two flags tell apart a frame that unwound at the wait from one that
// resumed and went on.
TEST(Race, ReturnsTheFirstAndCancelsTheOther) {
  auto [sender, receiver] = oneshot_channel<int>();
  auto loser_unwound = std::make_shared<std::atomic<bool>>(false);
  auto loser_passed_wait = std::make_shared<std::atomic<bool>>(false);
  auto loser = [](OneshotReceiver<int> rx, std::shared_ptr<std::atomic<bool>> unwound,
                  std::shared_ptr<std::atomic<bool>> passed) -> asio::awaitable<int> {
    struct SetOnExit {
      std::shared_ptr<std::atomic<bool>> flag;
      ~SetOnExit() { *flag = true; }
    } on_exit{unwound};
    auto got = co_await rx.receive();
    *passed = true;
    co_return got.value_or(-1);
  };
  auto outcome = block_on(race(loser(std::move(receiver), loser_unwound, loser_passed_wait),
                               value_now(7)));
  ASSERT_TRUE(outcome);
  // The index is the branch's position in the call, so 1 is the second argument, value_now.
  ASSERT_EQ(outcome->index(), 1u);
  EXPECT_EQ(std::get<1>(*outcome), 7);
  EXPECT_TRUE(*loser_unwound);  // race returned only after the loser ended
  EXPECT_FALSE(*loser_passed_wait);
  EXPECT_FALSE(sender.send(1));  // the loser's receiver is gone
}

TEST(Race, CancellingTheCallerCancelsBothBranches) {
  auto started = std::make_shared<std::promise<void>>();
  auto racer = [](std::shared_ptr<std::promise<void>> ready) -> asio::awaitable<void> {
    auto signal = [](std::shared_ptr<std::promise<void>> r) -> asio::awaitable<void> {
      r->set_value();
      co_await sleep_for(1h);
    };
    co_await race(signal(ready), sleep_long());
  };
  auto task = spawn(racer(started));
  // The promise is set from inside a branch, so the race is under way when its caller is
  // cancelled.
  started->get_future().wait();
  task.cancel();
  auto outcome = task.wait();
  ASSERT_FALSE(outcome);
  EXPECT_TRUE(outcome.error().is_cancelled());
}

TEST(Race, WithTimeoutGivesNothingWhenTimeRunsOut) {
  auto never = []() -> asio::awaitable<int> {
    co_await sleep_for(1h);
    co_return 1;
  };
  EXPECT_EQ(block_on(with_timeout(1ms, never())).value(), std::nullopt);
  // The result must come back without waiting for the hour-long timer, or this line would stall
  // the test.
  EXPECT_EQ(block_on(with_timeout(1h, value_now(4))).value(), 4);
}

TEST(RunBlocking, WaitingJobsHoldNoRuntimeWorker) {
  // Two more jobs than workers: if a waiting job occupied a worker, the jobs could not all run at
  // once and the test would hang.
  const unsigned jobs = Runtime::instance().worker_count() + 2;
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<unsigned> running{0};
  std::promise<void> all_running;
  std::vector<Task<TaskResult<int>>> tasks;
  for (unsigned i = 0; i < jobs; ++i) {
    tasks.push_back(spawn(run_blocking([gate, &running, &all_running, jobs, i] {
      // fetch_add gives the count before the addition, so exactly one job sees the total reach
      // jobs. A second set_value would throw.
      if (running.fetch_add(1) + 1 == jobs) all_running.set_value();
      gate.wait();
      return static_cast<int>(i);
    })));
  }
  all_running.get_future().wait();
  // Every blocking job is stalled and more tasks wait on them than there are workers, yet the
  // runtime still runs other tasks.
  EXPECT_EQ(block_on(value_now(11)), 11);
  release.set_value();
  for (unsigned i = 0; i < jobs; ++i) EXPECT_EQ(tasks[i].wait().value(), static_cast<int>(i));
}

TEST(RunBlocking, AJobOutwaitedByATimeoutStillFinishesOnItsOwn) {
  std::promise<void> release;
  std::promise<int> finished;
  // The gate is copied into the job because the job outlives the timed-out wait; finished is
  // captured by reference and therefore must be waited for before the test returns.
  auto stalled = run_blocking([gate = release.get_future().share(), &finished] {
    gate.wait();
    finished.set_value(1);
    return 0;
  });
  // The timeout gives up the waiting, not the job, which is still held at the gate when this
  // returns.
  EXPECT_EQ(block_on(with_timeout(1ms, std::move(stalled))).value(), std::nullopt);
  release.set_value();
  EXPECT_EQ(finished.get_future().get(), 1);
}

TEST(RunBlocking, AnEscapingExceptionIsThePanicText) {
  auto outcome = block_on(run_blocking([]() -> int { throw std::runtime_error("share gone"); }));
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(*outcome);
  EXPECT_EQ(outcome->error().text(), "the task panicked: share gone");
  auto name = block_on(run_blocking([] { return platform::current_thread_name(); }));
  EXPECT_EQ(name.value().value().rfind("quillory-blk-", 0), 0u);
}

}  // namespace
}  // namespace quillory
