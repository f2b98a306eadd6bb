#include "clip_probe.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "clip_media.h"
#include "codec_list.h"
#include "message_pump.h"
#include "probe_window.h"
#include "text_out.h"

namespace {

using qvhost::ClipFacts;
using qvhost::Frame;
using qvhost::Kind;
using qvhost::Sounding;

// The headers are at the start of the file: an AVI's "hdrl" list, a
// wave's format; what follows them is not read.
constexpr DWORD kHeaderBytes = 256 * 1024;

// A number MCI answered; none when the text is not one.
std::optional<long> NumberIn(const std::string& text) {
  const std::size_t digits = text.compare(0, 1, "-") == 0 ? 1 : 0;
  if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos) {
    return std::nullopt;
  }
  return std::strtol(text.c_str(), nullptr, 10);
}

// MCI opens a clip denying others the right to write it, and answers "cannot
// find the file" when it may not; Windows says why.
std::string ReadabilityNote(const std::string& name) {
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return "";
  }
  const DWORD error = GetLastError();
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "the file is in use by another program";
    case ERROR_ACCESS_DENIED:
      return "access to the file is denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "the file is gone";
    case ERROR_INVALID_NAME:
      return "the name holds a character that Windows does not allow in file names";
    default:
      return "Windows cannot open the file either (error " + std::to_string(error) + ")";
  }
}

void ReadHeaders(const std::string& name, ClipFacts* facts) {
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size{};
  std::vector<unsigned char> bytes(kHeaderBytes);
  DWORD read = 0;
  const bool ok =
      GetFileSizeEx(file, &size) && ReadFile(file, bytes.data(), kHeaderBytes, &read, nullptr);
  CloseHandle(file);
  if (!ok) return;
  facts->fileBytes = static_cast<std::uint64_t>(size.QuadPart);
  facts->content = qvhost::SniffContent(bytes.data(), read, *facts->fileBytes);
  if (const auto form = qvhost::ReadRiffForm(bytes.data(), read, *facts->fileBytes)) {
    facts->hasRiff = true;
    facts->riff = *form;
  }
  if (const auto avi = qvhost::ReadAviHeader(bytes.data(), read)) {
    facts->hasAvi = true;
    facts->avi = *avi;
  }
  if (const auto wave = qvhost::ReadWaveHeader(bytes.data(), read)) {
    facts->hasWave = true;
    facts->wave = *wave;
  }
}

// The wave's shape from its samples, as far as the file holds them, or why
// none is drawn: a media line.
std::string EnvelopeOf(const std::string& name, const ClipFacts& facts) {
  const std::string unreadable =
      qvhost::EnvelopeUnreadable(facts.hasWave ? facts.wave : qvhost::WaveHeader{});
  if (!unreadable.empty()) return qvhost::NoEnvelopeLine(unreadable);
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return qvhost::NoEnvelopeLine("qvhost cannot read the file (error " +
                                  std::to_string(GetLastError()) + ")");
  }
  qvhost::EnvelopeBuilder builder(facts.wave, qvhost::kEnvelopeColumns);
  LARGE_INTEGER start{};
  start.QuadPart = static_cast<LONGLONG>(facts.wave.dataOffset);
  std::uint64_t left = qvhost::WaveDataPresent(facts);
  bool ok = SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0;
  std::vector<unsigned char> block(64 * 1024);
  while (ok && left > 0) {
    const DWORD wanted = static_cast<DWORD>(std::min<std::uint64_t>(left, block.size()));
    DWORD read = 0;
    ok = ReadFile(file, block.data(), wanted, &read, nullptr) != 0;
    if (!ok || read == 0) break;
    builder.Add(block.data(), read);
    left -= read;
  }
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok) {
    return qvhost::NoEnvelopeLine("qvhost cannot read the file (error " + std::to_string(error) +
                                  ")");
  }
  return qvhost::EnvelopeLine(builder.Finish());
}

class Prober {
 public:
  Prober(const ModuleLink& module, bool quick, bool media)
      : module_(module), quick_(quick), media_(media) {}

