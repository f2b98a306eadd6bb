// Ordinary host actions, under Wine against the real winmm and user32: the
// host unloads the module, replays a clip with window 0, closes the clip by a
// command string, subclasses its window itself, names a dead window by its
// full handle, makes a wave request from a message sent while "SWAV" waits,
// calls from more than one thread, names a window by each of its names,
// unloads and reloads the module with clips open, and asks for the video in
// one window from a WM_ACTIVATE that comes while it goes into another. Each
// scenario runs in a host process of its own (tools/host_actions.cpp) with a
// time limit, so that a crash or a hang fails its test and not the suite; the
// host reports what it found as "key value" lines and the test asserts on
// them and on how it ended.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "wine_mci_direct.h"
#include "wine_support.h"

namespace {

// A scenario takes a few seconds; one that hangs is cut off at this limit,
// far below the suite's CTest TIMEOUT even when several hang.
constexpr DWORD kScenarioLimitMs = 90000;
constexpr DWORD kCutOff = 0xC0DE;  // the exit code of a host that was ended

// What host_actions.exe ran and reported: one "key value" line per finding.
struct Outcome : ProgramRun {
  std::map<std::string, std::string> found;

  std::string at(const std::string& key) const {
    const auto entry = found.find(key);
    return entry == found.end() ? "(not reached)" : entry->second;
  }
};

// Runs host_actions.exe for `scenario`.
Outcome RunScenario(const std::string& scenario) {
  Outcome outcome;
  static_cast<ProgramRun&>(outcome) =
      RunProgram("\"" + ProgramFolder() + "host_actions.exe\" " + scenario, kScenarioLimitMs, kCutOff);
  std::size_t start = 0;
  while (start < outcome.output.size()) {
    std::size_t end = outcome.output.find('\n', start);
    if (end == std::string::npos) end = outcome.output.size();
    std::string line = outcome.output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t space = line.find(' ');
    if (space != std::string::npos) outcome.found[line.substr(0, space)] = line.substr(space + 1);
    start = end + 1;
  }
  return outcome;
}

std::string Unquoted(const std::string& text) {
  return text.size() >= 2 && text.front() == '"' && text.back() == '"' ? text.substr(1, text.size() - 2) : text;
}

// One more than a count the host reported, which may be "(not reached)".
std::string OneMore(const std::string& count) {
  if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos) return count + " + 1";
  return std::to_string(std::stoul(count) + 1);
}

// Each test runs one scenario; on a failure the host's whole report follows.
class HostActions : public ::testing::Test {
 protected:
  const Outcome& Run(const std::string& scenario) {
    scenario_ = scenario;
    outcome_ = RunScenario(scenario);
    return outcome_;
  }
  std::string at(const std::string& key) const { return outcome_.at(key); }

  // The host process ended by itself, normally, at the scenario's end.
  void ExpectLived() const {
    ASSERT_TRUE(outcome_.started) << outcome_.output;
    EXPECT_TRUE(outcome_.finished) << "the host hung: ended after " << kScenarioLimitMs / 1000 << " s";
    if (outcome_.finished) {
      EXPECT_EQ(outcome_.exitCode, 0u) << std::hex << "the host process ended with 0x" << outcome_.exitCode;
    }
    EXPECT_EQ(at("done"), "yes") << "the scenario did not reach its end";
  }

  void TearDown() override {
    if (HasFailure()) {
      std::printf("host_actions %s reported (%s, exit code 0x%lx):\n%s\n", scenario_.c_str(),
                  outcome_.finished ? "ended" : "cut off", static_cast<unsigned long>(outcome_.exitCode),
                  outcome_.output.c_str());
    }
  }

 private:
  std::string scenario_;
  Outcome outcome_;
};

template <typename Case>
class HostActionsWith : public HostActions, public ::testing::WithParamInterface<Case> {};

struct Named {
  const char* name;
  const char* scenario;
};
void PrintTo(const Named& c, std::ostream* out) { *out << c.name; }
std::string NameOf(const ::testing::TestParamInfo<Named>& info) { return info.param.name; }

// ---------------------------------------------------------------------------
// The host unloads the module while a window runs its procedure

