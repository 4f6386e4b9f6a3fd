#pragma once
#include <memory>

#include "optimising_encoder.h"

namespace vorlux::jpeg {

// Hands out encoders whose working memory (some bytes per pixel) survives
// from one encode to the next, so a refresh does not fault in fresh pages.
// Thread-safe; keeps one idle encoder at most.
class EncoderLease {
 public:
  EncoderLease();
  ~EncoderLease();
  EncoderLease(const EncoderLease&) = delete;
  EncoderLease& operator=(const EncoderLease&) = delete;

  OptimisingEncoder& operator*() { return *encoder_; }
  OptimisingEncoder* operator->() { return encoder_.get(); }

 private:
  std::unique_ptr<OptimisingEncoder> encoder_;
};

// Frees the idle encoder and its working memory.
void releaseIdleEncoder();

}  // namespace vorlux::jpeg
