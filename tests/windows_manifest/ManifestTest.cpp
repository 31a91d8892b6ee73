// The application manifest linked into Ostrane.exe, read back through the
// system's resource functions as the loader finds it.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string ManifestOf(const wchar_t* program) {
  HMODULE module = LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return {};
  std::string text;
  // Resource 1 is the one the loader reads for the process.
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)))
    if (const void* bytes = LockResource(LoadResource(module, found)))
      text.assign(static_cast<const char*>(bytes), SizeofResource(module, found));
  FreeLibrary(module);
  return text;
}

// Every value the attribute (or, for "", the text) of the element has
// wherever the element appears.
std::vector<std::string> Values(const std::string& xml, const std::string& element, const std::string& attribute) {
  std::vector<std::string> values;
  for (size_t at = xml.find("<" + element); at != std::string::npos; at = xml.find("<" + element, at + 1)) {
    const char after = xml[at + 1 + element.size()];
    if (after != ' ' && after != '\n' && after != '>' && after != '/') continue;
    const size_t end = xml.find('>', at);
    const std::string tag = xml.substr(at, end - at);
    if (attribute.empty()) {
      values.push_back(xml.substr(end + 1, xml.find('<', end) - end - 1));
      continue;
    }
    for (const char* space : {" ", "\n"}) {
      const size_t name = tag.find(space + attribute + "=\"");
      if (name == std::string::npos) continue;
      const size_t value = name + attribute.size() + 3;
      values.push_back(tag.substr(value, tag.find('"', value) - value));
    }
  }
  return values;
}

bool Has(const std::vector<std::string>& values, const std::string& value) {
  for (const std::string& v : values)
    if (v == value) return true;
  return false;
}

}  // namespace

TEST(Manifest, DeclaresStylesDpiAwarenessCodePageAndSystems) {
  const std::string manifest = ManifestOf(OSTRANE_EXE);
  ASSERT_FALSE(manifest.empty()) << "Ostrane.exe has no manifest resource";
  struct TEntry {
    const char* Element;
    const char* Attribute;
    const char* Value;
  };
  const TEntry entries[] = {
      {"assemblyIdentity", "name", "Ostrane"},
      {"assemblyIdentity", "version", "1.0.1.2"},
      // Common Controls 6: the system's visual styles.
      {"assemblyIdentity", "name", "Microsoft.Windows.Common-Controls"},
      {"assemblyIdentity", "version", "6.0.0.0"},
      {"assemblyIdentity", "publicKeyToken", "6595b64144ccf1df"},
      {"requestedExecutionLevel", "level", "asInvoker"},
      // Each setting is read only in its own namespace.
      {"dpiAware", "", "true/pm"},
      {"dpiAware", "xmlns", "http://schemas.microsoft.com/SMI/2005/WindowsSettings"},
      {"dpiAwareness", "", "PerMonitorV2, PerMonitor"},
      {"dpiAwareness", "xmlns", "http://schemas.microsoft.com/SMI/2016/WindowsSettings"},
      {"activeCodePage", "", "UTF-8"},
      {"activeCodePage", "xmlns", "http://schemas.microsoft.com/SMI/2019/WindowsSettings"},
      // Windows 10 and 11, 8.1, 8, 7.
      {"supportedOS", "Id", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"},
      {"supportedOS", "Id", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"},
      {"supportedOS", "Id", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"},
      {"supportedOS", "Id", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"},
  };
  for (const TEntry& entry : entries)
    EXPECT_TRUE(Has(Values(manifest, entry.Element, entry.Attribute), entry.Value))
        << entry.Element << " " << entry.Attribute << " is not " << entry.Value << " in\n"
        << manifest;
}