  int Run(Kind kind, const std::string& name) {
    ReadHeaders(name, &facts_);
    Report();
    // Before the module is asked, which may crash the child.
    if (media_ && kind == Kind::kWave) Send(EnvelopeOf(name, facts_));
    if (!probe_.Create()) {
      std::fprintf(stderr, "qvhost: cannot create the window to check videos in (error %lu)\n",
                   GetLastError());
      return 2;
    }
    if (kind == Kind::kVideo) {
      CheckVideo(name);
    } else {
      CheckWave(name);
    }
    Report();
    Finish();
    facts_.finished = true;
    Report();
    return 0;
  }

 private:
  struct Reply {
    bool ok;
    std::string text;  // the return text, or MCI's error text
  };

  // All that is known so far; the parent keeps the last of each fact.
  void Report() { Send(qvhost::EncodeFacts(facts_)); }

  static void Send(const std::string& lines) {
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    std::fflush(stdout);
  }

  // What the window shows now, as the clip's frame `frame`.
  void SendCapture(const char* which, long frame) {
    const std::vector<unsigned char> pixels = probe_.Pixels();
    if (pixels.empty()) return;
    const bool header = facts_.hasAvi && facts_.avi.hasVideo;
    const long width = facts_.width.value_or(header ? facts_.avi.width : 0);
    const long height = facts_.height.value_or(header ? facts_.avi.height : 0);
    Send(qvhost::CaptureLine(
        which, qvhost::MakeCapture(pixels.data(), ProbeWindow::kWidth, ProbeWindow::kHeight, width,
                                   height, frame)));
  }

  // An "MCI " command string, then what MCI answered ("MCIR", "MCIE").
  Reply Mci(const std::string& command) {
    module_.Call("MCI ", NumberOf(probe_.handle()), command);
    const Answer error = module_.Call("MCIE", 0, "");
    if (!error.text.empty()) return {false, error.text};
    return {true, module_.Call("MCIR", 0, "").text};
  }

  std::optional<long> Number(const std::string& command) {
    const Reply reply = Mci(command);
    return reply.ok ? NumberIn(reply.text) : std::nullopt;
  }

  void Failed(const std::string& name) {
    facts_.mciText = Utf8OfAnsi(module_.Call("MCIE", 0, "").text);
    facts_.note = ReadabilityNote(name);
  }

  // Whether a codec of this PC decodes the frames, and which ones it has
  // when none does.
  void CheckCodec() {
    if (!facts_.hasAvi || !facts_.avi.hasVideo) return;
    facts_.codecInstalled = CodecInstalled(facts_.avi);
    if (!*facts_.codecInstalled) facts_.installedCodecs = InstalledVideoCodecs();
  }

  void CheckVideo(const std::string& name) {
    facts_.asked = true;
    probe_.Show();
    const Answer played = module_.Call("AAVI", NumberOf(probe_.handle()), name);
    facts_.status = played.status;
    videoOpen_ = played.status == 0;
    if (played.status != 0) {
      probe_.Hide();
      Failed(name);
      CheckCodec();
      return;
    }
    // Quiet at once (a clip may have sound), and back to the first frame.
    Mci("stop QVanimation wait");
    Mci("seek QVanimation to start wait");
    facts_.firstFrame = probe_.Repainted() ? Frame::kDrawn : Frame::kNotDrawn;
    if (media_ && facts_.firstFrame == Frame::kDrawn) SendCapture("first", 0);
    if (facts_.firstFrame == Frame::kNotDrawn) CheckCodec();

    Mci("set QVanimation time format frames");
    facts_.frames = Number("status QVanimation length");
    Mci("set QVanimation time format ms");
    facts_.lengthMs = Number("status QVanimation length");
    // "left top width height"; a top-down video has a negative height.
    const Reply source = Mci("where QVanimation source");
    long left, top, width, height;
    if (source.ok &&
        std::sscanf(source.text.c_str(), "%ld %ld %ld %ld", &left, &top, &width, &height) == 4) {
      facts_.width = width;
      facts_.height = height;
    }
    Report();
    if (!quick_) PlayToTheLastFrame();
    probe_.Hide();
  }

