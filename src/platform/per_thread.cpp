#include "platform/per_thread.h"

#include <pthread.h>
#include <stdexcept>

namespace korax::platform {

// pthread keys on both systems: on Windows those of winpthreads, the threads library that
// std::thread runs on with this toolchain, which calls a key's destructor with the value kept
// in its own table, never in thread-local storage.
ThreadSlot::ThreadSlot(Destroy destroy) {
    pthread_key_t key{};
    if (pthread_key_create(&key, destroy) != 0)
        throw std::runtime_error("no thread-specific slot left");
    key_ = unsigned(key);
}

void* ThreadSlot::get() const noexcept {
    return pthread_getspecific(pthread_key_t(key_));
}

void ThreadSlot::set(void* value) {
    pthread_setspecific(pthread_key_t(key_), value);
}

} // namespace korax::platform
