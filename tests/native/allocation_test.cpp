// The module allocates nothing: heap allocations are counted while a mix of
// requests and window messages runs, and none may happen. Everything the
// simulation is scripted with is set up before the counting starts.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "module_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define QVP_COUNT_THROUGH_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Compilers with __has_feature are asked directly. The nested #if keeps a preprocessor that lacks
// it from having to parse the call.
#define QVP_COUNT_THROUGH_SANITIZER 1
#endif
#endif

#if defined(QVP_COUNT_THROUGH_SANITIZER)
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC's runtime exports the hook but its packages may not ship the header.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, std::size_t),
    void (*free_hook)(const volatile void*));
#endif
#endif

namespace {

// The gate of the count: it is on around the self-check and around the steps, so allocations made
// by the test framework or the set-up between them do not matter.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
const char* currentStep = "";
const char* firstAllocatingStep = nullptr;

// This runs inside the allocator, so it must not allocate itself. fetch_add returns the old value,
// so the allocation that finds 0 records its step, and later ones raise the count without
// replacing that name.
void CountAllocation() {
  if (!counting.load(std::memory_order_relaxed)) return;
  if (allocations.fetch_add(1, std::memory_order_relaxed) == 0) firstAllocatingStep = currentStep;
}

}  // namespace

#if defined(QVP_COUNT_THROUGH_SANITIZER)

namespace {

void OnMalloc(const volatile void*, std::size_t) { CountAllocation(); }
void OnFree(const volatile void*) {}

constexpr const char* kCounter = "the sanitizer's allocation hooks";

bool StartCounter() {
  // The static local installs the hooks on the first call and keeps the outcome; a second call
  // cannot add a second pair and count each allocation twice.
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  return installed;
}

}  // namespace

#elif defined(__GLIBC__)

// Without the sanitizer the C library's allocator is wrapped here; operator
// new and the rest of the C++ runtime allocate through it.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