  // The AVI driver reads the clip's index as it opens it and stops where
  // it can read no further: a seek to the end lands on the last frame it
  // can show. Then the last half second plays up to it, as a screen would
  // see it end; not for a clip with a sound track, which would be heard
  // (Wine's driver plays it whatever "set ... audio all off" says).
  void PlayToTheLastFrame() {
    Mci("set QVanimation time format frames");
    Mci("seek QVanimation to end wait");
    facts_.lastFrame = Number("status QVanimation position");
    Report();
    if (!facts_.lastFrame || !facts_.frames || !facts_.lengthMs || *facts_.lengthMs <= 0) return;
    const long halfSecond = *facts_.frames * 500 / *facts_.lengthMs;
    if (halfSecond < 1 || *facts_.lastFrame < 1) return;  // a frame lasts longer: no play
    if (facts_.hasAvi && facts_.avi.hasSound) return;
    const long from = std::max(0L, *facts_.lastFrame - halfSecond);
    facts_.endPlayFrom = from;
    Report();
    Mci("play QVanimation from " + std::to_string(from) + " to " +
        std::to_string(*facts_.lastFrame) + " wait");
    facts_.endPlayFrame = Number("status QVanimation position");
    // As the play left the window: a repaint would draw no frame of its own
    // (the AVI driver paints what it decoded last).
    if (media_) SendCapture("last", facts_.endPlayFrame.value_or(*facts_.lastFrame));
  }

  void CheckWave(const std::string& name) {
    facts_.asked = true;
    const Answer played = module_.Call("AWAV", NumberOf(probe_.handle()), name);
    facts_.status = played.status;
    waveOpen_ = played.status == 0;
    Report();
    if (played.status != 0) {
      Failed(name);
      return;
    }
    facts_.sounding = AwaitSound();
    // A pause empties the device's queue at once; a stop alone would play
    // what is queued to the end first.
    Mci("pause QVwaveaudio");
    Mci("stop QVwaveaudio wait");

    Mci("set QVwaveaudio time format ms");
    facts_.lengthMs = Number("status QVwaveaudio length");
    facts_.channels = Number("status QVwaveaudio channels");
    facts_.bits = Number("status QVwaveaudio bitspersample");
    facts_.rate = Number("status QVwaveaudio samplespersec");
    Report();
    if (!quick_ && facts_.sounding == Sounding::kSounded) PlayTheEnd();
  }

  // The wave device reads the sound as it plays it and stops where the
  // file ends: its last 20 ms played to the length MCI gives reach that
  // length only when the file holds the whole sound. 20 ms reach the
  // speakers.
  void PlayTheEnd() {
    if (!facts_.lengthMs) return;
    const long from = std::max(0L, *facts_.lengthMs - 20);
    facts_.waveEndFrom = from;
    Report();
    Mci("play QVwaveaudio from " + std::to_string(from) + " to " +
        std::to_string(*facts_.lengthMs) + " wait");
    facts_.waveEndMs = Number("status QVwaveaudio position");
  }

  // Waits until the wave has begun to sound (its position has moved), or
  // the device has stopped by itself without playing it. A clip that has
  // already played to its end stands at its end, not at the start.
  Sounding AwaitSound() {
    const DWORD since = GetTickCount();
    for (;;) {
      const Reply mode = Mci("status QVwaveaudio mode");
      const std::optional<long> position = Number("status QVwaveaudio position");
      if (position.value_or(0) > 0) return Sounding::kSounded;
      if (!mode.ok || mode.text != "playing") return Sounding::kStoppedUnplayed;
      // Generous: only a device that never gets going waits this long.
      if (GetTickCount() - since > 10000) return Sounding::kNeverStarted;
      Sleep(1);
    }
  }

  // Closes the clips that are still open, as a screen would with command
  // strings, and counts the MCI devices open afterwards. The window goes
  // last: the module closes a video with its window, which would hide a
  // close missed here.
  void Finish() {
    if (videoOpen_) Mci("close QVanimation");
    if (waveOpen_) Mci("close QVwaveaudio");
    facts_.leftOpen = Number("sysinfo all quantity open");
    probe_.Destroy();
  }

  const ModuleLink& module_;
  const bool quick_;
  const bool media_;  // the report page's frames and shapes too
  ClipFacts facts_;
  ProbeWindow probe_;
  bool videoOpen_ = false;
  bool waveOpen_ = false;
};

}  // namespace

int ProbeClip(const ModuleLink& module, Kind kind, const std::string& name, bool quick,
              bool media) {
  Prober prober(module, quick, media);
  return prober.Run(kind, name);
}
