/*
 * Callers push closures onto a lock-free stack and release a semaphore; one detached thread wakes,
 * takes the whole stack and reverses it to run the closures in arrival order. Handle and thread
 * share ownership of the state, so the thread can finish its work after the handle is destroyed.
 */
#include "core/compute/handoff.h"

#include <atomic>
#include <exception>
#include <semaphore>
#include <string>
#include <system_error>
#include <thread>

#include "core/base/panic.h"
#include "platform/threads.h"

namespace quillory {

struct Handoff::State {
  struct Node {
    Work work;
    Node* next = nullptr;
  };
  std::atomic<Node*> head{nullptr};
  std::atomic<bool> closing{false};
  // One count per closure handed over, and one when the last handle goes.
  std::counting_semaphore<> ready{0};

  void push(Node* node) {
    node->next = head.load(std::memory_order_relaxed);
    // A failed exchange reloads the current head into node->next, so the loop needs no body.
    // Release order publishes the closure to the exchange in drain.
    while (!head.compare_exchange_weak(node->next, node, std::memory_order_release, std::memory_order_relaxed)) {
    }
    ready.release();
  }

  // Runs everything handed over so far, oldest first.
  void drain() {
    Node* newest_first = head.exchange(nullptr, std::memory_order_acquire);
    Node* oldest_first = nullptr;
    while (newest_first != nullptr) {
      Node* next = newest_first->next;
      newest_first->next = oldest_first;
      oldest_first = newest_first;
      newest_first = next;
    }
    while (oldest_first != nullptr) {
      // Read before the node is deleted below.
      Node* next = oldest_first->next;
      try {
        oldest_first->work();
      } catch (const std::exception& e) {
        panic(std::string("work handed to a normal thread threw: ") + e.what());
      } catch (...) {
        panic("work handed to a normal thread threw a failure that carries no text");
      }
      delete oldest_first;
      oldest_first = next;
    }
  }

  void serve() {
    for (;;) {
      // One drain may take several closures, so a later wake-up can find the list empty.
      ready.acquire();
      drain();
      if (closing.load(std::memory_order_acquire)) {
        // Catches closures pushed after the first drain emptied the list but before closing was
        // seen.
        drain();
        return;
      }
    }
  }
};

Handoff::Handoff() : state_(std::make_shared<State>()) {
  try {
    std::thread([state = state_] {
      platform::set_current_thread_name("quillory-handoff");
      state->serve();
    }).detach();
  } catch (const std::system_error& e) {
    panic(std::string("the OS starts the hand-off thread: ") + e.what());
  }
}

Handoff::~Handoff() {
  // The flag is set before the wake-up, so the woken thread sees it and ends.
  state_->closing.store(true, std::memory_order_release);
  state_->ready.release();
}

void Handoff::hand(Work work) { state_->push(new State::Node{std::move(work)}); }

}  // namespace quillory
