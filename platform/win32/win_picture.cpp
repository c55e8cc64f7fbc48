// PNG decoding with the Windows Imaging Component, restricted to its PNG decoder: the
// system's own, in place of the built-in one (platform/png/png_decode.h).
// Pictures arrive here already checked whole by the toolkit: WIC lets some damage through (a
// wrong chunk checksum, surplus rows) that the other backends' decoders refuse.
#include <windows.h>
#include <wincodec.h>

#include "platform/png/png_decode.h"
#include "platform/win32/win_api.h"

namespace {

// Owns one COM interface pointer.
template <class T>
struct Com {
  T* p = nullptr;
  Com() = default;
  ~Com() {
    if (p) p->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

IWICImagingFactory* Factory() {
  static IWICImagingFactory* factory = [] {
    // The decoder is a COM object, used on the main thread only; started here, so that a
    // picture decodes before the display has been asked for.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IWICImagingFactory* f = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(&f))))
      return static_cast<IWICImagingFactory*>(nullptr);
    return f;  // kept for the life of the process
  }();
  return factory;
}

// Reads the first frame as straight-alpha BGRA, which in memory is the 0xAARRGGBB word.
bool DecodeFrom(IWICStream* stream, int& w, int& h, std::vector<std::uint32_t>& pixels) {
  IWICImagingFactory* f = Factory();
  Com<IWICBitmapDecoder> decoder;
  if (FAILED(f->CreateDecoder(GUID_ContainerFormatPng, nullptr, &decoder)) ||
      FAILED(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand)))
    return false;
  Com<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, &frame))) return false;
  Com<IWICFormatConverter> converter;
  if (FAILED(f->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeCustom)))
    return false;
  UINT cw = 0, ch = 0;
  if (FAILED(converter->GetSize(&cw, &ch)) || cw == 0 || ch == 0) return false;
  pixels.assign(static_cast<std::size_t>(cw) * ch, 0);
  if (FAILED(converter->CopyPixels(nullptr, cw * 4, static_cast<UINT>(pixels.size() * 4),
                                   reinterpret_cast<BYTE*>(pixels.data())))) {
    pixels.clear();
    return false;
  }
  w = static_cast<int>(cw);
  h = static_cast<int>(ch);
  return true;
}

}  // namespace

bool png::DecodeVetted(const unsigned char* data, std::size_t size, int& w, int& h,
                       std::vector<std::uint32_t>& pixels) {
  pixels.clear();
  IWICImagingFactory* f = Factory();
  if (!f || size > 0xFFFFFFFFu) return false;
  Com<IWICStream> stream;
  if (FAILED(f->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))))
    return false;
  return DecodeFrom(stream.p, w, h, pixels);
}