// The module has taken a reference on itself when it subclassed W, so the
// host's FreeLibrary leaves it loaded and W's procedure mapped.
TEST_F(HostActions, FreeLibraryWhileAWindowIsSubclassedLeavesTheHostAlive) {
  Run("unload_while_subclassed");
  ExpectLived();
  ASSERT_EQ(at("play"), "0");
  ASSERT_EQ(at("procedure"), "module");
  EXPECT_EQ(at("freed"), "yes");
  EXPECT_EQ(at("stillLoaded"), "yes") << "the module is unloaded while W still runs its procedure";
  EXPECT_EQ(at("repainted"), "yes");
  EXPECT_EQ(at("resized"), "yes");
  EXPECT_EQ(at("sizesReachingTheHost"), "1");
  EXPECT_EQ(at("probe"), "reached");
  EXPECT_EQ(at("destroyed"), "yes");
  EXPECT_EQ(at("openAfterDestroy"), at("openBefore")) << "W's end did not close its clip";
  EXPECT_EQ(at("loadedAgain"), "yes");
  EXPECT_EQ(at("nextPlay"), "0");
  EXPECT_EQ(at("nextShowsItsClip"), "yes");
  EXPECT_EQ(at("openAtTheEnd"), at("openBefore"));
}

// ---------------------------------------------------------------------------
// A replay with window 0 of the clip shown in W, then W destroyed

// W keeps being served while the clip shows in it, so its end closes the
// clip: nothing draws into the window that next takes W's 16 bits, and the
// next request opens the clip anew in a pop-up of its own.
TEST_F(HostActions, AWindow0ReplayKeepsServingWAndWsEndClosesTheClip) {
  Run("window0_replay_then_destroy");
  ExpectLived();
  ASSERT_EQ(at("first"), "0");
  ASSERT_EQ(at("procedureAfterFirst"), "module");
  ASSERT_EQ(at("firstShowsRed"), "yes") << "blue_then_red.avi never reached its red part";

  EXPECT_EQ(at("replay"), "0");
  EXPECT_EQ(at("replayError"), "");
  EXPECT_EQ(at("procedureAfterReplay"), "module") << "the replay took W's subclass off";
  EXPECT_EQ(at("replayShowsBlueInW"), "yes") << "the replay did not play again from the start in W";
  EXPECT_EQ(at("probe"), "reached");

  EXPECT_EQ(at("openAfterDestroy"), at("openBefore")) << "the clip stayed open for the dead window";
  EXPECT_EQ(at("modeAfterDestroy").rfind("error ", 0), 0u)
      << "QVanimation still answers: " << at("modeAfterDestroy");

  ASSERT_EQ(at("slotTaken"), "yes") << "no new window took W's low 16 bits: the scenario could not be set up";
  EXPECT_EQ(at("takerDrawnInto"), "no") << "the video drew into the window that took W's 16 bits";
  EXPECT_EQ(at("takerProcedure"), "own");

  EXPECT_EQ(at("next"), "0");
  EXPECT_EQ(at("nextError"), "");
  EXPECT_EQ(at("nextShownInAWindow"), "yes");
  EXPECT_EQ(at("nextShownInTheDeadWindowsBits"), "no") << "the next request replayed the clip for the dead W";
  EXPECT_EQ(at("nextShownInAPopUp"), "yes") << "the clip was not opened anew in its own pop-up";
  EXPECT_EQ(at("openWhileNextPlays"), OneMore(at("openBefore")));
  EXPECT_EQ(at("openAtTheEnd"), at("openBefore"));
}

// ---------------------------------------------------------------------------
// The host closes the clip itself, then resizes W

// With no clip open to refit, each WM_SIZE reaches the host's procedure and
// leaves the kept texts as they were.
using CloseThenResize = HostActionsWith<Named>;

TEST_P(CloseThenResize, EveryWmSizeReachesTheHostAndTheKeptTextsStay) {
  Run(GetParam().scenario);
  ExpectLived();
  ASSERT_EQ(at("play"), "0");
  ASSERT_EQ(at("procedure"), "module");
  ASSERT_EQ(at("closeError"), "");
  ASSERT_EQ(at("openAfterClose"), "0") << "the command string did not close the clip";
  ASSERT_EQ(at("aTextIsKept"), "yes") << "the command left no text to keep";

  EXPECT_EQ(at("sizesReachingTheHost"), "2") << "WM_SIZE was kept from the host's own procedure";
  EXPECT_EQ(at("returnAfter"), at("returnBefore")) << "a resize overwrote the kept return text";
  EXPECT_EQ(at("errorAfter"), at("errorBefore")) << "a resize overwrote the kept error text";
  EXPECT_EQ(at("probe"), "reached");
  EXPECT_EQ(at("openAtTheEnd"), "0");
}

