#pragma once
// Owners for the device contexts, bitmaps and selections that the codec
// creates for the length of one call, so that every way out (exceptions
// included) puts the selections back and deletes what was made, in the
// reverse order of creation: declare the context first, then the object,
// then the selection.

#include <utility>

#include "platform/gdi/Gdi.h"

namespace PngGdi {

class TOwnedDC {
 public:
  explicit TOwnedDC(HDC dc) : FDC(dc) {}
  ~TOwnedDC() {
    if (FDC) DeleteDC(FDC);
  }
  TOwnedDC(const TOwnedDC&) = delete;
  TOwnedDC& operator=(const TOwnedDC&) = delete;

  HDC Get() const { return FDC; }
  explicit operator bool() const { return static_cast<bool>(FDC); }
  // Hands the context over to a new owner.
  HDC Release() { return std::exchange(FDC, HDC{}); }

 private:
  HDC FDC;
};

template <class THandle>
class TOwnedObject {
 public:
  explicit TOwnedObject(THandle object) : FObject(object) {}
  ~TOwnedObject() {
    if (FObject) DeleteObject(FObject);
  }
  TOwnedObject(const TOwnedObject&) = delete;
  TOwnedObject& operator=(const TOwnedObject&) = delete;

  THandle Get() const { return FObject; }
  explicit operator bool() const { return static_cast<bool>(FObject); }
  THandle Release() { return std::exchange(FObject, THandle{}); }

 private:
  THandle FObject;
};

// Selects an object into a context and puts the previous one back.
class TSelection {
 public:
  TSelection(HDC dc, HGDIOBJ object) : FDC(dc), FPrevious(dc && object ? SelectObject(dc, object) : HGDIOBJ{}) {}
  ~TSelection() {
    if (FPrevious) SelectObject(FDC, FPrevious);
  }
  TSelection(const TSelection&) = delete;
  TSelection& operator=(const TSelection&) = delete;

 private:
  HDC FDC;
  HGDIOBJ FPrevious;
};

}  // namespace PngGdi
