#pragma once

namespace korax::platform {

// A slot that holds one pointer for each thread, whose `destroy` is called with the thread's
// pointer when the thread ends (not for the main thread, whose objects the end of the process
// takes). Slots are never freed: each lives as long as the process.
class ThreadSlot {
public:
    using Destroy = void (*)(void*);
    explicit ThreadSlot(Destroy destroy);
    void* get() const noexcept;
    void set(void* value);

private:
    unsigned key_;
};

// One T for each thread that asks, made by `make` on its first get() and destroyed when that
// thread ends. The program keeps no thread_local object that has a destructor: with mingw-w64
// such objects live in emulated thread-local storage, which its threads library frees when a
// thread ends before the C++ runtime runs their destructors, so a destructor would read freed
// memory. Here the object lives on the heap and the threads library hands it to its destructor.
template <class T> class PerThread {
public:
    using Make = T (*)();
    explicit PerThread(Make make) : make_(make) {}

    T& get() {
        if (void* p = slot_.get())
            return *static_cast<T*>(p);
        T* made = new T(make_());
        slot_.set(made);
        return *made;
    }

private:
    static void destroy(void* p) { delete static_cast<T*>(p); }

    Make make_;
    ThreadSlot slot_{&destroy};
};

} // namespace korax::platform
