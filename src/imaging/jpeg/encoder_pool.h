#pragma once
#include <memory>

#include "imaging/imaging_context.h"
#include "optimising_encoder.h"

namespace vorlux::jpeg {

// An encoder for one encode, lent by `context`: its working memory (some
// bytes per pixel) survives to the context's next encode, so a refresh does
// not fault in fresh pages.
class EncoderLease {
 public:
  explicit EncoderLease(ImagingContext& context)
      : context_(context), encoder_(context.takeEncoder()) {}
  ~EncoderLease() { context_.keepEncoder(std::move(encoder_)); }
  EncoderLease(const EncoderLease&) = delete;
  EncoderLease& operator=(const EncoderLease&) = delete;

  OptimisingEncoder& operator*() { return *encoder_; }
  OptimisingEncoder* operator->() { return encoder_.get(); }

 private:
  ImagingContext& context_;
  std::unique_ptr<OptimisingEncoder> encoder_;
};

}  // namespace vorlux::jpeg
