#pragma once
// The system clipboard: images in and out (CF_BITMAP, offered to other
// programs as image/png and image/bmp) and plain text.

#include <string>

#include "platform/graphics/Graphic.h"

inline constexpr TClipboardFormat CF_TEXT = 1;

class TClipboard : public TPersistent {
  OSTRANE_CLASS(TClipboard, TPersistent)
 public:
  // CF_BITMAP: the clipboard holds an image in a format we read (a
  // registered image type or image/bmp); CF_TEXT: it holds plain text.
  bool HasFormat(TClipboardFormat format) const;
  // A graphic goes on the clipboard as an image, replacing its contents:
  // its clipboard data (CF_BITMAP) becomes a bitmap that is offered in every
  // registered image type and as image/bmp.
  void CopyFrom(const TPersistent* source) override;
  void Assign(const TPersistent& source) { CopyFrom(&source); }
  // The clipboard's image into a bitmap (or a picture): the first
  // registered image type offered, else image/bmp. EClipboardException
  // "Unsupported clipboard format" when there is no image.
  void CopyInto(TPersistent& dest) const override;

  std::string AsText() const;
  void SetAsText(const std::string& text);
  void Clear();
};

// The program's clipboard (the platform's application must exist).
TClipboard& Clipboard();

// A MIME type whose data a graphic class reads and writes with its stream
// operations, offered and preferred before image/bmp; registered at
// start-up, e.g. "image/png" with the PNG codec's class. Never through the
// toolkit's own image codecs.
void RegisterClipboardImageFormat(const std::string& mimeType, TGraphicClass graphicClass);
void UnregisterClipboardImageFormat(const std::string& mimeType);
