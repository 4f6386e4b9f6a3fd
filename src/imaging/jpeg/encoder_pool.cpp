/*
 * One process-wide slot, guarded by a mutex, holds at most one spare encoder: a lease empties it
 * or builds its own, and an encoder returned to a full slot is freed.
 */
#include "encoder_pool.h"

#include <mutex>

namespace vorlux::jpeg {
namespace {

std::mutex idleMutex;
std::unique_ptr<OptimisingEncoder> idle;

}  // namespace

EncoderLease::EncoderLease() {
  {
    std::lock_guard lock(idleMutex);
    encoder_ = std::move(idle);
  }
  if (!encoder_) encoder_ = std::make_unique<OptimisingEncoder>();
}

EncoderLease::~EncoderLease() {
  std::lock_guard lock(idleMutex);
  if (!idle) idle = std::move(encoder_);
}

void releaseIdleEncoder() {
  std::unique_ptr<OptimisingEncoder> released;
  std::lock_guard lock(idleMutex);
  released.swap(idle);  // freed after the lock is let go
}

}  // namespace vorlux::jpeg