INSTANTIATE_TEST_SUITE_P(HostActions, CloseThenResize,
                         ::testing::Values(Named{"AfterAFailedCommand", "close_then_resize_after_a_failed_command"},
                                           Named{"AfterAQuery", "close_then_resize_after_a_query"}),
                         NameOf);

// ---------------------------------------------------------------------------
// The value the entry returns

// With the built-in string service, what the clip-name step leaves: the
// position of the text's last non-space character, the clip name's length
// when the text is just the name.
TEST_F(HostActions, TheEntryReturnsWhatTheClipNameStepLeft) {
  Run("return_values");
  ExpectLived();
  EXPECT_EQ(at("modeBeforeWhilePlaying"), "playing");
  EXPECT_EQ(at("modeBeforeAfterItsEnd"), "stopped");
  struct Row {
    const char* key;
    const char* request;
  };
  const Row rows[] = {
      {"awavFirst", "AWAV tone_a.wav, the first"},
      {"awavWhilePlaying", "AWAV tone_a.wav while it plays"},
      {"awavAfterItsEnd", "AWAV tone_a.wav after its end"},
      {"awavAnotherClip", "AWAV tone_long.wav, another clip"},
      {"aaviWindow0First", "AAVI red.avi with window 0, the first"},
      {"aaviWindow0Replay", "AAVI red.avi with window 0, a replay"},
  };
  for (const Row& row : rows) {
    const std::string key = row.key;
    EXPECT_EQ(at(key + ".status"), "0") << row.request << ": MCIE \"" << at(key + ".error") << "\""
                                        << NoSinkHint(at(key + ".error"));
    EXPECT_EQ(at(key + ".returned"), at(key + ".nameLength")) << row.request;
  }
  EXPECT_EQ(at("openAtTheEnd"), "0");
}

// ---------------------------------------------------------------------------
// The host subclasses W after the module did

// A later "AAVI" into V leaves the host's subclass on W and the module's
// procedure in W's chain, passing W's messages on; so does the host taking
// its subclass off again.
using HostSubclass = HostActionsWith<Named>;

TEST_P(HostSubclass, SurvivesAnAaviIntoAnotherWindowAndTheChainReachesWsProcedure) {
  Run(GetParam().scenario);
  ExpectLived();
  ASSERT_EQ(at("first"), "0");
  ASSERT_EQ(at("procedureAfterFirst"), "module");
  ASSERT_EQ(at("hostDisplaced"), "module");
  ASSERT_EQ(at("second"), "0");

  EXPECT_EQ(at("procedureOfW"), "subclass") << "the request for V took the host's subclass off W";
  EXPECT_EQ(at("procedureOfV"), "module");
  EXPECT_EQ(at("probeW"), "reached");
  EXPECT_EQ(at("probeWReachedTheSubclass"), "1");
  EXPECT_EQ(at("probeV"), "reached");

  EXPECT_EQ(at("procedureOfWWithoutTheSubclass"), "module");
  EXPECT_EQ(at("probeWWithoutTheSubclass"), "reached") << "the module's procedure no longer passes W's messages on";
  EXPECT_EQ(at("probeWWithoutTheSubclassReachedTheSubclass"), "0");

  EXPECT_EQ(at("wDestroyed"), "yes");
  EXPECT_EQ(at("openAfterWGone"), OneMore(at("openBefore"))) << "W's end touched V's clip";
  EXPECT_EQ(at("probeVAfterWGone"), "reached");
  EXPECT_EQ(at("openAtTheEnd"), at("openBefore"));
}

INSTANTIATE_TEST_SUITE_P(HostActions, HostSubclass,
                         ::testing::Values(Named{"TheSameClipInV", "host_subclass_same_clip_in_v"},
                                           Named{"AnotherClipInV", "host_subclass_another_clip_in_v"}),
                         NameOf);

// ---------------------------------------------------------------------------
// A dead window named by its full handle

// After a new window took the dead one's low 16 bits: the client area of the
// full handle cannot be read, so status 5, no error text, nothing drawn.
using DeadFullHandle = HostActionsWith<Named>;

