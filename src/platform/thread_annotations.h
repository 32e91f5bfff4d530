#pragma once
// The attributes of Clang's thread-safety analysis (-Wthread-safety): which lock guards a member,
// which a function needs held or takes. Other compilers see nothing.

#if defined(__clang__)
#define TOVI_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TOVI_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) TOVI_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY TOVI_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) TOVI_THREAD_ANNOTATION(guarded_by(x))
#define REQUIRES(...) TOVI_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) TOVI_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TOVI_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define EXCLUDES(...) TOVI_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
