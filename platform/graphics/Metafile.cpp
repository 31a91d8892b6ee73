#include "platform/graphics/Metafile.h"

#include "platform/base/Memory.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/MetafilePlayer.h"

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

void TMetafile::CopyFrom(const TPersistent* source) {
  if (!source) {
    FData.clear();
    FWidth = FHeight = 0;
    Changed();
    return;
  }
  if (auto* metafile = dynamic_cast<const TMetafile*>(source)) {
    if (metafile == this) return;
    FData = metafile->FData;
    FEnhanced = metafile->FEnhanced;
    FWidth = metafile->FWidth;
    FHeight = metafile->FHeight;
    Changed();
    return;
  }
  TGraphic::CopyFrom(source);
}

void TMetafile::SetImageHeight(int height) {
  if (height >= 0 && height != FHeight) {
    FHeight = height;
    Changed();
  }
}

void TMetafile::SetImageWidth(int width) {
  if (width >= 0 && width != FWidth) {
    FWidth = width;
    Changed();
  }
}

void TMetafile::ReadFromStream(TStream& stream) {
  int64_t size = stream.Remaining();
  std::vector<uint8_t> data(static_cast<size_t>(CheckedSize({static_cast<uint64_t>(size)})));
  stream.ReadBuffer(data.data(), size);
  MetafilePlayer::TInfo info = MetafilePlayer::Inspect(data);
  FData = std::move(data);
  FEnhanced = info.Kind == MetafilePlayer::TKind::Emf;
  FWidth = info.Width;
  FHeight = info.Height;
  Changed();
}

void TMetafile::WriteToStream(TStream& stream) { stream.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size())); }

void TMetafile::DrawOnCanvas(TCanvas& canvas, const RECT& rect) {
  if (FData.empty() || rect.right == rect.left || rect.bottom == rect.top) return;
  MetafilePlayer::Play(FData, MetafilePlayer::Inspect(FData), canvas.Handle(), rect);
  if (canvas.OnChange) canvas.OnChange();
}
