// Linked into every test program of the sanitized build (LYRANTIS_SANITIZE).
//
// Chromium inside Debian's Qt WebEngine deletes one of its own objects through a base of
// another size when a page closes, which AddressSanitizer reports as new-delete-type-mismatch.
// Its runtime offers no suppression for that report (only interceptor_name,
// interceptor_via_fun, interceptor_via_lib and odr_violation), and turning the check off
// would hide the project's own mismatches. So the sized delete is taken over here: a size that
// disagrees with the allocation is forgiven only when the caller lies in libQt6WebEngineCore,
// by freeing without the size; everything else goes on to the sanitizer's own sized delete and
// is checked as before.

#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <new>

// The sanitizer's allocator, as its runtime exports it.
extern "C" int __sanitizer_get_ownership(const volatile void *pointer);
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void *pointer);

namespace {

bool calledFromWebEngine(const void *returnAddress)
{
    Dl_info info;
    return dladdr(returnAddress, &info) != 0 && info.dli_fname
        && std::strstr(info.dli_fname, "/libQt6WebEngineCore.so") != nullptr;
}

} // namespace

// The plain delete is the sanitizer's own; defined here only because the sized one is.
void operator delete(void *pointer) noexcept
{
    using PlainDelete = void (*)(void *) noexcept;
    static const auto sanitizerDelete = reinterpret_cast<PlainDelete>(dlsym(RTLD_NEXT, "_ZdlPv"));
    sanitizerDelete(pointer);
}

void operator delete(void *pointer, std::size_t size) noexcept
{
    using SizedDelete = void (*)(void *, std::size_t) noexcept;
    static const auto sanitizerDelete = reinterpret_cast<SizedDelete>(dlsym(RTLD_NEXT, "_ZdlPvm"));
    if (pointer && __sanitizer_get_ownership(pointer) && __sanitizer_get_allocated_size(pointer) != size
        && calledFromWebEngine(__builtin_return_address(0))) {
        operator delete(pointer); // without the size, so without the check
        return;
    }
    sanitizerDelete(pointer, size);
}
