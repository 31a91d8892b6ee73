// Icon handles: the pixels of live icons, in a table of the process.

#include <map>
#include <memory>
#include <mutex>

#include "platform/resources/Icons.h"

namespace {

class TIconTable {
 public:
  static TIconTable& Instance() {
    static TIconTable table;
    return table;
  }
  HICON Add(TIconImage image) {
    std::lock_guard lock(FMutex);
    const uint32_t value = ++FLastValue;
    FIcons[value] = std::make_unique<TIconImage>(std::move(image));
    return HICON(value);
  }
  bool Remove(HICON icon) {
    std::lock_guard lock(FMutex);
    return FIcons.erase(icon.Value) != 0;
  }
  const TIconImage* Find(HICON icon) {
    std::lock_guard lock(FMutex);
    auto it = FIcons.find(icon.Value);
    return it == FIcons.end() ? nullptr : it->second.get();
  }
  int Count() {
    std::lock_guard lock(FMutex);
    return static_cast<int>(FIcons.size());
  }

 private:
  std::mutex FMutex;
  std::map<uint32_t, std::unique_ptr<TIconImage>> FIcons;
  uint32_t FLastValue = 0;
};

}  // namespace

HICON CreateIconFromImage(TIconImage image) { return TIconTable::Instance().Add(std::move(image)); }

BOOL DestroyIcon(HICON icon) { return TIconTable::Instance().Remove(icon) ? TRUE : FALSE; }

const TIconImage* GetIconImage(HICON icon) { return TIconTable::Instance().Find(icon); }

int IconLiveCount() { return TIconTable::Instance().Count(); }

std::vector<uint8_t> IconFileBytes(HICON icon) {
  const TIconImage* image = GetIconImage(icon);
  if (!image) return {};
  const auto w = static_cast<uint32_t>(image->Width), h = static_cast<uint32_t>(image->Height);
  const uint64_t row = uint64_t{w} * 4, maskBytes = DibRowBytes(w, 1) * h;
  const uint32_t imageBytes = static_cast<uint32_t>(40 + row * h + maskBytes);
  std::vector<uint8_t> out;
  auto put = [&out](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(0, 2), put(1, 2), put(1, 2);  // icon directory with one entry
  put(w >= 256 ? 0 : w, 1), put(h >= 256 ? 0 : h, 1), put(0, 1), put(0, 1);
  put(1, 2), put(32, 2), put(imageBytes, 4), put(22, 4);
  put(40, 4), put(w, 4), put(2 * h, 4), put(1, 2), put(32, 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  for (uint32_t y = h; y-- > 0;)
    out.insert(out.end(), image->Bgra.begin() + y * row, image->Bgra.begin() + (y + 1) * row);
  out.resize(out.size() + maskBytes, 0);
  return out;
}