TEST_P(DeadFullHandle, GivesStatus5AndDrawsIntoNoOtherWindow) {
  Run(GetParam().scenario);
  ExpectLived();
  ASSERT_EQ(at("fullHandle"), "yes");
  ASSERT_EQ(at("slotTaken"), "yes") << "no new window took the dead window's low 16 bits: the scenario "
                                       "could not be set up";
  EXPECT_EQ(at("status"), "5");
  EXPECT_EQ(at("error"), "\"\"");
  EXPECT_EQ(at("takerDrawnInto"), "no") << "the video drew into the window that took the dead one's 16 bits";
  EXPECT_EQ(at("takerProcedure"), "own");
  EXPECT_EQ(at("openAfter"), at("openBefore"));
  EXPECT_EQ(at("probeTaker"), "reached");
  EXPECT_EQ(at("openAtTheEnd"), at("openBefore"));
}

INSTANTIATE_TEST_SUITE_P(HostActions, DeadFullHandle,
                         ::testing::Values(Named{"Aavi", "dead_full_handle_aavi"},
                                           Named{"Savi", "dead_full_handle_savi"}),
                         NameOf);

// The bits gone to the message-only window of winmm's device thread, which
// the first wave play makes: "SAVI" with the dead full handle answers.
TEST_F(HostActions, DeadFullHandleWhoseBitsWinmmsWindowTookGivesStatus5) {
  Run("dead_full_handle_of_winmms_window");
  ExpectLived();
  ASSERT_EQ(at("fullHandle"), "yes");
  ASSERT_EQ(at("wave"), "0") << "MCIE \"" << at("waveError") << "\"" << NoSinkHint(at("waveError"));
  ASSERT_EQ(at("winmmTookTheBits"), "yes")
      << "winmm's window did not take the dead window's low 16 bits: the scenario could not be set up";
  EXPECT_EQ(at("status"), "5");
  EXPECT_EQ(at("error"), "\"\"");
}

// ---------------------------------------------------------------------------
// A request nested in a waiting "SWAV"

// Another thread sends the screen window a message while "SWAV" waits, and
// its handler makes a request. A wave request answers at once that the wave
// clip is still playing; anything else still runs (a video, here). The
// "SWAV" ends as usual.
struct NestedCase {
  const char* name;
  const char* scenario;
  const char* status;
  const char* errorSays;  // null: no error text
  const char* openAfter;  // MCI devices open after the nested request
};
void PrintTo(const NestedCase& c, std::ostream* out) { *out << c.name; }

using NestedInSwav = HostActionsWith<NestedCase>;

