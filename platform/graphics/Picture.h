#pragma once
// A holder of one graphic, with the picture-format registry that maps file
// extensions to graphic classes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Graphic.h"

class TBitmap;

struct TFileFormat {
  std::string Extension;  // lower case, without the dot
  std::string Description;
  TGraphicClass GraphicClass;
};

class TPicture : public TPersistent {
  OSTRANE_CLASS(TPicture, TPersistent)
 public:
  TPicture();
  ~TPicture() override;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  TGraphic* Graphic() const { return FGraphic.get(); }
  // Keeps its own copy of the graphic (none empties the picture).
  void SetGraphic(const TGraphic* graphic);
  // Takes the graphic itself.
  void AdoptGraphic(std::unique_ptr<TGraphic> graphic);
  // The bitmap held; a missing or non-bitmap graphic is first replaced by a
  // new empty bitmap.
  TBitmap& Bitmap();

  int Width() const;
  int Height() const;

  void CopyFrom(const TPersistent* source) override;
  void CopyInto(TPersistent& dest) const override;

  // Through the registry by the file name's extension; EInvalidGraphic
  // "Unknown picture file extension (.%s)" when none matches.
  void LoadFromFile(const std::string& fileName);
  // The same through the graphic's LoadFromFileOnto.
  bool LoadFromFileOnto(const std::string& fileName, TBitmap& bitmap);
  // The graphic saves itself; a picture without a graphic writes nothing.
  void SaveToFile(const std::string& fileName);

  // Called whenever the graphic changes or is replaced.
  std::function<void()> OnChange;

  // The registry, searched from the last registered entry back.
  static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                 TGraphicClass graphicClass);
  static void UnregisterGraphicClass(TGraphicClass graphicClass);
  static const std::vector<TFileFormat>& FileFormats();
  // The class registered for a lower-case extension (without the dot), or none.
  static TGraphicClass FindGraphicClass(const std::string& extension);

 private:
  void Changed();
  std::unique_ptr<TGraphic> FGraphic;
};

// Registers the platform's own formats in their order: "wmf", "emf", "ico",
// "bmp" (and "jpeg", "jpg" from the JPEG graphic), once, at start-up.
void RegisterPlatformGraphicFormats();
