// The set-up under the Windows version that Wine reports, which the
// prefix's setting (HKCU\Software\Wine, value Version) chooses: what the
// module is told when it asks, and that its set-up completes on that.
// under_windows_version.sh names the setting in QVP_WINDOWS_VERSION; without
// it the run is under the prefix's default, a Windows of the NT family.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wine_support.h"

namespace {

// What GetVersionExA answers under each setting (Wine 8.0; a program
// without a manifest is told 6.2 under win10).
struct Setting {
  const char* name;
  DWORD platform;
  DWORD major;
  DWORD minor;
};
constexpr Setting kSettings[] = {
    {"win98", VER_PLATFORM_WIN32_WINDOWS, 4, 10},
    {"winxp", VER_PLATFORM_WIN32_NT, 5, 1},
    {"win7", VER_PLATFORM_WIN32_NT, 6, 1},
    {"win10", VER_PLATFORM_WIN32_NT, 6, 2},
};

// ---- What the module is told: its own import of GetVersionExA, pointed at a spy ----

using VersionQuery = BOOL(WINAPI*)(LPOSVERSIONINFOA);
VersionQuery realQuery = nullptr;
int queries = 0;
OSVERSIONINFOA told{};

BOOL WINAPI SpyQuery(LPOSVERSIONINFOA info) {
  const BOOL result = realQuery(info);
  ++queries;
  told = *info;
  return result;
}

// Points the slot of the module's import address table that holds `dll`'s
// `function` at `replacement`; returns what the slot held, null if none.
void* RedirectImport(HMODULE module, const char* dll, const char* function, void* replacement) {
  auto* base = reinterpret_cast<unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       entry->Name != 0; ++entry) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* named = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(named->Name), function) != 0) continue;
      DWORD protection = 0;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
      void* held = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      return held;
    }
  }
  return nullptr;
}

const char* SettingName() { return std::getenv("QVP_WINDOWS_VERSION"); }

const Setting* ExpectedSetting() {
  const char* name = SettingName();
  if (name == nullptr) return nullptr;
  for (const Setting& setting : kSettings) {
    if (std::strcmp(setting.name, name) == 0) return &setting;
  }
  return nullptr;
}

}  // namespace

// The first call asks once; "CENV" leaves the set-up to be repeated, so the
// next call asks again; the full set-up asks once more and never after.
TEST(SetUp, TheModuleIsToldTheSettingsWindowsAndCompletesItsSetUp) {
  const char* name = SettingName();
  const Setting* expected = ExpectedSetting();
  ASSERT_TRUE(name == nullptr || expected != nullptr) << "no such setting: " << name;

  realQuery = reinterpret_cast<VersionQuery>(RedirectImport(
      LoadModule().handle, "kernel32.dll", "GetVersionExA", reinterpret_cast<void*>(&SpyQuery)));
  ASSERT_NE(realQuery, nullptr) << "the module does not import GetVersionExA from kernel32";

  struct Step {
    const char* code;
    int queriesAfter;
  };
  for (const Step& step : {Step{"CENV", 1}, Step{"CENV", 2}, Step{"RESZ", 3}, Step{"RESZ", 3},
                           Step{"CENV", 3}}) {
    EXPECT_EQ(Request(step.code).status(), 0u) << step.code;
    EXPECT_EQ(queries, step.queriesAfter) << step.code;
  }

  std::printf("setting %s: the module was told platform %lu, version %lu.%lu, build %lu\n",
              name == nullptr ? "(the prefix's default)" : name, told.dwPlatformId,
              told.dwMajorVersion, told.dwMinorVersion, told.dwBuildNumber);
  if (expected == nullptr) {
    EXPECT_EQ(told.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  } else {
    EXPECT_EQ(told.dwPlatformId, expected->platform);
    EXPECT_EQ(told.dwMajorVersion, expected->major);
    EXPECT_EQ(told.dwMinorVersion, expected->minor);
  }
}