// A malloc defined in the program takes the place of the library's. The work goes to
// __libc_malloc, since calling malloc from here would recurse.
void* malloc(std::size_t size) noexcept {
  CountAllocation();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  CountAllocation();
  return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) noexcept {
  CountAllocation();
  return __libc_realloc(block, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  CountAllocation();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  CountAllocation();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept {
  CountAllocation();
  void* allocated = __libc_memalign(alignment, size);
  // posix_memalign reports failure through its result, and *block is left as it was.
  if (allocated == nullptr) return 12;  // ENOMEM
  *block = allocated;
  return 0;
}
}

namespace {
constexpr const char* kCounter = "the wrapped C library allocator";
bool StartCounter() { return true; }
}  // namespace

#else

namespace {
// The null name makes the test skip itself, so a build that cannot count does not pass for one
// that found nothing.
constexpr const char* kCounter = nullptr;
bool StartCounter() { return false; }
}  // namespace

#endif

namespace {

using namespace numbers;

constexpr int kNoStatus = -1;

// MCI's answers to the command strings of the mix.
MCIERROR AnswerCommand(const char* command, char* returnText, UINT, HWND) {
  if (std::strncmp(command, "bad", 3) == 0) return kInvalidDeviceName;
  if (std::strncmp(command, "unknown", 7) == 0) return kNoTextError;
  if (command[0] == '\0') return kMissingCommandString;
  std::strcpy(returnText, "1234 frames");
  return 0;
}

unsigned char block[QVP_BLOCK_SIZE];
unsigned char windowArgument[4];
HWND window;
int status;

void Run(const char* code, const char* text = "", std::uint32_t value = 0) {
  qvp_make_request(block, code, value, text);
  QVPLAYER(nullptr, block, nullptr);
  status = static_cast<int>(qvp_status(block));
}

struct Step {
  const char* name;
  // A plain function pointer takes no captures, so the steps share block, windowArgument, window
  // and status through the variables above.
  void (*run)();
  int status;  // what the request reports, or kNoStatus
};

// The order matters, as the steps build on one another: the failing set-ups and CENV come before
// RESZ completes the set-up, the empty name needs the wave clip opened before it, and the repaint
// and resize need the video still in the window.
const Step kSteps[] = {
    {"a callout without a block", [] { QVPLAYER(nullptr, nullptr, nullptr); }, kNoStatus},
    {"the primary entry", [] { QvPrimaryEntry(); }, kNoStatus},
    {"a set-up on an unsupported system",
     [] {
       // Type 4 is refused with status 4; type 131 is put back at once so that the later steps can
       // complete the set-up.
       sim::SetOperatingSystem(0, 4);
       Run("resz");
       sim::SetOperatingSystem(0, 131);
     },
     4},
    {"a set-up without str-mgr",
     [] {
       sim::SetStringServiceFound(false);
       Run("resz");
       sim::SetStringServiceFound(true);
     },
     4},
    {"CENV before the set-up", [] { Run("cenv"); }, 0},
    {"RESZ completing the set-up", [] { Run("resz"); }, 0},
    {"an unknown code", [] { Run("xxxx"); }, 5},
    {"an accepted command string", [] { Run("mci ", "  status QVwaveaudio length"); }, 0},
    {"MCIR", [] { Run("mcir"); }, 0},
    {"a rejected command string", [] { Run("mci ", "bad command"); }, 0},
    {"MCIE", [] { Run("mcie"); }, 0},
    {"an error MCI has no text for", [] { Run("mci ", "unknown"); }, 0},
    {"an all-space command string", [] { Run("mci ", ""); }, 0},
    {"a wave clip", [] { Run("awav", "\"chime.wav\""); }, 0},
    {"the same wave clip, waiting", [] { Run("swav", "chime.wav"); }, 0},
    {"the open wave clip again by an empty name", [] { Run("awav", ""); }, 0},
    {"another wave clip", [] { Run("swav", "other.wav"); }, 0},
    {"a video clip in a window",
     [] {
       qvp_make_request(block, "aavi", 0, "intro.avi");
       // The window travels as the callout's third argument, four big-endian bytes, which Run
       // cannot pass.
       qvp_put_be32(windowArgument, Number(window));
       QVPLAYER(nullptr, block, windowArgument);
       status = static_cast<int>(qvp_status(block));
     },
     0},
    {"the video window repainted", [] { sim::SendMessage(window, kWmPaint); }, kNoStatus},
    {"the video window resized", [] { sim::ResizeWindow(window, 400, 300); }, kNoStatus},
    {"the video window destroyed", [] { sim::DestroyWindow(window); }, kNoStatus},
    {"a video clip in a pop-up window", [] { Run("savi", "other.avi"); }, 0},
    {"a video clip that fails to open",
     [] {
       sim::FailNext(sim::Api::SendMciCommand, kMciOpen, kFileNotFound);
       Run("aavi", "missing.avi");
     },
     3},
    {"MCIE after the failure", [] { Run("MCIE"); }, 0},
};
constexpr std::size_t kStepCount = sizeof kSteps / sizeof kSteps[0];

using AllocationTest = ModuleTest;

TEST_F(AllocationTest, NoRequestAllocatesMemory) {
  if (kCounter == nullptr) GTEST_SKIP() << "no way to count heap allocations in this build";
  ASSERT_TRUE(StartCounter()) << "cannot install " << kCounter;

  // The counter must see both kinds of allocation, or finding none proves nothing.
  allocations = 0;
  counting = true;
  // The volatile pointers keep the compiler from removing the unused malloc and new pairs.
  // Operator new allocates through malloc, so the two together must count exactly 2.
  void* volatile probe = std::malloc(16);
  std::free(probe);
  int* volatile object = new int(1);
  delete object;
  counting = false;
  ASSERT_EQ(allocations.load(), 2) << kCounter << " do not count malloc and operator new";

  sim::SetStringHandler(AnswerCommand);
  window = sim::CreateWindow(320, 240);
  // Results go into a plain array and are checked after counting stops, because the expectation
  // macros may allocate.
  int statuses[kStepCount];

  allocations = 0;
  firstAllocatingStep = nullptr;
  counting = true;
  for (std::size_t i = 0; i < kStepCount; ++i) {
    currentStep = kSteps[i].name;
    // Reset first, so that a step without a request shows kNoStatus and not the status of the step
    // before it.
    status = kNoStatus;
    kSteps[i].run();
    statuses[i] = status;
  }
  counting = false;

  // The message is built just when the check fails; the count is then nonzero, so a first step has
  // been recorded.
  EXPECT_EQ(allocations.load(), 0) << "the first in: " << firstAllocatingStep;
  for (std::size_t i = 0; i < kStepCount; ++i) {
    EXPECT_EQ(statuses[i], kSteps[i].status) << kSteps[i].name;
  }
  // The mix has four "mci " steps: accepted, rejected, without an error text, and all spaces.
  EXPECT_EQ(sim::Count(sim::Api::SendMciString), 4u);
  // Six clip steps are expected to end with status 0, four wave and two video, so five plays is a
  // lower bound.
  EXPECT_GE(sim::Count(sim::Api::SendMciCommand, kMciPlay), 5u) << "the clips must have played";
  EXPECT_GE(sim::Count(sim::Api::CallWindowProcedure), 3u)
      << "the messages must have reached the video";
}

}  // namespace
