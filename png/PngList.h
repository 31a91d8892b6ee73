#pragma once
// The chunk list: a growable array of untyped pointer slots that does not
// own what they point to, and its chunk-typed form.

#include <cstdint>

#include "platform/base/ClassInfo.h"

class TPNGObject;
class TChunk;

class TPNGPointerList : public TObject {
  OSTRANE_CLASS(TPNGPointerList, TObject)
 public:
  explicit TPNGPointerList(TPNGObject* owner);
  ~TPNGPointerList() override;
  TPNGPointerList(const TPNGPointerList&) = delete;
  TPNGPointerList& operator=(const TPNGPointerList&) = delete;

  TPNGObject* Owner() const { return FPngObject; }
  uint32_t SlotCount() const { return FSlotCount; }
  // Grows or shrinks to n slots, keeping the pointers of the slots that
  // stay; new slots hold none until written. 0 frees the array.
  void SetSlotCount(uint32_t n);
  void AppendItem(void* item);
  // None when index is at or beyond the count.
  void* ItemAt(uint32_t index) const;
  // Ignored when index is at or beyond the count.
  void SetItemAt(uint32_t index, void* item);
  // Takes the last slot holding item out (the array keeps its size) and
  // returns item; none when no slot holds it.
  virtual void* RemoveItem(void* item);

 protected:
  TPNGObject* FPngObject;
  uint32_t FSlotCount = 0;
  void** FItems = nullptr;
};

class TPNGList : public TPNGPointerList {
  OSTRANE_CLASS(TPNGList, TPNGPointerList)
 public:
  using TPNGPointerList::TPNGPointerList;

  TChunk* ChunkAt(uint32_t index) const { return static_cast<TChunk*>(ItemAt(index)); }
  // The first chunk of class cls or of a class derived from it; none when
  // there is none.
  TChunk* FirstOfClass(const TClassInfo& cls) const;
  template <class T>
  T* FirstOfClass() const {
    return static_cast<T*>(FirstOfClass(T::StaticClass()));
  }
};
