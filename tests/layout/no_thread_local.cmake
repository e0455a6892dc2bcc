# Fails when a source file of the program declares a thread_local object that may have a
# destructor: with mingw-w64 such an object is destroyed after its memory was freed at thread
# exit, so per-thread objects go through platform::PerThread instead (src/platform/per_thread.h).
# A plain pointer, bool or number has no destructor and may stay thread_local.
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
set(found "")
foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "thread_local")
    foreach(line ${lines})
        # Comments may name it.
        if(NOT line MATCHES "^[ \t]*//" AND line MATCHES "(^|[^A-Za-z0-9_])thread_local([^A-Za-z0-9_]|$)"
           AND NOT line MATCHES "thread_local (const )?[A-Za-z0-9_:<>]+ ?\\*( const)? ?[A-Za-z0-9_]+ = "
           AND NOT line MATCHES "thread_local (bool|int|unsigned|char|qint64|quint64|std::size_t) [A-Za-z0-9_]+ = ")
            string(APPEND found "\n  ${source}: ${line}")
        endif()
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "thread_local in the program; use platform::PerThread:${found}")
endif()
