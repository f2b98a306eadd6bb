// What a 64-bit build must get right, seen on the native build (64-bit, as
// these tests require): a 32-bit window number becomes the handle it names on
// 64-bit Windows, sign-extended, with the low-16-bit rule unchanged; and the
// window procedure hands back the whole pointer-sized answer of the procedure
// it passed the message to.
#include "common/named_case.h"
#include "video_support.h"

namespace {

using namespace video_test;
using sim::Api;

static_assert(sizeof(void*) == 8, "the native build is 64-bit");

HWND Handle(std::uint64_t bits) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(bits));
}

// --- Window numbers ---------------------------------------------------------

struct NumberCase : NamedCase {
  std::uint32_t window;     // the window's handle, as its 32 significant bits
  std::uint32_t named;      // the number the host puts in the block or the argument
  std::uint64_t handle;     // the handle the module must make of it
  // The handle 64-bit Windows hands out for the window and passes its
  // procedure: the one the module subclasses and serves, whatever the name.
  std::uint64_t asWindows;
};

class WindowNumbers : public VideoFixture, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(WindowNumbers, BecomeSignExtendedHandlesAndKeepTheLow16BitRule) {
  const NumberCase& c = GetParam();
  HWND window = sim::CreateWindowWithHandle(c.window, 320, 240);
  for (const bool inArgument : {false, true}) {
    SCOPED_TRACE(inArgument ? "window argument" : "block value");
    Block block("AAVI", "clip.avi", inArgument ? 0u : c.named);
    if (inArgument) {
      CallWithWindow(block, c.named);
    } else {
      Call(block);
    }
    ASSERT_EQ(block.status(), 0u);

    EXPECT_EQ(MadeFirst(Api::SendMciCommand, kMciWindow).window, Low16(Handle(c.named)))
        << "the video device gets the low 16 bits, zero above";
    // A full handle is measured as it is, a 16-bit name by its 16 bits.
    EXPECT_EQ(MadeFirst(Api::ReadClientRect).window,
              IsLow16BitName(c.named) ? Low16(Handle(c.named)) : HandleOf<HWND>(c.named));
    if (!inArgument) {
      EXPECT_EQ(Made(Api::SetWindowProc).window, Handle(c.asWindows));
      EXPECT_EQ(sim::WindowProc(window), &QVP_wndProc);
    }
    EXPECT_EQ(MadeFirst(Api::FullWindowHandle).window, Handle(c.handle))
        << "the window resolved from the number as the module made it";
    EXPECT_TRUE(Serves(Handle(c.asWindows))) << "the window the number names";

    // Notifications of a command string go to the same handle.
    Block command("MCI ", "play QVanimation notify", 0);
    CallWithWindow(command, c.named);
    EXPECT_EQ(Made(Api::SendMciString).window, Handle(c.handle));
    sim::ClearCalls();
  }

  // Served as 64-bit Windows passes the window, and as the simulation does.
  const int updates = DeviceOf(VideoId()).updates;
  EXPECT_EQ(QVP_wndProc(Handle(c.asWindows), kWmPaint, 0, 0), sim::HostResult(kWmPaint));
  sim::SendMessage(window, kWmPaint);
  EXPECT_EQ(DeviceOf(VideoId()).updates, updates + 2) << "both paints redrew the video";

  sim::DestroyWindow(window);
  EXPECT_EQ(VideoClip(), nullptr) << "the clip closes with its window";
  EXPECT_FALSE(Serves(Handle(c.asWindows))) << "the dead window is served";
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, WindowNumbers,
    ::testing::Values(
        NumberCase{{"TopSixteenBitsSet"}, 0xFFFF1234u, 0xFFFF1234u, 0xFFFFFFFFFFFF1234u,
                   0xFFFFFFFFFFFF1234u},
        NumberCase{{"TopBitSet"}, 0x80A51234u, 0x80A51234u, 0xFFFFFFFF80A51234u,
                   0xFFFFFFFF80A51234u},
        NumberCase{{"TopBitClear"}, 0x7FA51234u, 0x7FA51234u, 0x000000007FA51234u,
                   0x000000007FA51234u},
        // A window named by its low 16 bits, the upper 16 bits 0 or 0xFFFF.
        NumberCase{{"Low16BitsOfATopBitWindow"}, 0xFFFF1234u, 0x00001234u, 0x0000000000001234u,
                   0xFFFFFFFFFFFF1234u},
        NumberCase{{"Low16BitsWithUpperBitsSet"}, 0x00A51234u, 0xFFFF1234u, 0xFFFFFFFFFFFF1234u,
                   0x0000000000A51234u}),
    CaseName<NumberCase>);

// --- The window procedure's answer ------------------------------------------

// An answer that only 64 bits hold: cut to its low 32 bits, sign- or
// zero-extended, it is another number.
constexpr LRESULT kWideAnswer = static_cast<LRESULT>(0x00007FF6D2345678u);

LRESULT AnswersWide(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  sim::HostWndProc(window, message, wParam, lParam);
  return kWideAnswer;
}

enum class Serving { Video, Orphaned, NotSubclassed };

struct AnswerCase : NamedCase {
  Serving serving;
  UINT message;
};

class WideAnswers : public VideoFixture, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(WideAnswers, GoBackWhole) {
  const AnswerCase& c = GetParam();
  HWND window = sim::CreateWindow(320, 240, AnswersWide);
  switch (c.serving) {
    case Serving::Video:
      Play("clip.avi", window);
      break;
    case Serving::Orphaned:
      Orphan("clip.avi", window);
      break;
    case Serving::NotSubclassed:
      sim::SetDefaultWindowProcResult(kWideAnswer);
      break;
  }

  const LRESULT result = QVP_wndProc(window, c.message, 0, 0);

  EXPECT_EQ(sim::Count(c.serving == Serving::NotSubclassed ? Api::DefaultWindowProc
                                                           : Api::CallWindowProcedure),
            1u);
  EXPECT_EQ(result, kWideAnswer) << "the whole answer goes back";
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WideAnswers,
    ::testing::Values(AnswerCase{{"VideoPaint"}, Serving::Video, kWmPaint},
                      AnswerCase{{"VideoSize"}, Serving::Video, kWmSize},
                      AnswerCase{{"VideoDestroy"}, Serving::Video, kWmDestroy},
                      AnswerCase{{"VideoOther"}, Serving::Video, kWmUser},
                      AnswerCase{{"OrphanedOther"}, Serving::Orphaned, kWmUser},
                      AnswerCase{{"OrphanedDestroy"}, Serving::Orphaned, kWmDestroy},
                      AnswerCase{{"NotSubclassed"}, Serving::NotSubclassed, kWmUser}),
    CaseName<AnswerCase>);

}  // namespace
