#include "platform/controls/Dialogs.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

}  // namespace

std::vector<TFileFilter> ParseFileFilter(const std::string& filter) {
  std::vector<TFileFilter> filters;
  if (filter.empty()) return filters;
  std::vector<std::string> parts = Split(filter, '|');
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    TFileFilter entry{parts[i], {}};
    for (std::string& pattern : Split(parts[i + 1], ';'))
      if (!pattern.empty()) entry.Patterns.push_back(std::move(pattern));
    filters.push_back(std::move(entry));
  }
  return filters;
}

std::string ToolkitFilter(const TFileFilter& filter) {
  // The toolkit reads the patterns from the last parentheses, separated by
  // spaces; a description that already lists them with ";" shows them once.
  std::string description = filter.Description;
  std::string listed = "(" + Join(filter.Patterns, ";") + ")";
  if (description.size() >= listed.size() &&
      description.compare(description.size() - listed.size(), listed.size(), listed) == 0) {
    description.erase(description.size() - listed.size());
    while (!description.empty() && description.back() == ' ') description.pop_back();
  }
  return description + " (" + Join(filter.Patterns, " ") + ")";
}

std::string AppendedExtension(const std::vector<TFileFilter>& filters, int filterIndex, const std::string& defaultExt) {
  if (filterIndex >= 1 && filterIndex <= static_cast<int>(filters.size())) {
    const TFileFilter& chosen = filters[filterIndex - 1];
    if (!chosen.Patterns.empty()) {
      const std::string& pattern = chosen.Patterns.front();
      if (pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 && pattern.find_first_of("*?", 2) == std::string::npos)
        return pattern.substr(2);
    }
  }
  return defaultExt;
}

std::string WithDefaultExtension(const std::string& fileName, const std::string& extension) {
  if (extension.empty() || fileName.empty() || fileName.back() == '/') return fileName;
  size_t slash = fileName.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (fileName.find('.', start) != std::string::npos) return fileName;
  return fileName + "." + extension;
}

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}
TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute() { return ExecuteDialog(false); }

TSaveDialog::TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}

bool TSaveDialog::Execute() { return ExecuteDialog(true, FOverwritePrompt); }
