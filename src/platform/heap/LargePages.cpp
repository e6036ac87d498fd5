// Large pages for the heap. A colony load builds and walks tens of megabytes of small objects
// spread over the heap, and with 4 KiB pages much of its time goes to address-translation misses;
// 2 MiB pages take most of them away. mimalloc asks the kernel for them (transparent huge pages
// through madvise) and keeps to normal pages where the kernel gives none. A setting in the
// environment (MIMALLOC_LARGE_OS_PAGES) still decides when there is one.
#include <mimalloc.h>

#include <cstdlib>

namespace {

const bool kLargePages = [] {
  if (std::getenv("MIMALLOC_LARGE_OS_PAGES") != nullptr) return false;
  mi_option_enable(mi_option_large_os_pages);
  return true;
}();

}  // namespace