TEST_P(NestedInSwav, IsAnsweredAndTheSwavEndsNormally) {
  const NestedCase& c = GetParam();
  Run(c.scenario);
  ExpectLived();
  ASSERT_EQ(at("nested.duringSwav"), "yes") << "the message did not arrive while \"SWAV\" waited: the scenario "
                                               "could not be set up";
  EXPECT_EQ(at("nested.ran"), "yes");
  EXPECT_EQ(at("nested.status"), c.status) << "MCIE " << at("nested.error");
  if (c.errorSays != nullptr) {
    EXPECT_NE(at("nested.error").find(c.errorSays), std::string::npos) << "MCIE " << at("nested.error");
  } else {
    EXPECT_EQ(at("nested.error"), "\"\"");
  }
  EXPECT_EQ(at("nested.openAfter"), c.openAfter);
  EXPECT_EQ(at("outer"), "0") << "MCIE " << at("outerError") << NoSinkHint(Unquoted(at("outerError")));
  EXPECT_EQ(at("probe"), "reached");
  EXPECT_EQ(at("after"), "0") << "a wave request after the nested one failed";
  EXPECT_EQ(at("openAtTheEnd"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    HostActions, NestedInSwav,
    ::testing::Values(NestedCase{"Awav", "nested_awav_in_swav", "2", "still playing", "1"},
                      NestedCase{"Swav", "nested_swav_in_swav", "2", "still playing", "1"},
                      NestedCase{"AaviStillRuns", "nested_aavi_in_swav", "0", nullptr, "2"}),
    [](const ::testing::TestParamInfo<NestedCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Requests from more than one thread

// MCI ties the wave device to the worker that opened it: the GUI thread's
// request fails without hanging, and the module keeps the worker's device,
// which the worker can replay and close.
TEST_F(HostActions, AWaveFromAWorkerThenTheGuiThreadLeavesNoRequestFailing) {
  Run("wave_from_a_worker_then_the_gui_thread");
  ExpectLived();
  ASSERT_EQ(at("workerFirst"), "0") << "MCIE " << at("workerFirstError")
                                    << NoSinkHint(Unquoted(at("workerFirstError")));
  EXPECT_EQ(at("gui"), "2");
  EXPECT_EQ(at("workerAgain"), "0") << "the module forgot the worker's device: MCIE " << at("workerAgainError");
  EXPECT_EQ(at("workerClose"), "0");
  EXPECT_EQ(at("workerCloseError"), "\"\"");
  EXPECT_EQ(at("openAfterTheWorkersClose"), at("openBefore"));
  EXPECT_EQ(at("guiAfterTheWorkersClose"), "0") << "MCIE " << at("guiAfterTheWorkersCloseError");
  EXPECT_EQ(at("openWhileGuiPlays"), OneMore(at("openBefore")));
  EXPECT_EQ(at("openAtTheEnd"), at("openBefore"));
}

// A window another GUI thread owns cannot be used for the video: status 5,
// and no device is left open.
TEST_F(HostActions, AnAaviIntoAWindowOfAnotherGuiThreadGivesStatus5) {
  Run("window_of_another_thread");
  ExpectLived();
  ASSERT_EQ(at("otherThreadsWindow"), "yes");
  EXPECT_EQ(at("play"), "5") << "MCIE " << at("playError");
  EXPECT_EQ(at("openAfterPlay"), at("openBefore")) << "a device was left open";
  EXPECT_EQ(at("procedure"), "own") << "the other thread's window was subclassed";
  EXPECT_EQ(at("probe"), "reached");
  EXPECT_EQ(at("otherThreadEnded"), "yes");
  EXPECT_EQ(at("openAfterItsWindowWent"), at("openBefore"));
  EXPECT_EQ(at("next"), "0") << "MCIE " << at("nextError");
  EXPECT_EQ(at("nextShowsItsClip"), "yes");
  EXPECT_EQ(at("openAtTheEnd"), at("openBefore"));
}

// ---------------------------------------------------------------------------
// A window, however the host names it

// W by its full handle, the host's subclass on W, then W by its low 16 bits:
// the module finds its procedure already in W's chain and puts none above
// the host's, which passes W's messages on to it. Were it put above, W's
// next message would go round the two until the stack overflowed.
TEST_F(HostActions, W16BitsAfterTheHostsSubclassPutsNoSecondProcedureAboveIt) {
  Run("endless_chain");
  ExpectLived();
  ASSERT_EQ(at("first"), "0");
  ASSERT_EQ(at("procedureAfterFirst"), "module");
  ASSERT_EQ(at("hostDisplaced"), "module");
  EXPECT_EQ(at("second"), "0");
  EXPECT_EQ(at("secondError"), "\"\"");
  EXPECT_EQ(at("procedureAfterSecond"), "subclass") << "the module put its procedure above the host's";
  EXPECT_EQ(at("probe"), "reached");
  EXPECT_EQ(at("showsItsClip"), "yes");
  EXPECT_EQ(at("sizesReachingTheHost"), "1");
  EXPECT_EQ(at("openAtTheEnd"), at("openBefore")) << "W's end did not close its clip";
}

// Ten windows subclassed by the host after the module, each left for the
// next: every one keeps the host's procedure and the module's below it.
TEST_F(HostActions, TenWindowsTheHostSubclassedAfterTheModuleAllKeepTheHostsProcedure) {
  Run("tenth_window");
  ExpectLived();
  ASSERT_EQ(at("statuses"), "0 0 0 0 0 0 0 0 0 0 0");
  ASSERT_EQ(at("displaced"), "module module module module module module module module module module ");
  EXPECT_EQ(at("procedures"), "subclass subclass subclass subclass subclass subclass subclass subclass "
                              "subclass subclass ")
      << "a window lost the host's subclass";
  EXPECT_EQ(at("probes"), "reached reached reached reached reached reached reached reached reached reached ");
  EXPECT_EQ(at("procedureOfTheEleventh"), "module");
  EXPECT_EQ(at("openWhileTheEleventhPlays"), OneMore(at("openBefore")));
  EXPECT_EQ(at("openAtTheEnd"), at("openBefore"));
}

// W by its full handle, its low 16 bits and those with 0xFFFF above, in
// turn, with a replay by window 0, another clip, resizes and repaints: each
// request plays in W and keeps it served, and W's end closes the clip.
TEST_F(HostActions, WByEachOfItsNamesInTurnIsOneWindowToItsEnd) {
  Run("mixed_names");
  ExpectLived();
  for (const char* step : {"full", "low16", "highOnes", "window0", "low16Another", "fullAgain", "highOnesAnother"}) {
    const std::string key = step;
    EXPECT_EQ(at(key + ".status"), "0") << step << ": MCIE " << at(key + ".error");
    EXPECT_EQ(at(key + ".procedure"), "module") << step;
    EXPECT_EQ(at(key + ".probe"), "reached") << step;
    EXPECT_EQ(at(key + ".shows"), "yes") << step << ": the clip does not show in W";
    EXPECT_EQ(at(key + ".sizes"), "1") << step << ": the WM_SIZE did not reach W's own procedure once";
  }
  EXPECT_EQ(at("openBeforeTheEnd"), OneMore(at("openBefore")));
  EXPECT_EQ(at("openAtTheEnd"), at("openBefore")) << "W's end left the clip open";
  EXPECT_EQ(at("modeAfterTheEnd").rfind("error ", 0), 0u) << "QVanimation still answers: " << at("modeAfterTheEnd");
}

// ---------------------------------------------------------------------------
// The host unloads the module with clips open, then loads it again

// The module has taken a reference on itself when it opened its first clip:
// the host's FreeLibrary leaves it loaded with its record of the clips, and
// after the LoadLibrary each kind replays and opens another clip.
TEST_F(HostActions, AReloadWithAWaveAndAPopUpVideoOpenPlaysBoth) {
  Run("reload_with_a_wave_and_a_pop_up_open");
  ExpectLived();
  ASSERT_EQ(at("wave"), "0") << "MCIE " << at("waveError") << NoSinkHint(Unquoted(at("waveError")));
  ASSERT_EQ(at("video"), "0") << "MCIE " << at("videoError");
  ASSERT_EQ(at("openWhileTheyPlay"), OneMore(OneMore(at("openBefore"))));
  EXPECT_EQ(at("freed"), "yes");
  EXPECT_EQ(at("stillLoaded"), "yes") << "the module unloaded while it held open devices";
  ASSERT_EQ(at("loadedAgain"), "yes");
  for (const char* key : {"waveReplay", "videoReplay", "waveAnother", "videoAnother"}) {
    const std::string k = key;
    EXPECT_EQ(at(k), "0") << key << ": MCIE " << at(k + "Error") << NoSinkHint(Unquoted(at(k + "Error")));
    EXPECT_EQ(at(k + "Mode"), "playing") << key;
  }
  EXPECT_EQ(at("openAfterTheReload"), OneMore(OneMore(at("openBefore"))));
  EXPECT_EQ(at("openAtTheEnd"), at("openBefore"));
}

// ---------------------------------------------------------------------------
// A request from the host's WM_ACTIVATE handler inside the module's MCI_WINDOW

// The video leaves its pop-up for screen B: the screen Windows activates as
// MCI_WINDOW hides the pop-up asks, from its WM_ACTIVATE handler, for the
// clip in screen A. Whichever window the video driver keeps (Wine 8's keeps
// B, the outer command's), that window runs the module's procedure and the
// other its own, the video follows that window's client area when it grows,
// and the clip goes with it. (Before, the module took the video for A's:
// B's refit measured A.)
TEST_F(HostActions, AnAaviFromWmActivateInsideTheWindowStepLeavesTheVideoServedWhereItShows) {
  Run("aavi_from_wm_activate_in_the_window_step");
  ExpectLived();
  ASSERT_EQ(at("popUp"), "0");
  ASSERT_EQ(at("nested.ran"), "yes") << "no screen got WM_ACTIVATE inside the request";
  EXPECT_EQ(at("nested.status"), "0");
  const bool inB = at("shownIn") == "B";
  ASSERT_TRUE(inB || at("shownIn") == "A") << "the video shows in " << at("shownIn");
  // The outer request goes on only while the video shows in its window.
  EXPECT_EQ(at("outer"), inB ? "0" : "5");
  EXPECT_EQ(at("procedureOfA"), inB ? "own" : "module");
  EXPECT_EQ(at("procedureOfB"), inB ? "module" : "own");
  EXPECT_EQ(at("probeA"), "reached");
  EXPECT_EQ(at("probeB"), "reached");
  EXPECT_EQ(at("destination"), at("clientOfItsWindow")) << "the refit measured another window";
  EXPECT_EQ(at("openAfterItsWindowWent"), at("openBefore")) << "the clip outlived its window";
  EXPECT_EQ(at("probeOther"), "reached");
  EXPECT_EQ(at("openAtTheEnd"), at("openBefore"));
}

}  // namespace
